// The simulation passes on the software driver: state read back after a fixed number of fixed
// steps and compared with the same integration done here.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/renderer.h"
#include "engine/math/random.h"
#include "engine/particles/gpu_particle_buffer.h"
#include "engine/particles/gpu_particle_evaluation.h"
#include "engine/particles/gpu_particle_meshes.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using namespace Engine;

// Opens a small device for each test and fails the test if the device reported an error. Tests
// build a buffer with Make, advance it with Run or with the passes by hand, and compare Read's
// pixels with their own arithmetic.
class ParticleBufferTest : public ::testing::Test, public TestScene::Builders {
protected:
    // The simulation step handed to UpdateTime; it is independent of the frame clock set in SetUp.
    static constexpr float kDt = 0.1f;

    void SetUp() override {
        Time::UseSteppedClock(1.0f / 30);
        GraphicsOptions o;
        o.width = 32;
        o.height = 32;
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        // The loop shuts down first so that errors raised while it does are still collected, and
        // they must be taken before the device closes.
        FrameLoop::Shutdown();
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{}) << "the device reported errors";
        GraphicsDevice::Close();
    }

    // ReadPixels copies from the active target, so the texture is made active for the copy and
    // released afterwards. The float format keeps negative and large values unclamped. Pixel s of
    // the result is particle slot s.
    static std::vector<Color> Read(const Ref<RenderTexture>& rt) {
        RenderTexture::active(rt);
        auto back = MakeRef<Texture2D>(rt->width(), rt->height(), TextureFormat::RGBAFloat, false);
        back->ReadPixels(Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
        RenderTexture::active(nullptr);
        return back->GetPixels();
    }

    /// A buffer whose particles all start at `start` moving along +z at `speed`, living 100 s.
    Ref<GPUParticleSystemBuffer> Make(Vector3 start, float speed, int size = 8) {
        auto b = MakeRef<GPUParticleSystemBuffer>(size, size, RenderTextureFormat::ARGBFloat,
                                                  ParticleType::Triangle, 42);
        b->SetEmitterShape(EmitterShape::Box);
        // A box of zero extent puts every birth exactly at the start point. The equal pairs of
        // bounds below do the same for lifetime, speed, size and rotation, so no random draw can
        // shift the expected values.
        b->UpdateEmitterParameters(start, Vector4(0, 0, 0, 0));
        b->UpdateEmitterMatrix(Matrix4x4::identity());
        FloatCurveBundle life(100, 100), sp(speed, speed), sz(1, 1), rot(0, 0);
        b->UpdateStartLifetimeSpeed(life, sp, 0);
        b->UpdateStartSizeRotation(sz, rot, 0);
        return b;
    }

    /// Frame 0 emits slots [0, count); each later frame only steps.
    void Run(GPUParticleSystemBuffer& b, int frames, float count) {
        // The loop makes frames + 1 rounds. The first only gives birth, so the tests integrate
        // from f = 1: 12 frames mean 13 rounds and 12 movements. Later rounds emit the empty range
        // from 0 to 0, which keeps slots from being born again.
        for (int f = 0; f <= frames; ++f) {
            b.Emit(f == 0 ? 0 : 0, f == 0 ? count : 0);
            b.UpdateTime(kDt * static_cast<float>(f + 1), kDt);
            b.StepMeta();
            b.StepVelocity();
            b.StepPosition();
        }
    }
};

TEST_F(ParticleBufferTest, SlotsBornFromTheirRangeOnly) {
    auto b = Make({1, 2, 3}, 0);
    // Fractions are dropped and the end is exclusive: 3.7 and 9.2 become 3 and 9, so slots 3 to 8
    // are born, six of the 64.
    b->Emit(3.7f, 9.2f);
    EXPECT_EQ(b->SpawnPass().GetFloat("_StartID"), 3);
    EXPECT_EQ(b->SpawnPass().GetFloat("_EndID"), 9);
    b->UpdateTime(kDt, kDt);
    b->StepMeta();
    b->StepVelocity();
    b->StepPosition();
    auto meta = Read(b->metaBuffer_1());
    auto pos = Read(b->positionBuffer_1());
    for (int s = 0; s < 64; ++s) {
        bool born = s >= 3 && s < 9;
        // In the meta texture g is above zero only for a born slot, and r holds its birth time.
        EXPECT_EQ(meta[static_cast<std::size_t>(s)].g > 0, born) << "slot " << s;
        if (born) {
            EXPECT_EQ(meta[static_cast<std::size_t>(s)].r, kDt) << "born at the clock";
            EXPECT_EQ(pos[static_cast<std::size_t>(s)], Color(1, 2, 3, 1)) << s;
        }
    }
}

// Each case isolates one rule, and the loop below repeats the passes in plain arithmetic. Under
// gravity a step adds -1 to v.y, so after 12 steps v.y is -12 and y is -7.8. Drag multiplies the
// speed by 0.8 a step, and the limit cuts 20 to 5 at once.
TEST_F(ParticleBufferTest, GravityDragSpeedLimitAndAPlaneMatchTheIntegration) {
    struct Case {
        const char* name;
        float speed, gravity, drag, limit;
        bool plane;
    };
    const Case cases[] = {
        {"gravity", 0, 10, 0, -1, false},
        {"drag", 5, 0, 2, -1, false},
        {"limit", 20, 0, 0, 5, false},
        {"plane", 0, 10, 0, -1, true},
    };
    for (const auto& c : cases) {
        auto b = Make({0, 0, 0}, c.speed);
        b->UpdateGravity(c.gravity);
        b->UpdateAirResistance(c.drag);
        // A limit of -1 marks the cases that leave the speed limit switched off.
        if (c.limit > 0) {
            b->LimitVelocity(true);
            b->UpdateMaxVelocityOverLifetime(SingleFloatCurveBundle(c.limit), 0);
        }
        // There are six plane slots. The unused ones lie at minus infinity facing up, where no
        // particle can reach them.
        std::vector<Vector4> planes(6, Vector4(0, -INFINITY, 0, 1)), normals(6, Vector4(0, 1, 0, 0));
        if (c.plane) {
            planes[2] = Vector4(0, -0.5f, 0, 0.5f); // damping 0.5
            normals[2] = Vector4(0, 1, 0, 1);
            b->SetCollisionType(CollisionType::Planes);
        }
        b->UpdateCollisionPlanes(planes, normals);
        const int frames = 12;
        Run(*b, frames, 4);
        // The same steps here: velocity first, then position by the new velocity.
        Vector3 v(0, 0, c.speed), p;
        for (int f = 1; f <= frames; ++f) {
            v.y -= c.gravity * kDt;
            // The floor of zero keeps a strong drag over a long step from reversing the motion.
            v = v * std::max(0.0f, 1 - c.drag * kDt);
            if (c.limit > 0 && v.magnitude() > c.limit) v = v * (c.limit / v.magnitude());
            // The bounce is decided on the position the step would reach. Falling from 0, y is
            // -0.1, then -0.3; the third step would give -0.6, so v.y turns from -3 to 1.5 and y
            // becomes -0.15. Requiring v.y < 0 keeps a rising particle from being flipped back
            // down.
            if (c.plane && (p + v * kDt).y < -0.5f && v.y < 0) v = Vector3(v.x, -v.y, v.z) * 0.5f;
            p = p + v * kDt;
        }
        auto pos = Read(b->positionBuffer_1());
        auto vel = Read(b->velocityBuffer_1());
        // Slots 0 and 3 are the first and last of the four emitted.
        for (std::size_t s : {0u, 3u}) {
            EXPECT_NEAR(pos[s].r, p.x, 1e-4f) << c.name;
            EXPECT_NEAR(pos[s].g, p.y, 1e-4f) << c.name;
            EXPECT_NEAR(pos[s].b, p.z, 1e-4f) << c.name;
            EXPECT_NEAR(vel[s].g, v.y, 1e-4f) << c.name;
            EXPECT_NEAR(vel[s].b, v.z, 1e-4f) << c.name;
        }
        if (c.plane) EXPECT_GT(p.y, -0.75f) << "the bounce kept it above the plane";
        // Comparing the pixel with its own r, g and b leaves alpha as the only thing tested; it is
        // 0 for a slot without a particle.
        EXPECT_EQ(pos[4], Color(pos[4].r, pos[4].g, pos[4].b, 0)) << c.name << ": slot 4 was never born";
    }
}

TEST_F(ParticleBufferTest, AnAttractorPulls) {
    auto b = Make({0, 0, 0}, 0);
    auto target = SceneObject::Create("Attractor");
    target->transform()->position({2, 0, 0});
    b->Attractors(true);
    // The second attractor has no transform and no strength, and the expected path leaves it out.
    b->UpdateAttractors({Attractor(target->transform(), 3, 0.5f), Attractor(nullptr, 0, 1)}, {0, 0, 0});
    Run(*b, 10, 1);
    Vector3 v, p;
    for (int f = 1; f <= 10; ++f) {
        Vector3 d = Vector3(2, 0, 0) - p;
        float dist = d.magnitude();
        // The pull is strength / (1 + falloff * distance squared) along the unit direction. At the
        // start that is 3 / (1 + 0.5 * 4) = 1, so the first step gives v.x = 0.1 and x = 0.01. The
        // distance is taken before the particle moves.
        v = v + d * (1 / dist) * (3 / (1 + 0.5f * dist * dist)) * kDt;
        p = p + v * kDt;
    }
    auto pos = Read(b->positionBuffer_1());
    EXPECT_NEAR(pos[0].r, p.x, 1e-4f);
    EXPECT_GT(pos[0].r, 0.3f);
}

TEST_F(ParticleBufferTest, SameSeedSameRandomTexture) {
    auto a = Make({0, 0, 0}, 0, 4);
    auto b = Make({0, 0, 0}, 0, 4);
    EXPECT_EQ(a->randomBuffer()->GetPixels(), b->randomBuffer()->GetPixels());
    // Only b is reseeded, so a keeps the texture both had and serves as the reference.
    b->ResetSeed(7, 4, 4);
    EXPECT_NE(a->randomBuffer()->GetPixels(), b->randomBuffer()->GetPixels());
}

// Particles drawn as billboards from the simulation textures, into a float-free picture: the
// born ones show, the dead slots draw nothing, and a system larger than one holder draws on both
// sides of the boundary.
TEST_F(ParticleBufferTest, BillboardsDrawFromTheTextures) {
    auto draw = Shader::Find("GPUParticles/GPUParticles");
    ASSERT_TRUE(draw);
    const int side = 128; // 16384 quads: two holders of 16250 and 134
    auto b = MakeRef<GPUParticleSystemBuffer>(side, side, RenderTextureFormat::ARGBFloat,
                                              ParticleType::Billboard, 1);
    b->SetEmitterShape(EmitterShape::Box);
    b->UpdateEmitterParameters({0, 0, 0}, Vector4(8, 8, 0, 0));
    b->UpdateEmitterMatrix(Matrix4x4::identity());
    FloatCurveBundle life(100, 100), sp(0, 0), sz(0.2f, 0.2f), rot(0, 0);
    b->UpdateStartLifetimeSpeed(life, sp, 0);
    b->UpdateStartSizeRotation(sz, rot, 0);
    auto m = MakeRef<Material>(draw);
    std::vector<Ref<Mesh>> holders;
    // Only the meshes are wanted. The objects that carried them are destroyed at once, and the
    // references in holders keep the meshes for the manual draws.
    for (auto& o : GPUParticleSystemMeshUtility::CreateParticlesQuad(side, side, m)) {
        holders.push_back(o->GetComponent<MeshFilter>()->sharedMesh());
        SceneObject::DestroyImmediate(o);
    }
    ASSERT_EQ(holders.size(), 2u);
    m->EnableKeyword("BILLBOARD");
    // These are bound once, before any step, so the shots below depend on the _1 buffers remaining
    // the same texture objects through Reset and the passes.
    m->SetTexture("_Meta", b->metaBuffer_1());
    m->SetTexture("_Velocity", b->velocityBuffer_1());
    m->SetTexture("_Position", b->positionBuffer_1());
    m->SetFloat("_CustomTime", kDt);
    auto target = MakeRef<RenderTexture>(128, 128, 24);
    // Draws the holders into a cleared target and returns the pixels. With -1 it draws them all,
    // otherwise only the holder of that index.
    auto shot = [&](int only = -1) {
        RenderTexture::active(target);
        Graphics::Blit(Texture::black(), target);
        // Made active again so that the draws and the read-back use target whatever Blit left
        // bound.
        RenderTexture::active(target);
        // The view is 10 units across 128 pixels, or 12.8 pixels a unit. A quad 0.2 wide thus
        // covers about 2.6 x 2.6 pixels, which is why one particle is expected to light between 2
        // and 16.
        Graphics::SetViewProjection(Matrix4x4::TRS({0, 0, -10}, Quaternion::identity(), {1, 1, 1}),
                                    Matrix4x4::Ortho(-5, 5, -5, 5, 0.1f, 100));
        for (std::size_t k = 0; k < holders.size(); ++k)
            if (only < 0 || static_cast<std::size_t>(only) == k)
                Graphics::DrawMeshNow(holders[k], Matrix4x4::identity(), m);
        auto back = MakeRef<Texture2D>(128, 128, TextureFormat::RGBA32, false);
        back->ReadPixels(Rect(0, 0, 128, 128), 0, 0);
        RenderTexture::active(nullptr);
        return back;
    };
    int lit = 0;
    for (auto& c : shot()->GetPixels()) lit += c.r > 0.5f;
    EXPECT_EQ(lit, 0) << "nothing born, nothing drawn";

    // The first holder's last slot and the second's first, then everything.
    for (auto [from, to] : {std::pair{16249, 16251}, {0, side * side}}) {
        // Clears the particles of the previous round, so the count belongs to this range alone.
        b->Reset();
        b->Emit(static_cast<float>(from), static_cast<float>(to));
        b->UpdateTime(kDt, kDt);
        b->StepMeta();
        b->StepVelocity();
        b->StepPosition();
        auto pic = shot();
        lit = 0;
        for (auto& c : pic->GetPixels()) lit += c.r > 0.5f;
        if (to - from == 2) {
            // The holders are drawn one at a time, because a joint picture could not tell whether
            // slot 16249 came from the first and slot 16250 from the second.
            for (int k : {0, 1}) {
                int one = 0;
                for (auto& c : shot(k)->GetPixels()) one += c.r > 0.5f;
                EXPECT_GE(one, 2) << "holder " << k << " draws its particle by the boundary";
                EXPECT_LE(one, 16) << "holder " << k << " draws one particle only";
            }
        } else {
            // The box covers about 102 x 102 pixels, some 10,500 of the 16,384, so passing the
            // bound of 8192 takes a mostly filled box.
            EXPECT_GT(lit, 128 * 128 / 2) << "16384 particles over the 8 x 8 box";
            std::filesystem::path file = ::Testing::Picture("particles_billboards.png");
            std::ofstream(file, std::ios::binary) << pic->EncodeToPNG();
        }
    }
}

TEST_F(ParticleBufferTest, AVectorFieldSteers) {
    // A 2 x 2 x 2 field pointing along +x everywhere: particles leaving along +z turn to +x.
    std::string text = "2,2,2,-1,-1,-1,1,1,1,";
    // The reader normalises each vector, so 3,0,0 becomes a unit vector along +x, and the
    // amplitude of 2 below makes the target velocity (2, 0, 0).
    for (int i = 0; i < 8; ++i) text += "3,0,0,";
    auto asset = MakeRef<TextAsset>(text);
    auto field = GPUParticleSystemEvaluationHelper::DeserializeVectorField(asset);
    ASSERT_EQ(field->width(), 2);
    auto b = Make({0, 0, 0}, 1);
    b->Turbulence(TurbulenceType::VectorField);
    b->UpdateVectorField(field);
    Vector3CurveBundle amplitude;
    amplitude.value1 = {2, 2, 2};
    b->UpdateAmplitude(amplitude, 0);
    b->UpdateOffset(Vector3CurveBundle(), 0);
    b->UpdateTightness(2);
    b->VelocityPass().SetMatrix("_TurbulenceMatrix", Matrix4x4::identity());
    Run(*b, 10, 1);
    Vector3 v(0, 0, 1);
    // Each step closes tightness * kDt = 0.2 of the gap to the field's velocity. After ten steps
    // 0.8^10, about 0.107, of the gap is left, so v.x is about 1.79 and v.z about 0.11. The cap at
    // 1 prevents overshooting.
    for (int f = 1; f <= 10; ++f) v = v + (Vector3(2, 0, 0) - v) * std::min(1.0f, 2 * kDt);
    auto vel = Read(b->velocityBuffer_1());
    EXPECT_NEAR(vel[0].r, v.x, 1e-4f);
    EXPECT_NEAR(vel[0].b, v.z, 1e-4f);
    EXPECT_GT(vel[0].r, 1.5f) << "steered along the field";
}

// Particles fall onto a floor that a camera sees: its kept depth and normals of the last frame
// bounce them, without it they fall through.
TEST_F(ParticleBufferTest, DepthCollisionBouncesOffWhatTheCameraSees) {
    auto camObject = SceneObject::Create("Collision camera");
    camObject->transform()->position({0, 6, 0});
    camObject->transform()->rotation(Quaternion::Euler(90, 0, 0));
    auto cam = camObject->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->depthTextureMode(DepthTextureMode::DepthNormals);
    // The depth and normals must outlast the frame that drew them, since the simulation reads them
    // afterwards.
    cam->keepDepthNormals(true);
    cam->farClipPlane(20);
    auto floor = Place(Cube(), Unlit(Color(1, 1, 1, 1)), {0, -0.5f, 0}, "Floor");
    floor->Owner()->transform()->localScale({10, 1, 10});
    // One frame has to be rendered before the texture exists.
    FrameLoop::Step();
    ASSERT_TRUE(cam->depthNormalsTexture());
    // The run without collision is the control: 20 steps under gravity 10 take y from 1 to about
    // -20. With collision the particle must stay near the floor's top at y = 0.
    for (bool collide : {false, true}) {
        auto b = Make({0, 1, 0}, 0);
        b->UpdateGravity(10);
        if (collide) b->SetCollisionType(CollisionType::Depth);
        Transform* t = camObject->transform().Get();
        // The first matrix takes points from the camera object's local space to clip space and the
        // second takes world points to that local space, so chained they give the ordinary
        // world-to-clip transform.
        b->UpdateCollisionCamera(cam->projectionMatrix() * cam->worldToCameraMatrix() *
                                     t->localToWorldMatrix(),
                                 t->worldToLocalMatrix(), cam->cameraToWorldMatrix(), t->position(),
                                 Vector4(cam->nearClipPlane(), cam->farClipPlane(), 0, 0));
        b->UpdateDepthCollisionParameters(0.1f, 0.5f, 0);
        b->UpdateCollisionDepthTexture(cam->depthNormalsTexture());
        Run(*b, 20, 1);
        float y = Read(b->positionBuffer_1())[0].g;
        if (collide)
            EXPECT_GT(y, -0.35f) << "bounced on the floor";
        else
            EXPECT_LT(y, -5.0f) << "fell through";
    }
}

} // namespace

// The GPU particle system component in the frame loop on the software driver: playback, the
// slot ring, bursts, the draw material and its holders, surfaces to be born on and pulled to,
// and what damaged input does.
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/gpu_resource.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/renderer.h"
#include "engine/math/random.h"
#include "engine/particles/gpu_particle_evaluation.h"
#include "engine/particles/gpu_particle_system.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Engine;
using PS = GPUParticleSystem;
using U = GPUParticleSystemMeshUtility;

// Gives each test its own device, scene and stepped clock, and collects what is logged. A test
// makes systems with Make, advances them with FrameLoop::Step, then compares the system's fields,
// the inputs of its passes and the pixels of its buffers.
class ParticleSystemTest : public ::testing::Test, public TestScene::Builders {
protected:
    // Lines in the order they came. A test clears this list before a step when an earlier line
    // with the same text would otherwise satisfy Logged.
    std::vector<std::pair<LogLevel, std::string>> logged;
    // Kept as a member because TearDown must hand Remove the same callback that SetUp added. It
    // captures this, so it may not stay registered once the fixture is gone.
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel level) {
            logged.emplace_back(level, text);
        };

    void SetUp() override {
        Log::SetTerminal(false);
        // One frame is 1/60 s whatever the machine does, so a rate divided by 60 gives the births
        // of a frame exactly enough to be compared.
        Time::UseSteppedClock(1.0f / 60);
        Time::Reset();
        GraphicsOptions o;
        o.width = 64;
        o.height = 64;
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Test");
        // Added last, so lines written while the device opens and the scene is made are not in the
        // list.
        Log::Notice().Add(listen);
    }
    // The order matters: the listener goes first, the frame loop then ends while the device is
    // still open, and the errors are taken after that, so those raised by the shutdown count too.
    // They have to be read before the device closes.
    void TearDown() override {
        Log::Notice().Remove(listen);
        FrameLoop::Shutdown();
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{}) << "the device reported errors";
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }

    // Finds a part of a line at any level, among the lines since the list was last cleared.
    bool Logged(const std::string& part) const {
        for (auto& [level, text] : logged)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    /// A system set up by `setup` before its first enable (as a template's stored fields are).
    Ref<PS> Make(const std::function<void(PS&)>& setup = {}, int side = 16) {
        auto o = SceneObject::Create("Effect");
        // An active object would enable the component inside AddComponent, with default fields;
        // the defaults test below relies on just that. Switched off here, the object waits until
        // the fields are set, and SetActive(true) then does the set-up with them.
        o->SetActive(false);
        auto ps = o->AddComponent<PS>();
        // The buffers hold side x side slots, 256 for the usual 16. This is set before setup runs,
        // so a test can still choose other sizes, as the trail test does with 6 x 2.
        ps->bufferWidth = ps->bufferHeight = side;
        // The effect's clock then advances by fixedDeltaTime a frame instead of by the measured
        // time, so a test can take steps of 0.1 or 0.25 s while frames stay at 1/60 s.
        ps->useFixedDeltaTime = true;
        if (setup) setup(*ps);
        o->SetActive(true);
        return ps;
    }

    // Copies a target back to the processor, slot s at index row x width + column. The float
    // format keeps negative positions and values above 1 that an 8-bit format would cut. The
    // active target is set back to null so that later drawing does not go into the buffer.
    static std::vector<Color> Read(const Ref<RenderTexture>& rt) {
        RenderTexture::active(rt);
        auto back = MakeRef<Texture2D>(rt->width(), rt->height(), TextureFormat::RGBAFloat, false);
        back->ReadPixels(Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
        RenderTexture::active(nullptr);
        return back->GetPixels();
    }
    // The slots that the spawn pass was last told to fill, as a half-open range: (0, 41) and then
    // (41, 83) make 83 births without a gap or an overlap.
    static std::pair<float, float> Range(const PS& ps) {
        auto& spawn = ps.particleData->SpawnPass();
        return {spawn.GetFloat("_StartID"), spawn.GetFloat("_EndID")};
    }
    // Alpha above 0.5 in the position buffer marks a slot that holds a particle. With trails this
    // counts segments, not rows, since each segment has its own texel.
    static int Born(const PS& ps) {
        int n = 0;
        for (auto& c : Read(ps.particleData->positionBuffer_1())) n += c.a > 0.5f;
        return n;
    }
};

TEST_F(ParticleSystemTest, ANewSystemHasItsDefaults) {
    auto o = SceneObject::Create("Defaults");
    auto ps = o->AddComponent<PS>();
    EXPECT_EQ(ps->bufferWidth, 256);
    EXPECT_EQ(ps->maxParticles, 65536);
    EXPECT_EQ(ps->emissionRate.value1, 2500);
    EXPECT_EQ(ps->emissionRate.value2, 2500);
    EXPECT_TRUE(ps->loop);
    EXPECT_EQ(ps->effectLength, 2);
    EXPECT_EQ(ps->emitterShape, EmitterShape::Cone);
    EXPECT_EQ(Vector3(ps->param1, ps->param2, ps->param3), Vector3(1, 25, 5));
    EXPECT_EQ(ps->particleType, ParticleType::Triangle);
    EXPECT_EQ(ps->blendMode, PS::GPUParticleBlendMode::Additive);
    EXPECT_EQ(ps->state, PS::GPUParticleSystemState::Playing) << "plays on awake";
    // A holder takes at most 65535 vertices, so 65535 / 3 = 21845 triangles. The 65536 particles
    // fill three holders and leave one over, which needs the fourth.
    ASSERT_EQ(ps->particleMeshes.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ps->particleMeshes[static_cast<std::size_t>(k)]->name(),
                  "ParticleHolder_" + std::to_string(k));
        EXPECT_EQ(ps->particleMeshes[static_cast<std::size_t>(k)]->hideFlags(), HideFlags::HideAndDontSave);
    }
    EXPECT_EQ(ps->particleMeshFilters[3]->sharedMesh()->vertexCount(), 3)
        << "21845 x 3 and one particle left";
    EXPECT_EQ(ps->particleMeshFilters[0]->sharedMesh()->name(), "Particle Mesh");
    EXPECT_EQ(ps->particleMaterial->shader()->name(), "GPUParticles/GPUParticles");
    EXPECT_EQ(ps->particleMaterial->GetInt("_Src"), 1);
    EXPECT_EQ(ps->particleMaterial->GetInt("_Dst"), 1);
}

// The slot ring as its examples give it: 2500 a second at 60 frames a second, two a second at
// four frames a second, the wrap at the end of the ring, and Emit calls held while emit is off.
TEST_F(ParticleSystemTest, EmissionFillsTheRingOfSlots) {
    // The side of 256 gives the ring 65536 slots, the number that the wrap check further down uses
    // as its end.
    auto ps = Make({}, 256);
    FrameLoop::Step();
    EXPECT_NEAR(ps->customTime, 1.0f / 60, 1e-6f);
    // Progress is the time over the effect length: 1/60 s of 2 s is 1/120.
    EXPECT_NEAR(ps->progress, 1.0f / 120, 1e-6f);
    // 2500 / 60 is 41.67, of which the whole part, 41, is spawned. The fraction is carried: after
    // two frames the sum is 83.33, so the second range ends at 83 and not at 82.
    EXPECT_EQ(Range(*ps), std::make_pair(0.0f, 41.0f));
    FrameLoop::Step();
    EXPECT_EQ(Range(*ps), std::make_pair(41.0f, 83.0f));
    EXPECT_EQ(Born(*ps), 83);

    // 2 a second in steps of 0.25 s is half a particle a frame, so a slot fills in each second
    // frame: frame 2 gives (0, 1), frame 4 gives (1, 2). A frame without a birth gets the empty
    // range (0, 0), not the range of the frame before.
    auto slow = Make([](PS& p) {
        p.emissionRate = FloatCurveBundle(2, 2);
        p.fixedDeltaTime = 0.25f;
    });
    for (int frame = 1; frame <= 6; ++frame) {
        FrameLoop::Step();
        if (frame % 2 == 0)
            EXPECT_EQ(Range(*slow), std::make_pair(frame / 2 - 1.0f, frame / 2.0f)) << "frame " << frame;
        else
            EXPECT_EQ(Range(*slow), std::make_pair(0.0f, 0.0f)) << "frame " << frame;
    }

    // Both ends are put at the slot count, as if the ring had just been filled to its last slot.
    ps->startID = ps->endID = 65536;
    FrameLoop::Step();
    EXPECT_EQ(Range(*ps).first, 0) << "the ring starts again at slot 0";
    auto trails = Make([](PS& p) { p.particleType = ParticleType::Trails; }, 16);
    // A trail takes a whole row, so its IDs count rows: 16 here, although the buffer has 256
    // texels.
    trails->startID = trails->endID = 16;
    FrameLoop::Step();
    EXPECT_EQ(Range(*trails).first, 0) << "trails wrap at the buffer's height";

    slow->emit = false;
    // The slow system has also stepped in the two frames of the wrap checks, so 8 frames at half a
    // particle have filled slots 0 to 3, the last of them in frame 8.
    const auto births = Read(slow->particleData->metaBuffer_1()); // slot 3: born in the last frame
    ASSERT_GT(births[3].g, 0);
    // Calls add up while emission is off: 3 x 100 waits in burstNum, and the two frames that
    // follow must neither spend nor drop it.
    for (int i = 0; i < 3; ++i) slow->Emit(100);
    FrameLoop::Step();
    FrameLoop::Step();
    EXPECT_EQ(slow->burstNum, 300);
    // Had the spawn pass kept its last range (3, 4), slot 3 would be born anew in these frames and
    // its stored record would change.
    EXPECT_EQ(Read(slow->particleData->metaBuffer_1())[3].r, births[3].r)
        << "while emission is off the last frame's slots are not born again";
    slow->emit = true;
    const float before = slow->endID;
    FrameLoop::Step();
    // The first frame with emission on adds the 300 held particles to its own half particle, and
    // then empties the store so that they are not emitted twice.
    EXPECT_NEAR(slow->endID, before + 300 + 0.5f, 1e-4f);
    EXPECT_EQ(slow->burstNum, 0);
}

TEST_F(ParticleSystemTest, PlaybackAndBursts) {
    // A burst at 0.5 s of a 2 s cycle fires in the first frame whose progress reaches 0.25,
    // once, even across a pause.
    auto ps = Make([](PS& p) {
        p.emit = false;
        p.fixedDeltaTime = 0.1f;
        // Minimum and maximum are both 7 and the probability is 1, so chance has no part in the
        // count checked below.
        p.AddBurst(7, 7, 0.5f, 1, false);
    });
    int fired = 0;
    for (int frame = 1; frame <= 12; ++frame) {
        const float before = ps->endID;
        // The pause covers frames 7 and 8, so the clock runs for 10 of the 12 frames. That is 1 s
        // of the 2 s cycle: no second cycle begins that could fire the burst again.
        if (frame == 7) ps->Pause();
        if (frame == 9) ps->Play();
        ps->emit = true;
        // Emission is on but its rate is zero, so only a burst can move endID; that makes its
        // growth a sure sign of firing.
        ps->emissionRate = FloatCurveBundle(0, 0);
        FrameLoop::Step();
        if (ps->endID > before) {
            ++fired;
            EXPECT_GE(ps->progress, 0.25f - 1e-5f) << frame;
            // Five steps of 0.1 s reach 0.5 s, which is progress 0.25. The check above allows 1e-5
            // because the sum of five float steps need not hit that value exactly.
            EXPECT_EQ(frame, 5);
        }
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Born(*ps), 7);
    ps->Restart();
    // currentBursts holds the bursts still to fire in this cycle, so after a restart the one that
    // has fired is back in it.
    EXPECT_EQ(ps->currentBursts.size(), 1u) << "a new cycle re-arms the bursts";
    EXPECT_EQ(Born(*ps), 0) << "Stop clears the particles";

    // A one-shot effect stops at its end, its particles frozen where they are until Stop.
    auto once = Make([](PS& p) {
        p.loop = false;
        p.fixedDeltaTime = 0.25f;
        p.emissionRate = FloatCurveBundle(40, 40);
        p.startLifetime = FloatCurveBundle(100, 100);
    });
    for (int i = 0; i < 8; ++i) FrameLoop::Step();
    EXPECT_EQ(once->state, PS::GPUParticleSystemState::Stopped);
    EXPECT_NEAR(once->customTime, 2, 1e-5f);
    auto frozen = Read(once->particleData->positionBuffer_1());
    for (int i = 0; i < 3; ++i) FrameLoop::Step();
    // The buffers are compared for exact equality: even one more simulation step would move the
    // particles.
    EXPECT_EQ(Read(once->particleData->positionBuffer_1()), frozen) << "neither simulated nor cleared";
    EXPECT_GT(Born(*once), 60);
    once->Stop();
    EXPECT_EQ(Born(*once), 0);

    // List operations.
    for (int i = 0; i < 5; ++i) ps->AddAttractor();
    EXPECT_EQ(ps->attractors.size(), 4u);
    EXPECT_THROW(ps->RemoveAttractor(4), OutOfRangeError);
    ps->bursts.clear();
    // Removing the last burst of an empty list does nothing.
    ps->RemoveLastBurst();
    EXPECT_TRUE(ps->bursts.empty());
    ps->AddBurst();
    EXPECT_EQ(ps->bursts[0].minBurst, 150);
    // Bursts and attractors differ here: an index past the end of the burst list is ignored, while
    // a negative one throws. A caller cannot count on an exception to learn that nothing was
    // removed.
    ps->RemoveBurst(3);
    EXPECT_EQ(ps->bursts.size(), 1u);
    EXPECT_THROW(ps->RemoveBurst(-1), OutOfRangeError);
}

TEST_F(ParticleSystemTest, UploadsOfAFrame) {
    auto ps = Make(
        [](PS& p) {
            p.emitterShape = EmitterShape::Texture;
            p.sizeOverLifetime.mode = CurveMode::Linear;
            p.sizeOverLifetime.skew = 20;
            p.rotationOverLifetime.mode = CurveMode::Curve;
            p.rotationOverLifetime.curve1 = AnimationCurve();
        },
        256);
    // With the texture emitter the start size follows from the buffer width, 2 / 256 here. It is
    // already in place after the enable, before the first frame.
    EXPECT_FLOAT_EQ(ps->startSize.value1, 2.0f / 256);
    EXPECT_FLOAT_EQ(ps->startSize.value2, 2.0f / 256);
    FrameLoop::Step();
    auto& vel = ps->particleData->VelocityPass();
    auto positions = vel.GetVectorArray("_PlanePosition");
    auto normals = vel.GetVectorArray("_PlaneNormal");
    // The velocity pass gets six planes whether or not they are assigned. An unassigned one faces
    // up from minus infinity, so no particle can ever be beneath it, and the pass needs no
    // separate count of planes in use.
    ASSERT_EQ(positions.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(positions[i].y, -INFINITY);
        EXPECT_EQ(normals[i], Vector4(0, 1, 0, 0));
    }
    auto& m = *ps->particleMaterial;
    // The skew of 20 is limited to 15, both in what the material receives and in the field itself.
    EXPECT_EQ(m.GetFloat("_SizeOverLifetimeSkew"), 15);
    EXPECT_EQ(ps->sizeOverLifetime.skew, 15) << "stored back";
    // A curve left without keys uploads -1 segments, one less than its key count of zero.
    EXPECT_EQ(m.GetInt("_ROLNumSegments"), -1);
    EXPECT_TRUE(m.IsKeywordEnabled("LINEAR_SIZE"));
    EXPECT_TRUE(m.IsKeywordEnabled("CURVE_ROTATION"));
    EXPECT_TRUE(m.IsKeywordEnabled("TEXTUREEMITTER"));
    // The fourth shape parameter is derived: the tangent of param2, in degrees, times param3. With
    // the defaults 25 and 5 that is 0.4663 x 5, about 2.33.
    EXPECT_NEAR(ps->param4, std::tan(25 * 0.017453292f) * 5, 1e-5f);
}

TEST_F(ParticleSystemTest, TheDrawMaterial) {
    using B = PS::GPUParticleBlendMode;
    const std::tuple<B, int, int> rows[] = {
        {B::Alpha, 5, 10},       {B::Additive, 1, 1},  {B::Screen, 2, 1}, {B::Premultiplied, 1, 10},
        {B::Subtractive, 5, 10}, {B::Multiply, 2, 10}, {B::Opaque, 1, 0}};
    for (auto [mode, src, dst] : rows) {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by its name alone.
        auto ps = Make([mode = mode](PS& p) { p.blendMode = mode; });
        EXPECT_EQ(ps->particleMaterial->GetInt("_Src"), src) << static_cast<int>(mode);
        EXPECT_EQ(ps->particleMaterial->GetInt("_Dst"), dst) << static_cast<int>(mode);
        // Opaque behaves differently in the two paths: set before the enable it gives the pair 1
        // and 0 from the table, but through SetBlendMode on a running system the field changes and
        // the material keeps its former factors.
        ps->SetBlendMode(B::Opaque);
        EXPECT_EQ(ps->blendMode, B::Opaque);
        EXPECT_EQ(ps->particleMaterial->GetInt("_Src"), src) << "SetBlendMode(Opaque) only stores";
    }
    auto lit = Make([](PS& p) {
        p.lightMode = PS::LightMode::Standard;
        p.blendMode = B::Alpha;
        p.castShadows = ShadowCastingMode::On;
        p.receiveShadows = true;
    });
    EXPECT_EQ(lit->particleMaterial->shader()->name(), "GPUParticles/ParticleStandard");
    EXPECT_EQ(lit->particleMaterial->GetInt("_Src"), 5);
    EXPECT_EQ(lit->particleMeshes[0]->GetComponent<MeshRenderer>()->shadowCastingMode(),
              ShadowCastingMode::On);
    // Shadows need the Standard light mode. This system asks for them in the default mode, and its
    // holders' renderers stay at Off.
    auto unlit = Make([](PS& p) { p.castShadows = ShadowCastingMode::On; });
    EXPECT_EQ(unlit->particleMeshes[0]->GetComponent<MeshRenderer>()->shadowCastingMode(),
              ShadowCastingMode::Off);

    const std::pair<ParticleType, const char*> types[] = {{ParticleType::StretchedTail, "TS_BILLBOARD"},
                                                          {ParticleType::HorizontalBillboard, "H_BILLBORD"},
                                                          {ParticleType::Trails, "TRAILS"}};
    for (auto [type, keyword] : types) {
        auto ps = Make([type = type](PS& p) { p.particleType = type; });
        EXPECT_TRUE(ps->particleMaterial->IsKeywordEnabled(keyword)) << keyword;
        // Each type but Trails must leave exactly one keyword besides TRAILS, and Trails none, so
        // a type keyword can neither pile up with another nor be lost.
        int typeKeywords = 0;
        for (auto& k : ps->particleMaterial->shaderKeywords()) typeKeywords += k != "TRAILS";
        EXPECT_EQ(typeKeywords, type == ParticleType::Trails ? 0 : 1) << keyword;
    }
}

// Copies of one template share its stored material: each must still draw its own particles.
TEST_F(ParticleSystemTest, CopiesOfOneMaterialDrawTheirOwnParticles) {
    auto shared = MakeRef<Material>(Shader::Find("GPUParticles/GPUParticles"));
    auto a = Make([&](PS& p) { p.particleMaterial = shared; });
    auto b = Make([&](PS& p) { p.particleMaterial = shared; });
    for (auto& ps : {a, b}) {
        // The renderer must use a copy made for its system. If both wrote into the shared
        // material, the buffer bound last would win and both would draw the same particles.
        auto drawn = ps->particleMeshes[0]->GetComponent<MeshRenderer>()->sharedMaterial();
        EXPECT_EQ(drawn->GetTexture("_Position"), ps->particleData->positionBuffer_1());
        EXPECT_NE(drawn, shared);
    }
    EXPECT_EQ(shared->GetTexture("_Position"), nullptr) << "the stored material is left as it was";
    a->enabled(false);
    // Disabling puts the stored material back into the field, so the system's own copy does not
    // take its place there.
    EXPECT_EQ(a->particleMaterial, shared) << "a disabled system holds the stored material again";
}

TEST_F(ParticleSystemTest, HolderMeshesOfEveryType) {
    auto mat = MakeRef<Material>(Shader::Find("GPUParticles/GPUParticles"));
    // Gives the particles of each holder as its vertices over the vertices of one particle, and
    // destroys each holder once it is read.
    auto counts = [](const std::vector<Ref<SceneObject>>& holders, int per) {
        std::vector<int> out;
        for (auto& o : holders) {
            out.push_back(o->GetComponent<MeshFilter>()->sharedMesh()->vertexCount() / per);
            SceneObject::DestroyImmediate(o);
        }
        return out;
    };
    EXPECT_EQ(counts(U::CreateParticlesTriangle(256, 256, mat), 3),
              (std::vector<int>{21845, 21845, 21845, 1}));
    EXPECT_EQ(counts(U::CreateParticlesPoint(256, 256, mat), 1), (std::vector<int>{65535, 1}));
    // Quads are split at 65000 vertices, not 65535 as triangles and points are: 65000 / 4 = 16250
    // a holder, and 260 x 250 particles fill exactly four.
    EXPECT_EQ(counts(U::CreateParticlesQuad(260, 250, mat), 4),
              (std::vector<int>{16250, 16250, 16250, 16250}));
    // A trail 256 segments long takes two vertices a segment, 512 in all. 127 of them fit below
    // 65535 vertices, so 256 trails split into 127, 127 and 2.
    EXPECT_EQ(counts(U::CreateTrails(256, 256, mat), 512), (std::vector<int>{127, 127, 2}));
    auto cube = Cube();
    ASSERT_EQ(cube->vertexCount(), 24);
    auto copies = counts(U::CreateMeshParticles(cube, 256, 256, mat, false), 24);
    // 65000 / 24 leaves 2708 whole cubes a holder. 24 full holders take 64992 of the 65536
    // particles and the last one has the remaining 544.
    EXPECT_EQ(copies.size(), 25u);
    EXPECT_EQ(copies.front(), 2708);
    EXPECT_EQ(copies.back(), 544);

    auto quads = U::CreateParticlesQuad(256, 4, mat);
    auto uv = quads[0]->GetComponent<MeshFilter>()->sharedMesh()->uv();
    // Slot 300 of a buffer 256 wide is row 1, column 44. The added half aims at the middle of the
    // texel, so a lookup cannot slip into its neighbour.
    EXPECT_EQ(uv[300 * 4], Vector2(44.5f / 256, 1.5f / 4)) << "slot 300's texel";
    auto trails = U::CreateTrails(256, 256, mat);
    // Trail 200 is in the second holder, as number 200 - 127 = 73 there, yet its v still counts
    // from the start of the buffer. Numbering afresh in each holder would draw the first rows
    // twice.
    EXPECT_EQ(trails[1]->GetComponent<MeshFilter>()->sharedMesh()->uv()[(200 - 127) * 512].y, 200.5f / 256);
    auto tail = U::CreateParticlesDoubleQuad(2, 2, mat)[0]->GetComponent<MeshFilter>()->sharedMesh();
    EXPECT_EQ(tail->vertices()[0], Vector3(1, 0, 0));
    EXPECT_EQ(tail->uv2()[3], Vector2(1, 1));

    // A mesh that leaves no room for one copy a holder, or none at all, is an error line.
    auto empty = MakeRef<Mesh>();
    auto huge = MakeRef<Mesh>();
    huge->indexFormat(IndexFormat::UInt32);
    // One vertex more than the 65000 a holder of mesh copies may have, so not even a single copy
    // fits.
    huge->vertices(std::vector<Vector3>(65001));
    huge->triangles({0, 1, 2});
    for (const auto& m : {empty, huge}) {
        logged.clear();
        EXPECT_TRUE(U::CreateMeshParticles(m, 4, 4, mat, false).empty());
        EXPECT_TRUE(Logged("No particles created")) << m->vertexCount();
    }
    logged.clear();
    EXPECT_TRUE(U::CreateTrails(32766, 1, mat).empty());
    EXPECT_TRUE(Logged("No trails created"));
    auto none = Make([](PS& p) { p.particleType = ParticleType::Mesh; });
    EXPECT_TRUE(none->particleMeshes.empty());
    EXPECT_TRUE(Logged("[Particles] No particles created, assign a Mesh!"));
    FrameLoop::Step(); // and it goes on
}

/// Positions of the particles born in slots [from, to).
std::vector<Vector3> BornIn(const std::vector<Color>& pos, int from, int to) {
    std::vector<Vector3> out;
    // Slots that hold no particle are left out, so the size of the result tells how many were
    // really born. The range must lie inside the buffer, because the index is not checked.
    for (int s = from; s < to; ++s)
        if (pos[static_cast<std::size_t>(s)].a > 0.5f)
            out.emplace_back(pos[static_cast<std::size_t>(s)].r, pos[static_cast<std::size_t>(s)].g,
                             pos[static_cast<std::size_t>(s)].b);
    return out;
}

// The largest offset along an axis equals half on the faces of the cube, so the result is 0 there
// and grows both inward and outward. For a centre (5, 0, 0) and half 1, the point (6, 0.3, 0)
// gives |1 - 1| = 0 and the centre itself gives 1.
float CubeSurfaceDistance(Vector3 p, Vector3 centre, float half) {
    Vector3 d = p - centre;
    return std::fabs(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) - half);
}

// Particles born on a mesh (baked), on a skinned mesh that walks (captured each frame), and
// pulled onto a target mesh; surfaces that cannot be read are error lines and the system goes on.
TEST_F(ParticleSystemTest, SurfacesToBeBornOnAndPulledTo) {
    // The same bake twice gives the same points; a one-vertex mesh fills every texel with it.
    auto cube = Cube();
    auto a = U::MeshToPosition(cube, MeshBakeType::Triangle, 8);
    auto b = U::MeshToPosition(cube, MeshBakeType::Triangle, 8);
    EXPECT_EQ(a->GetPixels(), b->GetPixels());
    auto dot = MakeRef<Mesh>();
    dot->vertices({{1, 2, 3}});
    for (auto& c : U::MeshToPosition(dot, MeshBakeType::Vertex, 4)->GetPixels())
        EXPECT_EQ(c, Color(1, 2, 3, 1));
    // A large and a small triangle share the texels by area (3 : 1).
    auto two = MakeRef<Mesh>();
    two->vertices({{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}});
    two->triangles({0, 2, 1, 3, 5, 4});
    // The triangles have areas 3 and 1, and x tells them apart: at most 3 on the large one, at
    // least 10 on the small. About 768 of the 1024 texels should fall on the large one.
    int onLarge = 0;
    for (auto& c : U::MeshToPosition(two, MeshBakeType::Triangle, 32)->GetPixels()) onLarge += c.r < 5;
    EXPECT_NEAR(onLarge / 1024.0, 0.75, 0.05);

    // Born on a cube at (5, 0, 0), scaled 2: every new particle lies on its surface.
    auto holder = Place(cube, Unlit(Color(1, 1, 1, 1)), {5, 0, 0}, "Emitter mesh");
    holder->transform()->localScale({2, 2, 2});
    auto onMesh = Make([&](PS& p) {
        p.emitterShape = EmitterShape::MeshFilter;
        p.meshFilterEmitter = holder->GetComponent<MeshFilter>();
        p.meshBakeType = MeshBakeType::Triangle;
        p.startSpeed = FloatCurveBundle(0, 0);
        // 6030 / 60 is 100.5: the whole part gives 100 births in the first frame, and the half
        // keeps rounding from making it 99. Speed zero leaves the particles where they were born.
        p.emissionRate = FloatCurveBundle(6030, 6030);
    });
    FrameLoop::Step();
    auto born = BornIn(Read(onMesh->particleData->positionBuffer_1()), 0, 100);
    // The count is asserted first, since the loop below would pass without testing anything if no
    // particle had been born.
    ASSERT_EQ(born.size(), 100u);
    for (auto& p : born)
        EXPECT_LT(CubeSurfaceDistance(p, {5, 0, 0}, 1), 1e-3f) << p.x << "," << p.y << "," << p.z;

    // Pulled onto a cube target of half-size 1 round the system.
    auto pulled = Make([&](PS& p) {
        p.emitterShape = EmitterShape::Point;
        p.startSpeed = FloatCurveBundle(0.5f, 0.5f);
        p.startLifetime = FloatCurveBundle(100, 100);
        p.emissionRate = FloatCurveBundle(6030, 6030);
        p.useMeshTarget = true;
        p.meshTarget = cube;
        p.meshTargetResolution = 16;
        p.targetBakeType = MeshBakeType::Triangle;
        p.meshTargetStrength = SingleFloatCurveBundle(4);
    });
    // The target surface follows the system's own scale: a cube of half-size 0.5 scaled by 2 is
    // the half-size 1 checked below.
    pulled->transform()->localScale({2, 2, 2});
    FrameLoop::Step();
    pulled->emit = false;
    // 150 frames are 2.5 s, time for the pull to bring the particles to rest. The lifetime of 100
    // s keeps all of them alive until then.
    for (int i = 0; i < 150; ++i) FrameLoop::Step();
    auto settled = BornIn(Read(pulled->particleData->positionBuffer_1()), 0, 100);
    ASSERT_EQ(settled.size(), 100u);
    for (auto& p : settled)
        EXPECT_LT(CubeSurfaceDistance(p, {0, 0, 0}, 1), 0.02f) << p.x << "," << p.y << "," << p.z;

    // Born on a skinned cube whose one bone walks along x: each frame's particles start where
    // the cube is in that frame.
    auto skinned = Cube();
    // A skinned mesh needs tangents to be converted into an emitter; without them the set-up ends
    // in the error line checked near the end of this test.
    skinned->tangents(std::vector<Vector4>(24, Vector4(1, 0, 0, 1)));
    BoneWeight w;
    w.weight0 = 1;
    skinned->boneWeights(std::vector<BoneWeight>(24, w));
    skinned->bindposes({Matrix4x4::identity()});
    auto body = SceneObject::Create("Walker");
    auto bone = SceneObject::CreateChild("Hips", body->transform());
    auto smr = body->AddComponent<SkinnedMeshRenderer>();
    smr->sharedMesh(skinned);
    smr->bones({bone->transform()});
    smr->rootBone(bone->transform());
    smr->sharedMaterial(Unlit(Color(1, 1, 1, 1)));
    auto walking = Make([&](PS& p) {
        p.emitterShape = EmitterShape::SkinnedMeshRenderer;
        p.skinnedMeshEmitter = smr;
        p.skinnedMeshEmitterResolution = 32;
        p.startSpeed = FloatCurveBundle(0, 0);
        p.emissionRate = FloatCurveBundle(600, 600);
    });
    ASSERT_TRUE(walking->skinnedMeshEmitterCam);
    EXPECT_EQ(walking->skinnedMeshEmitterConvertedMesh->name(), " sme");
    for (int frame = 0; frame < 4; ++frame) {
        // The bone moves 2 units a frame and the cube is 1 wide, so births from the last frame's
        // capture would lie at least 1 unit off the surface, far beyond the 0.01 allowed.
        bone->transform()->localPosition({frame * 2.0f, 0, 0});
        FrameLoop::Step();
        auto [from, to] = Range(*walking);
        auto now = BornIn(Read(walking->particleData->positionBuffer_1()), static_cast<int>(from),
                          static_cast<int>(to));
        // Some texels of the capture may hold no point, and a slot that draws one is not born, so
        // the count may fall short of the range but not by half.
        EXPECT_GT(now.size(), (to - from) / 2) << "most capture texels hold a point";
        for (auto& p : now) EXPECT_LT(CubeSurfaceDistance(p, {frame * 2.0f, 0, 0}, 0.5f), 0.01f) << frame;
    }

    // What cannot be read: error lines, nothing baked, and the systems go on.
    auto noVertices = MakeRef<Mesh>();
    auto noTriangles = MakeRef<Mesh>();
    // Two vertices but no triangles: enough to get past the vertex check, so that the edge bake
    // reports the missing triangles instead.
    noTriangles->vertices({{0, 0, 0}, {1, 0, 0}});
    auto noWeights = Cube();
    logged.clear();
    auto broken = Make([&](PS& p) {
        p.emitterShape = EmitterShape::Mesh;
        p.meshEmitter = noVertices;
        p.useMeshTarget = true;
        p.meshTarget = noTriangles;
        p.targetBakeType = MeshBakeType::Edge;
    });
    EXPECT_TRUE(Logged("no emitter surface: the mesh '' cannot be baked: it has no vertices"));
    EXPECT_TRUE(Logged("no target surface: the mesh '' cannot be baked: it has no triangles"));
    EXPECT_FALSE(broken->meshEmitterPositionTexture);
    auto noSkin = SceneObject::Create("No skin")->AddComponent<SkinnedMeshRenderer>();
    noSkin->sharedMesh(noWeights);
    auto brokenSkin = Make([&](PS& p) {
        p.emitterShape = EmitterShape::SkinnedMeshRenderer;
        p.skinnedMeshEmitter = noSkin;
    });
    EXPECT_TRUE(Logged("no skinned emitter: the skinned mesh '' cannot be converted: it has no tangents"));
    auto noFilter = Make([](PS& p) { p.emitterShape = EmitterShape::MeshFilter; });
    EXPECT_TRUE(Logged("Please assign a mesh filter."));
    for (int i = 0; i < 3; ++i) FrameLoop::Step();
    EXPECT_GT(broken->customTime, 0);
}

// A template stores the system's settings, records and lists included; a clone is a true copy
// that plays on its own.
TEST_F(ParticleSystemTest, TemplatesStoreAndCloneTheSettings) {
    auto t = Template::Parse(R"({"name": "Fx", "roots": [{"name": "Fx", "components": [{
        "$type": "Engine.GPUParticleSystem", "bufferWidth": 8, "bufferHeight": 8, "useFixedDeltaTime": true,
        "emissionRate": {"mode": "RandomTwoValues", "value1": 10, "value2": 30},
        "bursts": [{"minBurst": 3, "maxBurst": 5, "burstTime": 0.25, "burstProbability": 0.5}],
        "blendMode": "Screen", "lightMode": "Standard", "particleType": "Mesh",
        "sizeOverLifetime": {"mode": "Curve", "curve1": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 2}]}},
        "collisionDamping": [0.5, 0, 0, 0, 0, 0]}]}]})",
                             "fx.json");
    auto a = t->Instantiate()->GetComponent<PS>();
    EXPECT_EQ(a->bufferWidth, 8);
    EXPECT_EQ(a->emissionRate.mode, ValueMode::RandomTwoValues);
    EXPECT_EQ(a->emissionRate.value2, 30);
    ASSERT_EQ(a->bursts.size(), 1u);
    EXPECT_EQ(a->bursts[0].maxBurst, 5);
    EXPECT_EQ(a->blendMode, PS::GPUParticleBlendMode::Screen);
    EXPECT_EQ(a->lightMode, PS::LightMode::Standard);
    EXPECT_EQ(a->sizeOverLifetime.curve1.length(), 2);
    EXPECT_EQ(a->collisionDamping[0], 0.5f);
    EXPECT_TRUE(Logged("[Particles] No particles created, assign a Mesh!"));
    // Moves the first system's clock off zero, so the zero checked on the clone shows that running
    // time is not copied along with the settings.
    FrameLoop::Step();
    auto b = Template::Clone(a->sceneObject())->GetComponent<PS>();
    EXPECT_EQ(b->emissionRate.value1, 10);
    EXPECT_EQ(b->bursts[0].burstProbability, 0.5f);
    EXPECT_EQ(b->particleMaterial->shader()->name(), "GPUParticles/ParticleStandard");
    EXPECT_NE(b->particleData, a->particleData);
    EXPECT_NE(b->particleMaterial, a->particleMaterial) << "each draws with its own material";
    EXPECT_EQ(b->customTime, 0) << "a clone starts its own clock";
}

// Time: a time scale scales the step once in both paths; the first measured step after an
// enable counts from the enable, not from the frame before the disable.
TEST_F(ParticleSystemTest, TheEffectClock) {
    auto fixed = Make([](PS& p) {
        p.timeScale = 2;
        p.fixedDeltaTime = 0.1f;
    });
    FrameLoop::Step();
    // The step is 0.1 x 2 = 0.2 s; a scale applied twice would give 0.4.
    EXPECT_NEAR(fixed->customDeltaTime, 0.2f, 1e-6f);
    EXPECT_NEAR(fixed->customTime, 0.2f, 1e-6f);
    auto measured = Make([](PS& p) {
        p.useFixedDeltaTime = false;
        p.timeScale = 0.5f;
    });
    FrameLoop::Step();
    EXPECT_NEAR(measured->customDeltaTime, 0.5f / 60, 1e-4f);
    measured->enabled(false);
    // The clock goes on for half a second while the system is off. Measured from before the
    // disable, the next step would be about 31/60 x 0.5, or 0.26 s, and the particles would jump.
    for (int i = 0; i < 30; ++i) FrameLoop::Step();
    measured->enabled(true);
    FrameLoop::Step();
    EXPECT_NEAR(measured->customDeltaTime, 0.5f / 60, 1e-4f) << "measured from the enable";
    measured->Pause();
    const float t = measured->customTime;
    FrameLoop::Step();
    EXPECT_EQ(measured->customTime, t) << "a paused clock stands";
    EXPECT_EQ(measured->particleMaterial->GetFloat("_CustomTime"), t) << "the time inputs go every frame";
}

// Depth collision through the system: it asks its camera to keep depth and normals and bounces
// its particles off the floor that camera sees.
TEST_F(ParticleSystemTest, DepthCollisionWithTheSystemsCamera) {
    auto camObject = SceneObject::Create("Collision camera");
    camObject->transform()->position({0, 6, 0});
    camObject->transform()->rotation(Quaternion::Euler(90, 0, 0));
    auto cam = camObject->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->farClipPlane(20);
    cam->targetTexture(MakeRef<RenderTexture>(64, 64, 24));
    // The cube's centre is at -0.5 and its height is 1, so the top of the floor is at y = 0.
    auto floor = Place(Cube(), Unlit(Color(1, 1, 1, 1)), {0, -0.5f, 0}, "Floor");
    floor->Owner()->transform()->localScale({10, 1, 10});
    for (bool collide : {false, true}) {
        auto ps = Make([&](PS& p) {
            p.emitterShape = EmitterShape::Point;
            p.startSpeed = FloatCurveBundle(0, 0);
            // 90 / 60 is 1.5, of which one particle is born, in slot 0. Emission stops before the
            // next frame, so the height read below belongs to that one particle.
            p.emissionRate = FloatCurveBundle(90, 90); // one in the first frame
            p.gravity = SingleFloatCurveBundle(10);
            p.collisionType = collide ? CollisionType::Depth : CollisionType::Off;
            p.collisionCamera = cam;
            p.depthCollisionDamping = 0.5f;
            p.dampingRandomness = 0;
        });
        ps->transform()->position({0, 1, 0});
        if (collide) EXPECT_TRUE(cam->keepDepthNormals());
        FrameLoop::Step();
        ps->emit = false;
        for (int i = 0; i < 60; ++i) FrameLoop::Step();
        float y = Read(ps->particleData->positionBuffer_1())[0].g;
        // Without collision the speed grows before each move, so step n falls 10 x n / 3600. Sixty
        // steps add up to n = 1830, a fall of 5.083 from y = 1 to about -4.083. The turn with
        // collision off thus proves that the particle would pass the floor if nothing stopped it.
        if (collide)
            EXPECT_GT(y, -0.35f) << "bounced on the floor";
        else
            EXPECT_NEAR(y, 1 - 10.0f * 1830 / 3600, 1e-3f) << "fell through as computed: 60 steps of 1/60 s";
        SceneObject::DestroyImmediate(ps->sceneObject());
    }
}

// The curve preview draws a size ramp: linear with skew 1 passes through the middle.
TEST_F(ParticleSystemTest, TheCurvePreview) {
    ShaderCurveBundle curve;
    curve.mode = CurveMode::Linear;
    curve.Apply(); // without a preview material: nothing
    // Asking for the preview makes its material; from then on Apply writes the curve's settings
    // into it, so a change shows only after the next Apply.
    auto m = curve.curvePreview();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shader()->name(), "GPUParticles/Debug/DrawCurve");
    curve.skew = 2;
    curve.Apply();
    EXPECT_TRUE(m->IsKeywordEnabled("LINEAR"));
    EXPECT_EQ(m->GetFloat("_Skew"), 2);
    auto rt = MakeRef<RenderTexture>(64, 64, 0);
    Graphics::Blit(nullptr, rt, m, 0);
    auto pic = Read(rt);
    auto at = [&](int x, int y) { return pic[static_cast<std::size_t>(y * 64 + x)].r; };
    // Column 32 has its middle at x = 0.508, whose square is 0.258, which is where row 16 lies
    // (16.5 / 64). Row 40 is at 0.63, well off the curve.
    EXPECT_GT(at(32, 16), 0.5f) << "x 0.5 gives 0.25 with skew 2";
    EXPECT_LT(at(32, 40), 0.5f);
    curve.mode = CurveMode::Smooth;
    curve.Apply();
    EXPECT_FALSE(m->IsKeywordEnabled("LINEAR"));
}

// Trails: a row is one trail; its head moves as a particle, every segment follows the one ahead
// of it by the follow speed, and the whole row lives by the head.
TEST_F(ParticleSystemTest, TrailSegmentsFollowTheirHead) {
    auto ps = Make([](PS& p) {
        p.particleType = ParticleType::Trails;
        // Two trails of six segments each: the width is the length of a trail and the height is
        // their number.
        p.bufferWidth = 6;
        p.bufferHeight = 2;
        p.fixedDeltaTime = 0.1f;
        p.emitterShape = EmitterShape::Cone;
        // With both parameters at zero the trail starts at the origin and runs straight along the
        // axis, so one coordinate is enough to follow it.
        p.param1 = 0;
        p.param2 = 0;
        p.startSpeed = FloatCurveBundle(4, 4);
        // 11 a second in a step of 0.1 s is 1.1, so one row is born and the second stays empty.
        p.emissionRate = FloatCurveBundle(11, 11); // one row in the first frame
        p.followSpeed = 5;
    });
    ps->transform()->rotation(Quaternion::Euler(0, 90, 0)); // the cone's +z becomes +x
    std::vector<float> x(6, 0);
    for (int frame = 1; frame <= 6; ++frame) {
        FrameLoop::Step();
        if (frame == 1) ps->emit = false;
        // The same step here: each segment moves half way to where the one ahead was.
        std::vector<float> before = x;
        // The share of the gap closed in a step is followSpeed x step, 5 x 0.1 = 0.5. Reading from
        // the copy matters: in frame 3 the head goes from 0.4 to 0.8, and segment 1 moves to 0.2,
        // half way to the old 0.4 and not to the new 0.8.
        for (std::size_t l = 1; l < 6; ++l) x[l] = before[l] + (before[l - 1] - before[l]) * 0.5f;
        // The head does not move in the frame it is born. After that it goes 4 x 0.1 = 0.4 a frame
        // and stands at 2 after frame 6.
        if (frame > 1) x[0] = before[0] + 0.4f;
    }
    auto pos = Read(ps->particleData->positionBuffer_1());
    for (std::size_t l = 0; l < 6; ++l) {
        EXPECT_NEAR(pos[l].r, x[l], 1e-4f) << "segment " << l;
        EXPECT_NEAR(pos[l].g, 0, 1e-4f);
        EXPECT_EQ(pos[l].a, 1) << "born with its head";
        EXPECT_EQ(pos[6 + l].a, 0) << "the second row was never emitted";
    }
    EXPECT_GT(x[0], x[5] + 1);
}

// A cut vector-field file stops the set-up with an error line naming the file; frames go on.
TEST_F(ParticleSystemTest, ACutVectorFieldIsAnErrorLine) {
    // The 2 x 2 x 2 grid in the header calls for 8 vectors, 24 numbers after the bounds; the text
    // ends after four.
    auto cut = MakeRef<TextAsset>(std::string("2,2,2,-1,-1,-1,1,1,1,1,0,0,1,"));
    cut->name("wind.fga");
    auto ps = Make([&](PS& p) {
        p.turbulenceType = TurbulenceType::VectorField;
        p.fgaFile = cut;
    });
    EXPECT_TRUE(Logged("vector field 'wind.fga'"));
    EXPECT_FALSE(ps->vectorField);
    for (int i = 0; i < 3; ++i) FrameLoop::Step();
    EXPECT_GT(ps->customTime, 0);
}

TEST_F(ParticleSystemTest, MissingShadersMapsAndMeshesDrawNothingAndNeverCrash) {
    auto cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->position({0, 0, -20});
    cam->targetTexture(MakeRef<RenderTexture>(64, 64, 24));
    auto gone = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    auto empty = MakeRef<Mesh>();
    // The references stay set while the texture behind them is destroyed, which is a different
    // case from a map that was never assigned.
    gone->Destroy();
    auto ps = Make([&](PS& p) {
        p.particleMaterial = MakeRef<Material>(Ref<Shader>()); // shader missing: the error shader
        p.mainTexture = gone;
        p.normalMap = gone;
        p.emitterShape = EmitterShape::Mesh;
        p.meshEmitter = empty;
        p.particleType = ParticleType::Mesh;
        p.meshParticle = nullptr;
        // A burst at time zero is due at once, so the frames below run with particles asked for
        // and not only with an idle system.
        p.AddBurst(10, 20, 0, 1, false);
    });
    for (int i = 0; i < 10; ++i) FrameLoop::Step();
    EXPECT_TRUE(Logged("No particles created, assign a Mesh!"));
    EXPECT_TRUE(Logged("the mesh '' cannot be baked: it has no vertices"));
    EXPECT_TRUE(ps->enabled());
    // The lit and refracting draw shaders, the particle's mesh and the maps go and come back.
    ps->lightMode = PS::LightMode::Refraction;
    // Applies the new light mode to the system while it runs; setting the field alone was only the
    // first half of the change.
    ps->SetLightMode();
    ps->particleType = ParticleType::Billboard;
    for (int i = 0; i < 5; ++i) FrameLoop::Step();
    // Takes the material from a running system. The frames after it have to pass, and TearDown
    // also demands that the device has reported no error by then.
    ps->particleMaterial = nullptr;
    for (int i = 0; i < 5; ++i) FrameLoop::Step();
    SceneObject::DestroyImmediate(ps->sceneObject());
    // One more frame after the destruction, so that a callback or draw still registered for the
    // dead system would show itself here.
    FrameLoop::Step();
}

} // namespace

// The processor's particle systems: the emission cycle (rate, distance, bursts, delay, loop),
// playback (play, stop, pause, clear, restart, children, speed), seeds, shapes and the values
// over life, and settings that scripts can set to anything.
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/cpu_particles/particle_system_renderer.h"
#include "engine/cpu_particles/trail_renderer.h"
#include "engine/graphics/graphics_device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Engine;

// Each test builds its systems on inactive objects, changes their settings, then activates the
// object, so that play begins with those settings already in place. From there it steps the frame
// loop a chosen number of times on a clock that moves 1/60 s a frame, which turns rates and lives
// into exact frame counts. Results are read from the system's public state: counts, particles, and
// the mesh its renderer or trail has built. The clock, log, scene and graphics device are global,
// so the fixture sets them up and shuts them down around every test.
class CpuParticles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        Time::Reset();
        GraphicsOptions o;
        o.width = o.height = 32;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Particles");
    }
    void TearDown() override {
        // The loop shuts down while the device is still open, and the terminal log comes back
        // last, so what is logged on the way down stays off the terminal too.
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    // A still system: no emission over time, particles at the origin that live 10 s.
    static Ref<ParticleSystem> Make(const char* name = "Effect") {
        auto o = SceneObject::Create(name);
        // Deactivate before adding the component: a system that plays on awake would otherwise
        // start with default settings. The caller activates the object once its own settings are
        // made.
        o->SetActive(false);
        auto ps = o->AddComponent<ParticleSystem>();
        ps->rateOverTime = MinMaxCurve(0);
        ps->startSpeed = MinMaxCurve(0);
        ps->startLifetime = MinMaxCurve(10);
        // A fixed seed makes every run draw the same random values. Tests that want another
        // sequence change the seed and restart.
        ps->useAutoRandomSeed = false;
        ps->randomSeed = 3;
        return ps;
    }
    // One step is 1/60 s, so Frames(30) is half a second. Frames(0) steps nothing and leaves what
    // activation alone has done.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
};

TEST_F(CpuParticles, EmissionFollowsRateDistanceBurstsDelayAndLoop) {
    struct Case {
        const char* what;
        // A plain function pointer, so the setups below can capture nothing and work only through
        // the system they are given.
        void (*setup)(ParticleSystem&);
        int frames;
        int expected;
    };
    // Particles live 10 s here unless a case shortens that, so the counts are totals of births.
    // The loop case lasts 0.25 s, or 15 frames, a cycle: bursts fall at frames 0, 15, 30, 45 and
    // 60, and 61 frames take in all five, 5 x 2 = 10. With short lives, 60 a second for 0.1 s
    // leaves about 6 alive at a time.
    const Case cases[] = {
        {"rate 30 a second over half a second", [](ParticleSystem& s) { s.rateOverTime = MinMaxCurve(30); },
         30, 15},
        {"a burst at 0 shows in the first frame",
         [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 12)}; }, 0, 12},
        {"three firings 0.1 s apart", [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 5, 5, 3, 0.1f)}; },
         30, 15},
        {"a burst that never fires",
         [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 5)}, s.bursts[0].probability = 0; }, 30, 0},
        {"the pool caps the count",
         [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 50)}, s.maxParticles = 20; }, 1, 20},
        {"a start delay holds the burst back",
         [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 4)}, s.startDelay = MinMaxCurve(1); }, 30, 0},
        {"after the delay it fires",
         [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 4)}, s.startDelay = MinMaxCurve(0.25f); }, 30,
         4},
        {"a loop fires its burst every cycle",
         [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 2)}, s.duration = 0.25f; }, 61, 10},
        {"without loop, once",
         [](ParticleSystem& s) { s.bursts = {ParticleBurst(0, 2)}, s.duration = 0.25f, s.looping = false; },
         61, 2},
        {"short lives end",
         [](ParticleSystem& s) { s.rateOverTime = MinMaxCurve(60), s.startLifetime = MinMaxCurve(0.1f); }, 60,
         6},
    };
    for (const Case& c : cases) {
        auto ps = Make();
        c.setup(*ps);
        ps->sceneObject()->SetActive(true);
        Frames(c.frames);
        // One particle of slack, because a birth or death due right on a frame's edge may round
        // into the next frame. A whole loop cycle gained or lost is 2 particles and still fails.
        EXPECT_NEAR(ps->particleCount(), c.expected, 1) << c.what;
        SceneObject::DestroyImmediate(ps->sceneObject());
    }

    // Over distance: 2 a unit over 5 units.
    auto ps = Make();
    ps->rateOverDistance = MinMaxCurve(2);
    ps->sceneObject()->SetActive(true);
    for (int i = 0; i < 10; ++i) {
        // Move first, then step, so each frame sees 0.5 units of travel and owes 2 x 0.5 = 1
        // particle. Multiples of 0.5 are exact in a float, which lets the total be compared
        // without slack.
        ps->transform()->position({0.5f * static_cast<float>(i + 1), 0, 0});
        Frames(1);
    }
    EXPECT_EQ(ps->particleCount(), 10);
}

TEST_F(CpuParticles, PlaybackStopsPausesClearsRestartsWithChildrenAndSpeed) {
    auto ps = Make("Parent");
    auto child = Make("Child");
    child->transform()->SetParent(ps->transform());
    // Without this, activation would start both systems, and the check for zero particles after
    // five frames at 60 a second would fail.
    ps->playOnAwake = child->playOnAwake = false;
    ps->rateOverTime = child->rateOverTime = MinMaxCurve(60);
    ps->startLifetime = child->startLifetime = MinMaxCurve(0.5f);
    child->sceneObject()->SetActive(true);
    ps->sceneObject()->SetActive(true);
    Frames(5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());

    // Play with no argument takes the children along. At 60 a second one particle is born each
    // frame, and a life of 0.5 s is 30 frames, so after 20 frames none has died yet.
    ps->Play();
    Frames(20);
    EXPECT_TRUE(ps->isPlaying() && child->isPlaying());
    EXPECT_NEAR(child->particleCount(), 20, 1);

    ps->Pause();
    const int held = ps->particleCount();
    // Sixty frames are twice a particle's life. If ageing went on alone the system would be empty
    // by now, and if emission went on too the count would settle near 30 instead of staying at
    // about 20.
    Frames(60);
    EXPECT_EQ(ps->particleCount(), held) << "paused particles neither age nor leave";
    EXPECT_TRUE(ps->isPaused() && !ps->isPlaying());
    ps->Play();
    Frames(1);
    EXPECT_TRUE(ps->isPlaying());

    ps->Stop(false);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(child->isPlaying()) << "only the parent was stopped";
    EXPECT_GT(ps->particleCount(), 0) << "stopped particles live out their lives";
    // The youngest particle has at most 30 frames to live, and one more frame absorbs rounding.
    // Only once the last is gone is the system checked to be stopped; right after Stop it is
    // merely no longer playing.
    Frames(31);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());

    // The child was never stopped, so it still emits. The count is read with no frame in between,
    // before a new particle can be born.
    child->Clear();
    EXPECT_EQ(child->particleCount(), 0);

    // A restart shows its first burst at once, and no one hears an enable or a disable.
    ps->bursts = {ParticleBurst(0, 7)};
    // Sets a single colour, and also leaves the gradient in its one-colour mode, as checked below.
    ps->mainStartColor(Color(0.2f, 0.4f, 0.6f, 0.5f));
    ps->Restart(false);
    // The rate is still 60 a second, but no time has passed since the restart, so only the burst's
    // 7 are there.
    EXPECT_EQ(ps->particleCount(), 7);
    EXPECT_EQ(ps->particles()[0].color, Color(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(ps->startColor.mode, ParticleGradientMode::Color);
    EXPECT_TRUE(ps->isPlaying());

    // Playback speed: at 2 a 0.5 s life ends in 0.25 s.
    ps->Stop();
    ps->Clear();
    ps->bursts = {ParticleBurst(0, 3)};
    ps->rateOverTime = MinMaxCurve(0);
    // Each frame now advances the system by 1/30 s. After 14 frames the particles are 0.467 s old
    // and alive; after 16 they are 0.533 s old, past their 0.5 s.
    ps->simulationSpeed = 2;
    ps->Restart(false);
    Frames(14);
    EXPECT_EQ(ps->particleCount(), 3);
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(CpuParticles, SeedsRepeatAndTheSharedGeneratorSeedsTheSystems) {
    // Copies the positions out, so that a result can still be compared after the same system has
    // been restarted.
    auto positions = [](ParticleSystem& s) {
        std::vector<Vector3> out;
        for (int i = 0; i < s.particleCount(); ++i) out.push_back(s.particles()[i].position);
        return out;
    };
    auto a = Make(), b = Make();
    for (auto& s : {a, b}) {
        s->shapeType = ParticleSystemShapeType::Sphere;
        s->bursts = {ParticleBurst(0, 20)};
        s->sceneObject()->SetActive(true);
    }
    EXPECT_EQ(positions(*a), positions(*b)) << "one seed, one sequence";
    // The new seed is followed by a restart, since the particles already born keep the positions
    // drawn from the old one.
    b->randomSeed = 4;
    b->Restart();
    EXPECT_NE(positions(*a), positions(*b));

    a->useAutoRandomSeed = b->useAutoRandomSeed = true;
    // The order of restarts matters from here on: a takes the first seed from the shared generator
    // and b the next. Resetting the state to 11 and restarting a first again gives it the same
    // seed as before.
    Random::InitState(11);
    a->Restart();
    auto first = positions(*a);
    b->Restart();
    EXPECT_NE(first, positions(*b)) << "each system draws its own seed";
    Random::InitState(11);
    a->Restart();
    EXPECT_EQ(first, positions(*a)) << "seeding the shared generator repeats the effect";
}

TEST_F(CpuParticles, ShapesPlaceAndAimTheirParticles) {
    struct Case {
        ParticleSystemShapeType shape;
        bool (*ok)(const CpuParticle&);
    };
    // Every predicate looks at particles just born, before any frame moves them, with radius 2,
    // angle 30, box size (1, 2, 3) and speed 3 as set in the loop below.
    const Case cases[] = {
        {ParticleSystemShapeType::Cone,
         [](const CpuParticle& p) {
             // 30 degrees: the speed's z is at least cos 30 of it, the base a disc of radius 2
             return p.position.z == 0 && std::hypot(p.position.x, p.position.y) <= 2.001f &&
                    p.velocity.z >= 0.866f * 3 - 1e-3f;
         }},
        {ParticleSystemShapeType::Sphere,
         [](const CpuParticle& p) {
             return p.position.magnitude() <= 2.001f && std::abs(p.velocity.magnitude() - 3) < 1e-3f;
         }},
        {ParticleSystemShapeType::Box,
         [](const CpuParticle& p) {
             // Half the box size on each side of the centre: 0.5, 1 and 1.5. The box aims all its
             // particles straight along z, so the velocity can be compared exactly.
             return std::abs(p.position.x) <= 0.5f && std::abs(p.position.y) <= 1 &&
                    std::abs(p.position.z) <= 1.5f && p.velocity == Vector3(0, 0, 3);
         }},
        {ParticleSystemShapeType::Circle,
         [](const CpuParticle& p) {
             return p.position.z == 0 && p.position.magnitude() <= 2.001f && p.velocity.z == 0 &&
                    std::abs(p.velocity.magnitude() - 3) < 1e-3f;
         }},
        {ParticleSystemShapeType::Edge,
         [](const CpuParticle& p) {
             // The edge runs along x for one radius each way and aims along y.
             return p.position.y == 0 && std::abs(p.position.x) <= 2 && p.velocity == Vector3(0, 3, 0);
         }},
    };
    for (const Case& c : cases) {
        auto ps = Make();
        ps->shapeType = c.shape;
        ps->angle = 30, ps->radius = 2, ps->boxSize = {1, 2, 3};
        ps->startSpeed = MinMaxCurve(3);
        ps->bursts = {ParticleBurst(0, 50)};
        ps->sceneObject()->SetActive(true);
        // Stops the test here if the count is wrong, as the loop below reads 50 particles by
        // index.
        ASSERT_EQ(ps->particleCount(), 50);
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(c.ok(ps->particles()[i])) << static_cast<int>(c.shape) << " #" << i;
        SceneObject::DestroyImmediate(ps->sceneObject());
    }

    // In world space particles stay where they were born when the emitter moves; in local
    // space they move with it. Gravity pulls down in the world either way.
    for (auto space : {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
        auto ps = Make();
        ps->shapeEnabled = false;
        ps->simulationSpace = space;
        ps->gravityModifier = 1;
        ps->bursts = {ParticleBurst(0, 1)};
        ps->transform()->position({1, 0, 0});
        // The quarter turn sets the emitter's axes apart from the world's. Gravity left
        // unconverted in local space would pull the particle sideways in the world.
        ps->transform()->localEulerAngles({0, 0, 90});
        ps->sceneObject()->SetActive(true);
        // The burst fired on activation, at x = 1. Moving the emitter before the first frame
        // separates the two spaces: world stays at 1, local follows to 5.
        ps->transform()->position({5, 0, 0});
        Frames(60);
        // Particle positions are in the simulation space, whichever it is. Going through local
        // space and then the transform gives a world position in both cases.
        Vector3 local = ps->SimulationToLocal().MultiplyPoint(ps->particles()[0].position);
        Vector3 world = ps->transform()->TransformPoint(local);
        EXPECT_NEAR(world.x, space == ParticleSystemSimulationSpace::World ? 1 : 5, 1e-3f);
        // Half of 9.81 x 1 s squared is 4.905. Adding up 60 separate steps can miss that by 9.81 /
        // 120, about 0.08, hence the wide tolerance.
        EXPECT_NEAR(world.y, -9.81f / 2, 0.1f) << "fell for a second";
        SceneObject::DestroyImmediate(ps->sceneObject());
    }
}

TEST_F(CpuParticles, ValuesOverLifeAndTheFlipBook) {
    auto ps = Make();
    ps->shapeEnabled = false;
    ps->startLifetime = MinMaxCurve(1);
    ps->startSize = MinMaxCurve(2);
    ps->startColor = MinMaxGradient(Color(1, 1, 1, 1));
    ps->bursts = {ParticleBurst(0, 1)};
    ps->velocityOverLifetimeEnabled = true;
    ps->velocityX = MinMaxCurve(2);
    ps->sizeOverLifetimeEnabled = true;
    ps->sizeOverLifetime = MinMaxCurve::Linear(1, 0);
    ps->colorOverLifetimeEnabled = true;
    Gradient g;
    // Colour keys run from red to blue and alpha keys from 1 to 0, so halfway gives (0.5, 0, 0.5,
    // 0.5).
    g.SetKeys({{Color(1, 0, 0, 1), 0}, {Color(0, 0, 1, 1), 1}}, {{1, 0}, {0, 1}});
    ps->colorOverLifetime = MinMaxGradient(g);
    ps->rotationOverLifetimeEnabled = true;
    ps->rotationOverLifetime = MinMaxCurve(90);
    ps->textureSheetAnimationEnabled = true;
    ps->tilesX = 2, ps->tilesY = 2;
    ps->sceneObject()->SetActive(true);
    // Half of the 1 s life. Velocity 2 x 0.5 s moves it 1 unit, size 2 x 0.5 is 1, and 90 degrees
    // a second has turned it 45.
    Frames(30);
    const CpuParticle& p = ps->particles()[0];
    EXPECT_NEAR(p.position.x, 1, 1e-3f);
    EXPECT_NEAR(ps->SizeOf(p), 1, 1e-3f);
    EXPECT_NEAR(p.rotation, 45, 1e-2f);
    Color c = ps->ColorOf(p);
    EXPECT_NEAR(c.r, 0.5f, 0.01f);
    EXPECT_NEAR(c.b, 0.5f, 0.01f);
    EXPECT_NEAR(c.a, 0.5f, 0.01f);
    EXPECT_EQ(ps->FrameOf(p), 2) << "half the life: the third of four frames";
    // The renderer meshed it: four corners, UVs of the third frame (lower left of the sheet).
    auto r = ps->sceneObject()->GetComponent<ParticleSystemRenderer>();
    ASSERT_TRUE(r->DrawnMesh());
    EXPECT_EQ(r->DrawnMesh()->vertexCount(), 4);
    EXPECT_EQ(r->DrawnMesh()->uv()[0], Vector2(0, 0));
    EXPECT_EQ(r->DrawnMesh()->uv()[3], Vector2(0.5f, 0.5f));
    Frames(31);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(r->DrawnMesh(), nullptr) << "nothing left, nothing drawn";
}

TEST_F(CpuParticles, SettingsThatScriptsSetToAnythingGiveNoCrash) {
    // The value of huge is finite but far beyond a 32-bit int, so it tests conversions to a count
    // or an index; NaN tests comparisons, which are false for it except for "not equal".
    const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 9.0e15f;
    for (float v : {nan, huge, -huge, 0.0f}) {
        auto ps = Make();
        ps->duration = v, ps->simulationSpeed = v, ps->gravityModifier = v;
        ps->rateOverTime = MinMaxCurve(v), ps->rateOverDistance = MinMaxCurve(v);
        ps->startLifetime = MinMaxCurve(v), ps->startSize = MinMaxCurve(v), ps->startDelay = MinMaxCurve(v);
        ps->startRotation = MinMaxCurve(v), ps->startSpeed = MinMaxCurve(v), ps->angle = v, ps->radius = v;
        ps->textureSheetAnimationEnabled = true;
        // The product of the two tile counts does not fit an int, nor does the span between the
        // burst's smallest and largest counts below.
        ps->tilesX = ps->tilesY = ps->sheetCycles = std::numeric_limits<int>::max();
        ps->frameOverTime = MinMaxCurve(v);
        // This limit bounds the work: the Emit below asks for over two billion particles.
        ps->maxParticles = 100000;
        ps->bursts = {
            ParticleBurst(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, v)};
        ps->sceneObject()->SetActive(true);
        Frames(3);
        ps->Emit(std::numeric_limits<int>::max());
        ps->Simulate(v);
        EXPECT_LE(ps->particleCount(), ps->maxParticles);
        SceneObject::DestroyImmediate(ps->sceneObject());
    }
}

TEST_F(CpuParticles, TrailsKeepTheirTimeSpacingAndClear) {
    auto o = SceneObject::Create("Bullet");
    auto trail = o->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.5f;
    for (int i = 0; i < 30; ++i) {
        o->transform()->position({0.1f * static_cast<float>(i), 0, 0});
        Frames(1);
    }
    // Points every 0.5 units (every 5 frames) for the last 0.5 s (30 frames): 6 of them.
    EXPECT_EQ(trail->positionCount(), 6);
    // The newest point is last. The object has gone on to 2.9, but that is only 0.4 from the point
    // at 2.5, less than the minimum spacing, so no point was added there.
    EXPECT_NEAR(trail->GetPosition(trail->positionCount() - 1).x, 2.5f, 1e-4f);
    EXPECT_THROW(trail->GetPosition(6), OutOfRangeError);
    ASSERT_TRUE(trail->DrawnMesh());
    // Two vertices for each of the 6 points, one on either side of the path.
    EXPECT_EQ(trail->DrawnMesh()->vertexCount(), 12);
    Frames(31);
    EXPECT_EQ(trail->positionCount(), 1) << "the object stands still: one fresh point";
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
    EXPECT_EQ(trail->DrawnMesh(), nullptr);
}

TEST_F(CpuParticles, ATemplateSetsTheSettingsAndAClonePlaysTheSame) {
    auto t = Template::Parse(R"({"roots": [{"name": "Sparks", "components": [
        {"$type": "Engine.ParticleSystem", "duration": 2, "looping": false, "useAutoRandomSeed": false,
         "randomSeed": 9, "maxParticles": 40, "startSize": {"mode": "TwoConstants", "constantMin": 0.5,
         "constantMax": 1.5}, "startColor": {"color": [1, 0, 0, 0.5]}, "shapeType": "Box",
         "rateOverTime": {"constantMax": 0}, "bursts": [{"time": 0, "minCount": 25, "maxCount": 25}],
         "sizeOverLifetimeEnabled": true, "sizeOverLifetime": {"mode": "Curve", "curveMax": {"keys": [
             {"time": 0, "value": 1}, {"time": 1, "value": 0}]}}},
        {"$type": "Engine.ParticleSystemRenderer", "renderMode": "Stretch", "lengthScale": 4, "sortingOrder": 3},
        {"$type": "Engine.TrailRenderer", "time": 0.25, "minVertexDistance": 0.5}]}]})",
                             "sparks.json");
    auto roots = t->InstantiateAll();
    ASSERT_EQ(roots.size(), 1u);
    auto ps = roots[0]->GetComponent<ParticleSystem>();
    ASSERT_TRUE(ps);
    // Adding a particle system brings a renderer with it, as the tests above rely on. The renderer
    // listed in the template must set up that one instead of adding another.
    EXPECT_EQ(roots[0]->GetComponents<ParticleSystemRenderer>().size(), 1u)
        << "the template's renderer, no second";
    auto r = roots[0]->GetComponent<ParticleSystemRenderer>();
    EXPECT_EQ(r->renderMode, ParticleSystemRenderMode::Stretch);
    EXPECT_EQ(r->sortingOrder(), 3);
    EXPECT_FLOAT_EQ(roots[0]->GetComponent<TrailRenderer>()->time, 0.25f);
    EXPECT_FALSE(ps->looping);
    EXPECT_EQ(ps->shapeType, ParticleSystemShapeType::Box);
    EXPECT_EQ(ps->startColor.color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(ps->sizeOverLifetime.curveMax.length(), 2);
    // The burst at time 0 has fired during instantiation, with no frame stepped.
    EXPECT_EQ(ps->particleCount(), 25);

    // Cloned before any frame is stepped, so both systems begin at the same moment. With the
    // automatic seed off and the same seed of 9, their particles must match exactly.
    auto copyObject = Template::Clone(roots[0]);
    auto copy = copyObject->GetComponent<ParticleSystem>();
    EXPECT_EQ(copyObject->GetComponents<ParticleSystemRenderer>().size(), 1u);
    Frames(10);
    ASSERT_EQ(copy->particleCount(), 25);
    EXPECT_EQ(copy->bursts, ps->bursts);
    EXPECT_EQ(copy->startSize, ps->startSize);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(copy->particles()[i].position, ps->particles()[i].position) << i;

    // Switched off alone, the system leaves its renderer nothing to draw.
    ps->enabled(false);
    EXPECT_EQ(r->DrawnMesh(), nullptr);
}

} // namespace

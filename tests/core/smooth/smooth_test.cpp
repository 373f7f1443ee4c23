/*
 * Checks the periodic wave functions against a table of hand-worked values, then checks how a
 * smoothing behaviour is stepped by the fixed clock. The table calls each function through one
 * shared signature, so saw, ramp and sine rows differ just in their data. The second part uses a
 * small subclass that records the step lengths it is given, and lets the scene fixture drive the
 * frames.
 */
#include "core/smooth/zw_periodic_function.h"
#include "core/smooth/zw_smooth_behaviour.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"

#include <cmath>
#include <gtest/gtest.h>

using Yarlo::ZWPeriodicFunction;

TEST(ZWPeriodicFunction, WavesRampsHoldsAndAttenuation) {
    using F = float (*)(float, float, int, float, float);
    const float pi = 3.14159265f;
    struct Case {
        const char* name;
        F f;
        float time, waitTime;
        // Counts the quarter waves that run before the hold: one time unit each for saw and ramps,
        // pi/2 for the sine. A saw with frequency 3 and waitTime 2 runs for 3, so time 3.5 lies in
        // the hold. A ramp with 2 and 1 repeats every 3, so 3.25 reads like 0.25.
        int frequency;
        // During a hold, the rows with 0.25 and 5 expect that waitValue back, while the rows with
        // 888 expect a value of the wave's own, such as -1 for the saw. With atten 1 the saw
        // shrinks over time: -0.5 becomes -0.25 at 2.5, and 0.5 becomes a third of itself at 4.5.
        float waitValue, atten, expected;
    } cases[] = {
        {"saw 0", ZWPeriodicFunction::Sawtooth, 0, 0, 4, 888, 0, 0},
        {"saw 1", ZWPeriodicFunction::Sawtooth, 1, 0, 4, 888, 0, 1},
        {"saw 2", ZWPeriodicFunction::Sawtooth, 2, 0, 4, 888, 0, 0},
        {"saw 3", ZWPeriodicFunction::Sawtooth, 3, 0, 4, 888, 0, -1},
        {"saw 0.5", ZWPeriodicFunction::Sawtooth, 0.5f, 0, 4, 888, 0, 0.5f},
        {"saw 3.5", ZWPeriodicFunction::Sawtooth, 3.5f, 0, 4, 888, 0, -0.5f},
        {"saw attenuated", ZWPeriodicFunction::Sawtooth, 2.5f, 0, 4, 888, 1, -0.25f},
        {"saw attenuated late", ZWPeriodicFunction::Sawtooth, 4.5f, 0, 8, 888, 1, 0.5f / 3},
        {"saw hold at the end value", ZWPeriodicFunction::Sawtooth, 3.5f, 2, 3, 888, 0, -1},
        {"saw hold given", ZWPeriodicFunction::Sawtooth, 3.5f, 2, 3, 0.25f, 0, 0.25f},
        {"saw without negative", ZWPeriodicFunction::SawtoothWithoutNegative, 3, 0, 4, 888, 0, 1},
        {"ramp up", ZWPeriodicFunction::Linear01, 0.25f, 1, 2, 888, 0, 0.25f},
        {"ramp hold", ZWPeriodicFunction::Linear01, 2.5f, 1, 2, 888, 0, 0},
        {"ramp repeats", ZWPeriodicFunction::Linear01, 3.25f, 1, 2, 888, 0, 0.25f},
        {"ramp down", ZWPeriodicFunction::Linear10, 0.25f, 1, 2, 888, 0, 0.75f},
        {"ramp down hold given", ZWPeriodicFunction::Linear10, 2.5f, 1, 2, 5, 0, 5},
        {"sine", ZWPeriodicFunction::Sine, pi / 2, 1, 2, 888, 0, 1},
        {"sine holds 0 after pi", ZWPeriodicFunction::Sine, pi + 0.5f, 1, 2, 888, 0, 0},
        {"sine repeats", ZWPeriodicFunction::Sine, pi + 1 + pi / 2, 1, 2, 888, 0, 1},
        {"sine holds 1 after a quarter", ZWPeriodicFunction::Sine, 2, 1, 1, 888, 0, 1},
        {"sine without negative", ZWPeriodicFunction::SineWithoutNegative, 3 * pi / 2, 0, 4, 888, 0, 1},
        {"negative time", ZWPeriodicFunction::Sine, -1, 0, 4, 888, 0, 0},
        {"negative time ramp", ZWPeriodicFunction::Linear01, -1, 0, 4, 888, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.f(c.time, c.waitTime, c.frequency, c.waitValue, c.atten), c.expected, 1e-4f) << c.name;
}

namespace {
// Keeps each dt it receives, so a test can tell both how often SmoothUpdate ran and with what
// step.
class Smoother final : public Yarlo::ZWSmoothBehaviour {
public:
    void SmoothUpdate(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};
} // namespace

class ZWSmoothBehaviourTest : public SceneTest {};

TEST_F(ZWSmoothBehaviourTest, FirstFixedStepOnlyReadsTheClock) {
    Engine::Time::fixedDeltaTime(0.1f); // one fixed step a frame
    auto smoother = Engine::SceneObject::Create("cam")->AddComponent<Smoother>();
    Frames(1);
    EXPECT_TRUE(smoother->steps.empty());
    EXPECT_GT(smoother->curTime(), 0);
    // Three fixed steps have now run, but just two reach SmoothUpdate: the first had no earlier
    // clock reading to take a difference from.
    Frames(2);
    ASSERT_EQ(smoother->steps.size(), 2u);
    EXPECT_NEAR(smoother->steps[0], 0.1f, 1e-5f);
    EXPECT_NEAR(smoother->detalTime(), 0.1f, 1e-5f);
}

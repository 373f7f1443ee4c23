// The records of a particle effect turned into what its passes read, and the vector-field reader.
#include "engine/base/callback.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/math/random.h"
#include "engine/particles/gpu_particle_evaluation.h"
#include "engine/particles/gpu_particle_meshes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Engine;
using H = GPUParticleSystemEvaluationHelper;
using U = GPUParticleSystemMeshUtility;

// The seed picks the point between two bounds: 0.25 between 2 and 6 gives 3, and between curves
// holding 1 and 3 gives 1.5. Value and Curve use the first bound alone.
TEST(ParticleEvaluation, BundlesByMode) {
    FloatCurveBundle f(2, 6);
    f.seed = 0.25f;
    f.curve1 = AnimationCurve::Linear(0, 1, 1, 1);
    f.curve2 = AnimationCurve::Linear(0, 3, 1, 3);
    const std::pair<ValueMode, float> cases[] = {{ValueMode::Value, 2},
                                                 {ValueMode::RandomTwoValues, 3},
                                                 {ValueMode::Curve, 1},
                                                 {ValueMode::RandomTwoCurves, 1.5f}};
    for (auto [mode, expected] : cases) {
        f.mode = mode;
        EXPECT_FLOAT_EQ(H::EvaluateFloatCurveBundle(f, 0.5f), expected) << static_cast<int>(mode);
    }
    // Start values are bounds: the passes draw per particle, the seed is not used.
    f.mode = ValueMode::RandomTwoCurves;
    FloatCurveBundle speed(5, 5);
    EXPECT_EQ(H::EvaluateLifeTimeStartSpeed(f, speed, 0.3f), Vector4(1, 3, 5, 5));
    FloatCurveBundle rot(90, 180);
    rot.mode = ValueMode::RandomTwoValues;
    // Rotation is given in degrees and comes out in radians, so 90 and 180 become half pi and pi.
    // The size's second value, 0.22, is ignored in Value mode.
    Vector4 sr = H::EvaluateStartSizeRotation(FloatCurveBundle(0.1f, 0.22f), rot, 0);
    EXPECT_FLOAT_EQ(sr.x, 0.1f);
    EXPECT_FLOAT_EQ(sr.y, 0.1f) << "Value mode: both bounds are value1";
    EXPECT_NEAR(sr.z, 1.5707963f, 1e-6f);
    EXPECT_NEAR(sr.w, 3.1415926f, 1e-6f);

    SingleFloatCurveBundle s(25);
    for (float p : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(H::EvaluateSingleFloatCurveBundle(s, p), 25);
    s.mode = SimpleValueMode::Curve;
    s.curve = AnimationCurve::Linear(0, 0, 1, 10);
    EXPECT_NEAR(H::EvaluateSingleFloatCurveBundle(s, 0.5f), 5, 1e-5f);

    Vector3CurveBundle v;
    v.value1 = {0, 2, 4};
    v.value2 = {4, 2, 0};
    v.seed = 0.5f;
    v.mode = ValueMode::RandomTwoValues;
    // A seed of 0.5 takes the midpoint on each axis, and 0 to 4, 2 to 2 and 4 to 0 all meet at 2.
    EXPECT_EQ(H::EvaluateVector3Bundle(v, 0), Vector3(2, 2, 2));
    v.mode = ValueMode::Curve;
    // No curve was set on v, so this fixes the default curves at 1.
    EXPECT_EQ(H::EvaluateVector3Bundle(v, 0.7f), Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(H::Remap(5, 0, 10, 100, 200), 150);
}

TEST(ParticleEvaluation, BurstsDrawFromTheSharedGenerator) {
    // A fixed seed makes the 200 draws below repeatable, so seeing both values does not depend on
    // luck.
    Random::InitState(7);
    GPUParticleSystemBurst b;
    b.minBurst = b.maxBurst = 10;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b.GetBurst(), 10);
    // The upper bound is exclusive once the bounds differ: 10 and 12 yield 10 or 11. Equal bounds,
    // as above, return that number.
    b.maxBurst = 12;
    bool saw10 = false, saw11 = false;
    for (int i = 0; i < 200; ++i) {
        int n = b.GetBurst();
        EXPECT_TRUE(n == 10 || n == 11) << n;
        saw10 |= n == 10, saw11 |= n == 11;
    }
    EXPECT_TRUE(saw10 && saw11);
    b.burstProbability = 0;
    int fired = 0;
    for (int i = 0; i < 200; ++i) fired += b.GetBurst();
    EXPECT_EQ(fired, 0);
}

// Each segment between two keys fills two entries, its start and its end, so the limit of six keys
// gives five segments and ten entries. z and w hold the handle, a third of the way in from either
// end: on the straight line from (0, 0) to (1, 1) that is 1/3 and 2/3. Entries without a segment
// stay zero.
TEST(ParticleEvaluation, CurvesBecomeTenBezierEntries) {
    AnimationCurve c;
    c.keys = {Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)};
    auto b = U::AnimationCurveToBezier(c);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_NEAR(b[0].z, 0.333333f, 1e-6f);
    EXPECT_NEAR(b[0].w, 0.333333f, 1e-6f);
    EXPECT_EQ(b[0].x, 0);
    EXPECT_EQ(b[1].x, 1);
    EXPECT_NEAR(b[1].z, 0.666667f, 1e-6f);
    EXPECT_NEAR(b[1].w, 0.666667f, 1e-6f);
    for (std::size_t i = 2; i < 10; ++i) EXPECT_EQ(b[i], Vector4()) << i;

    std::vector<std::string> warnings;
    Callback<void(const std::string&, const std::string&, LogLevel)> logged =
        [&](const std::string& text, const std::string&, LogLevel) { warnings.push_back(text); };
    Log::SetTerminal(false);
    Log::Notice().Add(logged);
    AnimationCurve eight;
    for (int i = 0; i < 8; ++i) eight.keys.emplace_back(static_cast<float>(i), static_cast<float>(i));
    auto e = U::AnimationCurveToBezier(eight);
    // The callback writes to a local vector, so it must be removed before the test returns.
    Log::Notice().Remove(logged);
    EXPECT_EQ(eight.keys.size(), 6u) << "cut in place";
    EXPECT_EQ(e.size(), 10u);
    // The keys were at 0 to 7; the sixth, at 5, is the last one kept.
    EXPECT_EQ(e[9].x, 5) << "the fifth segment ends at key 6";
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "[Particles] Due to Shader optimizations, no more than 6 keyframes are allowed!");
    AnimationCurve none;
    for (auto& z : U::AnimationCurveToBezier(none)) EXPECT_EQ(z, Vector4());
}

TEST(ParticleEvaluation, VectorFieldFiles) {
    // A 2 x 2 x 2 field: nine header numbers, 24 values and the final comma.
    std::string text = "2,2,2,-1,-1,-1,1,1,1,";
    // Voxel 3 is written as 4,0,0 and the others as n,0,-1. Normalised, voxel 3 becomes (1, 0, 0)
    // and voxel 0 becomes (0.707, 0, -0.707).
    for (int i = 0; i < 8; ++i) text += std::to_string(i + 1) + ",0," + (i == 3 ? "0," : "-1,");
    auto f = H::ReadVectorField(text, "field.fga");
    EXPECT_EQ(f.side, 2);
    ASSERT_EQ(f.voxels.size(), 8u);
    EXPECT_EQ(f.voxels[3], Color(1, 0, 0, 1));
    EXPECT_NEAR(f.voxels[0].r, 0.70710677f, 1e-6f);
    EXPECT_NEAR(f.voxels[0].b, -0.70710677f, 1e-6f);
    EXPECT_EQ(f.voxels[0].a, 1);
    text.pop_back();
    EXPECT_EQ(H::ReadVectorField(text, "no final comma").voxels, f.voxels) << "reads as one with it";
    // A zero vector has no direction to normalise and must come out as zero, not as NaN.
    EXPECT_EQ(H::ReadVectorField("1,1,1,0,0,0,1,1,1,0,0,0,", "zero").voxels[0], Color(0, 0, 0, 1));

    // Too few numbers, or a count that is no cube, would write past the texture: refused.
    const std::pair<std::string, const char*> bad[] = {
        {"", "header"},
        {"2,2,2,-1,-1,-1,1,1,", "header"},
        {"2,2,2,-1,-1,-1,1,1,1,", "no whole voxels"},
        {"2,2,2,-1,-1,-1,1,1,1,1,0,0,1,0,", "no whole voxels"},
        {"2,2,2,-1,-1,-1,1,1,1,1,0,0,0,1,0,", "2 voxels make no cube"},
        {"1,1,1,0,0,0,1,1,1,0,x,0,", "number 11 is not a number: 'x'"},
        {"1,1,1,0,0,0,1,1,1,0,nan,0,", "number 11"},
    };
    // After the nine header numbers the rest must form whole triples, and the number of triples
    // must be a cube. Five values leave a broken triple; six make two voxels, which is no cube
    // whatever the header says. Positions in messages count from one and include the header, so
    // the second value of the first voxel is number 11. The word nan is refused like any other
    // text.
    for (const auto& [t, why] : bad) {
        try {
            H::ReadVectorField(t, "cut.fga");
            ADD_FAILURE() << t;
        } catch (const FormatError& e) {
            // The message has to carry the name passed in, so that a bad file can be found from
            // the error.
            EXPECT_NE(e.Message().find("vector field 'cut.fga': "), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(why), std::string::npos) << e.Message();
        }
    }
}

} // namespace

// The seedable generator: its sequence for a seed, the same from C++, Lua and JavaScript, and the
// ends and shapes of its draws.
#include "engine/js/js_fixture.h"
#include "engine/lua/lua_env.h"
#include "engine/math/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

using namespace Engine;

namespace {

// Computed by a separate reimplementation of the documented algorithm, in this order: value,
// value, Range(0.5, 30.25), Range(30.25, 0.5), Range(0, 10), Range(10, 0), Range(7, 7),
// Range(INT_MIN, INT_MAX), insideUnitSphere (x, y, z), insideUnitCircle (x, y), onUnitSphere
// (x, y, z), value. Every point below needed draws again, so the rejections are covered too.
const std::vector<double> kSeed42 = {0.7615582942962646,
                                     0.41808727383613586,
                                     13.831436157226562,
                                     22.33252716064453,
                                     7,
                                     4,
                                     7,
                                     1271345452,
                                     0.5108559131622314,
                                     -0.4528622031211853,
                                     0.6956577301025391,
                                     0.3387802839279175,
                                     0.8828859329223633,
                                     -0.06842532753944397,
                                     0.40445977449417114,
                                     -0.9119924902915955,
                                     0.5638139843940735};
// The same 17 draws in the same order as kSeed42, for the seed -7, which shows that negative seeds
// are taken too.
const std::vector<double> kSeedMinus7 = {0.09472311288118362,
                                         0.09858531504869461,
                                         22.321426391601562,
                                         2.782740831375122,
                                         3,
                                         4,
                                         7,
                                         -1283499978,
                                         0.8229048252105713,
                                         0.4302854537963867,
                                         -0.31889814138412476,
                                         0.6365760564804077,
                                         -0.6331343650817871,
                                         -0.8462788462638855,
                                         0.03468610718846321,
                                         -0.5316097736358643,
                                         0.8013375401496887};

// Takes the generator by reference, so the caller's stream moves on with each draw. The order of
// calls here must match the order of the tables above and of the draws functions in the Lua and
// JavaScript tests.
std::vector<double> Draws(RandomStream& g) {
    // A braced list evaluates its elements from left to right, which fixes the order of the draws.
    // The f suffixes select the float Range and the plain ints the integer one; a double holds
    // both results exactly.
    std::vector<double> out = {g.value(),
                               g.value(),
                               g.Range(0.5f, 30.25f),
                               g.Range(30.25f, 0.5f),
                               double(g.Range(0, 10)),
                               double(g.Range(10, 0)),
                               double(g.Range(7, 7)),
                               double(g.Range(INT_MIN, INT_MAX))};
    // Each point is drawn in a statement of its own, because a point may use up several draws and
    // must take them in this order.
    const Vector3 s = g.insideUnitSphere();
    const Vector2 c = g.insideUnitCircle();
    const Vector3 o = g.onUnitSphere();
    // The closing value shows that the rejections used up exactly as many draws as the tables
    // assume: one draw more or less would shift it.
    out.insert(out.end(), {s.x, s.y, s.z, c.x, c.y, o.x, o.y, o.z, g.value()});
    return out;
}

} // namespace

// Compares with exact equality rather than a tolerance, so a change in rounding fails here as well
// as a change in the algorithm.
TEST(Random, ASeedGivesTheDocumentedSequence) {
    RandomStream a(42), b(-7);
    EXPECT_EQ(Draws(a), kSeed42);
    EXPECT_EQ(Draws(b), kSeedMinus7);
    a.InitState(-7); // seeding again restarts the sequence
    EXPECT_EQ(Draws(a), kSeedMinus7);
    // The static generator is shared by the whole process, so it is seeded before its draws are
    // compared.
    Random::InitState(42);
    EXPECT_EQ(Random::value(), kSeed42[0]);
    EXPECT_EQ(Random::value(), kSeed42[1]);
}

// Lua tells integers from floats, so range(0, 10) has to reach the integer Range and range(0.5,
// 30.25) the float one; the assert in the script checks the type of the results. The shared
// generator is seeded with -7 before the separate stream draws, so the second table matches only
// if that stream left it alone.
TEST(Random, LuaDrawsTheSameSequence) {
    Log::SetTerminal(false);
    auto env = MakeRef<LuaEnv>();
    auto results = env->DoString(R"lua(
        local E = Native.Engine
        local function draws(range, get)
            local out = {get("value"), get("value"), range(0.5, 30.25), range(30.25, 0.5), range(0, 10),
                         range(10, 0), range(7, 7), range(-2147483648, 2147483647)}
            local s, c, o = get("insideUnitSphere"), get("insideUnitCircle"), get("onUnitSphere")
            for _, v in ipairs({s.x, s.y, s.z, c.x, c.y, o.x, o.y, o.z, get("value")}) do out[#out + 1] = v end
            return out
        end
        assert(math.type(E.Random.Range(0, 10)) == "integer" and math.type(E.Random.Range(0.5, 1)) == "float")
        E.Random.InitState(-7)
        local stream = E.RandomStream(42)
        -- The stream's draws leave the shared generator where it was.
        local own = draws(function(a, b) return stream:Range(a, b) end, function(k) return stream[k] end)
        local shared = draws(E.Random.Range, function(k) return E.Random[k] end)
        return own, shared
    )lua",
                                 "random");
    // The script returns two tables, which arrive as two results; the indexing below needs both.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Reflect::Marshal<std::vector<double>>::From(results[0]), kSeed42);
    EXPECT_EQ(Reflect::Marshal<std::vector<double>>::From(results[1]), kSeedMinus7);
    env->Dispose();
    Log::SetTerminal(true);
}

// Adds nothing to JsTest but a suite name for the test below.
class RandomJs : public JsTest {};

// JavaScript has a single number type for 0, 10 and 0.5, yet the tables expect whole numbers from
// range(0, 10) and fractions from range(0.5, 30.25). The script's last expression, an array of two
// arrays, is its result, and its elements are evaluated in order: the stream first, then the
// shared generator.
TEST_F(RandomJs, JavaScriptDrawsTheSameSequence) {
    auto results = env->Eval<std::vector<std::vector<double>>>(R"js(
        const E = Native.Engine;
        function draws(range, get) {
            const out = [get("value"), get("value"), range(0.5, 30.25), range(30.25, 0.5), range(0, 10),
                         range(10, 0), range(7, 7), range(-2147483648, 2147483647)];
            const s = get("insideUnitSphere"), c = get("insideUnitCircle"), o = get("onUnitSphere");
            out.push(s.x, s.y, s.z, c.x, c.y, o.x, o.y, o.z, get("value"));
            return out;
        }
        E.Random.InitState(-7);
        const stream = new E.RandomStream(42);
        [draws((a, b) => stream.Range(a, b), (k) => stream[k]), draws((a, b) => E.Random.Range(a, b), (k) => E.Random[k])];
    )js");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], kSeed42);
    EXPECT_EQ(results[1], kSeedMinus7);
}

// The seed is fixed, so the statistical checks see the same draws on each run and cannot fail now
// and then by chance.
TEST(Random, RangesKeepTheirEndsAndPointsTheirShapes) {
    RandomStream g(2024);
    // Integer ranges: the lower end included, the upper never, in either order.
    struct Case {
        // Passed to Range as they stand, even when min is the greater. The first argument is the
        // end that can come up: -3, -6 gives -3, -4 and -5 but not -6. Equal ends give that one
        // number.
        int min, max;
        std::set<int> all;
    };
    // The cases at INT_MAX and INT_MIN would show an overflow in the computation of the width or
    // the result.
    for (const Case& c :
         {Case{0, 3, {0, 1, 2}}, Case{-3, -6, {-3, -4, -5}}, Case{5, 6, {5}}, Case{9, 9, {9}},
          Case{INT_MAX - 1, INT_MAX, {INT_MAX - 1}}, Case{INT_MIN, INT_MIN + 2, {INT_MIN, INT_MIN + 1}}}) {
        std::set<int> seen;
        // No case has more than three possible values, so 400 draws practically find them all.
        // Comparing whole sets catches a missing value as well as one outside the range.
        for (int i = 0; i < 400; ++i) seen.insert(g.Range(c.min, c.max));
        EXPECT_EQ(seen, c.all) << c.min << ".." << c.max;
    }
    // Float ranges stay inside both ends, whatever the order; equal ends give that end.
    EXPECT_EQ(g.Range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 1000; ++i) {
        // In float arithmetic 1e-30 vanishes when added to -1e30, so the second range tests the
        // rounding at its ends; the third has its ends reversed.
        const float v = g.value(), r = g.Range(-1e30f, 1e-30f), q = g.Range(3.0f, -2.0f);
        ASSERT_TRUE(v >= 0 && v <= 1 && r >= -1e30f && r <= 1e-30f && q >= -2 && q <= 3)
            << v << " " << r << " " << q;
    }
    // Points: inside the ball and disc, on the sphere, and spread around the centre (a mean far
    // from zero would be a bias).
    Vector3 sum{}, sumOn{};
    Vector2 sum2{};
    // The mean of 4000 random unit vectors has a length of about 1/sqrt(4000), or 0.016, and less
    // for points inside the ball or disc. The limit of 0.05 leaves about three times that.
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const Vector3 s = g.insideUnitSphere(), o = g.onUnitSphere();
        const Vector2 c = g.insideUnitCircle();
        ASSERT_LE(s.sqrMagnitude(), 1.0f);
        ASSERT_LE(c.x * c.x + c.y * c.y, 1.0f);
        // Scaling a vector to unit length leaves a rounding error, so this needs a tolerance where
        // the two checks above use a plain limit.
        ASSERT_NEAR(o.magnitude(), 1.0f, 1e-6f);
        sum += s;
        sumOn += o;
        sum2 = sum2 + c;
    }
    EXPECT_LT((sum / n).magnitude(), 0.05f);
    EXPECT_LT((sumOn / n).magnitude(), 0.05f);
    EXPECT_LT((sum2 / n).magnitude(), 0.05f);
}

/*
 * Resolves stored particle settings into numbers, textures and shader inputs. The evaluators
 * branch on a bundle's mode: those with a single result settle a random mode with the seed held in
 * the bundle, while the start-value ones return both bounds through StartBounds and draw nothing.
 * ReadVectorField turns text into normalised voxels, which DeserializeVectorField uploads. The
 * colour bakes take their width from an existing texture, and the curve functions cut a curve to
 * six keys before writing a fixed number of Bezier entries. ShaderCurveBundle keeps its material
 * between calls, so curvePreview must run before Apply has any effect.
 */
#include "engine/particles/gpu_particle_evaluation.h"
#include "engine/particles/gpu_particle_meshes.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/number.h"
#include "engine/graphics/shader.h"
#include "engine/math/random.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr float kDegToRad = 0.017453292f;
// Six keys make five segments and each segment fills two entries, hence 10. The two numbers must
// change together, or FillBezier would write past the end of its output.
constexpr std::size_t kMaxCurveKeys = 6, kBezierEntries = 10;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

/// The lower and upper bound of a start value.
std::pair<float, float> StartBounds(const FloatCurveBundle& b, float progress) {
    // Modes with one value return it twice, so a later draw between the bounds can only give that
    // value. The pair keeps the stored order; nothing is sorted here.
    switch (b.mode) {
    case ValueMode::Value:
        return {b.value1, b.value1};
    case ValueMode::RandomTwoValues:
        return {b.value1, b.value2};
    case ValueMode::Curve: {
        float v = b.curve1.Evaluate(progress);
        return {v, v};
    }
    case ValueMode::RandomTwoCurves:
        return {b.curve1.Evaluate(progress), b.curve2.Evaluate(progress)};
    }
    return {0, 0};
}

} // namespace

Gradient ColorGradientBundle::DefaultGradient() {
    Gradient g;
    g.SetKeys({{Color(1, 1, 1, 1), 0}, {Color(1, 1, 1, 1), 1}}, {{1, 0}, {1, 1}});
    return g;
}

// One random number is drawn even when the burst is skipped, and a second only when the two limits
// differ, so the settings affect how far the random sequence advances. A draw equal to
// burstProbability still bursts.
int GPUParticleSystemBurst::GetBurst() const {
    float r = Random::value();
    if (r > burstProbability) return 0;
    if (minBurst == maxBurst) return minBurst;
    return Random::Range(minBurst, maxBurst);
}

// The random modes blend by the stored seed instead of drawing, so repeated calls with the same
// bundle and progress agree. With values 2 and 6 and a seed of 0.25 the result is 3.
float GPUParticleSystemEvaluationHelper::EvaluateFloatCurveBundle(const FloatCurveBundle& b, float progress) {
    switch (b.mode) {
    case ValueMode::Value:
        return b.value1;
    case ValueMode::RandomTwoValues:
        return Lerp(b.value1, b.value2, b.seed);
    case ValueMode::Curve:
        return b.curve1.Evaluate(progress);
    case ValueMode::RandomTwoCurves:
        return Lerp(b.curve1.Evaluate(progress), b.curve2.Evaluate(progress), b.seed);
    }
    return 0;
}

float GPUParticleSystemEvaluationHelper::EvaluateSingleFloatCurveBundle(const SingleFloatCurveBundle& b,
                                                                        float progress) {
    return b.mode == SimpleValueMode::Curve ? b.curve.Evaluate(progress) : b.value;
}

Vector4 GPUParticleSystemEvaluationHelper::EvaluateLifeTimeStartSpeed(const FloatCurveBundle& startLifetime,
                                                                      const FloatCurveBundle& startSpeed,
                                                                      float progress) {
    auto [l0, l1] = StartBounds(startLifetime, progress);
    auto [s0, s1] = StartBounds(startSpeed, progress);
    return {l0, l1, s0, s1};
}

Vector4 GPUParticleSystemEvaluationHelper::EvaluateStartSizeRotation(const FloatCurveBundle& startSize,
                                                                     const FloatCurveBundle& startRotation,
                                                                     float progress) {
    auto [s0, s1] = StartBounds(startSize, progress);
    auto [r0, r1] = StartBounds(startRotation, progress);
    // Rotations are stored in degrees, so a bound of 180 leaves here as about 3.1416; sizes pass
    // through unchanged.
    return {s0, s1, r0 * kDegToRad, r1 * kDegToRad};
}

Vector3 GPUParticleSystemEvaluationHelper::EvaluateVector3Bundle(const Vector3CurveBundle& b, float p) {
    // The two samplers are lambdas so that curves are evaluated only in the modes that use them.
    auto first = [&] {
        return Vector3(b.curve1_1.Evaluate(p), b.curve1_2.Evaluate(p), b.curve1_3.Evaluate(p));
    };
    auto second = [&] {
        return Vector3(b.curve2_1.Evaluate(p), b.curve2_2.Evaluate(p), b.curve2_3.Evaluate(p));
    };
    // One seed serves all three axes, so a random result lies on the straight line between the two
    // vectors, not anywhere in the box they span.
    auto lerp = [&](Vector3 a, Vector3 c) {
        return Vector3(Lerp(a.x, c.x, b.seed), Lerp(a.y, c.y, b.seed), Lerp(a.z, c.z, b.seed));
    };
    switch (b.mode) {
    case ValueMode::Value:
        return b.value1;
    case ValueMode::RandomTwoValues:
        return lerp(b.value1, b.value2);
    case ValueMode::Curve:
        return first();
    case ValueMode::RandomTwoCurves:
        return lerp(first(), second());
    }
    return {};
}

// Linear and not clamped: 5 from 0..10 to 100..200 gives 150, and 15 gives 250. From1 and To1 must
// differ, since their difference is the divisor.
float GPUParticleSystemEvaluationHelper::Remap(float value, float From1, float To1, float From2, float To2) {
    return (value - From1) * (To2 - From2) / (To1 - From1) + From2;
}

VectorFieldVoxels GPUParticleSystemEvaluationHelper::ReadVectorField(std::string_view text,
                                                                     std::string_view name) {
    // Throws every time, so the code after each check can rely on the condition it tested.
    auto bad = [&](const std::string& why) {
        throw FormatError(fmt::format("vector field '{}': {}", name, why));
    };
    // The pieces are views into text, not copies. Splitting keeps empty pieces, so a doubled comma
    // shows up later as a bad number or a wrong count instead of shifting the voxels unnoticed.
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        std::size_t comma = text.find(',', from);
        pieces.push_back(
            text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    // The file ends with a comma after its last number; one without it reads the same.
    auto blank = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    };
    // Only one blank piece at the end is dropped. Text that is blank as a whole keeps its single
    // piece and fails the header check below.
    if (pieces.size() > 1 && blank(pieces.back())) pieces.pop_back();
    constexpr std::size_t kHeader = 9;
    if (pieces.size() < kHeader) bad("the nine header numbers are missing");
    const std::size_t n = pieces.size() - kHeader;
    if (n == 0 || n % 3 != 0) bad(fmt::format("{} numbers after the header are no whole voxels", n));
    const std::size_t count = n / 3;
    // The cube root in floating point may land just beside a whole number, so it is rounded and
    // then checked by exact multiplication. 33 numbers leave 24 after the header, which is 8
    // voxels and side 2; 9 voxels also round to side 2 but fail, because 8 is not 9.
    const int side = static_cast<int>(std::lround(std::pow(static_cast<double>(count), 1.0 / 3.0)));
    if (static_cast<std::size_t>(side) * side * side != count)
        bad(fmt::format("{} voxels make no cube", count));
    VectorFieldVoxels out;
    out.side = side;
    out.voxels.reserve(count);
    float v[3];
    for (std::size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            std::string_view piece = pieces[kHeader + 3 * i + static_cast<std::size_t>(k)];
            // Infinities and NaN are refused along with unparsable text, because they would spread
            // through the length into the whole voxel. The position in the message counts from 1
            // and includes the header, so the first voxel number is number 10.
            if (!TryParseFloat(piece, v[k]) || !std::isfinite(v[k]))
                bad(fmt::format("number {} is not a number: '{}'",
                                kHeader + 3 * i + static_cast<std::size_t>(k) + 1, piece.substr(0, 32)));
        }
        // Only the direction survives: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The
        // length test keeps a zero vector from being divided by zero.
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0)
            out.voxels.emplace_back(v[0] / len, v[1] / len, v[2] / len, 1.0f);
        else
            out.voxels.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return out;
}

Ref<Texture3D> GPUParticleSystemEvaluationHelper::DeserializeVectorField(const Ref<TextAsset>& fgaFile) {
    if (!fgaFile) throw ArgumentNullError("a vector field needs its file");
    VectorFieldVoxels field = ReadVectorField(fgaFile->View(), fgaFile->name());
    auto tex = MakeRef<Texture3D>(field.side, field.side, field.side, TextureFormat::RGBAFloat, false);
    tex->wrapMode(TextureWrapMode::Repeat);
    tex->SetPixels(field.voxels);
    tex->Apply(false);
    return tex;
}

Matrix4x4 GPUParticleSystemEvaluationHelper::CameraMVPMatrix(const Ref<Transform>& t, const Ref<Camera>& c) {
    if (!t || !c) throw ArgumentNullError("a camera matrix needs a transform and a camera");
    // The product applies from right to left: local to world, world to camera, then projection.
    // Swapping factors gives a different transform.
    return c->projectionMatrix() * c->worldToCameraMatrix() * t->localToWorldMatrix();
}

namespace {

int ColorWidth(const Ref<Texture2D>& particleColor) {
    if (!particleColor) throw ArgumentNullError("a colour bake needs the colour texture for its width");
    // The width also serves as the height of the two-dimensional bakes, so this limit caps them at
    // 4096 x 4096 texels.
    return std::clamp(particleColor->width(), 1, 4096);
}

Ref<Texture2D> ColorTexture(int w, int h, const std::vector<Color>& texels) {
    auto t = MakeRef<Texture2D>(w, h, TextureFormat::RGBA32, false);
    t->wrapMode(TextureWrapMode::Clamp);
    t->SetPixels(texels);
    t->Apply(false);
    return t;
}

template <class F>
Ref<Texture2D> Bake(int w, int h, F texel) {
    std::vector<Color> c(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            c[static_cast<std::size_t>(i) * static_cast<std::size_t>(w) + static_cast<std::size_t>(j)] =
                texel(static_cast<std::size_t>(j), static_cast<float>(i) / static_cast<float>(w));
    return ColorTexture(w, h, c);
}

} // namespace

Ref<Texture2D> GPUParticleSystemTextureHelper::BakeColor(const Ref<Texture2D>& particleColor, Color color) {
    const int w = ColorWidth(particleColor);
    return ColorTexture(w, 1, std::vector<Color>(static_cast<std::size_t>(w), color));
}

Ref<Texture2D> GPUParticleSystemTextureHelper::BakeColor(const Ref<Texture2D>& particleColor, Color a,
                                                         Color b) {
    const int w = ColorWidth(particleColor);
    return Bake(w, w, [&](std::size_t, float i) { return Color::LerpUnclamped(a, b, i); });
}

Ref<Texture2D> GPUParticleSystemTextureHelper::BakeColor(const Ref<Texture2D>& particleColor,
                                                         const Gradient& g) {
    const int w = ColorWidth(particleColor);
    // The gradient is evaluated once per column and the row then repeated, which takes w
    // evaluations instead of w x w.
    std::vector<Color> row(static_cast<std::size_t>(w));
    for (int j = 0; j < w; ++j)
        row[static_cast<std::size_t>(j)] = g.Evaluate(static_cast<float>(j) / static_cast<float>(w));
    return Bake(w, w, [&](std::size_t j, float) { return row[j]; });
}

Ref<Texture2D> GPUParticleSystemTextureHelper::BakeColor(const Ref<Texture2D>& particleColor,
                                                         const Gradient& g1, const Gradient& g2) {
    const int w = ColorWidth(particleColor);
    // Both gradients are sampled into rows first, so the texel loop only blends two ready colours.
    std::vector<Color> r1(static_cast<std::size_t>(w)), r2(static_cast<std::size_t>(w));
    for (int j = 0; j < w; ++j) {
        r1[static_cast<std::size_t>(j)] = g1.Evaluate(static_cast<float>(j) / static_cast<float>(w));
        r2[static_cast<std::size_t>(j)] = g2.Evaluate(static_cast<float>(j) / static_cast<float>(w));
    }
    return Bake(w, w, [&](std::size_t j, float i) { return Color::LerpUnclamped(r1[j], r2[j], i); });
}

// Creates the material on first use and returns the same one afterwards. If the shader is missing
// preview_ stays empty, so a later call looks for it again.
Ref<Material> ShaderCurveBundle::curvePreview() {
    if (!preview_) {
        Ref<Shader> s = Shader::Find("GPUParticles/Debug/DrawCurve");
        if (!s) throw StateError("the curve preview shader 'GPUParticles/Debug/DrawCurve' is missing");
        preview_ = MakeRef<Material>(s);
    }
    return preview_;
}

// Copies the current fields to the preview material; later changes to them do not show until this
// runs again.
void ShaderCurveBundle::Apply() {
    if (!preview_) return;
    if (mode == CurveMode::Linear)
        preview_->EnableKeyword("LINEAR");
    else
        preview_->DisableKeyword("LINEAR");
    preview_->SetFloat("_Skew", skew);
    preview_->SetFloat("_Multiplier", multiplier);
    preview_->SetFloat("_Invert", invert ? 1.0f : 0.0f);
}

// Shortens the caller's own curve, not a copy: the keys after the sixth are gone for good, and the
// next call no longer warns.
AnimationCurve& GPUParticleSystemMeshUtility::CheckAnimationCurve(AnimationCurve& curve) {
    if (curve.keys.size() > kMaxCurveKeys) {
        Log::Warning("[Particles] Due to Shader optimizations, no more than 6 keyframes are allowed!");
        curve.keys.resize(kMaxCurveKeys);
    }
    return curve;
}

// Converts one Hermite segment. The inner control points sit a third of the duration from each
// end, along the tangents. Keys (0, 0) with out tangent 3 and (1, 1) with in tangent 0 give start
// (0, 0, 0.333, 1) and end (1, 1, 0.667, 1).
void GPUParticleSystemMeshUtility::CurveToBezier(const Keyframe& k0, const Keyframe& k1, Vector4& start,
                                                 Vector4& end) {
    const float d = std::fabs(k0.time - k1.time) * 0.333333f;
    start = {k0.time, k0.value, k0.time + d, k0.value + k0.outTangent * d};
    end = {k1.time, k1.value, k1.time - d, k1.value - k1.inTangent * d};
}

std::vector<Vector4> GPUParticleSystemMeshUtility::AnimationCurveToBezier(AnimationCurve& curve) {
    std::vector<Vector4> out;
    FillBezier(curve, out);
    return out;
}

// The output has ten entries whatever the key count, and unused ones keep the default Vector4.
// Three keys fill entries 0 to 3; a curve with fewer than two keys fills none.
void GPUParticleSystemMeshUtility::FillBezier(AnimationCurve& curve, std::vector<Vector4>& out) {
    CheckAnimationCurve(curve);
    out.assign(kBezierEntries, Vector4());
    // Written as i + 1 < size because size - 1 would wrap around on an empty curve.
    for (std::size_t i = 0; i + 1 < curve.keys.size(); ++i)
        CurveToBezier(curve.keys[i], curve.keys[i + 1], out[2 * i], out[2 * i + 1]);
}

} // namespace Engine

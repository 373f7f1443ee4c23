// Shader: a GLSL ES 3 program in one file, with named passes, tags, render state and keyword
// variants. Variants are compiled on the device the first time something draws with them
// (ShaderVariantCollection compiles them ahead). Shaders are Objects held through Ref<Shader>;
// Find keeps the stock ones and those added by name for the life of the process.
//
// A shader file is GLSL with directive lines that start with '@':
//
//     @shader Kalvet/Unlit                 the name Find uses
//     @queue Geometry                      Background, Geometry, AlphaTest, Transparent, Overlay,
//                                          optionally +N or -N, or a number
//     @property _Color color 1 1 1 1       float, int, color, vector, texture (white, black, grey,
//     @property _MainTex texture white     bump, clear), texture3d; defaults for every material
//     @keywords _ FOG_ON                   one keyword set (a variant per keyword; _ means none);
//                                          before the first pass: for every pass
//     @skinning                            a skinned variant for SkinnedMeshRenderer: in_Position,
//                                          in_Normal and in_Tangent arrive moved by the bones
//     @common                              GLSL shared by every pass and stage below
//     @include particles.glsl              a stock GLSL file of content/shaders, pasted into the
//                                          stage (or @common block) it stands in
//     @pass Forward                        a pass; its settings follow
//     @tag LightMode Forward               pass tags; LightMode chooses the passes a draw uses
//     @blend SrcAlpha OneMinusSrcAlpha     or off, or [_SrcBlend] [_DstBlend] read from a property
//     @zwrite off   @ztest LEqual   @cull Back   @colormask RGB   @offset 1 1
//     @stencil ref 1 comp Always pass Replace readmask 255 writemask 255 fail Keep zfail Keep
//     @vertex                              the vertex stage's GLSL follows
//     @fragment                            the fragment stage's GLSL follows
//
// Each stage gets a prelude: "#version 300 es", the enabled keywords as #defines, VERTEX or
// FRAGMENT, high precision, the vertex inputs (in_Position, in_Normal, in_Tangent, in_Color,
// in_UV0 to in_UV3) and the renderer's uniforms (kalvet_ObjectToWorld, kalvet_MatrixV,
// kalvet_MatrixP, kalvet_MatrixVP, _WorldSpaceCameraPos, _ScreenParams, _Time,
// _ProjectionParams, _MainLightPosition, _MainLightColor, kalvet_AmbientSky,
// kalvet_AmbientEquator, kalvet_AmbientGround) with ObjectToClipPos and ObjectToWorldNormal.
// A variant that does not compile logs its file and line once and draws in magenta.
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/property_sheet.h"
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Texture;

enum class SCRIPT() BlendMode {
    Zero,
    One,
    DstColor,
    SrcColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcColor,
    DstAlpha,
    OneMinusDstAlpha,
    SrcAlphaSaturate,
    OneMinusSrcAlpha
};
enum class SCRIPT() CompareFunction {
    Disabled,
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};
enum class SCRIPT() CullMode { Off, Front, Back };
enum class SCRIPT() StencilOp {
    Keep,
    Zero,
    Replace,
    IncrementSaturate,
    DecrementSaturate,
    Invert,
    IncrementWrap,
    DecrementWrap
};

/// Render queues: lower draws first. Up to Transparent - 1 (2500 and below) counts as opaque.
namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int GeometryLast = 2500;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
} // namespace RenderQueue

namespace Internal {
struct ShaderData;
}

class SCRIPT() Shader final : public Object {
public:
    ~Shader() override;

    /// Parses a shader file's text; file names it in messages. Throws FormatError naming file and
    /// line for a directive it cannot use. GLSL errors show only when a variant compiles.
    static Ref<Shader> FromSource(std::string_view text, std::string file);
    /// Reads and parses a file (IoError, FormatError).
    NOSCRIPT static Ref<Shader> Load(const std::filesystem::path& path);
    /// A stock shader ("Kalvet/Lit", "Kalvet/Unlit", "Kalvet/Sprite", "Kalvet/ShadowCaster",
    /// "Kalvet/Copy", ...) or one added by name; none when absent.
    static Ref<Shader> Find(std::string_view name);
    /// Makes Find return shader under its name (replacing an earlier one of that name).
    static void Add(const Ref<Shader>& shader);
    /// The shader that draws in the error colour.
    static Ref<Shader> Error();

    PROPERTY const std::string& name() const noexcept;
    PROPERTY const std::string& file() const noexcept;
    PROPERTY int renderQueue() const noexcept;
    PROPERTY int passCount() const noexcept;
    const std::string& GetPassName(int pass) const;
    /// -1 when absent.
    int FindPass(std::string_view name) const noexcept;
    /// The value of a pass tag ("" when absent).
    std::string GetPassTag(int pass, std::string_view tag) const;
    /// Whether the shader declares the property.
    bool HasProperty(std::string_view name) const;
    /// Every keyword that some pass of the shader reacts to.
    PROPERTY std::vector<std::string> keywords() const;
    /// How many variants of the pass have been compiled (or tried).
    int variantCount(int pass) const;
    /// Whether every variant used so far compiled.
    PROPERTY bool isSupported() const noexcept;

    /// Compiles the variant of pass (-1: every pass) for the given keywords now.
    void WarmUp(int pass, const std::vector<std::string>& keywords);

    // Property names become small integers once; the id of a name never changes.
    static int PropertyToID(std::string_view name);
    static const std::string& IDToProperty(int id);

    // Global values: what a material and a renderer's block leave unset.
    static void SetGlobalFloat(std::string_view name, float v) { SetGlobalFloat(PropertyToID(name), v); }
    static void SetGlobalFloat(int id, float v);
    static void SetGlobalInt(std::string_view name, int v) { SetGlobalInt(PropertyToID(name), v); }
    static void SetGlobalInt(int id, int v);
    static void SetGlobalVector(std::string_view name, Vector4 v) { SetGlobalVector(PropertyToID(name), v); }
    static void SetGlobalVector(int id, Vector4 v);
    static void SetGlobalColor(std::string_view name, Color c) {
        SetGlobalVector(PropertyToID(name), c.ToVector4());
    }
    static void SetGlobalColor(int id, Color c) { SetGlobalVector(id, c.ToVector4()); }
    static void SetGlobalMatrix(std::string_view name, const Matrix4x4& m) {
        SetGlobalMatrix(PropertyToID(name), m);
    }
    static void SetGlobalMatrix(int id, const Matrix4x4& m);
    /// None clears it.
    static void SetGlobalTexture(std::string_view name, const Ref<Texture>& t) {
        SetGlobalTexture(PropertyToID(name), t);
    }
    static void SetGlobalTexture(int id, const Ref<Texture>& t);
    static void SetGlobalFloatArray(std::string_view name, std::vector<float> v);
    static void SetGlobalVectorArray(std::string_view name, std::vector<Vector4> v);
    static void SetGlobalMatrixArray(std::string_view name, std::vector<Matrix4x4> v);
    static float GetGlobalFloat(std::string_view name);
    static int GetGlobalInt(std::string_view name);
    static Vector4 GetGlobalVector(std::string_view name);
    static Color GetGlobalColor(std::string_view name) { return Color::FromVector4(GetGlobalVector(name)); }
    static Matrix4x4 GetGlobalMatrix(std::string_view name);
    static Ref<Texture> GetGlobalTexture(std::string_view name);
    NOSCRIPT static const PropertySheet& Globals() noexcept;

    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);

    /// For the renderer: the parsed shader and its device programs.
    NOSCRIPT Internal::ShaderData& Data() const noexcept { return *data_; }

private:
    explicit Shader(std::unique_ptr<Internal::ShaderData> data);
    std::unique_ptr<Internal::ShaderData> data_;
};

/// A list of shader variants to compile ahead of use (loading screens warm them up so that the
/// first frame that needs them does not stall).
class SCRIPT() ShaderVariantCollection final : public Object {
public:
    struct SCRIPT() ShaderVariant {
        Ref<Shader> shader;
        std::string pass; ///< empty: every pass
        std::vector<std::string> keywords;
    };
    /// False when the same variant is already listed.
    bool Add(const ShaderVariant& variant);
    bool Remove(const ShaderVariant& variant);
    bool Contains(const ShaderVariant& variant) const;
    void Clear();
    PROPERTY int shaderCount() const;
    PROPERTY int variantCount() const noexcept { return static_cast<int>(variants_.size()); }
    PROPERTY bool isWarmedUp() const noexcept { return warmed_; }
    /// Compiles every listed variant now.
    void WarmUp();
    /// Reads a collection stored as data: a JSON object with a list of variants, each a shader
    /// name, a pass name (absent or empty: every pass) and keywords:
    ///     {"variants": [{"shader": "GPUParticles/GPUParticles", "pass": "", "keywords": ["TRAILS"]}]}
    /// A shader that Find does not know, or anything else it cannot use, throws FormatError naming
    /// source and the variant.
    NOSCRIPT static Ref<ShaderVariantCollection> Parse(std::string_view json, std::string_view source);

private:
    std::vector<ShaderVariant> variants_;
    bool warmed_ = false;
};

} // namespace Engine

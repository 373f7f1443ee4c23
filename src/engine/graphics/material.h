// Material: a shader with the values it draws with (colours, textures, numbers, keywords).
//
// Materials are Objects held through Ref<Material>. Renderers share one material unless a
// renderer asks for its own copy (Renderer::material()), so changing a shared material changes
// every renderer that uses it. Changing the shader keeps every value; the new shader reads those
// it declares. A value that the material lacks comes from the global values, then from the
// shader's defaults.
//
//     auto m = MakeRef<Material>(Shader::Find("Kalvet/Lit"));
//     m->SetColor("_Color", Color::red());
//     m->SetTexture("_MainTex", bricks);
//     m->EnableKeyword("_EMISSION");
//
// MaterialPropertyBlock: values that one renderer (or one material slot of it) draws with over
// its materials, without copying them.
#pragma once
#include "engine/graphics/property_sheet.h"
#include "engine/graphics/shader.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"

#include <functional>
#include <set>

namespace Engine {

class Texture;

class SCRIPT() Material final : public Object {
public:
    /// A material of shader; none gives the error shader.
    explicit Material(const Ref<Shader>& shader);
    /// A material of the error shader, until a shader is set.
    Material()
        : Material(Ref<Shader>()) {}
    /// A copy of source: shader, values, keywords, queue and pass switches.
    explicit Material(const Material& source);

    /// A material asset from its JSON (docs/assets.md): the shader's name, and optionally its
    /// name, queue, keywords and values by shader property name, numbers for floats, four
    /// numbers for colours and vectors, {"$asset": "name"} for textures:
    ///     {"shader": "Kalvet/Lit", "renderQueue": 3000, "keywords": ["_EMISSION"],
    ///      "properties": {"_Color": [1, 0, 0, 1], "_Glossiness": 0.2, "_MainTex": {"$asset": "bricks"}}}
    /// texture gives the texture of an asset name (none when there is none). Anything it cannot
    /// use throws FormatError naming source and the field.
    NOSCRIPT static Ref<Material> Parse(std::string_view json, std::string_view source,
                                        const std::function<Ref<Texture>(std::string_view)>& texture);

    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }

    PROPERTY Ref<Shader> shader() const noexcept { return shader_; }
    /// Keeps the values; none is ignored.
    PROPERTY void shader(const Ref<Shader>& s);

    /// The queue it draws in: its own when set, else the shader's.
    PROPERTY int renderQueue() const noexcept;
    /// -1 returns to the shader's.
    PROPERTY void renderQueue(int queue) noexcept { queue_ = queue; }

    bool HasProperty(std::string_view name) const;
    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    void SetFloat(int id, float v);
    void SetInt(std::string_view name, int v) { SetInt(Shader::PropertyToID(name), v); }
    void SetInt(int id, int v);
    void SetColor(std::string_view name, Color c) { SetVector(Shader::PropertyToID(name), c.ToVector4()); }
    void SetColor(int id, Color c) { SetVector(id, c.ToVector4()); }
    void SetVector(std::string_view name, Vector4 v) { SetVector(Shader::PropertyToID(name), v); }
    void SetVector(int id, Vector4 v);
    void SetMatrix(std::string_view name, const Matrix4x4& m) { SetMatrix(Shader::PropertyToID(name), m); }
    void SetMatrix(int id, const Matrix4x4& m);
    void SetTexture(std::string_view name, const Ref<Texture>& t) {
        SetTexture(Shader::PropertyToID(name), t);
    }
    void SetTexture(int id, const Ref<Texture>& t);
    void SetTextureOffset(std::string_view name, Vector2 offset);
    void SetTextureScale(std::string_view name, Vector2 scale);
    Vector2 GetTextureOffset(std::string_view name) const;
    Vector2 GetTextureScale(std::string_view name) const;
    void SetFloatArray(std::string_view name, std::vector<float> v);
    void SetVectorArray(std::string_view name, std::vector<Vector4> v);
    void SetMatrixArray(std::string_view name, std::vector<Matrix4x4> v);

    /// The material's value, else the shader's default, else 0 / none.
    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const;
    Color GetColor(std::string_view name) const { return Color::FromVector4(GetVector(name)); }
    Vector4 GetVector(std::string_view name) const;
    Matrix4x4 GetMatrix(std::string_view name) const;
    Ref<Texture> GetTexture(std::string_view name) const;
    std::vector<float> GetFloatArray(std::string_view name) const;
    std::vector<Vector4> GetVectorArray(std::string_view name) const;

    /// "_Color" and "_MainTex".
    PROPERTY Color color() const { return GetColor("_Color"); }
    PROPERTY void color(Color c) { SetColor("_Color", c); }
    PROPERTY Ref<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    PROPERTY void mainTexture(const Ref<Texture>& t) { SetTexture("_MainTex", t); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    PROPERTY const std::vector<std::string>& shaderKeywords() const noexcept { return keywords_; }
    PROPERTY void shaderKeywords(std::vector<std::string> words);

    /// Passes are on unless switched off by name (the pass's name or its LightMode tag).
    void SetShaderPassEnabled(std::string_view passName, bool enabled);
    bool GetShaderPassEnabled(std::string_view passName) const;
    PROPERTY int passCount() const noexcept { return shader_->passCount(); }
    int FindPass(std::string_view name) const noexcept { return shader_->FindPass(name); }

    void CopyPropertiesFromMaterial(const Material& other);

    // For the renderer.
    NOSCRIPT const PropertySheet& values() const noexcept { return values_; }
    /// The keyword mask for the current shader.
    NOSCRIPT std::uint64_t keywordMask() const;
    NOSCRIPT bool PassEnabled(int pass) const;
    /// Increases on every change of a value, keyword or pass switch.
    NOSCRIPT std::uint64_t version() const noexcept { return values_.version() + extraVersion_; }

private:
    std::string name_;
    Ref<Shader> shader_;
    PropertySheet values_;
    std::vector<std::string> keywords_;
    std::set<std::string, std::less<>> disabledPasses_;
    int queue_ = -1;
    std::uint64_t extraVersion_ = 0;
    mutable std::uint64_t mask_ = 0;
    mutable const void* maskShader_ = nullptr;
    mutable std::uint64_t maskVersion_ = ~0ull;
};

class SCRIPT() MaterialPropertyBlock final : public Object {
public:
    void SetFloat(std::string_view name, float v) { values_.SetFloat(Shader::PropertyToID(name), v); }
    void SetFloat(int id, float v) { values_.SetFloat(id, v); }
    void SetInt(std::string_view name, int v) { values_.SetInt(Shader::PropertyToID(name), v); }
    void SetColor(std::string_view name, Color c) {
        values_.SetVector(Shader::PropertyToID(name), c.ToVector4());
    }
    void SetColor(int id, Color c) { values_.SetVector(id, c.ToVector4()); }
    void SetVector(std::string_view name, Vector4 v) { values_.SetVector(Shader::PropertyToID(name), v); }
    void SetVector(int id, Vector4 v) { values_.SetVector(id, v); }
    void SetMatrix(std::string_view name, const Matrix4x4& m) {
        values_.SetMatrix(Shader::PropertyToID(name), m);
    }
    void SetTexture(std::string_view name, const Ref<Texture>& t) {
        values_.SetTexture(Shader::PropertyToID(name), t);
    }
    void SetTexture(int id, const Ref<Texture>& t) { values_.SetTexture(id, t); }
    void SetFloatArray(std::string_view name, std::vector<float> v) {
        values_.SetFloatArray(Shader::PropertyToID(name), std::move(v));
    }
    void SetVectorArray(std::string_view name, std::vector<Vector4> v) {
        values_.SetVectorArray(Shader::PropertyToID(name), std::move(v));
    }
    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;
    Color GetColor(std::string_view name) const { return Color::FromVector4(GetVector(name)); }
    Ref<Texture> GetTexture(std::string_view name) const;
    std::vector<float> GetFloatArray(std::string_view name) const;
    std::vector<Vector4> GetVectorArray(std::string_view name) const;
    bool HasProperty(std::string_view name) const {
        return values_.Find(Shader::PropertyToID(name)) != nullptr;
    }
    PROPERTY bool isEmpty() const noexcept { return values_.Empty(); }
    void Clear() { values_.Clear(); }

    NOSCRIPT PropertySheet& values() noexcept { return values_; }
    NOSCRIPT const PropertySheet& values() const noexcept { return values_; }

private:
    PropertySheet values_;
};

} // namespace Engine

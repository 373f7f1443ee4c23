/*
 * Stores a material's shader, its own property values, keywords, disabled passes and render queue,
 * and builds materials from JSON. Scalar and vector reads try the material's value first and then
 * the shader's default. Changes to the shader, keywords or passes raise extraVersion_, which
 * keywordMask uses to know when its cached mask is stale. Parse checks the input field by field
 * and fills the material through the same public setters that other callers use.
 */
#include "engine/graphics/material.h"

#include "engine/base/error.h"
#include "engine/base/json.h"
#include "engine/graphics/shader_internal.h"
#include "engine/graphics/texture.h"

namespace Engine {

namespace {
// The scale and offset of a texture live in one vector under the texture's name plus a suffix:
// "_MainTex" gives the id of "_MainTex_ST". Scale is in x and y, offset in z and w.
int StId(std::string_view name) {
    std::string n(name);
    n += "_ST";
    return Shader::PropertyToID(n);
}
} // namespace

// A null shader is replaced here and ignored by the setter below, because the other methods
// dereference shader_ without a check.
Material::Material(const Ref<Shader>& shader)
    : shader_(shader ? shader : Shader::Error()) {}

// The copy shares the shader but has its own values, keywords and passes, so later changes to one
// material's keywords do not reach the other. The cached mask and its version are left out.
Material::Material(const Material& source)
    : Object()
    , name_(source.name_)
    , shader_(source.shader_)
    , values_(source.values_)
    , keywords_(source.keywords_)
    , disabledPasses_(source.disabledPasses_)
    , queue_(source.queue_) {}

void Material::shader(const Ref<Shader>& s) {
    if (!s || s == shader_) return;
    shader_ = s;
    ++extraVersion_;
}

// A negative queue_ means that the shader decides; 0 already counts as the material's own choice.
int Material::renderQueue() const noexcept {
    return queue_ >= 0 ? queue_ : shader_->renderQueue();
}

// True also for a value that was set on the material though the shader does not declare it.
bool Material::HasProperty(std::string_view name) const {
    return shader_->HasProperty(name) || values_.Find(Shader::PropertyToID(name)) != nullptr;
}

void Material::SetFloat(int id, float v) {
    values_.SetFloat(id, v);
}
void Material::SetInt(int id, int v) {
    values_.SetInt(id, v);
}
void Material::SetVector(int id, Vector4 v) {
    values_.SetVector(id, v);
}
void Material::SetMatrix(int id, const Matrix4x4& m) {
    values_.SetMatrix(id, m);
}
void Material::SetTexture(int id, const Ref<Texture>& t) {
    values_.SetTexture(id, t);
}

// Rewrites only the offset half and keeps the scale. With nothing stored it starts from scale 1
// and offset 0, so an offset of (0.5, 0) stores {1, 1, 0.5, 0}.
void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
    Vector4 st = values_.Find(StId(name)) ? values_.Find(StId(name))->vector : Vector4{1, 1, 0, 0};
    values_.SetVector(StId(name), {st.x, st.y, offset.x, offset.y});
}
void Material::SetTextureScale(std::string_view name, Vector2 scale) {
    Vector4 st = values_.Find(StId(name)) ? values_.Find(StId(name))->vector : Vector4{1, 1, 0, 0};
    values_.SetVector(StId(name), {scale.x, scale.y, st.z, st.w});
}
Vector2 Material::GetTextureOffset(std::string_view name) const {
    auto* v = values_.Find(StId(name));
    return v ? Vector2{v->vector.z, v->vector.w} : Vector2{0, 0};
}
Vector2 Material::GetTextureScale(std::string_view name) const {
    auto* v = values_.Find(StId(name));
    return v ? Vector2{v->vector.x, v->vector.y} : Vector2{1, 1};
}

void Material::SetFloatArray(std::string_view name, std::vector<float> v) {
    values_.SetFloatArray(Shader::PropertyToID(name), std::move(v));
}
void Material::SetVectorArray(std::string_view name, std::vector<Vector4> v) {
    values_.SetVectorArray(Shader::PropertyToID(name), std::move(v));
}
void Material::SetMatrixArray(std::string_view name, std::vector<Matrix4x4> v) {
    values_.SetMatrixArray(Shader::PropertyToID(name), std::move(v));
}

// Falls back from the material's value to the shader's declared default, then to 0. Integers are
// kept in a separate field, so the stored type decides which one is read and converted.
float Material::GetFloat(std::string_view name) const {
    int id = Shader::PropertyToID(name);
    if (auto* v = values_.Find(id))
        return v->type == PropertyType::Int ? static_cast<float>(v->intValue) : v->vector.x;
    if (auto* d = shader_->Data().FindProperty(id)) return d->value.x;
    return 0;
}
// The cast drops the fraction: a stored float of 2.7 reads as 2 and -2.7 as -2.
int Material::GetInt(std::string_view name) const {
    int id = Shader::PropertyToID(name);
    if (auto* v = values_.Find(id))
        return v->type == PropertyType::Int ? v->intValue : static_cast<int>(v->vector.x);
    if (auto* d = shader_->Data().FindProperty(id)) return static_cast<int>(d->value.x);
    return 0;
}
Vector4 Material::GetVector(std::string_view name) const {
    int id = Shader::PropertyToID(name);
    if (auto* v = values_.Find(id)) return v->vector;
    if (auto* d = shader_->Data().FindProperty(id)) return d->value;
    return {};
}
Matrix4x4 Material::GetMatrix(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->matrix : Matrix4x4{};
}
// Unlike the scalar getters this does not ask the shader, so null means only that the material
// itself has no texture under the name.
Ref<Texture> Material::GetTexture(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->texture : nullptr;
}
std::vector<float> Material::GetFloatArray(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->floats : std::vector<float>{};
}
std::vector<Vector4> Material::GetVectorArray(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->vectors : std::vector<Vector4>{};
}

// Adding a keyword twice changes nothing, so the list gains no duplicate and the cached mask stays
// valid.
void Material::EnableKeyword(std::string_view k) {
    if (IsKeywordEnabled(k)) return;
    keywords_.emplace_back(k);
    ++extraVersion_;
}
void Material::DisableKeyword(std::string_view k) {
    if (std::erase(keywords_, std::string(k))) ++extraVersion_;
}
bool Material::IsKeywordEnabled(std::string_view k) const {
    return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}
// Takes the words as given, duplicates included; DisableKeyword erases every copy of a word.
void Material::shaderKeywords(std::vector<std::string> words) {
    keywords_ = std::move(words);
    ++extraVersion_;
}

// Recomputes only when the shader or extraVersion_ differs from the last call. The mask comes from
// the shader's own data, so it holds for that shader alone. Any new code that edits keywords_ must
// raise extraVersion_, or this keeps returning the old mask.
std::uint64_t Material::keywordMask() const {
    if (maskShader_ != shader_.Get() || maskVersion_ != extraVersion_) {
        mask_ = shader_->Data().MaskOf(keywords_);
        maskShader_ = shader_.Get();
        maskVersion_ = extraVersion_;
    }
    return mask_;
}

// Only disabled names are stored, so a name never mentioned counts as enabled. erase and emplace
// report whether the set really changed, and a repeated call leaves the version alone.
void Material::SetShaderPassEnabled(std::string_view passName, bool enabled) {
    bool changed =
        enabled ? disabledPasses_.erase(std::string(passName)) > 0 : disabledPasses_.emplace(passName).second;
    if (changed) ++extraVersion_;
}
bool Material::GetShaderPassEnabled(std::string_view passName) const {
    return disabledPasses_.find(passName) == disabledPasses_.end();
}
// A disabled name stops a pass that matches it by name or by light mode. The index must be valid
// for the current shader; it is not checked here.
bool Material::PassEnabled(int pass) const {
    if (disabledPasses_.empty()) return true;
    const auto& p = shader_->Data().passes[static_cast<std::size_t>(pass)];
    return disabledPasses_.find(p.name) == disabledPasses_.end() &&
           disabledPasses_.find(p.lightMode) == disabledPasses_.end();
}

// Values are merged into the present ones, while the keyword list is replaced outright. The
// shader, name, queue and disabled passes stay as they were.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    values_.Merge(other.values_);
    keywords_ = other.keywords_;
    ++extraVersion_;
}

// A block has no shader to ask for a default, so a missing value reads as 0.
float MaterialPropertyBlock::GetFloat(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? (v->type == PropertyType::Int ? static_cast<float>(v->intValue) : v->vector.x) : 0.0f;
}
int MaterialPropertyBlock::GetInt(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? (v->type == PropertyType::Int ? v->intValue : static_cast<int>(v->vector.x)) : 0;
}
Vector4 MaterialPropertyBlock::GetVector(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->vector : Vector4{};
}
Ref<Texture> MaterialPropertyBlock::GetTexture(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->texture : nullptr;
}
std::vector<float> MaterialPropertyBlock::GetFloatArray(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->floats : std::vector<float>{};
}
std::vector<Vector4> MaterialPropertyBlock::GetVectorArray(std::string_view name) const {
    auto* v = values_.Find(Shader::PropertyToID(name));
    return v ? v->vectors : std::vector<Vector4>{};
}

} // namespace Engine

// ---- material assets ----

namespace Engine {

namespace {

// Builds "source: field: why", leaving out the field part when it is empty. Since it never
// returns, the checks in Parse can go straight on to use the value they tested.
[[noreturn]] void BadMaterial(std::string_view source, std::string_view field, const std::string& why) {
    throw FormatError(std::string(source) + ": " + (field.empty() ? "" : std::string(field) + ": ") + why);
}

} // namespace

// The shader is resolved first because the property names are checked against it. Any failure
// throws, so the caller gets a complete material or none. An optional field that is null is
// treated as absent.
Ref<Material> Material::Parse(std::string_view json, std::string_view source,
                              const std::function<Ref<Texture>(std::string_view)>& texture) {
    Json root;
    try {
        root = Json::Parse(json);
    } catch (const Error& e) {
        BadMaterial(source, "", e.Message());
    }
    if (!root.IsObject()) BadMaterial(source, "", "a material is a JSON object");
    // Unknown keys are errors, so a misspelt "keyword" is reported instead of being silently
    // ignored.
    for (const auto& [key, value] : root.Members())
        if (key != "shader" && key != "name" && key != "renderQueue" && key != "keywords" &&
            key != "properties")
            BadMaterial(source, key,
                        "a material has no '" + key +
                            "' (it has shader, name, renderQueue, keywords and properties)");
    if (!root["shader"].IsString()) BadMaterial(source, "shader", "the name of a shader expected");
    Ref<Shader> shader = Shader::Find(root["shader"].AsString());
    if (!shader) BadMaterial(source, "shader", "there is no shader '" + root["shader"].AsString() + "'");
    auto m = MakeRef<Material>(shader);
    if (const Json& name = root["name"]; !name.IsNull()) {
        if (!name.IsString()) BadMaterial(source, "name", "a text expected");
        m->name(name.AsString());
    }
    if (const Json& queue = root["renderQueue"]; !queue.IsNull()) {
        // The range is tested on the 64-bit value before AsInt narrows it. -1 passes and leaves
        // the queue to the shader.
        if (!queue.IsInteger() || queue.AsInt64() < -1 || queue.AsInt64() > 5000)
            BadMaterial(source, "renderQueue", "a queue is -1 (the shader's) or 0 to 5000");
        m->renderQueue(queue.AsInt());
    }
    if (const Json& words = root["keywords"]; !words.IsNull()) {
        if (!words.IsArray()) BadMaterial(source, "keywords", "a list of keywords expected");
        for (std::size_t i = 0; i < words.Size(); ++i) {
            if (!words.At(i).IsString())
                BadMaterial(source, "keywords[" + std::to_string(i) + "]", "a keyword expected");
            // EnableKeyword drops repeats, so ["A", "B", "A"] leaves two keywords.
            m->EnableKeyword(words.At(i).AsString());
        }
    }
    const Json& values = root["properties"];
    if (values.IsNull()) return m;
    if (!values.IsObject())
        BadMaterial(source, "properties", "an object of values by property name expected");
    for (const auto& [key, value] : values.Members()) {
        const std::string field = "properties." + key;
        // Asks the shader and not the material, whose HasProperty would also accept undeclared
        // names.
        if (!shader->HasProperty(key))
            BadMaterial(source, field, "the shader " + shader->name() + " has no such property");
        if (value.IsNumber()) {
            // Whole numbers are stored as floats too; GetInt converts them back, so 3 reads as 3.
            m->SetFloat(key, static_cast<float>(value.AsDouble()));
        } else if (value.IsArray()) {
            if (value.Size() != 4) BadMaterial(source, field, "a colour or vector is four numbers");
            float v[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (!value.At(i).IsNumber()) BadMaterial(source, field, "a colour or vector is four numbers");
                v[i] = static_cast<float>(value.At(i).AsDouble());
            }
            m->SetVector(key, Vector4(v[0], v[1], v[2], v[3]));
        } else if (value.IsObject() && value.Size() == 1 && value["$asset"].IsString()) {
            const std::string& name = value["$asset"].AsString();
            Ref<Texture> t = texture ? texture(name) : nullptr;
            if (!t) BadMaterial(source, field, "there is no texture '" + name + "'");
            m->SetTexture(key, t);
        } else {
            BadMaterial(source, field, "a number, four numbers or {\"$asset\": \"texture\"} expected");
        }
    }
    return m;
}

} // namespace Engine

/*
 * Changes what renderers draw with, by three routes that differ in reach. Textures and colours go
 * into a property block for one slot and leave the materials alone; floats, ints and keywords
 * change the renderer's own material copies; shaders and passes change the shared material, and so
 * whatever else uses it. ChangeShader gets its shader from ShaderContainer, which looks either in
 * the registry filled by AddShader or in the engine, depending on loadFromBundle.
 */
#include "render/material/mat_helper.h"

#include "engine/base/log.h"

namespace {

using Engine::Ref;

// what is the public method's name, so the error tells a script which call received the null
// renderer.
Engine::Renderer& Need(const Ref<Engine::Renderer>& r, const char* what) {
    if (!r) throw Engine::ArgumentNullError(std::string(what) + ": renderer");
    return *r;
}

// The renderer's own copy of slot index (its materials become its own copies).
Ref<Engine::Material> OwnMaterial(Engine::Renderer& r, int index, const char* what) {
    std::vector<Ref<Engine::Material>> own = r.materials();
    // With two materials, 0 and 1 pass while -1 and 2 throw.
    if (index < 0 || index >= static_cast<int>(own.size()))
        throw Engine::OutOfRangeError(std::string(what) + ": the renderer has no material " +
                                      std::to_string(index));
    // A slot can exist and still hold no material. Callers use the result without testing it, so
    // this case has to stop here.
    if (!own[static_cast<std::size_t>(index)])
        throw Engine::NullError(std::string(what) + ": material " + std::to_string(index) + " is empty");
    return own[static_cast<std::size_t>(index)];
}

// Reads the slot's present block before changing it, because SetPropertyBlock replaces the whole
// block: starting from an empty one, setting a texture would drop a colour set earlier. Unlike
// OwnMaterial, it does not check index itself.
template <class F>
void ChangeSlotBlock(Engine::Renderer& r, int index, F change) {
    auto block = Engine::MakeRef<Engine::MaterialPropertyBlock>();
    r.GetPropertyBlock(block, index);
    change(*block);
    r.SetPropertyBlock(block, index);
}

} // namespace

bool ShaderContainer::loadFromBundle = true;

// Created on first use and never freed, so the shader references in it last until the process
// ends.
std::map<std::string, Ref<Engine::Shader>, std::less<>>& ShaderContainer::allShadersDic() {
    static auto* d = new std::map<std::string, Ref<Engine::Shader>, std::less<>>();
    return *d;
}

// A null shader is ignored; a second shader with the same name replaces the first.
void ShaderContainer::AddShader(const Ref<Engine::Shader>& shader) {
    if (!shader) return;
    allShadersDic()[shader->name()] = shader;
}

// The two sources are never combined: while loadFromBundle is true, a shader that was not added
// gives null, even if the engine could find it.
Ref<Engine::Shader> ShaderContainer::FindShader(const std::string& name) {
    if (!loadFromBundle) return Engine::Shader::Find(name);
    auto it = allShadersDic().find(name);
    return it == allShadersDic().end() ? nullptr : it->second;
}

void MatHelper::ChangeMatTexture(const Ref<Engine::Renderer>& renderer, const Ref<Engine::Texture>& texture,
                                 const std::string& shaderTexName, int matIndex) {
    ChangeSlotBlock(Need(renderer, "ChangeMatTexture"), matIndex,
                    [&](Engine::MaterialPropertyBlock& b) { b.SetTexture(shaderTexName, texture); });
}

void MatHelper::ChangeMatColor(const Ref<Engine::Renderer>& renderer, int matIndex, Engine::Color color,
                               const std::string& shaderColorName) {
    ChangeSlotBlock(Need(renderer, "ChangeMatColor"), matIndex,
                    [&](Engine::MaterialPropertyBlock& b) { b.SetColor(shaderColorName, color); });
}

void MatHelper::ChangeFloatPropertyValue(const Ref<Engine::Renderer>& renderer, const std::string& floatName,
                                         float newValue, int matIndex) {
    OwnMaterial(Need(renderer, "ChangeFloatPropertyValue"), matIndex, "ChangeFloatPropertyValue")
        ->SetFloat(floatName, newValue);
}

void MatHelper::ChangeIntPropertyValue(const Ref<Engine::Renderer>& renderer, const std::string& intName,
                                       int newValue, int matIndex) {
    OwnMaterial(Need(renderer, "ChangeIntPropertyValue"), matIndex, "ChangeIntPropertyValue")
        ->SetInt(intName, newValue);
}

void MatHelper::EnableKeyWord(const Ref<Engine::Renderer>& renderer, const std::string& keyWord, bool enable,
                              int matIndex) {
    // The keyword changes on this renderer's copy, so other renderers that started from the same
    // material keep theirs.
    Ref<Engine::Material> m = OwnMaterial(Need(renderer, "EnableKeyWord"), matIndex, "EnableKeyWord");
    if (enable)
        m->EnableKeyword(keyWord);
    else
        m->DisableKeyword(keyWord);
}

void MatHelper::ChangeShader(const std::vector<Ref<Engine::Component>>& components,
                             const std::string& shaderName) {
    // Returns before the lookup, so an empty list logs no error even for an unknown shader name.
    if (components.empty()) return;
    // Looked up once, ahead of the loop, so a missing shader leaves every component unchanged and
    // logs a single line.
    Ref<Engine::Shader> shader = ShaderContainer::FindShader(shaderName);
    if (!shader) {
        Engine::Log::Error("ChangeShader: there is no shader \"" + shaderName + "\"; nothing changed");
        return;
    }
    // Components that are not renderers, and renderers without a shared material, are passed over
    // silently, so a mixed list is fine.
    for (const auto& c : components)
        if (auto r = Engine::Cast<Engine::Renderer>(c))
            if (r && r->sharedMaterial()) r->sharedMaterial()->shader(shader);
}

void MatHelper::SetShaderPassEnabled(const std::vector<Ref<Engine::Component>>& components,
                                     const std::string& name, bool enable) {
    // Skips the same entries as ChangeShader. Renderers that share a material set the same value
    // again, which changes nothing further.
    for (const auto& c : components)
        if (auto r = Engine::Cast<Engine::Renderer>(c))
            if (r && r->sharedMaterial()) r->sharedMaterial()->SetShaderPassEnabled(name, enable);
}

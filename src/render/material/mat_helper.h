// MatHelper: the scripts' way to change one material of a renderer, switch keywords and passes
// and swap shaders by name. ShaderContainer: the shaders found by name, filled by the hot-update
// preload with every shader of the shader bundle.
//
//     MatHelper.ChangeMatColor(renderer, 0, Color(1, 0, 0, 1), "_Color")   -- this renderer only
//     MatHelper.ChangeShader({renderer}, "Game/Dissolve")                    -- every user of its material
#pragma once
#include "engine/graphics/renderer.h"
#include "engine/graphics/shader.h"
#include "engine/reflect/annotations.h"

#include <map>
#include <string>
#include <vector>

class SCRIPT() ShaderContainer {
public:
    /// The table; empty at start.
    NOSCRIPT static std::map<std::string, Engine::Ref<Engine::Shader>, std::less<>>& allShadersDic();
    /// Stores shader under its own name (replacing one of that name); none is ignored.
    static void AddShader(const Engine::Ref<Engine::Shader>& shader);
    /// While the resource service loads from bundles (always, in this build): the table's entry,
    /// none when absent. Otherwise the engine's own shader of that name.
    static Engine::Ref<Engine::Shader> FindShader(const std::string& name);
    /// Whether shaders come from the bundles (and so only from the table).
    static bool loadFromBundle;
};

class SCRIPT() MatHelper {
public:
    /// Sets a texture in the renderer's property block of slot matIndex (read, changed, written
    /// back); the material itself is not changed.
    static void ChangeMatTexture(const Engine::Ref<Engine::Renderer>& renderer,
                                 const Engine::Ref<Engine::Texture>& texture,
                                 const std::string& shaderTexName, int matIndex);
    /// The same with a colour.
    static void ChangeMatColor(const Engine::Ref<Engine::Renderer>& renderer, int matIndex,
                               Engine::Color color, const std::string& shaderColorName);
    /// Sets a float on the renderer's own copy of material matIndex (the renderer's materials
    /// become its own copies).
    static void ChangeFloatPropertyValue(const Engine::Ref<Engine::Renderer>& renderer,
                                         const std::string& floatName, float newValue, int matIndex);
    static void ChangeIntPropertyValue(const Engine::Ref<Engine::Renderer>& renderer,
                                       const std::string& intName, int newValue, int matIndex);
    /// Switches a keyword of the renderer's own copy of material matIndex.
    static void EnableKeyWord(const Engine::Ref<Engine::Renderer>& renderer, const std::string& keyWord,
                              bool enable, int matIndex);
    /// For each renderer among components: its shared material's shader becomes the shader of
    /// that name from ShaderContainer (every object sharing the material changes). An unknown
    /// name is logged and changes nothing.
    static void ChangeShader(const std::vector<Engine::Ref<Engine::Component>>& components,
                             const std::string& shaderName);
    /// For each renderer among components: the named pass of its shared material.
    static void SetShaderPassEnabled(const std::vector<Engine::Ref<Engine::Component>>& components,
                                     const std::string& name, bool enable);
};

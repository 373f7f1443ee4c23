// The game's own mesh effects for UI texts. TextOutline (and the hub's ZWOutlineEx) draw glyph and
// outline in one pass: each glyph triangle grows by the outline width, keeps its incoming texture
// rectangle in uv1 and uv2, and carries the outline colour (uv3, tangent z and w) and width
// (normal z) to an outline shader that samples only inside that rectangle, so neighbouring glyphs
// never bleed in. TextGradient colours glyphs from top to bottom (the standard Outline's copies
// take its colour), TextSpacing spreads glyphs apart, keeping the alignment.
//
//     local o = label.sceneObject:AddComponent(Native.UITools.UI.TextOutline)
//     o.OutlineColor = Native.Engine.Color(0, 0, 0, 1)
//     o.OutlineWidth = 2
//
// The outline shaders are found by name: "UI/TextOutline" in ShaderContainer's table,
// "Text Shaders/UI/OutlineEx" through Shader.Find; both are one source, registered on first use
// where missing. Each belongs to its object.
#pragma once
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include <algorithm>
#include <vector>

namespace UITools::UI {

/// The triangle step shared by both outlines; width in canvas units.
NOSCRIPT void OutlineTriangles(std::vector<Engine::UIVertex>& stream, float width, Engine::Color color);
/// The one-pass outline shader under a name (made from the shared source when it is missing).
NOSCRIPT Engine::Ref<Engine::Shader> OutlineShader(const std::string& name);

/// The small steps both outlines share (the names follow the game's own).
class NOSCRIPT OutlineSteps {
protected:
    /// Marks the graphic's vertices for rebuild.
    static void _Refresh(Engine::BaseMeshEffect& effect);
    static float _Min(float a, float b, float c) { return std::min({a, b, c}); }
    static float _Max(float a, float b, float c) { return std::max({a, b, c}); }
    static Engine::Vector2 _Min(Engine::Vector2 a, Engine::Vector2 b, Engine::Vector2 c) {
        return {_Min(a.x, b.x, c.x), _Min(a.y, b.y, c.y)};
    }
    static Engine::Vector2 _Max(Engine::Vector2 a, Engine::Vector2 b, Engine::Vector2 c) {
        return {_Max(a.x, b.x, c.x), _Max(a.y, b.y, c.y)};
    }
    friend void OutlineTriangles(std::vector<Engine::UIVertex>&, float, Engine::Color);
};

class SCRIPT(Lua) TextOutline : public Engine::BaseMeshEffect, private OutlineSteps {
public:
    STORED() Engine::Color OutlineColor { 1, 1, 1, 1 };
    STORED() int OutlineWidth = 1;
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class SCRIPT(JS) ZWOutlineEx : public Engine::BaseMeshEffect, private OutlineSteps {
public:
    STORED() Engine::Color OutlineColor { 1, 1, 1, 1 };
    STORED() float OutlineWidth = 0;
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;

protected:
    void OnCreate() override;
};

class SCRIPT() TextGradient : public Engine::BaseMeshEffect {
public:
    STORED() Engine::Color32 topColor { 0, 0, 0, 255 };
    STORED() Engine::Color32 bottomColor { 0, 0, 0, 255 };
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;

private:
    /// The standard outline on the same object, looked up at every rebuild.
    Engine::Ref<Engine::Outline> m_outLine;
};

class SCRIPT() TextSpacing : public Engine::BaseMeshEffect {
public:
    /// The extra distance between neighbouring glyphs.
    STORED() float m_space = 1;
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;

private:
    Engine::Ref<Engine::Text> m_text;
};

} // namespace UITools::UI

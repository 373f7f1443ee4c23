// The hub's mesh effects for UI texts: a slanted cast shadow that fades towards the top of tall
// letters (ZWUITextShadow), two eight-direction outlines (ZWBetterOutline, and
// ZWMagicText_Outline for magic texts), a two-colour vertical gradient (ZWGradientText), a
// gradient along x or y with blend modes (UiGradient), and the per-job colour table that the
// scripts apply to texts (ZWJobColor).
//
//     const sh = label.sceneObject.AddComponent(Native.Yarlo.ZWUITextShadow);
//     sh.offset = new Native.Engine.Vector2(0.5, 0);       // the shadow leans right
//     const ol = label.sceneObject.AddComponent(Native.Yarlo.ZWBetterOutline);
//     ol.effectDistance = new Native.Engine.Vector2(2, 2);
//
// Each rewrites the text's triangle list (six vertices a character quad) when the UI system
// rebuilds the mesh; the shadows and outlines put their copies first, so the letters draw on top.
// Texts whose letters all have zero height (only spaces) take a ratio of 0 wherever a height
// divides. Each belongs to its object.
#pragma once
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Yarlo {

class SCRIPT(JS) ZWUITextShadow : public Engine::BaseMeshEffect {
public:
    /// The shadow's top grows transparent with the letter's height.
    STORED() bool fade = true;
    STORED() Engine::Color color { 0, 0, 0, 1 };
    /// How far the top of the shadow moves, in letter heights.
    STORED() Engine::Vector2 offset { 0, 0 };
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

/// Eight copies around the letters in the effect colour (diagonals at 0.707 of the distance).
/// On a material of the shader "Text Effects/Fancy Text" the copies' second texture channel is
/// cleared.
class SCRIPT(JS) ZWBetterOutline : public Engine::Shadow {
public:
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

/// A text with every quad a top colour on its top edge and a bottom colour on its bottom edge, or
/// with multiLine one gradient over the whole text.
class SCRIPT(JS) ZWGradientText : public Engine::BaseMeshEffect {
public:
    STORED() bool multiLine = false;
    STORED() Engine::Color32 topColor { 255, 255, 255, 255 };
    STORED() Engine::Color32 bottomColor { 0, 0, 0, 255 };
    /// Stores the colour in 8 bits; the mesh is not marked.
    PROPERTY void TopColor(Engine::Color c);
    PROPERTY Engine::Color TopColor() const { return topColor.ToColor(); }
    PROPERTY void BottomColor(Engine::Color c);
    PROPERTY Engine::Color BottomColor() const { return bottomColor.ToColor(); }
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

enum class SCRIPT(JS) JOB : std::int32_t { ALL = 0, JXS = 1, YNDS = 2, LR = 3, FS = 4, MS = 5, JX = 8 };

/// Per job and status, the colours and outline width that the scripts give a name text.
class SCRIPT(JS) ZWJobColor : public Engine::Component {
public:
    struct SCRIPT(JS) JobColor {
        std::string status = "default";
        Engine::Color textColor{1, 1, 1, 1};
        Engine::Color outlineColor{1, 1, 1, 1};
        Engine::Vector2 outlineWidth{0, 0};
    };
    struct SCRIPT(JS) JobColorInfo {
        JOB job = JOB::ALL;
        std::vector<JobColor> jobColors{JobColor{}};
    };
    STORED() std::vector<JobColorInfo> jobColorInfos { JobColorInfo{} };
};

} // namespace Yarlo

/// The outline of magic texts: as ZWBetterOutline, its diagonals at 0.7 of the distance.
class SCRIPT(JS) ZWMagicText_Outline : public Engine::Shadow {
public:
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

/// Colours the text along x or y through a gradient, replacing, adding to or multiplying its
/// vertex colours.
class SCRIPT(JS) UiGradient : public Engine::BaseMeshEffect {
public:
    enum class SCRIPT(JS) DirType : std::int32_t { None = 0, Horizontal = 1, Vertical = 2 };
    enum class SCRIPT(JS) BlendType : std::int32_t { None = 0, Override = 1, Add = 2, Multiply = 3 };
    UiGradient();
    STORED() DirType _dir = DirType::Vertical;
    STORED() BlendType _blend = BlendType::Override;
    /// Moves the gradient along the text (in fractions of its extent).
    STORED() float _offset = 0;
    STORED() Engine::Gradient _gradient;
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

// DefaultControls: ready-made controls with the framework's look (rounded panels, a blue
// accent), for code and scripts that build screens without templates, and the sprites they use.
// Each Create call makes a new object tree under parent (none: at the root) and returns its top
// object; the parts are children named as in the comments.
//
//     local E = Native.Engine
//     local ok = E.DefaultControls.CreateButton("OK", canvas.transform)
//     ok:GetComponent(E.Button).onClick:Add(function() print("ok") end)
#pragma once
#include "engine/graphics/sprite.h"
#include "engine/math/color.h"
#include "engine/scene/scene_object.h"

#include <string>

namespace Engine {

class SCRIPT() DefaultControls {
public:
    /// White, rounded corners, nine-sliced.
    PROPERTY static Ref<Sprite> roundedSprite();
    /// A white disc.
    PROPERTY static Ref<Sprite> knobSprite();
    /// A white check mark.
    PROPERTY static Ref<Sprite> checkmarkSprite();
    /// A soft, blurred rounded shadow, nine-sliced.
    PROPERTY static Ref<Sprite> shadowSprite();
    /// A white ring with a gap, for spinners.
    PROPERTY static Ref<Sprite> spinnerSprite();
    /// The accent colour of the controls.
    PROPERTY static Color accentColor() { return {0.24f, 0.48f, 0.97f, 1}; }

    /// A rounded white panel (Image).
    static Ref<SceneObject> CreatePanel(Ref<Transform> parent = nullptr);
    /// A blue button (Image, Button) with a label child "Text".
    static Ref<SceneObject> CreateButton(std::string label, Ref<Transform> parent = nullptr);
    static Ref<SceneObject> CreateText(std::string text, Ref<Transform> parent = nullptr);
    static Ref<SceneObject> CreateImage(Ref<Transform> parent = nullptr);
    static Ref<SceneObject> CreateRawImage(Ref<Transform> parent = nullptr);
    /// A toggle with "Background/Checkmark" and "Label".
    static Ref<SceneObject> CreateToggle(std::string label, Ref<Transform> parent = nullptr);
    /// A slider with "Background", "Fill Area/Fill" and "Handle Slide Area/Handle".
    static Ref<SceneObject> CreateSlider(Ref<Transform> parent = nullptr);
    /// An input field with "Placeholder" and "Text".
    static Ref<SceneObject> CreateInputField(std::string placeholder, Ref<Transform> parent = nullptr);
    /// A vertical scroll view: "Viewport" (a RectMask2D) holding "Content".
    static Ref<SceneObject> CreateScrollView(Ref<Transform> parent = nullptr);
};

} // namespace Engine

// The two UI pieces with which a dialogue cuts a hole into a dimming layer:
//
//   Game.Dialogue.DialogueImage  an image drawn only outside the masks that enclose it: a
//                                full-screen dimming image under a mask shows a hole in the
//                                mask's shape
//   Game.Dialogue.DialogueMask   a mask whose subtree lets pointers through inside its
//                                rectangle, so a tap in the hole reaches what lies beneath
//
//     Hole (RectTransform, Image as the hole's shape, DialogueMask, showMaskGraphic false)
//       Dim (full screen, DialogueImage, black at 0.7)
#pragma once
#include "engine/graphics/material.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"

namespace Game::Dialogue {

class SCRIPT(Lua) DialogueImage final : public Engine::Image {
public:
    /// The material it draws with inside masks: the base material when no mask encloses it (or
    /// its own object masks), else a stencil material (shared, one a base and depth) that passes
    /// where the masks' stencil value is not written.
    Engine::Ref<Engine::Material> GetModifiedMaterial(const Engine::Ref<Engine::Material>& baseMaterial);
    /// The number of enabled masks above it, up to the canvas that sorts it; 0 when not maskable.
    PROPERTY int stencilDepth() const;

    NOSCRIPT bool DrawnOutsideMasks() const override;
};

class SCRIPT(Lua) DialogueMask final : public Engine::Mask {
public:
    /// Enabled: a point is valid only outside the rectangle; disabled: every point is.
    NOSCRIPT bool IsRaycastLocationValid(Engine::Vector2 screenPoint,
                                         const Engine::Camera* eventCamera) override;
};

} // namespace Game::Dialogue

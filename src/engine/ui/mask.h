// Masks: Mask shows the children of its object only where the object's graphic draws (through
// the stencil buffer); RectMask2D shows them only inside its rectangle (by clipping, without a
// draw of its own, and graphics wholly outside are not drawn at all). Both also stop pointers
// outside their shape. Masks nest. Each belongs to its object.
#pragma once
#include "engine/ui/graphic.h"

namespace Engine {

/// Not final: a subclass may filter pointers over its subtree its own way (IsRaycastLocationValid).
class SCRIPT() Mask : public UIBehaviour, public ICanvasRaycastFilter {
public:
    using Requires = std::tuple<RectTransform>;
    /// Whether the mask's own graphic is drawn (the children are masked either way).
    STORED() PROPERTY bool showMaskGraphic() const noexcept { return showMaskGraphic_; }
    PROPERTY void showMaskGraphic(bool on);
    PROPERTY Ref<Graphic> graphic() const;
    /// Enabled, active and with a graphic on its object.
    bool MaskEnabled() const;

    NOSCRIPT bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool showMaskGraphic_ = true;
};

/// Not final: a subclass keeps the clipping and may carry settings of its own.
class SCRIPT() RectMask2D : public UIBehaviour, public ICanvasRaycastFilter {
public:
    using Requires = std::tuple<RectTransform>;
    /// Moves the clipping edges inwards (positive) or outwards: left, bottom, right, top.
    STORED() PROPERTY Vector4 padding() const noexcept { return padding_; }
    PROPERTY void padding(Vector4 p) { padding_ = p; }

    NOSCRIPT bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

private:
    Vector4 padding_{};
};

} // namespace Engine

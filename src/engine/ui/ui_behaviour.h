// UIBehaviour: the base of the UI's components, with the notices that the UI system sends.
//
// A UI component lives on an object with a RectTransform and belongs to it like any component.
// The UI system calls the notices below on every UIBehaviour of the object concerned; override
// the ones you need. They run on the main thread, never while a canvas is being drawn.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

namespace Engine {

class RectTransform;

class SCRIPT() UIBehaviour : public Component {
public:
    /// Active in the hierarchy and enabled.
    virtual bool IsActive() const { return isActiveAndEnabled(); }
    /// The object's RectTransform; none when it has a plain transform.
    NOSCRIPT RectTransform* RawRect() const;

    // Notices, for subclasses (public so that the UI's own classes can raise them).
    /// The size or pivot of the object's rectangle changed.
    NOSCRIPT virtual void OnRectTransformDimensionsChange() {}
    /// The object moved to another parent.
    NOSCRIPT virtual void OnTransformParentChanged() {}
    /// A child of the object came, went or moved among its siblings.
    NOSCRIPT virtual void OnTransformChildrenChanged() {}
    /// A canvas above appeared, went or changed its mode.
    NOSCRIPT virtual void OnCanvasHierarchyChanged() {}
    /// A canvas group above changed alpha, interactable or blocking.
    NOSCRIPT virtual void OnCanvasGroupChanged() {}
    /// The layout system changed something that this component drives.
    NOSCRIPT virtual void OnDidApplyAnimationProperties() {}

protected:
    UIBehaviour() = default;
    /// Gives the object a RectTransform when it has a plain transform.
    void OnAttached() override;
};

} // namespace Engine

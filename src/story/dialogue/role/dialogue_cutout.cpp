/*
 * Cuts a hole into a dimming layer by inverting two tests of a UI mask, the stencil test and the
 * pointer test. The image counts the enabled masks above it and, if there are some, swaps its base
 * material for a cached one that draws where the stencil does not match. The mask in turn rejects
 * points inside its rectangle, so that pointers go on to what lies below.
 */
#include "story/dialogue/role/dialogue_cutout.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <map>
#include <utility>

namespace Game::Dialogue {

using namespace Engine;

namespace {

bool OwnActiveMask(const Component& c) {
    auto m = c.GetComponent<Mask>();
    return m && m->MaskEnabled();
}

/// Stencil materials by base and depth, shared by every cut-out image.
Ref<Material> StencilMaterial(const Ref<Material>& base, int depth) {
    static std::map<std::pair<std::int64_t, int>, Ref<Material>> cache;
    Ref<Material>& m = cache[{base->InstanceId(), depth}];
    if (!m) {
        m = MakeRef<Material>(*base);
        m->name(base->name() + " (cut-out)");
    } else {
        // Refreshes the cached copy from the base on each call. This overwrites the stencil values
        // too, so they must be set after it.
        m->CopyPropertiesFromMaterial(*base);
    }
    // Inside depth nested masks the stencil holds depth: pass where it does not.
    m->SetFloat("_Stencil", static_cast<float>(depth));
    m->SetFloat("_StencilComp", 6); // not equal
    m->SetFloat("_StencilOp", 0);   // keep
    // Selects the lowest depth bits: depth 2 gives (1 << 2) - 1 = 3, wide enough to hold the
    // reference value 2.
    m->SetFloat("_StencilReadMask", static_cast<float>((1 << depth) - 1));
    m->SetFloat("_StencilWriteMask", 0);
    m->SetFloat("_ColorMask", 15);
    return m;
}

} // namespace

int DialogueImage::stencilDepth() const {
    if (!maskable() || !Owner()) return 0;
    int depth = 0;
    for (Ref<Transform> t = transform()->parent(); t; t = t->parent()) {
        if (auto m = t->GetComponent<Mask>(); m && m->MaskEnabled()) ++depth;
        // Tested after the mask, so a mask on the sorting canvas's own object still counts.
        if (auto c = t->GetComponent<Canvas>(); c && c->overrideSorting()) break;
    }
    return depth;
}

Ref<Material> DialogueImage::GetModifiedMaterial(const Ref<Material>& baseMaterial) {
    const int depth = stencilDepth();
    if (!baseMaterial || depth < 1 || OwnActiveMask(*this)) return baseMaterial;
    return StencilMaterial(baseMaterial, depth);
}

bool DialogueImage::DrawnOutsideMasks() const {
    return !OwnActiveMask(*this);
}

bool DialogueMask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    if (!isActiveAndEnabled()) return true;
    auto rt = Cast<RectTransform>(transform());
    // Without a RectTransform there is no rectangle to cut out, so the point stays valid.
    return !rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

} // namespace Game::Dialogue

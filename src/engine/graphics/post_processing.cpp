/*
 * Blends the effect settings of the enabled volumes into one stack for a viewer. Volumes enter a
 * shared list when enabled and leave it when disabled or destroyed; Evaluate resets the stack,
 * sorts the volumes that count and passes each component of their profiles to both effects.
 * BlendFrom ignores components of another class, so no dispatch by type is needed. The list has no
 * lock, so enabling, disabling and evaluating must not overlap across threads.
 */
#include "engine/graphics/post_processing.h"

#include "engine/scene/scene_object.h"

#include <cmath>

namespace Engine {

namespace {
// Holds plain pointers that own nothing. Being local to the function, the list is built on first
// use, whatever the order of static initialisation.
std::vector<Volume*>& EnabledList() {
    static std::vector<Volume*> l;
    return l;
}

// Blends onto the result so far, not onto the default. From 0, a volume with 1.5 at t 0.5 gives
// 0.75; a second with 3 at 0.5 then gives 1.875.
template <class P>
void BlendParam(P& into, const P& from, float t) {
    if (!from.overrideState) return;
    if constexpr (std::is_same_v<decltype(into.value), Color>)
        into.value = Color::LerpUnclamped(into.value, from.value, t);
    else
        into.value = into.value + (from.value - into.value) * t;
    into.overrideState = true;
}
} // namespace

// Copies only the settings and leaves the Object base alone; Reset depends on this. A new setting
// must be added here, in BlendFrom and in SetAllOverridesTo.
Bloom& Bloom::operator=(const Bloom& o) {
    active = o.active;
    threshold = o.threshold, intensity = o.intensity, scatter = o.scatter, tint = o.tint;
    return *this;
}

void Bloom::BlendFrom(const VolumeComponent& other, float t) {
    auto* o = dynamic_cast<const Bloom*>(&other);
    if (!o || !o->active) return;
    BlendParam(threshold, o->threshold, t);
    BlendParam(intensity, o->intensity, t);
    BlendParam(scatter, o->scatter, t);
    BlendParam(tint, o->tint, t);
}

void Bloom::SetAllOverridesTo(bool s) {
    threshold.overrideState = intensity.overrideState = scatter.overrideState = tint.overrideState = s;
}

Ref<VolumeComponent> VolumeProfile::Add(const Reflect::TypeInfo* type) {
    if (!type || !type->create || !type->IsA(Reflect::TypeOf<VolumeComponent>()))
        throw ArgumentError("VolumeProfile.Add: a class of volume settings expected");
    // An existing component is returned with its settings untouched, so adding twice is harmless.
    if (auto c = Get(type)) return c;
    Ref<Object> made(static_cast<Object*>(type->create()));
    Ref<VolumeComponent> c = Cast<VolumeComponent>(made);
    if (!c) throw ArgumentError("VolumeProfile.Add: a class of volume settings expected");
    components_.push_back(c);
    return c;
}

// Nulls go first because the comparison dereferences every entry. The check throws before the
// assignment, so a refused list leaves the old components in place.
void VolumeProfile::components(std::vector<Ref<VolumeComponent>> list) {
    std::erase_if(list, [](const Ref<VolumeComponent>& c) { return c.IsNull(); });
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (const VolumeComponent &a = *list[i].Checked(), &b = *list[j].Checked();
                typeid(a) == typeid(b))
                throw ArgumentError("VolumeProfile.components: " + list[i]->TypeName() + " is listed twice");
    components_ = std::move(list);
}

Ref<VolumeComponent> VolumeProfile::Get(const Reflect::TypeInfo* type) const {
    if (!type) throw ArgumentNullError("type");
    for (auto& c : components_)
        if (type->isInstance && type->isInstance(static_cast<const Object*>(c.Get()))) return c;
    return nullptr;
}

void VolumeProfile::Remove(const Reflect::TypeInfo* type) {
    if (!type) throw ArgumentNullError("type");
    std::erase_if(components_, [&](const Ref<VolumeComponent>& c) {
        return type->isInstance && type->isInstance(static_cast<const Object*>(c.Get()));
    });
}

ColorAdjustments& ColorAdjustments::operator=(const ColorAdjustments& o) {
    active = o.active;
    postExposure = o.postExposure, contrast = o.contrast, colorFilter = o.colorFilter, hueShift = o.hueShift,
    saturation = o.saturation;
    return *this;
}

// Compares values with their neutral ones and ignores the override flags, so an override set to a
// neutral value doesn't count as active.
bool ColorAdjustments::IsActive() const {
    return active && (postExposure.value != 0 || contrast.value != 0 ||
                      !(colorFilter.value == Color::white()) || hueShift.value != 0 || saturation.value != 0);
}

void ColorAdjustments::BlendFrom(const VolumeComponent& other, float t) {
    auto* o = dynamic_cast<const ColorAdjustments*>(&other);
    if (!o || !o->active) return;
    BlendParam(postExposure, o->postExposure, t);
    BlendParam(contrast, o->contrast, t);
    BlendParam(colorFilter, o->colorFilter, t);
    BlendParam(hueShift, o->hueShift, t);
    BlendParam(saturation, o->saturation, t);
}

void ColorAdjustments::SetAllOverridesTo(bool s) {
    postExposure.overrideState = contrast.overrideState = colorFilter.overrideState = hueShift.overrideState =
        saturation.overrideState = s;
}

// Repeats OnDisable's removal so that no dangling pointer can stay in the list; erasing an absent
// entry does nothing.
Volume::~Volume() {
    std::erase(EnabledList(), this);
}

void Volume::OnEnable() {
    auto& l = EnabledList();
    // A volume listed twice would be blended twice.
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Volume::OnDisable() {
    std::erase(EnabledList(), this);
}

const std::vector<Volume*>& Volume::Enabled() noexcept {
    return EnabledList();
}

void VolumeManager::Evaluate(Vector3 position, VolumeStack& out) {
    out.bloom.Reset();
    out.colorAdjustments.Reset();
    // Lower priority first, so higher ones win; equal ones in the order they were enabled.
    Volume* order[64];
    // At most 64 volumes take part: the first that qualify in list order, chosen before priorities
    // are compared.
    std::size_t n = 0;
    for (Volume* v : EnabledList())
        if (n < 64 && v->profile() && v->weight() > 0) order[n++] = v;
    // The strict comparison never swaps equal priorities, which keeps their order.
    for (std::size_t a = 1; a < n; ++a) // stable, without allocating
        for (std::size_t b = a; b > 0 && order[b]->priority() < order[b - 1]->priority(); --b)
            std::swap(order[b], order[b - 1]);
    for (std::size_t i = 0; i < n; ++i) {
        Volume* v = order[i];
        float w = v->weight();
        if (!v->isGlobal) {
            SceneObject* o = v->Owner();
            if (!o) continue;
            float d = Vector3::Distance(o->RawTransform()->position(), position);
            // Also keeps the division below from meeting a zero distance.
            if (v->blendDistance <= 0 || d >= v->blendDistance) continue;
            // Fades linearly: weight 0.8 at distance 2.5 with blendDistance 10 gives 0.8 * 0.75 =
            // 0.6.
            w *= 1 - d / v->blendDistance;
        }
        for (const auto& c : v->profile()->components()) {
            out.bloom.BlendFrom(*c, w);
            out.colorAdjustments.BlendFrom(*c, w);
        }
    }
}

} // namespace Engine

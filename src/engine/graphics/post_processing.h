// Post-processing volumes: colour adjustment and bloom, blended from every active Volume.
//
// Each Volume holds a profile of effect settings. Every frame, for each camera that renders
// post-processing, the volumes are applied in order of priority (lower first): a setting whose
// override flag is on moves the result towards its value by the volume's weight. A setting that
// no volume overrides keeps its default, which leaves the picture unchanged.
//
//     auto profile = MakeRef<VolumeProfile>();
//     auto bloom = profile->Add<Bloom>();
//     bloom->intensity.Override(1.5f);
//     auto volume = object->AddComponent<Volume>();
//     volume->profile(profile);
#pragma once
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"
#include "engine/scene/component.h"

#include <vector>

namespace Engine {

/// One setting of an effect: its value, and whether a volume's profile overrides it.
struct SCRIPT() FloatVolumeParameter {
    float value = 0;
    bool overrideState = false;
    FloatVolumeParameter(float v = 0, bool o = false)
        : value(v)
        , overrideState(o) {}
    void Override(float v) {
        value = v;
        overrideState = true;
    }
};

struct SCRIPT() ColorVolumeParameter {
    Color value = Color::white();
    bool overrideState = false;
    ColorVolumeParameter(Color v = Color::white(), bool o = false)
        : value(v)
        , overrideState(o) {}
    void Override(Color v) {
        value = v;
        overrideState = true;
    }
};

class SCRIPT() VolumeComponent : public Object {
public:
    STORED() bool active = true;
    /// Moves the overridden settings of other towards their values by t.
    virtual void BlendFrom(const VolumeComponent& other, float t) = 0;
    virtual void Reset() = 0;
    /// Every setting's override flag.
    virtual void SetAllOverridesTo(bool state) = 0;
};

class SCRIPT() Bloom final : public VolumeComponent {
public:
    STORED() FloatVolumeParameter threshold { 0.9f };
    STORED() FloatVolumeParameter intensity { 0 };
    /// 0 to 1: how far the glow spreads.
    STORED() FloatVolumeParameter scatter { 0.7f };
    STORED() ColorVolumeParameter tint { Color::white() };
    bool IsActive() const { return active && intensity.value > 0; }
    void BlendFrom(const VolumeComponent& other, float t) override;
    void Reset() override { *this = Bloom(); }
    void SetAllOverridesTo(bool state) override;
    Bloom() = default;
    Bloom& operator=(const Bloom& o);
};

class SCRIPT() ColorAdjustments final : public VolumeComponent {
public:
    /// Stops of exposure.
    STORED() FloatVolumeParameter postExposure { 0 };
    /// -100 to 100.
    STORED() FloatVolumeParameter contrast { 0 };
    STORED() ColorVolumeParameter colorFilter { Color::white() };
    /// Degrees, -180 to 180.
    STORED() FloatVolumeParameter hueShift { 0 };
    /// -100 to 100.
    STORED() FloatVolumeParameter saturation { 0 };
    bool IsActive() const;
    void BlendFrom(const VolumeComponent& other, float t) override;
    void Reset() override { *this = ColorAdjustments(); }
    void SetAllOverridesTo(bool state) override;
    ColorAdjustments() = default;
    ColorAdjustments& operator=(const ColorAdjustments& o);
};

class SCRIPT() VolumeProfile final : public Object {
public:
    /// Adds a component of type T, or returns the one already there.
    template <class T>
    Ref<T> Add() {
        if (auto t = Get<T>()) return t;
        auto t = MakeRef<T>();
        components_.push_back(t);
        return t;
    }
    template <class T>
    Ref<T> Get() const {
        for (auto& c : components_)
            if (auto t = Cast<T>(c)) return t;
        return nullptr;
    }
    template <class T>
    bool TryGet(Ref<T>& out) const {
        out = Get<T>();
        return !out.IsNull();
    }
    template <class T>
    bool Has() const {
        return !Get<T>().IsNull();
    }
    template <class T>
    void Remove() {
        std::erase_if(components_, [](const Ref<VolumeComponent>& c) { return !Cast<T>(c).IsNull(); });
    }
    /// The same for scripts, by class (profile:Add(Native.Engine.Bloom)).
    Ref<VolumeComponent> Add(const Reflect::TypeInfo* type);
    Ref<VolumeComponent> Get(const Reflect::TypeInfo* type) const;
    bool Has(const Reflect::TypeInfo* type) const { return !Get(type).IsNull(); }
    /// Scripts: local found, bloom = profile:TryGet(Native.Engine.Bloom).
    bool TryGet(const Reflect::TypeInfo* type, Ref<VolumeComponent>& out) const {
        out = Get(type);
        return !out.IsNull();
    }
    void Remove(const Reflect::TypeInfo* type);
    /// The effects, at most one of each class. Templates write the profile as a sub-asset:
    /// {"$type": "Engine.VolumeProfile", "components": [{"$type": "Engine.Bloom", ...}]}.
    STORED() PROPERTY const std::vector<Ref<VolumeComponent>>& components() const noexcept {
        return components_;
    }
    /// Replaces the effects; none is dropped and a second effect of one class is refused
    /// (ArgumentError).
    PROPERTY void components(std::vector<Ref<VolumeComponent>> list);

private:
    std::vector<Ref<VolumeComponent>> components_;
};

class SCRIPT() Volume final : public Component {
public:
    ~Volume() override;
    /// Global volumes apply everywhere. A local volume applies to cameras within blendDistance
    /// of its object, fading out towards that distance.
    STORED() bool isGlobal = true;
    STORED() float blendDistance = 0;
    STORED() PROPERTY float weight() const noexcept { return weight_; }
    PROPERTY void weight(float w) noexcept { weight_ = w < 0 ? 0 : (w > 1 ? 1 : w); }
    STORED() PROPERTY float priority() const noexcept { return priority_; }
    PROPERTY void priority(float p) noexcept { priority_ = p; }
    PROPERTY Ref<VolumeProfile> profile() const noexcept { return profile_; }
    PROPERTY void profile(const Ref<VolumeProfile>& p) noexcept { profile_ = p; }
    STORED() PROPERTY Ref<VolumeProfile> sharedProfile() const noexcept { return profile_; }
    PROPERTY void sharedProfile(const Ref<VolumeProfile>& p) noexcept { profile_ = p; }

    NOSCRIPT static const std::vector<Volume*>& Enabled() noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float weight_ = 1, priority_ = 0;
    Ref<VolumeProfile> profile_;
    int index_ = -1;
};

/// The blended settings for one camera.
struct VolumeStack {
    Bloom bloom;
    ColorAdjustments colorAdjustments;
};

class VolumeManager {
public:
    /// Blends every active volume for a viewer at position (see Volume).
    static void Evaluate(Vector3 position, VolumeStack& out);
};

} // namespace Engine

#include "engine/animation/animation_clip.h"

#include "engine/base/log.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float ClipBinding::Evaluate(float t) const {
    AnimationCurve curve;
    curve.keys = keys;
    return curve.Evaluate(t);
}

float AnimationClip::Duration() const {
    if (length > 0) return length;
    float end = 0;
    for (auto& c : curves)
        if (!c.keys.empty()) end = std::max(end, c.keys.back().time);
    return end;
}

Ref<AnimationClip> Animation::GetClip(const std::string& name) const {
    for (auto& c : clips)
        if (c && c->name() == name) return c;
    return nullptr;
}

bool Animation::Play(const std::string& name) {
    Ref<AnimationClip> c = GetClip(name);
    if (!c) return false;
    playing_ = c;
    time_ = 0;
    Apply(0);
    return true;
}

bool Animation::Play(const std::string& name, float normalizedTime) {
    Ref<AnimationClip> c = GetClip(name);
    if (!c) return false;
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    const float d = c->Duration();
    float u = c->loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0f, 1.0f);
    playing_ = c;
    time_ = u * d;
    Apply(time_);
    return true;
}

void Animation::Stop() {
    playing_ = nullptr;
    time_ = 0;
}

bool Animation::IsPlaying(const std::string& name) const {
    return isPlaying() && playing_->name() == name;
}

void Animation::OnEnable() {
    if (playAutomatically && !clip.empty() && !isPlaying()) Play(clip);
}

void Animation::OnUpdate() {
    if (!isPlaying()) return;
    time_ += Time::deltaTime() * speed_;
    if (time_ < 0) time_ = 0;
    const float d = playing_->Duration();
    if (playing_->loop && d > 0) {
        while (time_ >= d) time_ -= d;
        Apply(time_);
        return;
    }
    if (time_ >= d) {
        Apply(d);
        playing_ = nullptr;
        return;
    }
    Apply(time_);
}

void Animation::Apply(float t) {
    Ref<AnimationClip> c = playing_;
    if (!c) return;
    for (auto& curve : c->curves) {
        Ref<SceneObject> target = sceneObject();
        if (!curve.path.empty()) {
            auto found = transform()->Find(curve.path);
            target = found ? found->sceneObject() : nullptr;
        }
        const Reflect::TypeInfo* type = Reflect::Registry::Find(curve.type);
        Component* comp = nullptr;
        if (target && type)
            for (auto& k : target->Components())
                if (k && type->isInstance(k.Get())) {
                    comp = k.Get();
                    break;
                }
        const std::string key = curve.path + "|" + curve.type + "|" + curve.field;
        try {
            if (!comp) throw KeyError("no component " + curve.type + " at '" + curve.path + "'");
            Reflect::SetStored(type, static_cast<Object*>(comp), curve.field, Value(curve.Evaluate(t)));
        } catch (const std::exception& e) {
            if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
                warned_.push_back(key);
                Log::Warning("Animation '" + c->name() + "': " + DescribeException(e));
            }
        }
    }
}

} // namespace Engine

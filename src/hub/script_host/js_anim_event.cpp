/*
 * Carries script calls through animation clips as a single text parameter. CreateClipEvent makes
 * sure the animator's object has a receiver, then joins function, id and parameter with "#";
 * OnTriggerAnimEvent splits that text again and dispatches it. The target is not part of the text:
 * it sits on the receiver, which the animator's clips share. A static table remembers the changed
 * clips for ClearClipEvents.
 */
#include "hub/script_host/js_anim_event.h"

#include "engine/base/log.h"
#include "hub/script_host/js_ref.h"

#include <algorithm>
#include <cmath>

using Engine::Ref;

// Used as a set: only the keys are read. The entries hold references to their clips and stay after
// ClearClipEvents.
std::unordered_map<Ref<Engine::AnimationClip>, bool>& JSAnimEvent::_dicEventClips() {
    static std::unordered_map<Ref<Engine::AnimationClip>, bool> clips;
    return clips;
}

void JSAnimEvent::OnCreate() {
    if (!triggerTarget) triggerTarget = sceneObject();
}

void JSAnimEvent::CreateClipEvent(Ref<Engine::Animator> animator, Ref<Engine::AnimationClip> animClip,
                                  const std::string& eventId, const std::string& eventParam, float eventTime,
                                  const std::string& eventFunc, Ref<Engine::SceneObject> eventTarget) {
    if (!animator) throw Engine::ArgumentNullError("CreateClipEvent: no animator");
    if (!animClip) throw Engine::ArgumentNullError("CreateClipEvent: no clip");
    Ref<Engine::SceneObject> home = animator->sceneObject();
    Ref<JSAnimEvent> receiver = home->GetComponent<JSAnimEvent>();
    if (!receiver) receiver = home->AddComponent<JSAnimEvent>();
    // Set before the duplicate check, so a repeated call still redirects the receiver, and with it
    // the earlier events on this object. A null target makes OnTriggerAnimEvent return without
    // calling anything.
    receiver->triggerTarget = eventTarget;
    const std::string text = eventFunc + "#" + eventId + "#" + eventParam;
    for (const Engine::AnimationEvent& e : animClip->events)
        if (e.stringParameter == text) return; // once a clip
    const float length = animClip->Duration();
    Engine::AnimationEvent e;
    // NaN or infinity puts the event at the end of the clip, and so does a time past it: 2.0 in a
    // clip of 1.5 becomes 1.5.
    e.time = std::isfinite(eventTime) ? std::min(eventTime, length) : length;
    e.functionName = EVENT_FUNC;
    e.stringParameter = text;
    animClip->AddEvent(e);
    _dicEventClips()[animClip] = true;
}

void JSAnimEvent::ClearClipEvents() {
    for (auto& [clip, noted] : _dicEventClips())
        if (clip) clip->events.clear();
}

void JSAnimEvent::OnTriggerAnimEvent(const std::string& eventText) {
    // The local reference keeps one target for the whole dispatch, even if a handler assigns
    // triggerTarget.
    Ref<Engine::SceneObject> target = triggerTarget;
    if (!target) return;
    std::vector<std::string> parts;
    // "OnHit#hit#left" gives three parts. Even an empty text gives one, so parts[0] below exists.
    for (std::size_t at = 0;;) {
        const std::size_t hash = eventText.find('#', at);
        parts.push_back(eventText.substr(at, hash == std::string::npos ? std::string::npos : hash - at));
        if (hash == std::string::npos) break;
        at = hash + 1;
    }
    const std::string& function = parts[0];
    const bool two = parts.size() > 1;
    const std::string id = two ? parts[1] : std::string();
    const std::string param = parts.size() > 2 ? parts[2] : std::string();
    int called = 0;
    // Native components first (through the type table), then the JavaScript behaviours.
    called += two ? target->SendMessage(function, {Engine::Value(id), Engine::Value(param)})
                  : target->SendMessage(function, {});
    for (const Ref<JSRef>& ref : target->GetComponents<JSRef>()) {
        if (!ref) continue;
        // A behaviour reaches native code as its members; its functions can be called.
        const Engine::Value v = ref->GetJSObject();
        if (v.GetKind() != Engine::Value::Kind::Map) continue;
        const Engine::Value* member = v.Find(function);
        if (!member || member->GetKind() != Engine::Value::Kind::Function) continue;
        Ref<Engine::Function> fn = member->AsFunction();
        if (!fn || !fn->Valid()) continue;
        // Counted before the call, so a handler that throws is logged as an exception and not also
        // reported as missing.
        ++called;
        try {
            if (two) {
                const Engine::Value args[2] = {Engine::Value(id), Engine::Value(param)};
                fn->Invoke(args);
            } else {
                fn->Invoke({});
            }
        } catch (...) {
            Engine::Log::CurrentException();
        }
        // The handler may have destroyed this component; the remaining behaviours are then not
        // called.
        if (!IsAlive()) return;
    }
    if (!called)
        Engine::Log::Error("没有在目标对象(" + target->name() + ")上找到此方法：" + function +
                           "，期望参数个数：" + std::to_string(two ? 2 : 0));
}

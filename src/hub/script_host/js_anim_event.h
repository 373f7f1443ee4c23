// JSAnimEvent: script events inside animation clips.
//
// CreateClipEvent writes an event into a clip that calls OnTriggerAnimEvent on the animator's
// object with the text "function#id#parameter"; when a playing state passes it, this component
// calls that function on its target: on the target's components and on its JavaScript behaviours
// (JSRef), with no arguments when the text has no "#", else with the id and the parameter. The
// same event text is added to a clip once. ClearClipEvents empties every clip that got one.
//
//     JSAnimEvent.CreateClipEvent(animator, clip, "hit", "left", 0.4, "OnHit", heroObject)
//     // the JavaScript behaviour of heroObject: OnHit(id, param) { ... }   ("hit", "left")
#pragma once
#include "engine/animation/animator.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

#include <string>
#include <unordered_map>
#include <vector>

class SCRIPT(JS) JSAnimEvent final : public Engine::Component {
public:
    /// The object whose components and behaviours get the calls; its own object when unset.
    STORED() Engine::Ref<Engine::SceneObject> triggerTarget;

    /// The function that clip events call on this component.
    static inline const std::string EVENT_FUNC = "OnTriggerAnimEvent";
    /// Parameter types of the calls: none, or two texts (id and parameter).
    NOSCRIPT static inline const std::vector<std::string> zeroParamTypes{};
    NOSCRIPT static inline const std::vector<std::string> twoParamTypes{"string", "string"};

    static void CreateClipEvent(Engine::Ref<Engine::Animator> animator,
                                Engine::Ref<Engine::AnimationClip> animClip, const std::string& eventId,
                                const std::string& eventParam, float eventTime, const std::string& eventFunc,
                                Engine::Ref<Engine::SceneObject> eventTarget);
    /// Empties the event lists of every clip that got a script event (their other events too).
    static void ClearClipEvents();

    /// What a clip event calls: eventText is "function" or "function#id#parameter".
    void OnTriggerAnimEvent(const std::string& eventText);

    NOSCRIPT static std::unordered_map<Engine::Ref<Engine::AnimationClip>, bool>& _dicEventClips();

protected:
    void OnCreate() override;
};

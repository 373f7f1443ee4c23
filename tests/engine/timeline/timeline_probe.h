// A clip behaviour and a track whose mixer writes down what they hear, for the timeline tests.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/timeline/playable_director.h"

#include <string>
#include <vector>

namespace TimelineProbe {

/// A record that clips refer to: shared by every copy of a template.
class SCRIPT() Line final : public Engine::Object {
public:
    STORED() std::string text;
};

class SCRIPT() Talk final : public Engine::PlayableBehaviour {
public:
    STORED() int line = 0;
    STORED() Engine::Ref<Line> record;
    void OnPlayableCreate(const Engine::Ref<Engine::Playable>& p) override;
    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& p, const Engine::FrameData& info) override;
    void OnBehaviourPause(const Engine::Ref<Engine::Playable>& p, const Engine::FrameData& info) override;
    void ProcessFrame(const Engine::Ref<Engine::Playable>& p, const Engine::FrameData& info,
                      const Engine::Ref<Engine::Object>& playerData) override;
    NOSCRIPT static std::vector<std::string> heard;
    NOSCRIPT static int frames;
};

/// Its mixer writes "mix" and the inputs' weights, and sets every template's line before the
/// clips copy them (the mixer is made first).
class SCRIPT() TalkTrack final : public Engine::PlayableTrack {
public:
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
    NOSCRIPT static std::vector<std::vector<float>> weights;
};

} // namespace TimelineProbe

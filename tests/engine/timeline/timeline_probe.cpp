/*
 * Records what a playable graph calls, so that tests can compare order and weights afterwards.
 * Each Talk copy logs its own line number, and the mixer logs its creation and one row of input
 * weights per processed frame. The records are static and shared by all instances, so the test
 * fixture clears them before each test.
 */
#include "timeline_probe.h"

#include "engine/timeline/playable_director.h"

namespace TimelineProbe {

std::vector<std::string> Talk::heard;
int Talk::frames = 0;
std::vector<std::vector<float>> TalkTrack::weights;

void Talk::OnPlayableCreate(const Engine::Ref<Engine::Playable>& p) {
    heard.push_back("create " + std::to_string(line));
}
void Talk::OnBehaviourPlay(const Engine::Ref<Engine::Playable>& p, const Engine::FrameData&) {
    heard.push_back("play " + std::to_string(line));
}
void Talk::OnBehaviourPause(const Engine::Ref<Engine::Playable>& p, const Engine::FrameData&) {
    heard.push_back("pause " + std::to_string(line));
}
void Talk::ProcessFrame(const Engine::Ref<Engine::Playable>&, const Engine::FrameData&,
                        const Engine::Ref<Engine::Object>&) {
    // Only counted, so that the heard list holds just creations, plays and pauses.
    ++frames;
}

namespace {
class Mixer final : public Engine::PlayableBehaviour {
public:
    void OnPlayableCreate(const Engine::Ref<Engine::Playable>&) override {
        Talk::heard.push_back("create mixer");
    }
    void ProcessFrame(const Engine::Ref<Engine::Playable>& p, const Engine::FrameData&,
                      const Engine::Ref<Engine::Object>&) override {
        std::vector<float> w;
        // Element i belongs to input i: {0, 0, 1} means only the third clip sounds.
        for (int i = 0; i < p->inputCount(); ++i) w.push_back(p->GetInputWeight(i));
        TalkTrack::weights.push_back(std::move(w));
    }
};
} // namespace

Engine::Ref<Engine::PlayableBehaviour>
TalkTrack::CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>&) {
    // The mixer comes first: it may still edit the templates that the clips copy.
    for (const auto& c : clips)
        if (auto a = Engine::Cast<Engine::TemplatePlayableAsset>(c->asset))
            if (auto t = Engine::Cast<Talk>(a->template_); t && t->line == 0) t->line = 99;
    return Engine::MakeRef<Mixer>();
}

} // namespace TimelineProbe

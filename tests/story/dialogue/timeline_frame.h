// Six tracks of 200 short clips each, the ten-draw events of a long presentation, for the
// measurements of a timeline's frame (what a frame costs, what it allocates).
#pragma once
#include "engine/timeline/playable_director.h"
#include "story/dialogue/tracks/effect_tracks.h"

#include <string>

namespace TimelineFrame {

constexpr int kTracks = 6, kClips = 200;
constexpr double kClipLength = 0.1;

/// Track k's clip i covers [i * 0.1 + k * 0.01, + 0.1), named "e<i>".
inline Engine::Ref<Engine::TimelineAsset> SixTracks() {
    using namespace Engine;
    auto timeline = MakeRef<TimelineAsset>();
    for (int k = 0; k < kTracks; ++k) {
        auto track = MakeRef<Game::DrawCloth::DrawTenEventTrack>();
        track->name = "Draw" + std::to_string(k);
        for (int i = 0; i < kClips; ++i) {
            auto clip = MakeRef<TimelineClip>();
            clip->start = i * kClipLength + k * 0.01;
            clip->duration = kClipLength;
            auto asset = MakeRef<Game::DrawCloth::DrawTenEventCtrlClip>();
            asset->template_->name = "e" + std::to_string(i);
            clip->asset = asset;
            track->clips.push_back(clip);
        }
        timeline->tracks.push_back(track);
    }
    return timeline;
}

} // namespace TimelineFrame

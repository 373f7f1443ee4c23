// VideoClip: a video that VideoPlayers play (MP4 or WebM, with or without sound).
//
// A clip is where the video's bytes lie (MediaLocation: a clip inside a video bundle at its
// offset, a packaged file, bytes in memory, an address) and nothing else: players read it a few
// tens of kilobytes at a time on their own threads. Its size and length are read from its header
// when first asked for, on the calling thread.
//
//     auto clip = VideoClip::Create("intro", MediaLocation::Range(bundle, entry.offset, entry.length));
//     auto target = YuvTexture::Create(clip->width(), clip->height());
//
// A clip lives while a handle holds it; an asset's clip ends when its bundle unloads (Unload),
// and players that play it stop.
#pragma once
#include "engine/base/object.h"
#include "engine/media/media_location.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Engine {

/// What a video's header says.
struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0; ///< pictures a second
    double length = 0;    ///< seconds
    std::int64_t frameCount = 0;
    int audioTracks = 0; ///< 0 or 1: only the first sound track is played
};

class SCRIPT() VideoClip final : public Object {
public:
    NOSCRIPT static Ref<VideoClip> Create(std::string name, MediaLocation location);
    std::string TypeName() const override { return "VideoClip"; }

    const std::string& name() const noexcept { return name_; }
    NOSCRIPT const MediaLocation& location() const noexcept { return location_; }

    // From the header, read on first use. They throw IoError or FormatError for a medium that
    // cannot be read.
    int width() { return Info().width; }
    int height() { return Info().height; }
    double length() { return Info().length; }
    double frameRate() { return Info().frameRate; }
    std::int64_t frameCount() { return Info().frameCount; }
    int audioTrackCount() { return Info().audioTracks; }
    NOSCRIPT const VideoInfo& Info();

    /// Ends the clip now (its bundle unloaded it): handles test false, players stop.
    void Unload();

    /// A player has read the header already.
    NOSCRIPT void RememberInfo(const VideoInfo& info) { info_ = info; }

    /// An empty clip (what the packer stands in for a clip while it checks templates).
    VideoClip() = default;

private:
    std::string name_;
    MediaLocation location_;
    std::optional<VideoInfo> info_;
};

} // namespace Engine

/*
 * Makes clips and reads their headers on demand. Create only stores the location; the first Info
 * call opens the container, keeps the answer in info_ and closes the container again.
 * DescribeVideo is shared with the decoder, which passes in a container that it already has open.
 */
#include "engine/media/video_clip.h"

#include "engine/base/error.h"
#include "engine/media/ffmpeg_input.h"

#include <cmath>
#include <fmt/format.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Engine {

VideoInfo MediaDetail::DescribeVideo(const Input& input, int videoStream) {
    AVStream* s = input.Format()->streams[videoStream];
    VideoInfo info;
    info.width = s->codecpar->width;
    info.height = s->codecpar->height;
    AVRational rate = av_guess_frame_rate(input.Format(), s, nullptr);
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    // The stream's own length comes first, in its time base: 900000 units of 1/90000 are 10 s. The
    // container's, in microseconds, is the fallback; with neither, length stays 0.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        info.length = static_cast<double>(s->duration) * av_q2d(s->time_base);
    else if (input.Format()->duration > 0)
        info.length = static_cast<double>(input.Format()->duration) / AV_TIME_BASE;
    // Without a stored count it is estimated: 10 s at 29.97 gives 299.7, rounded to 300.
    info.frameCount = s->nb_frames > 0 ? s->nb_frames : std::llround(info.length * info.frameRate);
    info.audioTracks = input.BestStream(AVMEDIA_TYPE_AUDIO) >= 0 ? 1 : 0;
    return info;
}

Ref<VideoClip> VideoClip::Create(std::string name, MediaLocation location) {
    if (location.Empty()) throw ArgumentError(fmt::format("the video clip {} has no medium", name));
    Ref<VideoClip> clip(new VideoClip());
    clip->name_ = std::move(name);
    clip->location_ = std::move(location);
    return clip;
}

const VideoInfo& VideoClip::Info() {
    if (info_) return *info_;
    // If opening or describing throws, info_ stays empty and the next call tries again.
    MediaDetail::Input input(location_, {});
    int v = input.BestStream(AVMEDIA_TYPE_VIDEO);
    if (v < 0) throw FormatError(fmt::format("{} holds no pictures", location_.Describe()));
    info_ = MediaDetail::DescribeVideo(input, v);
    return *info_;
}

void VideoClip::Unload() {
    MarkDestroyed();
}

} // namespace Engine

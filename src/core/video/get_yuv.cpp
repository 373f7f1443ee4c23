/*
 * Turns a byte buffer into moving pictures at a fixed rate. PlayYUV sets the frame size and the
 * interval, then OnUpdate counts the time down and has ShowFrame fetch one frame through
 * ReadBytes, load it into picture_ and upload that to planes_, which the raw image shows. Playback
 * ends when ReadBytes returns less than a whole frame.
 */
#include "core/video/get_yuv.h"

#include "engine/base/error.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cstring>

void GetYUV::OnCreate() {
    // Everything a frame needs exists from the start, not from the first frame shown.
    yUVRawImage = GetComponent<Engine::RawImage>();
    if (!yUVRawImage) yUVRawImage = sceneObject()->AddComponent<Engine::RawImage>();
    rectTrans = Engine::Cast<Engine::RectTransform>(transform());
    planes_ = Util::Video::YuvPlanes::Create();
    isPlaying = false;
}

void GetYUV::SetResolution(std::int32_t w, std::int32_t h) {
    resolutionX = w;
    resolutionY = h;
    yLength = w * h;
    // Each chroma plane has a quarter of the luma's bytes: 640 x 360 gives yLength 230400 and
    // uVlength 57600, so a frame takes 345600.
    uVlength = w * h / 4;
    if (!picture_ || picture_->width() != w || picture_->height() != h)
        picture_ = Engine::YuvTexture::Create(w, h);
    planes_->Upload(*picture_);
    planes_->Show(yUVRawImage);
    if (rectTrans) {
        const float width = rectTrans->rect().width;
        rectTrans->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, width);
        rectTrans->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical,
                                             width / static_cast<float>(w) * static_cast<float>(h));
    }
}

void GetYUV::PlayYUV(const std::string& url, std::int32_t w, std::int32_t h, std::int32_t rate) {
    // Both checks come before any state changes, so a refused call leaves the current playback as
    // it was.
    if (w <= 0 || h <= 0 || w % 2 != 0 || h % 2 != 0)
        throw Engine::ArgumentError("a YUV frame needs an even, positive width and height, not " +
                                    std::to_string(w) + " x " + std::to_string(h));
    if (rate < 1) throw Engine::ArgumentError("a YUV video needs at least 1 frame a second");
    SetResolution(w, h);
    playingVideo = url;
    playInterval = playIntervalCounter = 1.0f / static_cast<float>(rate);
    isPlaying = true;
}

std::int32_t GetYUV::ReadBytes(Engine::Bytes& oneFrame) {
    if (playingVideo.empty()) return -1;
    auto data = loadedVideoDic.find(playingVideo);
    auto at = videoPlayIndex.find(playingVideo);
    if (data == loadedVideoDic.end() || at == videoPlayIndex.end()) return -1;
    // The position is clamped into the data, so one past the end copies nothing. With 1000 bytes,
    // position 900 and a 300-byte frame, 100 bytes are copied and the position becomes 1200; the
    // next call returns 0.
    const std::size_t from =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(at->second, 0)), data->second.size());
    const std::size_t n = std::min(oneFrame.size(), data->second.size() - from);
    if (n > 0) std::memcpy(oneFrame.data(), data->second.data() + from, n);
    at->second += static_cast<std::int32_t>(oneFrame.size());
    return static_cast<std::int32_t>(n);
}

void GetYUV::Stop() {
    isPlaying = false;
    playingVideo.clear();
}

void GetYUV::ShowFrame() {
    frame_.resize(static_cast<std::size_t>(yLength) * 3 / 2);
    if (ReadBytes(frame_) != static_cast<std::int32_t>(frame_.size())) {
        Stop();
        return;
    }
    picture_->Load(frame_, Engine::YuvMatrix::Bt601);
    planes_->Upload(*picture_);
}

void GetYUV::OnUpdate() {
    if (!isPlaying) return;
    if (playIntervalCounter <= 0) {
        ShowFrame();
        // Adding the interval instead of resetting the counter carries the overshoot over. At 25
        // frames a second and 0.016 s updates the counter runs 0.04, 0.024, 0.008, -0.008; the
        // fourth update shows a frame and leaves 0.016.
        playIntervalCounter += playInterval;
    }
    playIntervalCounter -= Engine::Time::deltaTime();
}

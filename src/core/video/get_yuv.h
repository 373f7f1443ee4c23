// GetYUV: plays raw video that is already in memory, frames of planar YUV 4:2:0 back to back
// without a header, into the raw image on its object. Driven from JavaScript.
//
//     yuv.loadedVideoDic.set("clip1", bytes);  yuv.videoPlayIndex.set("clip1", 0);
//     yuv.PlayYUV("clip1", 640, 360, 25);      // also the image's height follows the aspect
//
// A frame of W × H is W×H bytes of luma, then W/2 × H/2 of U, then of V, rows from the top, read
// as BT.601 limited range. At most one frame is shown per engine frame, the first 1/fps seconds
// after PlayYUV, on the game's scaled time. The name's byte position is kept, so playing a name
// again continues where it stopped; a short last frame, or a name without data or position,
// stops playback. The bytes stay in loadedVideoDic until the caller removes them. Main thread.
#pragma once
#include "core/video/yuv_planes.h"
#include "engine/base/bytes.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class SCRIPT(JS) GetYUV final : public Engine::Component {
public:
    /// Not read by playback.
    std::int32_t fps = 0;
    std::map<std::string, Engine::Bytes> loadedVideoDic;
    /// The byte position of each name's next frame.
    std::map<std::string, std::int32_t> videoPlayIndex;
    /// A counter for the caller's use.
    std::int32_t playIndex = 0;
    /// The name being played; empty when stopped.
    std::string playingVideo;

    /// Plays the name's bytes at W × H and fps frames a second. Throws ArgumentError for an odd
    /// or non-positive size, or a rate below 1.
    void PlayYUV(const std::string& url, std::int32_t resolutionX, std::int32_t resolutionY,
                 std::int32_t fps);
    void Play() { isPlaying = true; }
    void Pause() { isPlaying = false; }
    /// Copies the playing name's next frame into oneFrame (as far as the data goes) and moves on
    /// by its length; the count copied, -1 when nothing plays.
    std::int32_t ReadBytes(Engine::Bytes& oneFrame);

    PROPERTY bool IsPlaying() const noexcept { return isPlaying; }
    /// The picture last shown.
    NOSCRIPT Engine::Ref<Engine::YuvTexture> Picture() const { return picture_; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void SetResolution(std::int32_t w, std::int32_t h);
    void ShowFrame();
    void Stop();

    Engine::Ref<Engine::RectTransform> rectTrans;
    Engine::Ref<Engine::RawImage> yUVRawImage;
    std::int32_t resolutionX = 0, resolutionY = 0;
    std::int32_t yLength = 0, uVlength = 0;
    float playInterval = 0, playIntervalCounter = 0;
    bool isPlaying = false;
    Engine::Bytes frame_;
    Engine::Ref<Engine::YuvTexture> picture_;
    Engine::Ref<Util::Video::YuvPlanes> planes_;
};

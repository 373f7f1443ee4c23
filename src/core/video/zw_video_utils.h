// ZWVideoUtils: the hub's video component. OnPlay puts it on an object with a raw image, a video
// player and an audio source, and plays a movie of the streaming folder with its picture fading
// in over the first second and a half of video time, and optionally out before the end.
//
//     const v = Yarlo.ZWVideoUtils.OnPlay(go, "Movies/intro.mp4", () => next(), null, 1.0, 0.8, null);
//     v.OnStop();   // ends it and calls the completion
//
// The picture is shown at its native size, at most 640 wide. The completion runs at the end of
// the video, on OnStop, or at once when the object already carries another graphic. The
// component stays on the object after the end. Main thread only.
#pragma once
#include "core/video/yuv_planes.h"
#include "engine/base/callback.h"
#include "engine/media/audio_source.h"
#include "engine/media/video_player.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace Yarlo {

class SCRIPT(JS) ZWVideoUtils final : public Engine::Component {
public:
    std::string path;
    Engine::Ref<Engine::RawImage> image;
    Engine::Ref<Engine::VideoPlayer> vPlayer;
    Engine::Ref<Engine::AudioSource> source;
    Engine::Callback<void()> complate;
    Engine::Callback<void()> beginPlayCallback;
    /// Kept with the component; playback does not read it.
    Engine::Ref<Engine::Image> mask;
    /// Set when playback was stopped from outside.
    bool isComplate = false;
    /// Seconds.
    double length = 0;
    float fadeOutTime = 0;
    Engine::Ref<Engine::RectTransform> screen;

    static Engine::Ref<ZWVideoUtils> OnPlay(Engine::Ref<Engine::SceneObject> obj,
                                            const std::string& movieName, Engine::Callback<void()> complate,
                                            Engine::Ref<Engine::Image> mask = nullptr, float fadeOutTime = 0,
                                            float volume = 1,
                                            Engine::Callback<void()> beginPlayCallback = nullptr);
    /// Seconds; 0 before there is a player.
    double getVideoTime() const;
    void EndReached(Engine::Ref<Engine::VideoPlayer> player);
    void OnStop();
    /// Plays movieName, unchanged, as an address or path, fitted inside the object's rectangle.
    void PlayDirect(const std::string& movieName);

protected:
    void OnLateUpdate() override;

private:
    void Play(const std::string& movieName, Engine::Callback<void()> done,
              Engine::Ref<Engine::Image> maskImage, float fadeOut, float volume,
              Engine::Callback<void()> begin);
    static Engine::Sequence Fade(Engine::Ref<ZWVideoUtils> self);
    void FitInside();
    void Upload();

    Engine::Ref<Util::Video::YuvPlanes> planes_;
};

} // namespace Yarlo

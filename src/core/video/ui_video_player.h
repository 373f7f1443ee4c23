// UIVideoPlayer: the host's video component. It plays a video into the raw image on its object,
// from the app's packaged resources, the asset service, a movie of the streaming folder, or any
// path or address, with the sound through the audio service's video source on the group that
// the scripts' audio configuration names under "VideoMixer_" and the video's name.
//
//     local v = panel:GetComponent(Native.Util.Video.UIVideoPlayer)
//     v:PlayVideo_InAddressables("Intro", function() print("end") end, function() print("shown") end)
//
// The object is moved far out of sight from creation until the video is prepared, and again
// after a non-looping end or a new request. The callbacks of the newest request replace the
// earlier ones; a looping video calls its completion at the end of every pass. A clip that
// arrives after a newer request, a stop or a disable is given back on arrival and plays
// nothing. Disabling frees its picture, clip and handle. Playback errors are logged. Main thread.
#pragma once
#include "core/video/yuv_planes.h"
#include "engine/base/callback.h"
#include "engine/media/video_player.h"
#include "engine/scene/component.h"
#include "engine/ui/image.h"
#include "resources/asset/resource_manager.h"

namespace Util::Video {

class SCRIPT(Lua) UIVideoPlayer final : public Engine::Component {
public:
    NOSCRIPT Engine::Ref<Engine::VideoPlayer> m_videoPlayer;
    NOSCRIPT Engine::Ref<Engine::RawImage> m_image;

    /// The streaming folder's "Movies/DrawClothMovies/<name>.mp4".
    void PlayVideo_URL(const std::string& name, Engine::Callback<void()> func,
                       Engine::Callback<void()> onPrepared);
    /// Any address or path, unchanged.
    void PlayVideo_FullURL(const std::string& path, Engine::Callback<void()> func,
                           Engine::Callback<void()> onPrepared);
    /// A clip of the asset service, by logical name.
    void PlayVideo_InAddressables(const std::string& name, Engine::Callback<void()> onComplete,
                                  Engine::Callback<void()> onPrepared);
    /// A clip among the app's packaged resources ("<name>.mp4" or "<name>.webm").
    void PlayVideo(const std::string& name, Engine::Callback<void()> onComplete,
                   Engine::Callback<void()> onPrepared);
    void showRootObject(bool enable);
    void SetLoop(bool loop);
    void Skip() { StopVideo(); }
    void StopVideo();
    void PauseVideo();
    void ResumePlayback();
    void ClearClip();
    /// False silences the video.
    void SetMusic(bool on);
    bool GetPlayState() const;
    double GetLength() const;
    void SetSpeed(float speed);

    /// -1 failed (or nothing to play), 0 not playing yet, 1 playing.
    NOSCRIPT int State() const;

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    void setMixer(const std::string& name);
    void doPlay(Engine::Callback<void()> onComplete, Engine::Callback<void()> onPrepared);
    void PlayClip(Engine::Ref<Engine::VideoClip> clip, const std::string& name,
                  Engine::Callback<void()> onComplete, Engine::Callback<void()> onPrepared);
    void DropPending();
    void ReleaseTexture();
    void OnPrepared();
    void OnLoopPoint();
    void OnError(const std::string& message);

    Engine::Ref<YuvPlanes> m_texture;
    Engine::Callback<void()> _onPlayComplete, _onPrepared;
    Engine::Vector3 _SourPos;
    Engine::Ref<Resource::ResHander_<Engine::VideoClip>> _opHandler;
    Engine::Ref<Engine::VideoClip> _clip_Resources;
    bool failed_ = false;
    bool setUp_ = false;
};

} // namespace Util::Video

/*
 * Takes a video from request to picture in stages. A request gives the player a url or a clip,
 * setMixer sets up the sound, and doPlay stores the callbacks and starts preparing; the player's
 * events then lead to OnPrepared, which shows the object and starts playback, and later to
 * OnLoopPoint or OnError. While the video plays, OnLateUpdate uploads the current picture to
 * m_texture, the planes that the image shows. _opHandler stands for the asset load of the latest
 * request, and DropPending cuts it off when that request is overtaken.
 */
#include "core/video/ui_video_player.h"

#include "core/audio/audio_config_def.h"
#include "core/audio/audio_manager.h"
#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/platform/folders.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <filesystem>

namespace Util::Video {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;
using Engine::Ref;

namespace {

// Added to the local y to hide the object. Hiding by position keeps the component enabled;
// disabling it would run OnDisable and free the clip being prepared.
constexpr float kHiddenRise = 99999;

/// What the start sequence waits on: the first video below the pre-login panel.
int PlayerState(const Ref<Engine::Object>& root) {
    auto object = Engine::Cast<Engine::SceneObject>(root);
    if (!object) return -1;
    // The component is asked first because its State also knows about errors and loads under way.
    // A bare VideoPlayer can only tell whether it has a source and is playing.
    if (auto ui = object->GetComponentInChildren<UIVideoPlayer>()) return ui->State();
    auto player = object->GetComponentInChildren<Engine::VideoPlayer>();
    if (!player || (!player->clip() && player->url().empty())) return -1;
    return player->isPlaying() ? 1 : 0;
}

// The start sequence asks through its seam, filled as the program starts.
[[maybe_unused]] const bool kSeamConnected = [] {
    Seams::Video::PlayerState() = PlayerState;
    return true;
}();

} // namespace

void UIVideoPlayer::OnCreate() {
    if (setUp_) return; // set up again by a pool: its listeners and resting place stay
    setUp_ = true;
    // Read before the first hide, because showRootObject works from this position; read
    // afterwards, it would be the hidden place and the video would never come into view.
    _SourPos = transform()->localPosition();
    showRootObject(false);
    if (!m_videoPlayer) m_videoPlayer = GetComponent<Engine::VideoPlayer>();
    if (!m_videoPlayer) {
        m_videoPlayer = sceneObject()->AddComponent<Engine::VideoPlayer>();
        m_videoPlayer->playOnCreate(false);
    }
    m_videoPlayer->audioOutputMode(Engine::VideoAudioOutputMode::AudioSource);
    Ref<UIVideoPlayer> self(this);
    m_videoPlayer->loopPointReached().Add([self](const Ref<Engine::VideoPlayer>&) {
        if (self) self->OnLoopPoint();
    });
    m_videoPlayer->errorReceived().Add([self](const Ref<Engine::VideoPlayer>&, const std::string& m) {
        if (self) self->OnError(m);
    });
    m_videoPlayer->prepareCompleted().Add([self](const Ref<Engine::VideoPlayer>&) {
        if (self) self->OnPrepared();
    });
    if (!m_image) m_image = GetComponent<Engine::RawImage>();
    if (!m_image) m_image = sceneObject()->AddComponent<Engine::RawImage>();
    m_videoPlayer->playOnCreate(false);
}

void UIVideoPlayer::showRootObject(bool enable) {
    // Starts from the resting place, not the current position, so repeated hides do not add up: a
    // resting y of 10 gives 100009 every time.
    Engine::Vector3 at = _SourPos;
    if (!enable) at.y += kHiddenRise;
    transform()->localPosition(at);
}

void UIVideoPlayer::setMixer(const std::string& name) {
    auto audio = Audio::AudioManager::Instance();
    auto source = audio->_VidioAudioSource();
    if (auto def = Audio::AudioConfigDefHelper::GetAudioConfigDef("VideoMixer_" + name)) {
        audio->SetVidioAudioMixer(def->mixer.empty() ? "Master" : def->mixer);
        source->volume(static_cast<float>(def->vol) / 100.0f);
    } else {
        audio->SetVidioAudioMixer("Master");
        // The source belongs to the audio service and keeps its volume between videos, so a name
        // without configuration must set it back to 1. A configured vol of 80 gives 0.8.
        source->volume(1);
    }
}

void UIVideoPlayer::doPlay(Engine::Callback<void()> onComplete, Engine::Callback<void()> onPrepared) {
    // Clears the error of an earlier request, which would otherwise keep State at -1.
    failed_ = false;
    m_videoPlayer->SetTargetAudioSource(0, Audio::AudioManager::Instance()->_VidioAudioSource());
    m_videoPlayer->SetDirectAudioVolume(0, 1);
    m_videoPlayer->playOnCreate(false);
    // The callbacks are in place before Prepare, since OnPrepared calls the one stored here.
    _onPlayComplete = std::move(onComplete);
    _onPrepared = std::move(onPrepared);
    showRootObject(false);
    m_videoPlayer->Prepare();
}

void UIVideoPlayer::PlayVideo_URL(const std::string& name, Engine::Callback<void()> func,
                                  Engine::Callback<void()> onPrepared) {
    // Must come first: a clip still loading for an earlier request would otherwise arrive later
    // and replace this video.
    DropPending();
    const std::string url =
        Engine::Folders::Streaming().string() + "/Movies/DrawClothMovies/" + name + ".mp4";
    DebugHelper::Log("------------PlayVideo_URL  " + url);
    m_videoPlayer->url(url);
    setMixer(name);
    doPlay(std::move(func), std::move(onPrepared));
}

void UIVideoPlayer::PlayVideo_FullURL(const std::string& path, Engine::Callback<void()> func,
                                      Engine::Callback<void()> onPrepared) {
    DropPending();
    DebugHelper::Log("------------PlayVideo_URL  " + path);
    m_videoPlayer->url(path);
    // The whole path serves as the name, so the configuration entry must be "VideoMixer_" followed
    // by the full path; without one the sound goes to Master at volume 1.
    setMixer(path);
    doPlay(std::move(func), std::move(onPrepared));
}

void UIVideoPlayer::PlayClip(Ref<Engine::VideoClip> clip, const std::string& name,
                             Engine::Callback<void()> onComplete, Engine::Callback<void()> onPrepared) {
    // Takes the old planes off the image and destroys them, so nothing of the previous video is
    // left when the object is shown again.
    ReleaseTexture();
    m_texture = YuvPlanes::Create();
    m_videoPlayer->clip(std::move(clip));
    setMixer(name);
    doPlay(std::move(onComplete), std::move(onPrepared));
}

void UIVideoPlayer::PlayVideo_InAddressables(const std::string& name, Engine::Callback<void()> onComplete,
                                             Engine::Callback<void()> onPrepared) {
    DropPending();
    // DropPending has already let go of a load under way, so a handle still here has finished
    // loading and its clip is given back before the new request takes its place.
    if (_opHandler && _opHandler->IsValid()) _opHandler->Release();
    Ref<UIVideoPlayer> self(this);
    // The lambda holds copies of the name and callbacks, as the clip may arrive after this method
    // has returned. Until then the current video and its callbacks stay in place.
    auto handle = Resource::ResourceManager::Instance()->LoadResourceAsync<Engine::VideoClip>(
        name, [self, name, onComplete, onPrepared](Ref<Engine::VideoClip> clip) {
            if (!clip) {
                DebugHelper::LogError("not have clip " + name, DebugTypeEnum::ResourseLog);
                return;
            }
            if (self) self->PlayClip(std::move(clip), name, onComplete, onPrepared);
        });
    _opHandler = handle;
}

void UIVideoPlayer::PlayVideo(const std::string& name, Engine::Callback<void()> onComplete,
                              Engine::Callback<void()> onPrepared) {
    DropPending();
    _clip_Resources = nullptr;
    std::error_code ec;
    // The order decides when both files exist: "Intro.mp4" is taken before "Intro.webm". With the
    // error code overload a missing file simply counts as false instead of throwing.
    for (const char* suffix : {".mp4", ".webm"}) {
        auto file = Engine::PackagedResources::Folder() / (name + suffix);
        if (std::filesystem::is_regular_file(file, ec)) {
            _clip_Resources = Engine::VideoClip::Create(name, Engine::MediaLocation::File(file));
            break;
        }
    }
    if (!_clip_Resources) {
        DebugHelper::Log("not have clip " + name);
        return;
    }
    PlayClip(_clip_Resources, name, std::move(onComplete), std::move(onPrepared));
}

void UIVideoPlayer::DropPending() {
    // A clip still loading for an older request gives its count back when it arrives.
    if (_opHandler && !_opHandler->IsValid()) {
        // The mark goes on the handle shared with the loader, before this reference is dropped. A
        // finished handle is left alone here; the next asset request or OnDisable releases it.
        _opHandler->m_orphaned = true;
        _opHandler = nullptr;
    }
}

void UIVideoPlayer::OnPrepared() {
    showRootObject(true);
    // The url requests do not create planes themselves, so the first one, or one after a disable,
    // finds none here.
    if (!m_texture) m_texture = YuvPlanes::Create();
    if (auto picture = m_videoPlayer->texture()) m_texture->Upload(*picture);
    m_texture->Show(m_image);
    m_videoPlayer->Play();
    _onPrepared();
}

void UIVideoPlayer::OnLoopPoint() {
    // The object is placed before the callback runs, so a callback that calls showRootObject has
    // the last word.
    showRootObject(m_videoPlayer->isLooping());
    _onPlayComplete();
}

void UIVideoPlayer::OnError(const std::string& message) {
    failed_ = true;
    DebugHelper::LogError("Play clip error message " + message);
}

// After every update, so the picture drawn is the one the player reached this frame.
void UIVideoPlayer::OnLateUpdate() {
    // A paused video uploads nothing and keeps its last picture; after OnDisable there are no
    // planes to upload to.
    if (!m_videoPlayer || !m_videoPlayer->isPlaying() || !m_texture) return;
    if (auto picture = m_videoPlayer->texture()) m_texture->Upload(*picture);
}

void UIVideoPlayer::SetLoop(bool loop) {
    m_videoPlayer->isLooping(loop);
}

void UIVideoPlayer::StopVideo() {
    // Comes before the early return so that a stop also cancels a clip that is still loading and
    // not yet playing.
    DropPending();
    if (!m_videoPlayer->isPlaying()) return;
    m_videoPlayer->Stop();
    ClearClip();
}

void UIVideoPlayer::PauseVideo() {
    if (m_videoPlayer->isPlaying()) m_videoPlayer->Pause();
}

void UIVideoPlayer::ResumePlayback() {
    if (!m_videoPlayer->isPlaying()) m_videoPlayer->Play();
}

void UIVideoPlayer::ClearClip() {
    m_videoPlayer->clip(nullptr);
}

void UIVideoPlayer::SetMusic(bool on) {
    if (on) {
        m_videoPlayer->audioOutputMode(Engine::VideoAudioOutputMode::AudioSource);
        m_videoPlayer->SetTargetAudioSource(0, Audio::AudioManager::Instance()->_VidioAudioSource());
    } else {
        // The mode outlasts the current video: doPlay sets the target source but not the mode, so
        // later videos stay silent until SetMusic(true).
        m_videoPlayer->audioOutputMode(Engine::VideoAudioOutputMode::None);
    }
}

bool UIVideoPlayer::GetPlayState() const {
    return m_videoPlayer && m_videoPlayer->isPlaying();
}
double UIVideoPlayer::GetLength() const {
    return m_videoPlayer ? m_videoPlayer->length() : 0;
}
void UIVideoPlayer::SetSpeed(float speed) {
    m_videoPlayer->playbackSpeed(speed);
}

int UIVideoPlayer::State() const {
    if (failed_ || !m_videoPlayer) return -1;
    // While an asset loads there may be neither clip nor url; the handle then makes the answer 0,
    // still to come, instead of -1.
    if (!m_videoPlayer->clip() && m_videoPlayer->url().empty() && !_opHandler) return -1;
    return m_videoPlayer->isPlaying() ? 1 : 0;
}

void UIVideoPlayer::ReleaseTexture() {
    if (m_image) {
        // The image lets go of the texture and material before the planes are destroyed, so it is
        // not left drawing from them.
        m_image->texture(nullptr);
        m_image->material(nullptr);
    }
    if (m_texture) m_texture->Destroy();
    m_texture = nullptr;
}

void UIVideoPlayer::OnDisable() {
    // Runs first so that a load under way is marked and given back on arrival; the release below
    // then concerns a finished handle.
    DropPending();
    ReleaseTexture();
    _clip_Resources = nullptr;
    if (_opHandler && _opHandler->IsValid()) {
        DebugHelper::Log("------_opHandler.Release " + _opHandler->_name + " ", DebugTypeEnum::ResourseLog);
        _opHandler->Release();
    }
    _opHandler = nullptr;
    if (m_videoPlayer) m_videoPlayer->clip(nullptr);
}

} // namespace Util::Video

// SceneAudioHelper and SceneAudioObserver: sounds that come with a scene's objects get the group
// and volume that the scripts' audio configuration gives their clip's name.
//
//     Native.Util.Audio.SceneAudioHelper.CreateObserver(levelRoot)   -- its direct children only
//
// An observer belongs to its object and configures the source on it once, when it is created.
// Without a configuration, or before the audio service's Init, the source plays outside the mixer
// at volume 1. Main thread only.
#pragma once
#include "engine/media/audio_mixer.h"
#include "engine/media/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Util::Audio {

class SCRIPT(Lua) SceneAudioObserver final : public Engine::Component {
public:
    Engine::Ref<Engine::AudioSource> m_source;

    void SetSource(Engine::Ref<Engine::AudioSource> source) { m_source = std::move(source); }
    void SetMixer(Engine::Ref<Engine::AudioMixerGroup> group);
    void SetVolume(float volume);
    /// The name of the source's clip; empty without source or clip.
    std::string GetClipName() const;

protected:
    void OnCreate() override;
};

class SCRIPT(Lua) SceneAudioHelper {
public:
    /// Observers on the direct children of go that have a source and no observer yet.
    static void CreateObserver(Engine::Ref<Engine::SceneObject> go);
};

} // namespace Util::Audio

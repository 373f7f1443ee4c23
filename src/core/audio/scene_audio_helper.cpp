/*
 * Gives audio sources placed in a scene the mixer group and volume configured for their clip's
 * name. CreateObserver attaches the observers, and each one looks up its clip once in OnCreate, so
 * a clip set later is not looked up again.
 */
#include "core/audio/scene_audio_helper.h"

#include "core/audio/audio_config_def.h"
#include "core/audio/audio_manager.h"
#include "engine/scene/transform.h"

namespace Util::Audio {

void SceneAudioObserver::OnCreate() {
    m_source = GetComponent<Engine::AudioSource>();
    auto def = AudioConfigDefHelper::GetAudioConfigDef(GetClipName());
    Engine::Ref<Engine::AudioMixerGroup> group;
    float volume = 1;
    if (def) {
        // s_instance does not make a manager, unlike Instance(). Without one, or before its Init,
        // the group stays none while the configured volume below still applies.
        auto manager = AudioManager::s_instance;
        if (manager && manager->MixerContoller())
            group = manager->MixerContoller()->GetMixerGroup(def->mixer);
        // The configured volume is a percentage: 80 becomes 0.8.
        volume = static_cast<float>(def->vol) / 100.0f;
    }
    SetMixer(group);
    SetVolume(volume);
}

void SceneAudioObserver::SetMixer(Engine::Ref<Engine::AudioMixerGroup> group) {
    if (m_source) m_source->outputAudioMixerGroup(std::move(group));
}

void SceneAudioObserver::SetVolume(float volume) {
    if (m_source) m_source->volume(volume);
}

std::string SceneAudioObserver::GetClipName() const {
    return m_source && m_source->clip() ? m_source->clip()->name() : std::string();
}

// go must not be null. A repeated call skips children that already have an observer.
void SceneAudioHelper::CreateObserver(Engine::Ref<Engine::SceneObject> go) {
    auto t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        auto child = t->GetChild(i)->sceneObject();
        if (child->GetComponent<Engine::AudioSource>() && !child->GetComponent<SceneAudioObserver>())
            child->AddComponent<SceneAudioObserver>();
    }
}

} // namespace Util::Audio

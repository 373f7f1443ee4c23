/*
 * Fades in both directions go through Fade, which replaces the running tween held in m_core and
 * records progress in m_complete. A fade that is replaced or released does not run its action, so
 * a caller that needs cleanup in those cases must do it itself.
 */
#include "core/audio/volume_controller.h"

namespace Util::Audio {

using Engine::Ref;

VolumeController::VolumeController(Ref<Engine::AudioSource> source)
    : m_source(std::move(source)) {}

void VolumeController::FadeIn(float volume, float time, std::int32_t type, Engine::Callback<void()> action) {
    Fade(0, volume, time, type, std::move(action));
}

void VolumeController::FadeOut(float time, std::int32_t type, Engine::Callback<void()> action) {
    // Starts at the volume of the moment: a fade-in cut off at 0.4 turns into a fade from 0.4 to
    // 0.
    Fade(m_source ? m_source->volume() : 0, 0, time, type, std::move(action));
}

void VolumeController::Fade(float from, float to, float time, std::int32_t type,
                            Engine::Callback<void()> action) {
    if (m_core) m_core->Kill();
    m_core = nullptr;
    Ref<Engine::AudioSource> source = m_source;
    // Without a source the action is never called.
    if (!source) return;
    source->volume(from);
    m_complete = ControllerStatus::Working;
    Ref<VolumeController> self(this);
    auto tween = Engine::DOTween::To([source] { return source->volume(); },
                                     [source](float v) { source->volume(v); }, to, time);
    tween->SetTarget(source);
    if (type > 0) tween->SetEaseNumber(type);
    const bool withAction = static_cast<bool>(action);
    tween->OnComplete([self, action, withAction] {
        // Cleared before the action runs, because the action may itself start a new fade or
        // release the controller.
        self->m_core = nullptr;
        if (!withAction) return;
        self->m_complete = ControllerStatus::WorkFinish;
        action();
    });
    m_core = tween;
}

void VolumeController::Release() {
    // With no tween running, the status stays as it was.
    if (!m_core) return;
    m_core->Kill();
    m_core = nullptr;
    m_complete = ControllerStatus::WorkFinish;
}

} // namespace Util::Audio

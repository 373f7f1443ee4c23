// AudioTransitionBase and DelayTransition: the change from one music track to the next under a
// scripted fade type (AudioFadeTypeDef): the outgoing track fades out and is released, the
// incoming one waits "waitTime" seconds from the call, then fades in. Both run at once.
//
//     auto t = AudioTransitionFactory::Create<DelayTransition>(oldUnit, newUnit, 0.8f, fadeTypeId);
//     t->Stop();      // a newer change: the outgoing track goes, a pending start is cancelled
//     t->Release();   // also the incoming track
//
// An unknown fade type switches at once. A nonzero fade time with curve 0 fades with the
// default ease. The audio service owns the last transition; units may end meanwhile (the
// transition then leaves them alone). Main thread only.
#pragma once
#include "core/audio/audio_unit_base.h"
#include "core/time/time_task.h"

namespace Util::Audio {

class SCRIPT(Lua) AudioTransitionBase : public Engine::Object {
public:
    Engine::Ref<AudioUnitBase> m_oldMusic;
    Engine::Ref<AudioUnitBase> m_newMusic;
    bool m_complete = false;

    virtual void Do(Engine::Ref<AudioUnitBase> oldMusic, Engine::Ref<AudioUnitBase> newMusic, float volume,
                    std::int32_t id) = 0;
    virtual void Release() = 0;
    virtual void Stop() = 0;
    void Complete() { m_complete = true; }
};

class SCRIPT(Lua) DelayTransition final : public AudioTransitionBase {
public:
    /// The pending start of the fade-in, or none.
    Engine::Ref<TimeTask> m_task;

    void Do(Engine::Ref<AudioUnitBase> oldMusic, Engine::Ref<AudioUnitBase> newMusic, float volume,
            std::int32_t id) override;
    void Stop() override;
    void Release() override;

private:
    void StartFadeIn(float volume, float time, std::int32_t curve);
};

struct SCRIPT(Lua) AudioTransitionFactory {
    template <class T>
    NOSCRIPT static Engine::Ref<T> Create(Engine::Ref<AudioUnitBase> oldMusic,
                                          Engine::Ref<AudioUnitBase> newMusic, float volume,
                                          std::int32_t id) {
        auto t = Engine::MakeRef<T>();
        t->m_oldMusic = oldMusic;
        t->m_newMusic = newMusic;
        t->Do(std::move(oldMusic), std::move(newMusic), volume, id);
        return t;
    }
};

} // namespace Util::Audio

// ZWTypewriterEffect: reveals the UI text of its object a few characters at a time, with a
// typing sound (the object's audio source) per step. Rich-text tags are shown whole from the
// first step and only the text between them grows, so what is shown is always valid markup.
//
//     const tw = label.AddComponent(Native.Yarlo.ZWTypewriterEffect);
//     tw.OnBegin("a<color=red>bc</color>d", false, () => console.log("typed"));
//
// The callback runs half a second after the whole text shows; a new OnBegin replaces a running
// reveal without running its callback. setImmediateShow(true) finishes the running reveal at its
// next step and stays set until cleared. The sound follows the preferences "effect_music_open"
// and "effect_music_volume". Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/media/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"
#include "engine/ui/text.h"

#include <cstdint>
#include <string>

namespace Yarlo {

class SCRIPT(JS) ZWTypewriterEffect final : public Engine::Component {
public:
    int charsPerSecond = 10;
    float charsPerTime = 0.1f;
    bool isTyping = false;

    /// Reveals desc after the text already shown (isContinue) or alone; ignored on an inactive
    /// object. finishBack is required.
    void OnBegin(std::string desc, bool isContinue, Engine::Callback<void()> finishBack);
    void setImmediateShow(bool value) { isImmediateShow = value; }
    PROPERTY bool immediateShow() const { return isImmediateShow; }

protected:
    void OnCreate() override;

private:
    static Engine::Sequence Print(Engine::Ref<ZWTypewriterEffect> self, std::string desc, std::string prefix,
                                  Engine::Callback<void()> finishBack, std::uint64_t run);
    void Show(const std::string& text);
    void TypeSound();

    bool isImmediateShow = false;
    float timer = 0;
    float richText_add_timer = 0;
    Engine::Ref<Engine::Text> mText;
    Engine::Ref<Engine::AudioSource> mAudio;
    Engine::Ref<Engine::SequenceRun> printDesc;
    std::uint64_t runs_ = 0;
};

} // namespace Yarlo

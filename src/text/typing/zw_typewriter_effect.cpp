/*
 * Types a text out as a sequence that OnBegin starts and that cuts, shows, sounds and waits step
 * by step. OnBegin stops the older run, takes the prefix, clears the timers and hands Print a run
 * number. Print takes one of two loops: plain text grows from one timer, while text with a '<' is
 * split into tags and pieces that grow one after another. Both loops end in the same tail, which
 * shows the full text, waits, and then calls back.
 */
#include "text/typing/zw_typewriter_effect.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/scene/scene_object.h"

#include <vector>

namespace Yarlo {

namespace {

// Entries at odd positions are tags (with their brackets back), even ones the text between.
std::vector<std::string> SplitTags(const std::string& desc) {
    // Starts with one empty entry, so a text that opens with a tag still has its tag at index 1.
    // "a<b>c</b>" gives "a", "<b>", "c", "</b>" and an empty last entry; the odd/even rule needs
    // the brackets to come in pairs.
    std::vector<std::string> out(1);
    for (char c : desc) {
        if (c == '<' || c == '>')
            out.emplace_back();
        else
            out.back() += c;
    }
    for (std::size_t i = 1; i < out.size(); i += 2) out[i] = "<" + out[i] + ">";
    return out;
}

std::string WithoutLeadingBreaks(std::string s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == '\n' || s[i] == '\r')) ++i;
    return s.substr(i);
}

} // namespace

void ZWTypewriterEffect::OnCreate() {
    mText = GetComponent<Engine::Text>();
    mAudio = GetComponent<Engine::AudioSource>();
    if (mText) mText->text("");
    timer = richText_add_timer = 0;
}

void ZWTypewriterEffect::Show(const std::string& text) {
    if (mText) mText->text(text);
}

void ZWTypewriterEffect::TypeSound() {
    if (!mAudio) return;
    const float volume = ZWPlayerPrefs::GetFloat("effect_music_volume", 1);
    if (volume <= 0.01f || ZWPlayerPrefs::GetString("effect_music_open", "true") == "false") return;
    mAudio->volume(volume);
    mAudio->Stop();
    mAudio->Play();
}

void ZWTypewriterEffect::OnBegin(std::string desc, bool isContinue, Engine::Callback<void()> finishBack) {
    if (!sceneObject()->activeInHierarchy()) return;
    if (!finishBack) throw Engine::ArgumentNullError("finishBack");
    // The old run must stop first, since both would write the same text and timers. The prefix
    // read next is whatever that run had shown so far.
    StopSequence(printDesc);
    std::string prefix = isContinue && mText ? mText->text() : std::string();
    isTyping = true;
    timer = richText_add_timer = 0;
    printDesc = StartSequence(Print(Engine::Ref<ZWTypewriterEffect>(this), std::move(desc), std::move(prefix),
                                    std::move(finishBack), ++runs_));
}

// Static, with its arguments by value: the coroutine frame keeps its own copies, so text and
// callback outlive the OnBegin call.
Engine::Sequence ZWTypewriterEffect::Print(Engine::Ref<ZWTypewriterEffect> self, std::string desc,
                                           std::string prefix, Engine::Callback<void()> finishBack,
                                           std::uint64_t run) {
    // Characters count UTF-16 units, so a cut never splits a character.
    auto first = [](const std::string& s, int n) {
        return std::string(Engine::Utf16Substring(s, 0, static_cast<std::size_t>(n)));
    };
    if (desc.find('<') != std::string::npos) {
        const std::vector<std::string> e = SplitTags(desc);
        std::vector<std::string> s(e.size());
        auto shown = [&] {
            std::string out = prefix;
            for (std::size_t i = 0; i < e.size(); ++i) out += i % 2 ? e[i] : s[i];
            return out;
        };
        std::size_t j = 0;
        while (!self->isImmediateShow) {
            const int n =
                static_cast<int>(self->richText_add_timer * static_cast<float>(self->charsPerSecond));
            // At 10 characters a second and 0.1 s a step, n grows by about one a step from 0. A
            // piece is left only once n exceeds its length, so an empty piece still takes one
            // step.
            if (static_cast<int>(Engine::Utf16Length(e[j])) >= n) {
                if (self->mAudio) self->mAudio->Stop();
                s[j] = first(e[j], n);
                self->Show(shown());
                self->richText_add_timer += self->charsPerTime;
                self->TypeSound();
                co_await Engine::Seconds(self->charsPerTime);
                continue;
            }
            // Steps of several characters can jump past the end of a piece, so the rest is filled
            // in here.
            if (s[j].size() < e[j].size()) {
                s[j] = e[j];
                if (j + 1 >= e.size()) self->Show(shown());
            }
            // Skips the tag at j + 1. The timer restarts because n counts within one piece.
            j += 2;
            self->richText_add_timer = 0;
            if (j >= e.size()) {
                self->Show(WithoutLeadingBreaks(self->mText ? self->mText->text() : shown()));
                break;
            }
        }
    } else {
        while (!self->isImmediateShow) {
            if (self->mAudio) self->mAudio->Stop();
            const int n = static_cast<int>(self->timer * static_cast<float>(self->charsPerSecond));
            // The strict comparison lets the step with n equal to the length show the full text
            // before the loop ends.
            if (static_cast<int>(Engine::Utf16Length(desc)) < n) break;
            self->Show(prefix + first(desc, n));
            self->timer += self->charsPerTime;
            self->TypeSound();
            co_await Engine::Seconds(self->charsPerTime);
        }
    }
    // Also reached when isImmediateShow cuts a loop short, which is how the remaining text appears
    // at once.
    self->Show(WithoutLeadingBreaks(prefix + desc));
    co_await Engine::Seconds(0.5f);
    // Cleared before the callback, which may start a new run on the same timers.
    self->timer = self->richText_add_timer = 0;
    finishBack();
    // A run that the callback started keeps its flag.
    if (self->runs_ == run) self->isTyping = false;
}

} // namespace Yarlo

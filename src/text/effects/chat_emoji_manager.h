// ChatEmojiManager: what the chat needs beside its texts. It turns an emoji's name into the sprite
// tag of the default sprite asset ("<sprite=N>"), measures how tall a chat line or a system line
// will be before the chat list lays it out (on an off-screen copy of the "chatItem" template,
// made once), and drops the glyphs that chat added to the default font asset.
//
//     local chat = Native.Util.Resource.ChatEmojiManager.Instance
//     local line = "hi " .. chat:GetEmojiKeyByName("smile")        -- "hi <sprite=4>"
//     local h = chat:GetTMPUGUIPreferredHeight(line, false)
//
// The template must hold "chatItemL/chatInfo/chatContent/textBg/chatText" (a TMPUGUI) and
// "systemItem/content/textBg/contentTxt" (a HyperlinkText), each with a content size fitter.
// Lives for the process. Main thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/scene/transform.h"
#include "text/effects/hyperlink_text.h"
#include "text/effects/tmp_ugui.h"

#include <map>
#include <string>

namespace Util::Resource {

class SCRIPT(Lua) ChatEmojiManager final : public SingleInstance::SingleInstance<ChatEmojiManager> {
public:
    PROPERTY static Engine::Ref<ChatEmojiManager> Instance() { return GetInstance(); }

    float chatTextLength = 650;
    float sysytemTextLength = 818;

    /// Names to sprite indexes, from the default sprite asset's table (a later name wins).
    void InitEmojiData();
    /// "<sprite=N>" for the name; N is 0 for a name the table lacks.
    std::string GetEmojiKeyByName(std::string emojiName);
    /// Forgets the glyphs of the default font asset; its atlas keeps its size.
    void ClearFontAsset();
    /// Makes the measuring copy under node (none: the fourth UI layer of the game) once; a
    /// missing template or part of it is an error, and leaves nothing behind.
    void InitTextData(Engine::Ref<Engine::Transform> node, float chatTextW, float sysytemTextW);
    /// The height that str needs as a system line or as a chat line.
    float GetTMPUGUIPreferredHeight(std::string str, bool isSystemTxt);

    std::string TypeName() const override { return "ChatEmojiManager"; }

private:
    friend class SingleInstance::SingleInstance<ChatEmojiManager>;
    ChatEmojiManager() = default;

    std::map<std::string, int> EmojiDic;
    bool emojiReady_ = false;
    Engine::Ref<Engine::SceneObject> insGo;
    Engine::Ref<TMPUGUI> chatText;
    Engine::Ref<HyperlinkText> systemTxt;
};

using SingleInstance_ChatEmojiManager SCRIPT(Lua) = SingleInstance::SingleInstance<ChatEmojiManager>;

} // namespace Util::Resource

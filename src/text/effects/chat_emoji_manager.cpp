/*
 * Looks up emoji indexes in a name table and measures text heights on a copy of a template placed
 * far from the origin. Both are prepared on first use, the table by GetEmojiKeyByName and the copy
 * by GetTMPUGUIPreferredHeight, unless InitEmojiData or InitTextData ran earlier. The copy is then
 * kept, and its two texts are refilled for each measurement.
 */
#include "text/effects/chat_emoji_manager.h"

#include "core/app/game_start.h"
#include "engine/base/error.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_asset.h"
#include "resources/asset/resource_manager.h"

namespace Util::Resource {

void ChatEmojiManager::InitEmojiData() {
    EmojiDic.clear();
    // Set before the asset is checked: without a default asset the table stays empty, and
    // GetEmojiKeyByName uses 0 for every name until InitEmojiData is called again.
    emojiReady_ = true;
    Engine::Ref<Engine::SpriteAsset> asset = Engine::SpriteAsset::Default();
    if (!asset) return;
    for (const Engine::SpriteCharacter& c : asset->spriteCharacterTable())
        EmojiDic[c.name] = asset->GetSpriteIndexFromHashcode(c.hashCode);
}

std::string ChatEmojiManager::GetEmojiKeyByName(std::string emojiName) {
    if (!emojiReady_) InitEmojiData();
    auto it = EmojiDic.find(emojiName);
    return "<sprite=" + std::to_string(it == EmojiDic.end() ? 0 : it->second) + ">";
}

void ChatEmojiManager::ClearFontAsset() {
    Engine::DistanceFieldFont::Default()->ClearFontAssetData();
}

namespace {

// Activates the item, finds the text component below it and takes its width out of the content
// size fitter's control. Throws when the item, the component or the fitter is missing, so the
// result is never null.
template <class T>
Engine::Ref<T> Part(const Engine::Ref<Engine::SceneObject>& root, const std::string& item,
                    const std::string& path, const char* kind) {
    Engine::Ref<Engine::Transform> child = root->transform()->Find(item);
    if (!child) throw Engine::StateError("the template \"chatItem\" has no \"" + item + "\"");
    child->sceneObject()->SetActive(true);
    Engine::Ref<Engine::Transform> at = root->transform()->Find(item + "/" + path);
    Engine::Ref<T> part = at ? at->sceneObject()->GetComponent<T>() : Engine::Ref<T>();
    if (!part)
        throw Engine::StateError("the template \"chatItem\" has no " + std::string(kind) + " at \"" + item +
                                 "/" + path + "\"");
    auto fitter = part->sceneObject()->template GetComponent<Engine::ContentSizeFitter>();
    if (!fitter)
        throw Engine::StateError("the text at \"" + item + "/" + path +
                                 "\" of \"chatItem\" has no content size fitter");
    // With the fitter off this axis, the width that InitTextData sets stays in force, and the
    // measured height depends on it.
    fitter->horizontalFit(Engine::ContentSizeFitter::FitMode::Unconstrained);
    return part;
}

} // namespace

void ChatEmojiManager::InitTextData(Engine::Ref<Engine::Transform> node, float chatTextW,
                                    float sysytemTextW) {
    // The first call that succeeds fixes the widths; later ones change nothing, whatever they
    // pass.
    if (insGo) return;
    chatTextLength = chatTextW;
    sysytemTextLength = sysytemTextW;
    if (!node)
        if (Engine::Ref<GameStart> game = GameStart::Instance()) {
            auto layers = game->LayerMainArray();
            // The fourth layer is index 3, so a shorter list leaves node empty and the copy is not
            // reparented. The entry may be a transform or a scene object.
            if (layers.size() > 3) {
                node = Engine::Cast<Engine::Transform>(layers[3]);
                if (!node)
                    if (auto o = Engine::Cast<Engine::SceneObject>(layers[3])) node = o->transform();
            }
        }
    Engine::Ref<Engine::Object> made =
        ResourceHelper::LoadGameObject("chatItem", Engine::Ref<Engine::Object>(), false);
    Engine::Ref<Engine::SceneObject> copy = Engine::Cast<Engine::SceneObject>(made);
    if (!copy) throw Engine::StateError("the template \"chatItem\" could not be loaded");
    try {
        Engine::Ref<Engine::Transform> t = copy->transform();
        if (node) t->SetParent(node, false);
        t->localScale({1, 1, 1});
        t->localPosition({-2500, 1000, 0});
        Engine::Ref<TMPUGUI> chat =
            Part<TMPUGUI>(copy, "chatItemL", "chatInfo/chatContent/textBg/chatText", "TMPUGUI");
        Engine::Ref<HyperlinkText> system =
            Part<HyperlinkText>(copy, "systemItem", "content/textBg/contentTxt", "HyperlinkText");
        chat->rectTransform()->sizeDelta({chatTextLength, 100});
        system->rectTransform()->sizeDelta({sysytemTextLength, 100});
        // Stored only after both texts are found, so outside this method a set insGo means that
        // chatText and systemTxt are set too.
        insGo = copy;
        chatText = chat;
        systemTxt = system;
    } catch (...) {
        // Nothing half-made stays behind to block the next try.
        Engine::SceneObject::DestroyImmediate(copy);
        throw;
    }
}

float ChatEmojiManager::GetTMPUGUIPreferredHeight(std::string str, bool isSystemTxt) {
    // The widths 650 and 818 apply only if no copy exists yet; one made earlier through
    // InitTextData keeps its own.
    InitTextData(Engine::Ref<Engine::Transform>(), 650, 818);
    if (isSystemTxt) {
        systemTxt->text(std::move(str));
        return systemTxt->preferredHeight();
    }
    chatText->text(std::move(str));
    return chatText->preferredHeight();
}

} // namespace Util::Resource

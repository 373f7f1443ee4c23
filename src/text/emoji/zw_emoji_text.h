// ZWText: the hub's plain text. Created without a font while the application runs, it takes the
// hub's default font: the font of the text on "ZWGameRoot/defaultFont", looked up once and kept.
//
// ZWEmojiText: a ZWText that shows tags "[" digits "]" as pictures cut from an emoji atlas. Every
// tag is laid out as three placeholders "XXX" (emojiText), and the three placeholder quads of a
// tag the table knows become one square quad whose second texture channel holds the atlas cell;
// the text's material draws that channel from the atlas ("UI/Emoji" does, with the atlas as
// _EmojiTex). The table is one for the process: an emoji text drawn while there is none asks the
// scripts' export "CSharpZWEmoji" (a builder token, the text, none) for it, and the scripts
// answer, at once or frames later, with ZWEmojiTsCallBack(tableAsset, token):
//
//     export function CSharpZWEmoji(builder, text) {
//         load("emoji/table", (asset) => text.ZWEmojiTsCallBack(asset, builder));
//     }
//
// The table is a text asset: a header line, then one line an emoji with tab-separated fields
// (name, tag, unused, x, y, size: the cell's lower-left corner and side in atlas units). An
// answer during the text's own mesh step fills that mesh; a later one marks every text that was
// waiting, so each draws with the table at its next rebuild. Until then they draw nothing.
// Main thread only; a text belongs to its object.
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/graphics/shader.h"
#include "engine/reflect/value.h"
#include "engine/ui/text.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Yarlo {

class SCRIPT(JS) ZWText : public Engine::Text {
public:
    /// The hub's default font (cached); NullError when "ZWGameRoot/defaultFont" has no text.
    static Engine::Ref<Engine::Font> GetDefaultFont();

protected:
    void OnCreate() override;
};

class SCRIPT(JS) ZWEmojiText : public ZWText {
public:
    struct SCRIPT(JS) EmojiInfo {
        float x = 0, y = 0, size = 0;
    };
    /// Emoji size relative to its three placeholders' width.
    static constexpr float ICON_SCALE_OF_DOUBLE_SYMBOLE = 0.7f;
    static constexpr std::int32_t SPACE_SIZE = 3;
    PROPERTY static std::string REPLACE_TEXT() { return "XXX"; }

    /// The text with every tag replaced by "XXX".
    PROPERTY std::string emojiText() const;
    /// The scripts' answer: builds the table from asset (replacing any earlier one) and fills the
    /// mesh named by builder, or marks the waiting texts. FormatError for a damaged table (the
    /// table stays as far as it was read); ignored when this text is gone.
    void ZWEmojiTsCallBack(Engine::Ref<Engine::TextAsset> asset, Engine::Value builder);
    /// The table's entry for a tag; KeyError when the table lacks it or is not loaded.
    NOSCRIPT static EmojiInfo GetEmojiInfo(const std::string& tag);
    NOSCRIPT static bool hasEmojiTable() noexcept;
    /// Drops the table, so that the next emoji text drawn asks for it again.
    NOSCRIPT static void ClearEmojiTable();
    /// The shader "UI/Emoji": the font's glyphs, and the atlas cell (_EmojiTex) where the second
    /// texture channel is set. Registered on first use.
    static Engine::Ref<Engine::Shader> EmojiShader();

    PROPERTY float preferredWidth() const override;
    PROPERTY float preferredHeight() const override;
    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;

private:
    void Populate(Engine::VertexHelper& vh);
    void GenerateShown(Engine::VertexHelper& vh, std::string shown);
    /// The emoji table, keyed by the whole tag; none until the scripts answer.
    static inline std::optional<std::map<std::string, EmojiInfo>> m_EmojiIndexDict;
};

} // namespace Yarlo

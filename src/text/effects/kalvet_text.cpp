/*
 * Draws a text whose content can come from the language table and whose font can shrink to fit.
 * OnStart settles the content once; each mesh build then asks FittedSettings for the size, lays
 * the text out and copies the quads. The build also records the atlas generation and pixel scale
 * it used, which OnBeforeDraw compares with the current ones to ask for a new mesh.
 */
#include "text/effects/kalvet_text.h"

#include "core/settings/config.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/scene/scene_object.h"
#include "scripting/lua/lua_bridges.h"

#include <charconv>

void KalvetText::OnStart() {
    Engine::Text::OnStart();
    int id = 0;
    auto r = std::from_chars(languageKey.data(), languageKey.data() + languageKey.size(), id);
    // The whole key has to be a number: "12" is looked up, "12a" is not. An empty answer leaves
    // the text as it was set.
    if (!languageKey.empty() && r.ec == std::errc() && r.ptr == languageKey.data() + languageKey.size()) {
        std::string answer = Game::LuaUIHelper::Instance()->GetCurLanguage(id, {});
        if (!answer.empty() && answer != text_) text(answer);
    }
    originalText = text_;
}

Engine::TextGenerationSettings KalvetText::FittedSettings() {
    auto* rt = RawRect();
    Engine::TextGenerationSettings s = GetGenerationSettings(rt ? rt->rect().size() : Engine::Vector2{});
    int size = static_cast<int>(s.fontSize);
    if (isCalculateSize && s.verticalOverflow == Engine::VerticalWrapMode::Truncate) {
        int language = 0;
        try {
            if (auto config = Util::Resource::ConfigManager::InstanceData();
                config && config->m_languageConfig)
                language = config->m_languageConfig->LangType();
        } catch (const Engine::Error& e) {
            // Without the game's settings (a tool, a test) the text still fits, at the usual minimum.
            Engine::Log::Warning(std::string("KalvetText: no language setting: ") + e.what());
        }
        int minimum = language == 5 || breakLimit() ? 1 : allowedMinFontSize;
        int units = static_cast<int>(Engine::Utf16Length(Engine::ValidUtf8(text_)));
        Engine::Ref<Engine::TextGenerator> gen = cachedTextGenerator();
        int chosen = minimum;
        // Every step lays out the text again and stops at the first size that shows all units: if
        // 40 and 39 cut something and 38 does not, 38 is used. If nothing fits, the minimum stays
        // and the text is cut. A starting size below the minimum is raised to it, so 20 with a
        // minimum of 32 is tried at 32.
        for (int v = std::max(size, minimum); v >= minimum; --v) {
            s.fontSize = static_cast<float>(v);
            gen->Populate(text_, s);
            if (gen->characterCountVisible() == units) {
                chosen = v;
                break;
            }
        }
        size = chosen;
    }
    // Also written without fitting, so a fractional font size is always cut to a whole number.
    s.fontSize = static_cast<float>(size);
    _actualFontSize = size;
    return s;
}

void KalvetText::OnBeforeDraw() {
    if (builtAtlas_ != Engine::Font::atlasGeneration() || builtPixels_ != pixelsPerUnit()) SetVerticesDirty();
}

void KalvetText::OnPopulateMesh(Engine::VertexHelper& vh) {
    vh.Clear();
    builtPixels_ = pixelsPerUnit();
    Engine::TextGenerationSettings s = FittedSettings();
    Engine::Ref<Engine::TextGenerator> gen = cachedTextGenerator();
    if (!gen->Populate(text_, s))
        Engine::Log::Warning("KalvetText '" + sceneObject()->name() + "': no font to draw with");
    // Read after Populate, so that a generation change during this layout does not trigger another
    // rebuild, and before the return for an empty text, which would otherwise be marked dirty at
    // each draw.
    builtAtlas_ = Engine::Font::atlasGeneration();
    const auto& verts = gen->Verts();
    if (verts.empty()) return;
    // Whole-pixel placement, from the first vertex.
    Engine::Vector2 first{verts[0].position.x, verts[0].position.y};
    Engine::Vector2 offset = PixelAdjustPoint(first) - first;
    for (std::size_t q = 0; q + 3 < verts.size(); q += 4) {
        Engine::UIVertex m_TempVerts[4];
        for (int k = 0; k < 4; ++k) {
            m_TempVerts[k] = verts[q + static_cast<std::size_t>(k)];
            if (offset.x != 0 || offset.y != 0) {
                m_TempVerts[k].position.x += offset.x;
                m_TempVerts[k].position.y += offset.y;
            }
        }
        vh.AddUIVertexQuad(m_TempVerts);
    }
}

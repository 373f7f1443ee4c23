/*
 * Turns link markup into areas that can be tapped, on top of the engine's text component. Each
 * mesh build rewrites the source, lets the base class lay out the result and reads the vertex
 * positions back as boxes per link, kept in m_HrefInfos. Taps and underline placement both read
 * that list, so they depend on a mesh build having run first.
 */
#include "text/links/zw_hyperlink_text.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "text/effects/hyperlink_text.h"

#include <algorithm>

namespace Yarlo {

std::string ZWHyperlinkText::GetOutputText(const std::string& source) {
    // The same markup and vertex counting as the game's own link text, in the hub's colour.
    std::vector<::HyperlinkText::HyperlinkInfo> links;
    std::string shown = ::HyperlinkText::Rewrite(source, "<color=#62b6de>", links);
    // The indices hold only for the string returned here, so the old links go together with their
    // boxes and lines; OnPopulateMesh fills the new ones, and until then no tap can hit.
    m_HrefInfos.clear();
    for (auto& l : links) {
        HyperlinkInfo info;
        info.startIndex = l.startIndex;
        info.endIndex = l.endIndex;
        info.name = std::move(l.name);
        m_HrefInfos.push_back(std::move(info));
    }
    return shown;
}

void ZWHyperlinkText::OnCreate() {
    Engine::Text::OnCreate();
    mHyperlinkText = Engine::Ref<ZWHyperlinkText>(this);
}

void ZWHyperlinkText::OnPopulateMesh(Engine::VertexHelper& vh) {
    m_OutputText = GetOutputText(text_);
    // The base class draws text_, so the shown copy takes its place during that call. The source
    // has to come back afterwards, or the next build would find no link markup to rewrite.
    std::string source = std::move(text_);
    text_ = m_OutputText;
    Engine::Text::OnPopulateMesh(vh);
    text_ = std::move(source);
    const int count = vh.currentVertCount();
    for (HyperlinkInfo& link : m_HrefInfos) {
        link.boxes.clear();
        // With fewer vertices than the indices assume, the link stays listed without a box, and
        // the read of its first vertex stays in range.
        if (link.startIndex >= count) continue;
        auto close = [&link](Engine::Vector2 lo, Engine::Vector2 hi) {
            Engine::Rect box(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
            link.boxes.push_back(box);
            Engine::Vector2 c = box.center();
            // A box 30 high centred at y 0 puts the line's centre at 0 - 30 / 1.5 = -20, which is
            // 5 below the box's lower edge.
            link.lineinfos.push_back({{c.x, c.y - box.height / 1.5f, 0}, {box.width, 3}});
        };
        Engine::Vector3 p = vh.positions[static_cast<std::size_t>(link.startIndex)];
        Engine::Vector2 lo{p.x, p.y}, hi = lo;
        for (int v = link.startIndex; v < link.endIndex && v < count; ++v) {
            Engine::Vector3 q = vh.positions[static_cast<std::size_t>(v)];
            // With lo.x at 50, a vertex at x 0 closes the box and starts the next one, while one
            // at 49.95 only widens it.
            if (lo.x > q.x + 0.1f) {
                // Well left of the box: the link went on to the next line.
                close(lo, hi);
                lo = hi = {q.x, q.y};
                continue;
            }
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        close(lo, hi);
    }
}

void ZWHyperlinkText::OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) {
    auto* rt = RawRect();
    if (!rt || !e) return;
    Engine::Vector2 local;
    if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e->position,
                                                                          e->pressEventCamera(), local))
        return;
    for (const HyperlinkInfo& link : m_HrefInfos)
        for (const Engine::Rect& box : link.boxes)
            if (box.Contains(local)) {
                // The event carries no arguments, so linkUrl must be set before handlers run.
                // Returning at once gives one event per tap, even where boxes overlap.
                linkUrl = link.name;
                m_OnHrefClick.Invoke();
                return;
            }
}

void ZWHyperlinkText::CreateLine() {
    Engine::Ref<ZWPuertsManager> host = ZWPuertsManager::inst();
    if (!host) throw Engine::StateError("the script host is not running: no underline template");
    Engine::Ref<ZWHyperlinkText> self(this);
    host->CSharpZWEmoji()(Engine::Value(std::string("UIs/tip/HyperlinkTextLine")), self,
                          [self](Engine::Ref<Engine::Object> loaded) {
                              // The text may be gone by the time the scripts answer.
                              if (self) self->PlaceLines(loaded);
                          });
}

void ZWHyperlinkText::PlaceLines(const Engine::Ref<Engine::Object>& loaded) {
    if (!loaded) return;
    for (const HyperlinkInfo& link : m_HrefInfos)
        for (const Lineinfo& line : link.lineinfos) {
            if (!linkLine) throw Engine::NullError("ZWHyperlinkText has no linkLine to place");
            linkLine->SetActive(true);
            linkLine->transform()->SetParent(sceneObject()->transform(), false);
            linkLine->transform()->localPosition(line.lineCenter);
            Engine::Ref<Engine::Transform> bar = linkLine->transform()->Find("Line");
            if (auto r = Engine::Cast<Engine::RectTransform>(bar)) r->sizeDelta(line.lineSize);
        }
}

Engine::Sequence ZWHyperlinkText::Create() {
    co_await Engine::Seconds(0.02f);
}

void ZWHyperlinkText::Refresh() {
    // An inactive object starts no sequence.
    if (sceneObject()->activeInHierarchy()) StartSequence(Create());
}

} // namespace Yarlo

/*
 * Turns link markup into coloured text, remembers where each link lands in the mesh and answers
 * taps on it. A mesh build calls Rewrite, which yields the shown text and the vertex range of each
 * link, lets the base text draw it, and then turns the ranges into boxes. OnPointerClick tests
 * those boxes, so it works on the state of the last build. Measuring uses the same rewriting but
 * with a list of its own.
 */
#include "text/effects/hyperlink_text.h"

#include "engine/base/log.h"
#include "engine/base/text.h"
#include "text/rich/zw_rich_text.h"

#include <algorithm>

namespace {

bool AddressChar(char c) {
    return c != '>' && c != '\n' && c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v';
}

// One match of <a href=ADDRESS>TEXT</a> starting exactly at i: the address runs over at least one
// character that is no '>' or white space, the text is the shortest run (line breaks included)
// up to the first "</a>".
bool MatchAt(const std::string& s, std::size_t i, std::size_t& addrEnd, std::size_t& textEnd) {
    static constexpr std::string_view open = "<a href=";
    if (s.compare(i, open.size(), open) != 0) return false;
    std::size_t a = i + open.size(), e = a;
    while (e < s.size() && AddressChar(s[e])) ++e;
    // An empty address, or one stopped by white space or the end of the text, is no link: "<a
    // href=a b>" fails at the space. The output arguments are written only after a full match.
    if (e == a || e >= s.size() || s[e] != '>') return false;
    std::size_t close = s.find("</a>", e + 1);
    if (close == std::string::npos) return false;
    addrEnd = e;
    textEnd = close;
    return true;
}

} // namespace

std::string HyperlinkText::Rewrite(const std::string& source, const char* colorTag,
                                   std::vector<HyperlinkInfo>& links) {
    links.clear();
    std::string out;
    std::size_t q = 0, i = 0;
    while ((i = source.find("<a href=", i)) != std::string::npos) {
        std::size_t addrEnd = 0, textEnd = 0;
        if (!MatchAt(source, i, addrEnd, textEnd)) {
            // q stays where it was, so the unmatched markup is copied as plain text by a later
            // append.
            ++i;
            continue;
        }
        out.append(source, q, i - q);
        out += colorTag;
        std::string linkText = source.substr(addrEnd + 1, textEnd - addrEnd - 1);
        HyperlinkInfo info;
        // Measured after the colour tag was appended, because the tag's characters take up vertex
        // positions too. For "see <a href=shop>the shop</a>", out is "see <color=blue>" with 16
        // units, so the eight units of the link get vertices 64 to 95, both ends included.
        int before = static_cast<int>(Engine::Utf16Length(out));
        info.startIndex = before * 4;
        info.endIndex = (before + static_cast<int>(Engine::Utf16Length(linkText))) * 4 - 1;
        info.name = source.substr(i + 8, addrEnd - i - 8);
        links.push_back(std::move(info));
        out += linkText;
        out += "</color>";
        // Goes on behind the four characters of "</a>"; q marks the first source byte not yet
        // copied.
        q = i = textEnd + 4;
    }
    out.append(source, q, std::string::npos);
    return out;
}

std::string HyperlinkText::GetOutputText(const std::string& source) {
    // Replaces the member list, so the boxes of the previous build are gone until OnPopulateMesh
    // computes new ones.
    return Rewrite(source, "<color=blue>", m_HrefInfos);
}

float HyperlinkText::preferredWidth() const {
    // A local list keeps measuring from wiping the links and boxes that taps are tested against.
    std::vector<HyperlinkInfo> links;
    return cachedTextGeneratorForLayout()->GetPreferredWidth(Rewrite(text_, "<color=blue>", links),
                                                             GetGenerationSettings({0, 0}));
}

float HyperlinkText::preferredHeight() const {
    std::vector<HyperlinkInfo> links;
    auto* rt = RawRect();
    return cachedTextGeneratorForLayout()->GetPreferredHeight(
        Rewrite(text_, "<color=blue>", links), GetGenerationSettings({rt ? rt->rect().width : 0, 0}));
}

void HyperlinkText::OnPopulateMesh(Engine::VertexHelper& vh) {
    // The shown text is made here, each time the mesh is rebuilt, and the source put back.
    m_OutputText = GetOutputText(text_);
    std::string source = std::move(text_);
    text_ = m_OutputText;
    Engine::Text::OnPopulateMesh(vh);
    text_ = std::move(source);
    // Must follow the base call, since the boxes are read from the vertices it has just put into
    // the builder.
    for (HyperlinkInfo& link : m_HrefInfos) link.boxes = Yarlo::LinkBoxes(vh, link.startIndex, link.endIndex);
}

void HyperlinkText::OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) {
    auto* rt = RawRect();
    if (!rt || !e) return;
    Engine::Vector2 local;
    if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e->position,
                                                                          e->pressEventCamera(), local))
        return;
    for (const HyperlinkInfo& link : m_HrefInfos)
        for (const Engine::Rect& box : link.boxes)
            if (box.Contains(local)) {
                onHrefClick.Invoke(link.name);
                // One tap raises one event: where boxes overlap, the link that comes first in the
                // text wins.
                return;
            }
}

void HyperlinkText::OnHyperlinkTextInfo(std::string address) {
    Engine::Log::Plain("超链接信息：" + address);
}

void HyperlinkText::OnEnable() {
    Engine::Text::OnEnable();
    // The handler is made once and kept, so that OnDisable removes the same one that was added;
    // adding without that pairing would log a tap once more after every re-enable.
    if (!listener_)
        listener_ = Engine::Event<std::string>::Handler::Bind(Engine::Ref<HyperlinkText>(this),
                                                              &HyperlinkText::OnHyperlinkTextInfo);
    onHrefClick.Add(listener_);
}

void HyperlinkText::OnDisable() {
    onHrefClick.Remove(listener_);
    Engine::Text::OnDisable();
}

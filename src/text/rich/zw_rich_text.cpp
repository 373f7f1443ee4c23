/*
 * Turns a small set of HTML elements into the text component's own tags and makes links tappable.
 * Parse builds two parallel lists, the text of each run and the chain of elements around it; Wrap
 * and StyleSpan turn the chains into tags, and link positions are counted over the same runs. The
 * richText setter stores the result, OnPopulateMesh turns link positions into boxes through
 * LinkBoxes, and OnPointerClick tests a tap against those boxes. A new link can therefore not be
 * hit until the mesh has been rebuilt.
 */
#include "text/rich/zw_rich_text.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/platform/services/web_view.h"
#include "text/rich/html_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Yarlo {

namespace {

using Html::HtmlDocument;
using Html::HtmlNode;

std::string Trim(std::string_view s, std::string_view chars = " \t\r\n\f\v") {
    std::size_t a = s.find_first_not_of(chars);
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(chars);
    return std::string(s.substr(a, b - a + 1));
}

// Gives one part more than there are separators: "a;" yields "a" and an empty part, and an empty
// text yields one empty part.
std::vector<std::string> Split(std::string_view s, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == at) {
            parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::string Erase(std::string s, std::string_view what) {
    // The search starts over after each cut, so a match formed by the joined ends goes as well.
    // The pattern must not be empty, since an empty one is found at 0 without end.
    for (std::size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
    return s;
}

float ParseFloat(const std::string& s) {
    std::string t = Trim(s);
    float v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars stops at the first character it cannot use, so the end pointer is compared to
    // reject "12x". It also reads "inf" and "nan", which isfinite turns away.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        throw Engine::FormatError("'" + s + "' is no number of a colour");
    return v;
}

std::string StyleSpan(const std::string& style, std::string s, int fontSize) {
    // Each declaration wraps what the ones before it made, so a colour followed by a font size
    // puts the size tag outside the colour tag.
    for (const std::string& declaration : Split(Trim(style), ';')) {
        std::vector<std::string> kv = Split(Trim(declaration), ':');
        // The empty piece after a closing ';' has no ':' and is passed over here.
        if (kv.size() < 2) continue;
        std::string key = Trim(kv[0]);
        std::string value = Trim(kv[1]);
        if (key == "color") {
            // Peels "rgb(34, 72, 221)" down to "34, 72, 221", which comes out as 2248DD. A form
            // like "#2248DD" gives one part and four numbers give four, so both throw.
            value = Erase(value, "rgb");
            value = Trim(value, ")");
            value = Trim(value, "(");
            std::vector<std::string> rgb = Split(value, ',');
            if (rgb.size() != 3) throw Engine::FormatError("the colour '" + kv[1] + "' is not three numbers");
            // Six digits and the closing zero take seven bytes; the clamp below holds each channel
            // to two digits.
            char hex[8];
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<int>(std::round(
                    std::clamp(ParseFloat(rgb[static_cast<std::size_t>(k)]) / 255.0f, 0.0f, 1.0f) * 255));
            std::snprintf(hex, sizeof hex, "%02X%02X%02X", c[0], c[1], c[2]);
            s = "<color=#" + std::string(hex) + ">" + s + "</color>";
        } else if (key == "font-size") {
            std::string number = value.size() >= 2 ? value.substr(0, value.size() - 2) : std::string();
            int v = 0;
            auto r = std::from_chars(number.data(), number.data() + number.size(), v);
            if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size())
                throw Engine::FormatError("the font size '" + kv[1] + "' is not a whole number of pixels");
            // The size is relative: 14 gives the component's own font size, so "18px" in a text of
            // size 20 becomes 24.
            s = "<size=" + std::to_string(fontSize + v - 14) + ">" + s + "</size>";
        }
    }
    return s;
}

std::string Wrap(const ZWRichText::MarkupNode& n, std::string s, int fontSize) {
    if (s == "\n") return s;
    if (n.name == "em") return "<i>" + s + "</i>";
    if (n.name == "strong") return "<b>" + s + "</b>";
    if (n.name == "span") {
        if (!n.attributeNames.empty() && n.attributeNames[0] == "style")
            return StyleSpan(n.attributeValues[0], std::move(s), fontSize);
        return s;
    }
    if (n.name == "a") {
        for (const std::string& a : n.attributeNames)
            if (a == "href") s = "<color=#2248DD>" + s + "</color>";
        return s;
    }
    return s;
}

// Copies name and attributes out of the tree, which ends with Parse, so that the chains can
// outlive it. Equal indices in the two attribute lists belong together.
ZWRichText::MarkupNode NodeOf(const HtmlNode& h) {
    ZWRichText::MarkupNode n;
    n.name = h.name;
    for (const auto& [k, v] : h.attributes) {
        n.attributeNames.push_back(k);
        n.attributeValues.push_back(v);
    }
    return n;
}

} // namespace

ZWRichText::ZWRichText() {
    // Quads only for what shows: link positions count visible characters.
    compactQuads(true);
}

ZWRichText::Parsed ZWRichText::Parse(const std::string& markup, int fontSize) {
    HtmlDocument doc(markup);
    std::string plain = doc.root().InnerText();
    std::vector<std::string> runs;
    std::vector<std::vector<MarkupNode>> chains;
    for (const auto& block : doc.root().children) {
        for (const auto& run : block->children) {
            runs.push_back(run->InnerText());
            std::vector<MarkupNode> chain;
            // Walks from the run down through last children, so the chain lists the outermost
            // element first and is applied to the run's whole text.
            for (const HtmlNode* n = run.get(); n; n = n->LastChild())
                if (n->name != "#text") chain.push_back(NodeOf(*n));
            chains.push_back(std::move(chain));
        }
        // Each block closes with a run of its own and an empty chain, which keeps both lists the
        // same length for the index loops below.
        runs.emplace_back("\n");
        chains.emplace_back();
    }
    std::string shown;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::string s = runs[i];
        // The outermost element wraps first and so ends up innermost: a strong around an em gives
        // the bold tag inside the italic one.
        for (const MarkupNode& n : chains[i]) s = Wrap(n, std::move(s), fontSize);
        shown += s;
    }
    // Text directly under the root makes no run, so markup without blocks leaves nothing but line
    // feeds; the plain text is shown then.
    if (Trim(Erase(shown, "\n")).empty()) shown = plain;
    std::vector<HyperlinkInfo> links;
    std::string so_far;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Points into chains, which must not change during this loop. If a chain holds several
        // href values, the innermost wins.
        const std::string* address = nullptr;
        for (const MarkupNode& n : chains[i])
            if (n.name == "a")
                for (std::size_t k = 0; k < n.attributeNames.size(); ++k)
                    if (n.attributeNames[k] == "href") address = &n.attributeValues[k];
        if (address) {
            // Spaces and line feeds are dropped before counting, as they get no quad: a link after
            // "Read " starts at 4, not 5.
            so_far = Erase(Erase(std::move(so_far), " "), "\n");
            HyperlinkInfo link;
            link.StartIndex = static_cast<int>(Engine::Utf16Length(so_far));
            link.EndIndex = link.StartIndex + static_cast<int>(Engine::Utf16Length(runs[i]));
            link.Name = *address;
            links.push_back(std::move(link));
        }
        so_far += runs[i];
    }
    return {std::move(plain), std::move(shown), std::move(runs), std::move(chains), std::move(links)};
}

// Sizes in the markup are worked out from the font size at this moment and written into the tags,
// so set the font size first.
void ZWRichText::richText(std::string markup) {
    // Everything is made before anything changes, so that a bad style leaves the text as it was.
    Parsed p = Parse(markup, fontSize());
    displayText = std::move(p.displayText);
    nodeText_ = std::move(p.nodeText);
    nodeInfo_ = std::move(p.nodeInfo);
    links_ = std::move(p.links);
    text(std::move(p.shown));
    // The new links have no boxes yet; only a rebuilt mesh fills them, so the rebuild is asked for
    // outright.
    SetVerticesDirty();
}

void ZWRichText::poorText(std::string markup) {
    HtmlDocument doc(markup);
    displayText = doc.root().InnerText();
    text(displayText);
}

void ZWRichText::OnPopulateMesh(Engine::VertexHelper& vh) {
    Engine::Text::OnPopulateMesh(vh);
    // Runs after the base has filled vh. Positions count characters and each has four vertices, so
    // a link at character 4 starts at vertex 16.
    for (HyperlinkInfo& link : links_) link.BoxList = LinkBoxes(vh, link.StartIndex * 4, link.EndIndex * 4);
}

std::vector<Engine::Rect> LinkBoxes(const Engine::VertexHelper& vh, int first, int end) {
    const int count = vh.currentVertCount();
    std::vector<Engine::Rect> boxes;
    if (first < 0 || first >= count) return boxes;
    Engine::Vector3 p = vh.positions[static_cast<std::size_t>(first)];
    Engine::Vector2 lo{p.x, p.y}, hi = lo;
    // A link with quads from x 50 to 70 that goes on at x 0 closes one box at 50 to 70 and opens
    // the next at 0. An end past the mesh is cut to count.
    for (int i = first; i < end && i < count; ++i) {
        Engine::Vector3 q = vh.positions[static_cast<std::size_t>(i)];
        if (q.x < lo.x) {
            // Left of the box: the link went on to the next line.
            boxes.emplace_back(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
            lo = hi = {q.x, q.y};
            continue;
        }
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    boxes.emplace_back(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    return boxes;
}

void ZWRichText::OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) {
    auto* rt = RawRect();
    if (!rt || !e) return;
    Engine::Vector2 local;
    if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e->position,
                                                                          e->pressEventCamera(), local))
        return;
    // The first box that holds the point wins, and the return keeps one tap to one opened address.
    for (const HyperlinkInfo& link : links_)
        for (const Engine::Rect& box : link.BoxList)
            if (box.Contains(local)) {
                Engine::UrlOpener::Current().Open(link.Name);
                return;
            }
}

} // namespace Yarlo

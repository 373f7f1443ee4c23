// Notices are HTML from a web editor, sent by the server: any text parses into a tree whose text
// is the input's text less its markup, and turns into the text's own tags (or a clear error for a
// bad style); the link positions lie inside the visible text, and the result is itself markup
// that the text generator takes.
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/ui/markup.h"
#include "text/rich/html_document.h"
#include "text/rich/zw_rich_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
std::size_t Count(const Html::HtmlNode& n, int depth) {
    if (depth > Html::HtmlDocument::kMaxDepth + 1) std::abort();
    std::size_t k = 1;
    for (const auto& c : n.children) k += Count(*c, depth + 1);
    return k;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string html(reinterpret_cast<const char*>(data), size);
    Html::HtmlDocument doc(html);
    if (Count(doc.root(), 0) > size + 1) std::abort();
    std::string inner = doc.root().InnerText();
    if (inner.size() > size * 4 + 4) std::abort();
    try {
        Yarlo::ZWRichText::Parsed p = Yarlo::ZWRichText::Parse(html, 20);
        std::vector<Engine::MarkupChar> chars;
        Engine::Markup::Parse(p.shown, true, chars);
        for (const auto& l : p.links)
            if (l.StartIndex < 0 || l.EndIndex < l.StartIndex) std::abort();
        if (p.nodeText.size() != p.nodeInfo.size()) std::abort();
    } catch (const Engine::FormatError&) {
        // A colour or size that is no number: the setter reports it and changes nothing.
    }
    return 0;
}

// HtmlDocument: a tolerant parser for the small HTML that web editors write for notices. It never
// fails: any text gives a tree. Elements have lower-case names, their attributes in order and
// their children; text runs are nodes named "#text" with their entities decoded (&amp; &lt; &gt;
// &quot; &apos; &nbsp; and numeric ones; an unknown one stays as written). A closing tag closes
// the nearest open element of its name (and those inside it) and is ignored when none is open;
// void elements (br, img, hr, ...) and "<x/>" have no children; comments and declarations are
// dropped; a '<' that starts no tag is text. Nothing is added: no html or body wrapper, no
// implied element. Elements nest at most 256 deep; deeper ones become siblings.
//
//     HtmlDocument doc("<p>see <a href=\"https://x\">this</a></p>");
//     const HtmlNode& p = *doc.root().children[0];
//     p.InnerText();      // "see this"
//
// A document owns its nodes. Plain value; any thread.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Html {

struct HtmlNode {
    std::string name; ///< "#text" for text, "#document" for the root
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<HtmlNode>> children;
    std::string text; ///< a text node's decoded text

    /// The text of the node and everything inside it, in order.
    std::string InnerText() const;
    const HtmlNode* LastChild() const { return children.empty() ? nullptr : children.back().get(); }
    /// The value of the first attribute of that name, or null.
    const std::string* Attribute(std::string_view name) const;
};

class HtmlDocument {
public:
    explicit HtmlDocument(std::string_view html);
    const HtmlNode& root() const noexcept { return root_; }
    /// Replaces the entities of a text run.
    static std::string DecodeEntities(std::string_view s);

    static constexpr int kMaxDepth = 256;

private:
    HtmlNode root_;
};

} // namespace Html

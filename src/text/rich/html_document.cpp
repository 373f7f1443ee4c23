/*
 * Turns text into a node tree in a single forward scan. The constructor gathers plain characters
 * in a buffer and, at each '<', tries a comment, a declaration and then ReadTag, which either
 * hands back a complete tag or leaves the '<' to be kept as text. A stack of open elements decides
 * where new nodes go: its last entry is the current parent. Entities are decoded once, when
 * buffered text becomes a node or an attribute value is read. InnerText and Attribute then only
 * read the finished tree.
 */
#include "text/rich/html_document.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace Html {

namespace {

bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}
bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// Only ASCII letters change, so the bytes of a multi-byte UTF-8 character pass through intact.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
// Expects a lower-case name, as ReadTag produces.
bool Void(const std::string& n) {
    static const char* names[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                  "input", "link", "meta", "param", "source", "track", "wbr"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* v) { return n == v; });
}

// Zero, surrogates and values above 0x10FFFF become U+FFFD, so the output stays valid UTF-8. For
// example, 0xA0 takes the two-byte branch and gives C2 A0.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct Tag {
    bool closing = false, selfClosing = false;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t end = 0; // one past the '>'
};

// Reads a tag at s[i] == '<'; false when none starts there.
bool ReadTag(std::string_view s, std::size_t i, Tag& t) {
    std::size_t k = i + 1;
    if (k < s.size() && s[k] == '/') t.closing = true, ++k;
    std::size_t n = k;
    while (k < s.size() && NameChar(s[k])) ++k;
    // A name must begin with a letter, though digits may follow: "<h1>" is a tag, while "<3" and
    // "< b" stay text.
    if (k == n || !((s[n] >= 'a' && s[n] <= 'z') || (s[n] >= 'A' && s[n] <= 'Z'))) return false;
    t.name = Lower(s.substr(n, k - n));
    while (k < s.size()) {
        while (k < s.size() && Space(s[k])) ++k;
        if (k >= s.size()) return false;
        if (s[k] == '>') {
            t.end = k + 1;
            return true;
        }
        if (s[k] == '/' && k + 1 < s.size() && s[k + 1] == '>') {
            t.selfClosing = true;
            t.end = k + 2;
            return true;
        }
        // Giving up here lets the caller try this inner '<' as a tag of its own: "<b <i>" becomes
        // the text "<b " followed by an element i.
        if (s[k] == '<') return false;
        // An attribute: a name, then maybe '=' and a quoted or bare value.
        std::size_t a = k;
        while (k < s.size() && !Space(s[k]) && s[k] != '=' && s[k] != '>' && s[k] != '<' &&
               !(s[k] == '/' && k + 1 < s.size() && s[k + 1] == '>'))
            ++k;
        std::string name = Lower(s.substr(a, k - a));
        std::string value;
        while (k < s.size() && Space(s[k])) ++k;
        if (k < s.size() && s[k] == '=') {
            ++k;
            while (k < s.size() && Space(s[k])) ++k;
            // Inside quotes '>' and '<' are ordinary characters. A quote that never closes makes
            // the whole tag fail.
            if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
                char q = s[k++];
                std::size_t v = k;
                while (k < s.size() && s[k] != q) ++k;
                if (k >= s.size()) return false;
                value = HtmlDocument::DecodeEntities(s.substr(v, k - v));
                ++k;
            } else {
                std::size_t v = k;
                while (k < s.size() && !Space(s[k]) && s[k] != '>' && s[k] != '<') ++k;
                value = HtmlDocument::DecodeEntities(s.substr(v, k - v));
            }
        }
        if (name.empty()) {
            ++k; // a stray character
            continue;
        }
        if (!t.closing) t.attributes.emplace_back(std::move(name), std::move(value));
    }
    return false;
}

} // namespace

std::string HtmlDocument::DecodeEntities(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        std::size_t semi = s.find(';', i + 1);
        // The ';' may stand at most 12 characters after the '&', so a lone ampersand in prose is
        // not paired with a distant semicolon.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += s[i++];
            continue;
        }
        std::string_view body = s.substr(i + 1, semi - i - 1);
        static const std::pair<const char*, std::uint32_t> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
        bool done = false;
        for (const auto& [name, cp] : named)
            if (body == name) {
                AppendUtf8(out, cp);
                done = true;
            }
        if (!done && body.size() >= 2 && body[0] == '#') {
            bool hex = body[1] == 'x' || body[1] == 'X';
            std::string_view digits = body.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // The number must fill the whole body: "&#x41;" gives 'A', but "&#12a;" stays as
            // written, as does "&#4294967296;", which overflows 32 bits.
            if (!digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
                AppendUtf8(out, cp);
                done = true;
            }
        }
        if (!done) {
            // Only the '&' is copied, so an entity starting inside the rejected stretch is still
            // found: "&&lt;" gives "&<".
            out += s[i++];
            continue;
        }
        // Resuming after the ';' keeps decoded output from being decoded again: "&amp;lt;" gives
        // "&lt;", not "<".
        i = semi + 1;
    }
    return out;
}

HtmlDocument::HtmlDocument(std::string_view s) {
    root_.name = "#document";
    // These pointers do not own their nodes. They stay valid as child lists grow, because each
    // child is held by a unique_ptr and its address does not move.
    std::vector<HtmlNode*> open{&root_};
    std::string pending;
    // Must run before a node is added or the stack changes; otherwise the text would land after
    // the new element or under the wrong parent.
    auto flush = [&] {
        if (pending.empty()) return;
        auto t = std::make_unique<HtmlNode>();
        t->name = "#text";
        t->text = DecodeEntities(pending);
        open.back()->children.push_back(std::move(t));
        pending.clear();
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            pending += s[i++];
            continue;
        }
        // Tested before "<!" because a comment may contain '>'. An unterminated comment drops the
        // rest of the input.
        if (s.substr(i, 4) == "<!--") {
            std::size_t e = s.find("-->", i + 4);
            flush();
            i = e == std::string_view::npos ? s.size() : e + 3;
            continue;
        }
        if (s.substr(i, 2) == "<!" || s.substr(i, 2) == "<?") {
            std::size_t e = s.find('>', i + 2);
            flush();
            i = e == std::string_view::npos ? s.size() : e + 1;
            continue;
        }
        Tag t;
        if (!ReadTag(s, i, t)) {
            pending += s[i++];
            continue;
        }
        flush();
        i = t.end;
        if (t.closing) {
            // Stops at index 1, so the root is never closed. With root, p, b and i open, "</p>"
            // matches at 1 and cuts the stack back to the root alone.
            for (std::size_t k = open.size(); k-- > 1;)
                if (open[k]->name == t.name) {
                    open.resize(k);
                    break;
                }
            continue;
        }
        auto e = std::make_unique<HtmlNode>();
        e->name = std::move(t.name);
        e->attributes = std::move(t.attributes);
        HtmlNode* raw = e.get();
        open.back()->children.push_back(std::move(e));
        // The stack includes the root, so up to 256 elements can be open. An element that is not
        // pushed stays in the tree, and what follows it goes to the same parent.
        if (!t.selfClosing && !Void(raw->name) && static_cast<int>(open.size()) <= kMaxDepth)
            open.push_back(raw);
    }
    flush();
}

// Elements add no separators of their own: "a<br>b" gives "ab".
std::string HtmlNode::InnerText() const {
    if (name == "#text") return text;
    std::string out;
    // Depth is bounded by the parser, so the walk may recurse.
    for (const auto& c : children) out += c->InnerText();
    return out;
}

// The comparison is exact and parsed names are lower-case, so ask for "href", not "HREF". An
// attribute written without a value yields a pointer to an empty string, not null.
const std::string* HtmlNode::Attribute(std::string_view n) const {
    for (const auto& [k, v] : attributes)
        if (k == n) return &v;
    return nullptr;
}

} // namespace Html

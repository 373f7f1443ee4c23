/*
 * Turns UTF-8 text with optional markup into a flat list of styled characters. Parse walks the
 * bytes and, at a '<', asks ReadTag whether the text up to the next '>' is a tag; Decode supplies
 * the code points. Open tags wait on a stack, from which the current style is rebuilt after each
 * tag that opens or closes. Tags stay in the output, flagged or, for a sprite, folded into one
 * character, so that the units still add up to the source's length in UTF-16.
 */
#include "engine/ui/markup.h"

#include "engine/base/html_color.h"

#include <charconv>
#include <cmath>

namespace Engine {

// Needs i < s.size(). Bytes E2 82 AC show the path: the lead gives len 3 and cp 2, then 82 makes
// it 0x82 and AC makes it 0x20AC.
char32_t Markup::Decode(std::string_view s, std::size_t& i) noexcept {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return ++i, c;
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return ++i, 0xFFFD;
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char n = b(i + static_cast<std::size_t>(k));
        // Gives up the lead byte alone, so the byte that broke the sequence is read again as a
        // start of its own.
        if ((n & 0xC0) != 0x80) return ++i, 0xFFFD;
        cp = (cp << 6) | (n & 0x3F);
    }
    // Smallest code point that needs each length, indexed by len. It rejects overlong forms: C0 80
    // decodes to 0, below the 0x80 that two bytes require.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++i, 0xFFFD;
    i += static_cast<std::size_t>(len);
    return cp;
}

namespace {

enum class Kind { Bold, Italic, Size, Color, Material, Sprite, Link };

struct Open {
    Kind kind;
    float size;
    Color32 color;
    std::int32_t index = -1; // the sprite, or the link's place in the id list
    std::string_view id;     // a link's id
};

// Folds ASCII capitals in a only, so b must already be lower case.
bool Lower(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

// Strips one pair of matching quotes; a lone quote or a mixed pair stays part of the value.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

// Reads the tag body (between < and >); false when it is no known tag.
bool ReadTag(std::string_view body, bool& closing, Open& tag, bool extras) {
    closing = !body.empty() && body[0] == '/';
    if (closing) body.remove_prefix(1);
    std::string_view name = body, value;
    // Splits at the first '=', so a value may hold more of them. From here on, body.size() ==
    // name.size() means that the tag had no '='.
    if (auto eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = Unquote(body.substr(eq + 1));
    }
    if (Lower(name, "b"))
        tag.kind = Kind::Bold;
    else if (Lower(name, "i"))
        tag.kind = Kind::Italic;
    else if (Lower(name, "size"))
        tag.kind = Kind::Size;
    else if (Lower(name, "color"))
        tag.kind = Kind::Color;
    else if (Lower(name, "material"))
        tag.kind = Kind::Material;
    else if (extras && Lower(name, "link"))
        tag.kind = Kind::Link;
    else if (extras && Lower(name, "sprite"))
        tag.kind = Kind::Sprite;
    else if (extras && !closing && body.size() > 13 && Lower(body.substr(0, 13), "sprite index=")) {
        // The split above left "sprite index" as the name, which matches nothing. Cutting it to
        // the six letters of "sprite" lets the size comparison below see a value.
        tag.kind = Kind::Sprite;
        name = body.substr(0, 6);
        value = Unquote(body.substr(13));
    } else
        return false;
    if (tag.kind == Kind::Sprite) {
        if (closing || body.size() == name.size()) return false; // a sprite stands alone, with its number
        int n = -1;
        auto r = std::from_chars(value.data(), value.data() + value.size(), n);
        // The number must fill the whole value: "3" passes, while "3px", an empty value and "-1"
        // leave the tag as text.
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || n < 0) return false;
        tag.index = n;
        return true;
    }
    if (tag.kind == Kind::Link) {
        if (closing) return body.size() == name.size();
        if (body.size() == name.size()) return false;
        tag.id = value;
        return true;
    }
    bool takesValue = tag.kind == Kind::Size || tag.kind == Kind::Color || tag.kind == Kind::Material;
    if (closing) return body.size() == name.size(); // a closing tag has no value
    // Refuses both mismatches: <b=1> has a value it cannot use, and <size> lacks the one it needs.
    if (takesValue != (body.size() != name.size())) return false;
    if (tag.kind == Kind::Size) {
        float v = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        // from_chars also reads "inf" and "nan", hence the finite check. Zero is refused because a
        // size of 0 in MarkupChar means the text's own size.
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(v) || v <= 0)
            return false;
        tag.size = v > Markup::kMaxSize ? Markup::kMaxSize : v;
    } else if (tag.kind == Kind::Color) {
        float rgba[4];
        if (!ParseHtmlColor(value, rgba)) return false;
        tag.color = Color32::FromColor({rgba[0], rgba[1], rgba[2], rgba[3]});
    } else if (tag.kind == Kind::Material) {
        // The number is parsed only to decide whether this is a tag; the result is dropped.
        int m = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), m);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size()) return false;
    }
    return true;
}

} // namespace

void Markup::Parse(std::string_view s, bool richText, std::vector<MarkupChar>& out) {
    Parse(s, richText, out, nullptr);
}

void Markup::Parse(std::string_view s, bool richText, std::vector<MarkupChar>& out, MarkupExtras* extras) {
    out.clear();
    if (extras) extras->linkIds.clear();
    std::vector<Open> stack;
    MarkupChar style;
    // Rebuilds the style from the bottom of the stack up, so the innermost tag wins and closing it
    // brings the outer one back: after <size=20><size=30></size> the size is 20 again.
    auto restyle = [&] {
        style.bold = style.italic = style.hasColor = false;
        style.size = 0;
        style.link = -1;
        for (const Open& o : stack) switch (o.kind) {
            case Kind::Bold:
                style.bold = true;
                break;
            case Kind::Italic:
                style.italic = true;
                break;
            case Kind::Size:
                style.size = o.size;
                break;
            case Kind::Color:
                style.hasColor = true, style.color = o.color;
                break;
            case Kind::Link:
                style.link = o.index;
                break;
            case Kind::Material:
            case Kind::Sprite:
                break;
            }
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (richText && s[i] == '<') {
            std::size_t end = s.find('>', i + 1);
            // A tag is short and does not contain another '<'.
            std::size_t next = s.find('<', i + 1);
            // In "a < b <b>" the first '<' meets another before any '>', so it is text and <b> is
            // still found. The limit leaves at most 127 bytes between the brackets.
            if (end != std::string_view::npos && (next == std::string_view::npos || next > end) &&
                end - i <= 128) {
                bool closing = false;
                Open tag{};
                if (ReadTag(s.substr(i + 1, end - i - 1), closing, tag, extras != nullptr)) {
                    if (tag.kind == Kind::Sprite) {
                        // One character in the text's flow, as wide as its picture.
                        MarkupChar c = style;
                        c.codePoint = 0xFFFC;
                        c.sprite = tag.index;
                        // <sprite=3> counts 10 units. The tag spans at most 129 bytes and no byte
                        // yields more than one unit, so the sum fits the uint8_t.
                        std::size_t units = 0;
                        for (std::size_t k = i; k <= end;) units += Decode(s, k) > 0xFFFF ? 2 : 1;
                        c.units = static_cast<std::uint8_t>(units);
                        out.push_back(c);
                        i = end + 1;
                        continue;
                    }
                    if (tag.kind == Kind::Link && !closing) {
                        tag.index = static_cast<std::int32_t>(extras->linkIds.size());
                        // Copies the id, which until now was a view into s. Repeated ids get an
                        // entry each, so an index names one opening tag.
                        extras->linkIds.emplace_back(tag.id);
                    }
                    bool accepted = true;
                    if (closing) {
                        // Only the innermost open tag can be closed: in <b><i></b> the </b>
                        // becomes text and both styles go on.
                        accepted = !stack.empty() && stack.back().kind == tag.kind;
                        if (accepted) stack.pop_back();
                    }
                    if (accepted) {
                        // Tag characters carry the style from before the tag takes effect, since
                        // restyle runs after them: <b> itself is not bold, but its </b> is.
                        MarkupChar t = style;
                        t.tag = true;
                        for (std::size_t k = i; k <= end;) {
                            std::size_t before = k;
                            t.codePoint = Decode(s, k);
                            (void)before;
                            t.units = t.codePoint > 0xFFFF ? 2 : 1;
                            out.push_back(t);
                        }
                        // Material tags are pushed too, although they style nothing; without an
                        // entry their closing tag would be refused.
                        if (!closing) stack.push_back(tag);
                        restyle();
                        i = end + 1;
                        continue;
                    }
                }
            }
        }
        MarkupChar c = style;
        c.tag = false;
        // A refused tag also ends up here and gives up only its '<'; the scan resumes at the next
        // byte.
        c.codePoint = Decode(s, i);
        c.units = c.codePoint > 0xFFFF ? 2 : 1;
        out.push_back(c);
    }
}

} // namespace Engine

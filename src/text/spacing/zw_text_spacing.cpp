/*
 * Moves text quads sideways to space out letters, and edits text content for line breaks and
 * spaces. ZWTextSpacing pairs quads with the source's own lines, while ZWMagicText_WordSpace takes
 * the lines laid out by the text generator and discounts rich-text tags; both shift a quad by its
 * place in the line and the text's alignment. ZWLineBreak inserts a line feed on call, and
 * NonBreakingSpaceTextComponent repeats its replacement when the text reports dirty vertices.
 */
#include "text/spacing/zw_text_spacing.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/scene/scene_object.h"
#include "text/effects/kalvet_text.h"

#include <string_view>
#include <vector>

namespace Yarlo {

namespace {

using Align = ZWTextSpacing::HorizontalAligmentType;

Align AlignmentOf(Engine::TextAnchor a) {
    switch (a) {
    case Engine::TextAnchor::UpperLeft:
    case Engine::TextAnchor::MiddleLeft:
    case Engine::TextAnchor::LowerLeft:
        return Align::Left;
    case Engine::TextAnchor::UpperCenter:
    case Engine::TextAnchor::MiddleCenter:
    case Engine::TextAnchor::LowerCenter:
        return Align::Center;
    default:
        return Align::Right;
    }
}

struct Match {
    int start, length;
};

// The leftmost matches of the tag pattern, in order (the lazy "=.*?>" forms end at the first
// '>' of their line).
std::vector<Match> Tags(std::u16string_view t) {
    static const std::u16string_view plain[] = {u"<b>",     u"</b>",     u"<i>",        u"</i>",
                                                u"</size>", u"</color>", u"</material>"};
    static const std::u16string_view open[] = {u"<size=", u"<color=", u"<material="};
    std::vector<Match> out;
    std::size_t p = 0;
    while (p < t.size()) {
        int len = 0;
        if (t[p] == u'<') {
            for (auto s : plain)
                if (t.substr(p).starts_with(s)) len = static_cast<int>(s.size());
            for (auto s : open)
                if (!len && t.substr(p).starts_with(s)) {
                    // Without a '>' before the line ends, len stays 0 and the '<' counts as an
                    // ordinary character.
                    for (std::size_t q = p + s.size(); q < t.size() && t[q] != u'\n'; ++q)
                        if (t[q] == u'>') {
                            len = static_cast<int>(q - p + 1);
                            break;
                        }
                }
        }
        if (len) {
            out.push_back({static_cast<int>(p), len});
            p += static_cast<std::size_t>(len);
        } else {
            ++p;
        }
    }
    return out;
}

} // namespace

// ---- ZWTextSpacing ----

void ZWTextSpacing::ModifyMesh(Engine::VertexHelper& vh) {
    if (!IsActive() || vh.currentVertCount() == 0) return;
    auto text = GetComponent<Engine::Text>();
    if (!text) {
        Engine::Log::Error("Missing Text component");
        return;
    }
    const Align align = AlignmentOf(text->alignment());
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    const int size = static_cast<int>(list.size());

    const std::string source = text->text();
    std::vector<int> lengths;
    std::size_t from = 0;
    // Splits at line feeds only, so a line wrapped by the layout still counts as one. Lengths are
    // in UTF-16 units, and one quad is assumed for each.
    for (;;) {
        const std::size_t at = source.find('\n', from);
        const std::string_view part =
            std::string_view(source).substr(from, at == std::string::npos ? std::string::npos : at - from);
        lengths.push_back(static_cast<int>(Engine::Utf16Length(part)));
        if (at == std::string::npos) break;
        from = at + 1;
    }

    int start = 0;
    for (std::size_t li = 0; li < lengths.size(); ++li) {
        const bool last = li + 1 == lengths.size();
        // Lines before the last also own the quad of their line feed, which keeps the next line's
        // start in step.
        const Line line(start, lengths[li] + (last ? 0 : 1));
        const int s = line.StartVertexIndex(), e = line.EndVertexIndex();
        // Makes l / 6 the number of characters without the line feed for both kinds of line. "abc"
        // and its line feed fill vertices 0 to 23, so l is 23; as the last line it ends at 17, and
        // the added 6 gives 23 again.
        const int l = e - s + (last ? 6 : 0);
        // An even count is centred between two letters: four move by -1.5, -0.5, 0.5 and 1.5 times
        // Spacing, three by -1, 0 and 1.
        const float h = (l / 6) % 2 ? 0.0f : 0.5f;
        for (int v = s; v <= e && v < size; ++v) {
            const int k = (v - s) / 6;
            float shift = 0;
            // Left keeps the first letter in place and Right the last. For "abc" the quotient in
            // the Right case, which C++ rounds towards zero, gives shifts of -2, -1 and 0 times
            // Spacing.
            if (align == Align::Left)
                shift = Spacing * static_cast<float>(k);
            else if (align == Align::Center)
                shift = Spacing * (static_cast<float>(k - l / 12) + h);
            else
                shift = Spacing * static_cast<float>((v - s - l) / 6 + 1);
            Engine::UIVertex& vert = list[static_cast<std::size_t>(v)];
            vert.position.x += shift;
            const int quad = v / 6, corner = v % 6;
            // The list has six vertices a quad and the mesh four. Corners 3 and 5 repeat 2 and 0,
            // so only 0, 1, 2 and 4 are written back.
            if (corner <= 2) vh.SetUIVertex(vert, 4 * quad + corner);
            if (corner == 4) vh.SetUIVertex(vert, 4 * quad + 3);
        }
        start = e + 1;
    }
}

// ---- ZWMagicText_WordSpace ----

void ZWMagicText_WordSpace::offset(float value) {
    if (value == space) return;
    space = value;
    if (auto g = graphic()) g->SetVerticesDirty();
}

void ZWMagicText_WordSpace::ModifyMesh(Engine::VertexHelper& vh) {
    if (!IsActive()) return;
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    auto text = GetComponent<Engine::Text>();
    if (!text) return;
    auto gen = text->cachedTextGenerator();
    const std::u16string whole = Engine::ToUtf16(text->text());
    const std::vector<Engine::UILineInfo> lines = gen->lines();
    // space counts in hundredths of the font size: 10 at size 20 adds 2 units a letter.
    const float u = space * static_cast<float>(text->fontSize()) / 100;
    const Align align = AlignmentOf(text->alignment());
    const float a = align == Align::Left ? 0.0f : align == Align::Center ? 0.5f : 1.0f;
    const bool rich = text->supportRichText();
    const int visible = gen->characterCountVisible();
    const long size = static_cast<long>(list.size());

    int b = 0;
    bool stop = false;
    for (std::size_t i = 0; i < lines.size() && !stop; ++i) {
        // Line starts are held to the length of this text because substr throws on a start past
        // the end; next never falls below first, so the length is not negative.
        const int first = std::clamp(lines[i].startCharIdx, 0, static_cast<int>(whole.size()));
        const int next = i + 1 < lines.size()
                             ? std::clamp(lines[i + 1].startCharIdx, first, static_cast<int>(whole.size()))
                             : static_cast<int>(whole.size());
        const std::u16string own =
            whole.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(next - first));
        std::u16string t = own;
        int m = static_cast<int>(t.size());
        // A line that runs past the visible characters is cut there, with one blank in place of
        // the rest.
        if (visible - b < m) {
            t = t.substr(0, static_cast<std::size_t>(std::max(visible - b, 0))) + u" ";
            m = static_cast<int>(t.size());
        }
        std::vector<Match> tags;
        if (rich) {
            tags = Tags(t);
            for (const Match& g : tags) m -= g.length;
        }
        const int g = !own.empty() && (own.back() == u' ' || own.back() == u'\n') ? 1 : 0;
        // Moves the line back by its share of the added width, a trailing blank or line feed
        // taking no part. "abcd " centred has m = 5 and g = 1, so base is -1.5u and the letters
        // move by -1.5u to 1.5u.
        const float base = a * u * static_cast<float>(g - (m - 1));
        int f = 0;
        std::size_t nextTag = 0;
        for (int p = 0; p < static_cast<int>(t.size()); ++p, ++b, ++f) {
            // Jumps to the tag's last character, and the loop's own step then leaves it. --f
            // cancels the coming ++f, so a tag uses up quads in b but adds no spacing.
            if (rich && nextTag < tags.size() && tags[nextTag].start == p) {
                p += tags[nextTag].length - 1;
                b += tags[nextTag].length - 1;
                --f;
                ++nextTag;
            }
            // Quads can be fewer than characters. Once one is missing the later ones are too, so
            // both loops end.
            if (6L * b + 5 >= size) {
                stop = true;
                break;
            }
            for (int k = 0; k < 6; ++k)
                list[static_cast<std::size_t>(6 * b + k)].position.x += base + u * static_cast<float>(f);
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(list);
}

// ---- ZWLineBreak ----

void ZWLineBreak::SetText() {
    if (!isLineBreak) return;
    if (!text) throw Engine::NullError("ZWLineBreak has no text");
    const std::string s = text->text();
    const std::size_t length = Engine::Utf16Length(s);
    // Tested before the cast below, which would turn a negative index into a huge one and append
    // the break instead.
    if (lineBreakIndex < 0) throw Engine::OutOfRangeError("lineBreakIndex is negative");
    if (length < static_cast<std::size_t>(lineBreakIndex)) {
        text->text(s + "\n");
        return;
    }
    // The index counts UTF-16 units while the string holds bytes, hence the conversion. Index 2 in
    // "abcd" gives "ab", a line feed and "cd"; a second call adds a second break.
    const std::size_t at = Engine::Utf16ToByteIndex(s, static_cast<std::size_t>(lineBreakIndex));
    text->text(s.substr(0, at) + "\n" + s.substr(at));
}

} // namespace Yarlo

// ---- NonBreakingSpaceTextComponent ----

void NonBreakingSpaceTextComponent::OnStart() {
    text_ = GetComponent<KalvetText>();
    if (!text_) return;
    Engine::Ref<NonBreakingSpaceTextComponent> self(this);
    // Kept in a member because OnDestroy has to unregister this same callback.
    listener_ = [self] {
        if (self) self->Replace();
    };
    text_->RegisterDirtyVerticesCallback(listener_);
    // The text may already hold spaces set before the listener was registered.
    Replace();
}

void NonBreakingSpaceTextComponent::OnDestroy() {
    if (text_) text_->UnregisterDirtyVerticesCallback(listener_);
}

void NonBreakingSpaceTextComponent::Replace() {
    if (!text_) return;
    std::string s = text_->text();
    // This also ends the recursion: setting the text below can bring the listener back, which then
    // finds no space. no_breaking_space() must therefore contain no plain space.
    if (s.find(' ') == std::string::npos) return;
    std::string out;
    out.reserve(s.size() + 8);
    // Going byte by byte works in UTF-8, where the space byte does not occur inside a longer
    // character.
    for (char c : s) {
        if (c == ' ')
            out += no_breaking_space();
        else
            out += c;
    }
    text_->text(out);
}

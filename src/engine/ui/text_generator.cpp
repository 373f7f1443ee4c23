/*
 * Turns a string with markup into vertices, character positions and line records, or only into a
 * preferred width or height. Prepare parses the text and finds glyphs and break opportunities,
 * Layout sizes the characters and splits them into lines, and Emit places them. Each stage reads
 * what the one before left in the members, so the order is fixed; the measuring calls stop after
 * Layout. Glyphs are sized in whole pixels, and their measures are divided by the scale factor to
 * get back to text units.
 */
#include "engine/ui/text_generator.h"

#include "engine/base/text.h"

#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Engine {

namespace {

// A measure as a whole number of pixels, held inside int's range: a script may set any size.
int WholePixels(double v) {
    // NaN is the one value unequal to itself. It would pass through std::clamp, and casting it to
    // int is undefined.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0 || c == 0x2002 || c == 0x2003 || c == 0x2009;
}
// These characters get no glyph and no advance, but they still count as units of the text.
bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F || c == 0x200B || c == 0xFEFF;
}

// Four vertices on one point cover no area. They keep quad numbers in step with UTF-16 units when
// the text is not compact.
void EmptyQuad(std::vector<UIVertex>& out, Vector2 at, Color32 c) {
    UIVertex v;
    v.position = {at.x, at.y, 0};
    v.color = c;
    for (int k = 0; k < 4; ++k) out.push_back(v);
}

bool IsRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The break opportunities after each character. The line breaker stops the process on two kinds
// of character that any chat line can hold: a regional indicator (half of a flag) next to any
// other character fails its table lookup, and U+FFFF is its end-of-text mark. So it sees stand-ins
// of the same standing (an ideograph breaks on both sides as a flag does; U+FFFD is unknown, as
// U+FFFF is), and the rule for flags is applied here: no break inside a pair of indicators.
void FindBreaks(const std::vector<std::uint32_t>& cps, std::vector<char>& breaks) {
    // A static's initializer runs once, so the library's tables are set up before the first use
    // and not again.
    static bool inited = [] {
        init_linebreak();
        return true;
    }();
    (void)inited;
    breaks.assign(cps.size(), LINEBREAK_NOBREAK);
    if (cps.empty()) return;
    std::vector<utf32_t> safe(cps.begin(), cps.end());
    for (utf32_t& c : safe) {
        if (IsRegionalIndicator(c))
            c = 0x4E00;
        else if (c == 0xFFFF)
            c = 0xFFFD;
    }
    // Writes one break class per character, so breaks must already have the length of safe.
    set_linebreaks_utf32(safe.data(), safe.size(), "", breaks.data());
    for (std::size_t i = 0, run = 0; i < cps.size(); ++i) {
        run = IsRegionalIndicator(cps[i]) ? run + 1 : 0;
        // An odd run means this indicator opens a pair. With four in a row, breaks after the first
        // and third are removed and the one after the second stays, so two flags can part but
        // neither is split.
        if (run % 2 == 1 && i + 1 < cps.size() && IsRegionalIndicator(cps[i + 1]))
            breaks[i] = LINEBREAK_NOBREAK;
    }
}

} // namespace

std::int64_t TextGenerator::glyphRenders() noexcept {
    return Font::glyphsDrawn();
}

void TextGenerator::glyphSource(GlyphSource* source) noexcept {
    if (source == source_) return;
    source_ = source;
    // An empty parsed_ fails the reuse test in Prepare, which forces a new parse even for the same
    // text.
    parsed_.clear(); // parse again, with or without the extra tags
}

void TextGenerator::Prepare(const std::string& text, const TextGenerationSettings& s) {
    Ref<Font> font = s.font ? s.font : Font::Default();
    // Size, scale and style are not part of this test because Layout applies them anew on each
    // call. The steps of a best-fit search therefore share one parse. Empty text leaves parsed_
    // empty and is parsed each time, at little cost.
    if (text == text_ && s.richText == rich_ && font == font_ && !parsed_.empty()) return;
    text_ = text;
    rich_ = s.richText;
    font_ = font;
    // Each stray byte becomes U+FFFD here, one unit as before, so no library below sees it.
    Markup::Parse(ValidUtf8(text), s.richText, parsed_, source_ ? &extras_ : nullptr);
    items_.clear();
    visibleCps_.clear();
    int unit = 0;
    for (std::size_t p = 0; p < parsed_.size(); ++p) {
        const MarkupChar& c = parsed_[p];
        if (!c.tag) {
            // Only characters that are not tags become items. source leads back to the parsed
            // entry, while unit is the UTF-16 offset with tags counted: in "<b>a" with rich text
            // on, the a has unit 3.
            Item it{};
            it.source = static_cast<int>(p);
            it.unit = unit;
            it.newline = c.codePoint == '\n' || c.codePoint == 0x2028 || c.codePoint == 0x2029;
            it.space = IsSpace(c.codePoint) || IsControl(c.codePoint);
            if (!it.newline && !IsControl(c.codePoint) && c.sprite < 0) it.glyph = font->Resolve(c.codePoint);
            items_.push_back(it);
            // Kept parallel to items_, one entry each, so that breaks_[i] below belongs to
            // items_[i].
            visibleCps_.push_back(static_cast<std::uint32_t>(c.codePoint));
        }
        unit += c.units;
    }
    FindBreaks(visibleCps_, breaks_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i].breakAfter = breaks_[i] == LINEBREAK_ALLOWBREAK || breaks_[i] == LINEBREAK_MUSTBREAK;
        items_[i].mustBreakAfter = breaks_[i] == LINEBREAK_MUSTBREAK && i + 1 < items_.size();
    }
}

// Fills lineList_, shownLines_ and totalHeight_ for one font size and returns whether the text
// fits, which is what the best-fit search asks. Needs Prepare first. Lines are filled greedily:
// characters are added until one passes the width, then the line ends at its last break
// opportunity.
bool TextGenerator::Layout(const TextGenerationSettings& s, float fontSize, bool wrap, bool measureOnly) {
    (void)measureOnly;
    Font& font = *font_;
    // Everything below divides by scale, so zero, negative, tiny or non-finite factors fall back
    // to 1.
    float scale = s.scaleFactor > 0.0001f && std::isfinite(s.scaleFactor) ? s.scaleFactor : 1;
    bool bold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
    bool italic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
    // Long texts tend to use few sizes; this asks the font once per pixel size. References into an
    // unordered_map survive later insertions, so base below stays valid.
    std::unordered_map<int, Font::LineMetrics> metrics;
    auto metricsAt = [&](int px) -> const Font::LineMetrics& {
        auto it = metrics.find(px);
        if (it == metrics.end()) it = metrics.emplace(px, font.Metrics(px)).first;
        return it->second;
    };
    auto pxOf = [&](float size) {
        // Size 15 at scale 1.5 is 22.5 and becomes 23 pixels. The measures of that 23 pixel glyph
        // are then divided by 1.5, so layout agrees with what is drawn.
        float v = std::round(size * scale);
        return static_cast<int>(std::clamp(v, 1.0f, 2048.0f));
    };
    for (Item& it : items_) {
        const MarkupChar& c = parsed_[static_cast<std::size_t>(it.source)];
        // A size from a tag wins over fontSize, so it stays fixed while best fit varies the rest.
        float size = c.size > 0 ? c.size : fontSize;
        it.px = pxOf(size);
        const Font::LineMetrics& m = metricsAt(it.px);
        it.ascender = m.ascender / scale;
        it.descender = m.descender / scale;
        it.height = m.height / scale;
        GlyphSource::Quad q;
        float spriteAdvance = 0;
        if (it.newline || IsControl(c.codePoint))
            it.advance = 0;
        else if (c.sprite >= 0)
            it.advance =
                source_ && source_->SpriteQuad(c.sprite, it.px, spriteAdvance, q) ? spriteAdvance / scale : 0;
        else
            it.advance = font.Advance(it.glyph, it.px, bold || c.bold, italic || c.italic) / scale;
    }
    float maxW = s.generationExtents.x;
    float maxH = s.generationExtents.y;
    lineList_.clear();
    int n = static_cast<int>(items_.size());
    for (int i = 0; i < n;) {
        int start = i, end = -1, lastBreak = -1;
        float x = 0;
        for (int j = i; j < n; ++j) {
            const Item& it = items_[static_cast<std::size_t>(j)];
            if (it.newline) {
                end = j + 1;
                break;
            }
            // j > start gives each line at least one item, however narrow the width. Spaces never
            // start a new line; they hang past the edge and are taken off the width later.
            if (wrap && j > start && x + it.advance > maxW + 0.001f && !it.space) {
                // With maxW 50 and advances of 10, "hello world" reaches 60 with the space, and w
                // would make 70. The break after the space ends the line at item 6, and w is
                // scanned again as the start of the next. Without an opportunity the word is split
                // before j.
                end = lastBreak >= start ? lastBreak + 1 : j;
                break;
            }
            x += it.advance;
            if (it.breakAfter) lastBreak = j;
        }
        if (end < 0) end = n;
        if (end <= start) end = start + 1;
        lineList_.push_back({start, end, 0, 0, 0, 0});
        i = end;
    }
    // A text ending in a line break has one more, empty line. Its first index is n, one past the
    // last item, which Emit has to check for. A text without items gets no lines at all.
    if (n > 0 && items_.back().newline) lineList_.push_back({n, n, 0, 0, 0, 0});
    const Font::LineMetrics& base = metricsAt(pxOf(fontSize));
    totalHeight_ = 0;
    shownLines_ = 0;
    bool fits = true;
    for (Line& l : lineList_) {
        float asc = 0, desc = 0, height = 0, width = 0, trailing = 0;
        bool any = false;
        for (int j = l.first; j < l.last; ++j) {
            const Item& it = items_[static_cast<std::size_t>(j)];
            asc = std::max(asc, it.ascender);
            // Descenders are zero or negative here, so ascender minus descender is the full glyph
            // height. The largest item on a line sets the measures for the whole line.
            desc = std::min(desc, it.descender);
            height = std::max(height, it.height);
            any = true;
            if (it.newline) continue;
            width += it.advance;
            // Any character that is not a space resets the count, so only spaces at the end are
            // left in it. Subtracting them keeps centred and right-aligned lines from shifting by
            // invisible width.
            trailing = it.space ? trailing + it.advance : 0;
        }
        // Only the empty line after a final line break has no items; it takes the height of the
        // font size itself.
        if (!any) {
            asc = base.ascender / scale;
            desc = base.descender / scale;
            height = base.height / scale;
        }
        l.width = width - trailing;
        l.ascender = asc;
        l.descender = desc;
        l.advance = height * (std::isfinite(s.lineSpacing) ? s.lineSpacing : 1);
        // Wrapping holds lines to maxW except where a line's first item alone is wider, so that is
        // the case caught here.
        if (wrap && l.width > maxW + 0.001f) fits = false;
    }
    // Lines that fit the height; the last one needs only its glyph height, not its spacing.
    float used = 0;
    for (std::size_t k = 0; k < lineList_.size(); ++k) {
        const Line& l = lineList_[k];
        float need = used + (l.ascender - l.descender);
        // With glyph height 20, line advance 24 and maxH 50, the needs are 20, 44 and 68, so two
        // lines show. Stopping at the first line that fails makes the shown lines a prefix, which
        // Emit counts on.
        if (s.verticalOverflow == VerticalWrapMode::Truncate && need > maxH + 0.01f) {
            fits = false;
            break;
        }
        used += l.advance;
        ++shownLines_;
    }
    totalHeight_ = 0;
    for (std::size_t k = 0; k < lineList_.size(); ++k) {
        const Line& l = lineList_[k];
        // Counts all lines, shown or not, since GetPreferredHeight returns it. The last line takes
        // at least its glyph height, so a small lineSpacing does not cut into it.
        totalHeight_ += k + 1 == lineList_.size() ? std::max(l.advance, l.ascender - l.descender) : l.advance;
    }
    return fits;
}

// Places what Layout left for the same settings and rebuilds its output from nothing, so it can
// run twice in a row. It walks parsed_, tags included, because chars_ needs one entry per UTF-16
// unit.
void TextGenerator::Emit(const TextGenerationSettings& s, float fontSize) {
    (void)fontSize;
    verts_.clear();
    chars_.clear();
    lines_.clear();
    Font& font = *font_;
    float scale = s.scaleFactor > 0.0001f && std::isfinite(s.scaleFactor) ? s.scaleFactor : 1;
    // Rounds to the pixel grid and back: at scale 1.5, 10.2 becomes 15.3, then 15, then 10.
    auto snap = [scale](float v) { return std::round(v * scale) / scale; };
    bool bold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
    bool italic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
    float w = std::isfinite(s.generationExtents.x) ? s.generationExtents.x : 0;
    float h = std::isfinite(s.generationExtents.y) ? s.generationExtents.y : 0;
    // The origin is the pivot. A 200 x 100 box with pivot (0.5, 0.5) has its left edge at -100 and
    // its top at 50.
    float x0 = -s.pivot.x * w, top = (1 - s.pivot.y) * h;
    int anchor = static_cast<int>(s.textAnchor);
    // Reads the anchor as a 3 x 3 grid, row by row, so it depends on the order of the enum. A
    // value of 4 gives 0.5 and 0.5, the middle.
    float alignX = (anchor % 3) * 0.5f, alignY = (anchor / 3) * 0.5f;
    float shown = 0;
    for (int k = 0; k < shownLines_; ++k) {
        const Line& l = lineList_[static_cast<std::size_t>(k)];
        shown += k + 1 == shownLines_ ? std::max(l.advance, l.ascender - l.descender) : l.advance;
    }
    // Shares out the free height: h 100 with 40 shown and alignY 0.5 starts 30 below the top. Text
    // taller than the box makes the difference negative and spills evenly over both edges when
    // centred.
    float yTop = snap(top - (h - shown) * alignY);
    Vector2 atlas = Font::atlasSize();
    Color32 baseColor = Color32::FromColor(s.color);
    // Starts inside out, so lo.x > hi.x at the end means that no glyph was drawn.
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};

    // Where each line starts, and its baseline.
    std::vector<float> lineX(lineList_.size()), lineBase(lineList_.size()), lineTop(lineList_.size());
    float y = yTop;
    // Covers the lines that are cut off too, as line records are written for all of them. y itself
    // stays unrounded, so snapping errors do not add up from line to line.
    for (std::size_t k = 0; k < lineList_.size(); ++k) {
        const Line& l = lineList_[k];
        lineTop[k] = y;
        lineBase[k] = snap(y - l.ascender);
        lineX[k] = snap(x0 + (w - l.width) * alignX);
        y -= l.advance;
        UILineInfo info;
        // The empty last line has no item to ask, so it starts at the full length of the text in
        // units.
        info.startCharIdx = l.first < static_cast<int>(items_.size())
                                ? items_[static_cast<std::size_t>(l.first)].unit
                                : static_cast<int>(Utf16LengthOf());
        info.height = WholePixels(l.advance);
        info.topY = lineTop[k];
        lines_.push_back(info);
    }
    std::vector<int> lineOfItem(items_.size(), 0);
    for (std::size_t k = 0; k < lineList_.size(); ++k)
        for (int j = lineList_[k].first; j < lineList_[k].last; ++j)
            lineOfItem[static_cast<std::size_t>(j)] = static_cast<int>(k);

    int line = 0, item = 0;
    float pen = lineList_.empty() ? snap(x0) : lineX[0];
    visible_ = 0;
    bool cut = false;
    for (std::size_t p = 0; p < parsed_.size(); ++p) {
        const MarkupChar& c = parsed_[p];
        Color32 color = baseColor;
        // The tag's alpha is multiplied by the text's, so fading the text fades coloured parts as
        // well: 128 with 128 gives 64.
        if (c.hasColor)
            color = {c.color.r, c.color.g, c.color.b,
                     static_cast<std::uint8_t>(c.color.a * baseColor.a / 255)};
        // Tags take units but no width. One that falls between two lines sits at the end of the
        // earlier line, since line and pen only move on when the next item is reached.
        if (c.tag) {
            if (!cut) {
                float ty = lineList_.empty() ? yTop : lineTop[static_cast<std::size_t>(line)];
                for (int u = 0; u < c.units; ++u) {
                    chars_.push_back({{pen, ty}, 0});
                    if (!s.compact)
                        EmptyQuad(verts_,
                                  {pen, lineList_.empty() ? yTop : lineBase[static_cast<std::size_t>(line)]},
                                  color);
                }
                visible_ += c.units;
            } else {
                for (int u = 0; u < c.units; ++u) chars_.push_back({{pen, 0}, 0});
            }
            continue;
        }
        const Item& it = items_[static_cast<std::size_t>(item)];
        int l = lineOfItem[static_cast<std::size_t>(item)];
        ++item;
        // Stays set once reached, because the shown lines are a prefix. Later units still get a
        // chars_ entry to keep the indices whole, but no quad, and they are not counted in
        // visible_.
        if (l >= shownLines_) cut = true;
        if (cut) {
            for (int u = 0; u < c.units; ++u) chars_.push_back({{pen, 0}, it.advance});
            continue;
        }
        if (l != line) {
            line = l;
            pen = lineX[static_cast<std::size_t>(l)];
        }
        float baseline = lineBase[static_cast<std::size_t>(l)];
        chars_.push_back({{pen, lineTop[static_cast<std::size_t>(l)]}, it.advance});
        const Font::Image* img = nullptr;
        GlyphSource::Quad q;
        bool sourced = false;
        // With a source set, glyphs and pictures both come from it and the font's own images are
        // not used. Anything it declines falls through to the empty quad.
        if (source_ && !it.newline && !it.space) {
            float adv = 0;
            sourced = c.sprite >= 0 ? source_->SpriteQuad(c.sprite, it.px, adv, q)
                                    : source_->GlyphQuad(it.glyph, it.px, bold || c.bold, q);
        } else if (!it.newline && !it.space && c.sprite < 0) {
            // Rendering may renew the atlas and move glyphs already placed; Populate checks for
            // that after Emit.
            img = font.Render(it.glyph, it.px, bold || c.bold, italic || c.italic);
        }
        if (sourced) {
            // The source's quad is in pixels relative to the pen and the baseline, hence the
            // division by scale.
            float left = pen + q.left / scale, right = pen + q.right / scale;
            float gt = baseline + q.top / scale, bottom = baseline + q.bottom / scale;
            // Italics lean the glyph about its baseline; pictures stand upright.
            float lean = (italic || c.italic) && c.sprite < 0 ? 0.21f : 0;
            UIVertex v;
            // White keeps the picture's own colours, while its alpha still follows the text.
            v.color = c.sprite >= 0 ? Color32{255, 255, 255, color.a} : color;
            v.uv1 = q.uv1;
            // Corners run top left, top right, bottom right, bottom left; whoever builds triangles
            // from verts_ relies on this order.
            v.position = {left + (gt - baseline) * lean, gt, 0}, v.uv0 = {q.uvMin.x, q.uvMax.y};
            verts_.push_back(v);
            v.position = {right + (gt - baseline) * lean, gt, 0}, v.uv0 = {q.uvMax.x, q.uvMax.y};
            verts_.push_back(v);
            v.position = {right + (bottom - baseline) * lean, bottom, 0}, v.uv0 = {q.uvMax.x, q.uvMin.y};
            verts_.push_back(v);
            v.position = {left + (bottom - baseline) * lean, bottom, 0}, v.uv0 = {q.uvMin.x, q.uvMin.y};
            verts_.push_back(v);
            lo = {std::min(lo.x, left), std::min(lo.y, bottom)};
            hi = {std::max(hi.x, right), std::max(hi.y, gt)};
        } else if (img) {
            float left = pen + static_cast<float>(img->bearingX) / scale;
            float gt = baseline + static_cast<float>(img->bearingY) / scale;
            float right = left + static_cast<float>(img->width) / scale;
            float bottom = gt - static_cast<float>(img->height) / scale;
            float u0 = static_cast<float>(img->x) / atlas.x,
                  u1 = static_cast<float>(img->x + img->width) / atlas.x;
            float vt = static_cast<float>(img->y + img->height) / atlas.y,
                  vb = static_cast<float>(img->y) / atlas.y;
            UIVertex v;
            v.color = color;
            v.position = {left, gt, 0}, v.uv0 = {u0, vt};
            verts_.push_back(v);
            v.position = {right, gt, 0}, v.uv0 = {u1, vt};
            verts_.push_back(v);
            v.position = {right, bottom, 0}, v.uv0 = {u1, vb};
            verts_.push_back(v);
            v.position = {left, bottom, 0}, v.uv0 = {u0, vb};
            verts_.push_back(v);
            lo = {std::min(lo.x, left), std::min(lo.y, bottom)};
            hi = {std::max(hi.x, right), std::max(hi.y, gt)};
        } else if (!s.compact) {
            EmptyQuad(verts_, {pen, baseline}, color);
        }
        // The second half of a surrogate pair shows nothing.
        for (int u = 1; u < c.units; ++u) {
            // Placed after the character with zero width, so adding up the widths counts the
            // character once.
            chars_.push_back({{pen + it.advance, lineTop[static_cast<std::size_t>(l)]}, 0});
            if (!s.compact) EmptyQuad(verts_, {pen + it.advance, baseline}, color);
        }
        visible_ += c.units;
        pen += it.advance;
    }
    extents_ = lo.x > hi.x ? Engine::Rect() : Engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

// Tags are included, to match the unit offsets set in Prepare.
std::size_t TextGenerator::Utf16LengthOf() const {
    std::size_t n = 0;
    for (const MarkupChar& c : parsed_) n += c.units;
    return n;
}

bool TextGenerator::Populate(std::string text, TextGenerationSettings s) {
    // The negated test sends NaN to 1 along with zero and negative sizes.
    if (!(s.fontSize > 0) || !std::isfinite(s.fontSize)) s.fontSize = 1;
    s.fontSize = std::min(s.fontSize, Markup::kMaxSize);
    Prepare(text, s);
    bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    float size = s.fontSize;
    if (s.resizeTextForBestFit) {
        // A minimum above the maximum, or above 500, wins: hi is raised to lo and one size is
        // tried.
        int lo = std::max(1, s.resizeTextMinSize), hi = std::max(lo, std::min(s.resizeTextMaxSize, 500));
        int best = lo;
        // Binary search for the largest size that fits, on the premise that a smaller one fits
        // whenever a larger one does. From 10 to 40 with 30 the largest that fits, it tries 25,
        // 33, 29, 31 and 30. If nothing fits, best stays at the minimum; if both overflow modes
        // allow overflow, everything fits and it ends at the maximum.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            if (Layout(s, static_cast<float>(mid), wrap, true)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        size = static_cast<float>(best);
        bestFitSize_ = best;
    } else {
        bestFitSize_ = WholePixels(std::trunc(size));
    }
    // Needed after the search as well, because the members hold the last size tried, which may be
    // one that failed.
    Layout(s, size, wrap, false);
    auto atlasNow = [this] { return source_ ? source_->generation() : Font::atlasGeneration(); };
    // Must be read before Emit, or a change during drawing would go unnoticed.
    std::uint64_t generation = atlasNow();
    Emit(s, size);
    // The atlas was cleared while this text drew: its earlier glyphs moved, so draw it again.
    if (generation != atlasNow()) Emit(s, size);
    return static_cast<bool>(font_);
}

float TextGenerator::GetPreferredWidth(std::string text, TextGenerationSettings s) {
    Prepare(text, s);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    // Without wrapping, lines end only at line breaks in the text, so the widest one is the
    // answer. Measuring replaces the line list but leaves the vertices and characters of an
    // earlier Populate.
    Layout(s, std::min(std::max(s.fontSize, 1.0f), Markup::kMaxSize), false, true);
    float w = 0;
    for (const Line& l : lineList_) w = std::max(w, l.width);
    return w;
}

float TextGenerator::GetPreferredHeight(std::string text, TextGenerationSettings s) {
    Prepare(text, s);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    // Wraps at generationExtents.x as drawing would, but at the plain font size: best fit is not
    // searched here.
    Layout(s, std::min(std::max(s.fontSize, 1.0f), Markup::kMaxSize),
           s.horizontalOverflow == HorizontalWrapMode::Wrap, true);
    return totalHeight_;
}

} // namespace Engine

// Distance-field texts: the fields FreeType draws, the sprite and link tags, one draw for glyphs
// and pictures, links under a point on every line of a wrapped link, preferred sizes that match
// the layout, and pictures that stay sharp from half to four times their size.
#include "engine/base/text.h"
#include "engine/graphics/graphics.h"
#include "engine/ui/distance_field_text.h"
#include "engine/ui/layout.h"
#include "engine/ui/markup.h"

#include "engine/ui/ui_fixture.h"
#include <set>

using namespace UiTesting;

namespace {

// Every test starts on a canvas covered by one white sheet, so black text can be measured by
// reading the red channel alone: paper reads near 1 and ink near 0. The sheet also costs one draw
// call, which the draw counts include.
struct DistanceField : UiFixture {
    Ref<Canvas> canvas;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
        MakeImage(canvas->transform(), {270, 480}, {540, 960}, {1, 1, 1, 1}, "Paper");
    }

    // Both anchors sit in the parent's lower left corner and the pivot in the middle, so pos is
    // the centre of the rectangle. The tests depend on this when they turn layout coordinates,
    // which are measured from the pivot, into screen points by adding pos.
    Ref<DistanceFieldText> MakeText(Vector2 pos, Vector2 size, const std::string& text, float fontSize = 36) {
        auto rt = UI::CreateObject("Text", canvas->transform());
        rt->anchorMin({0, 0});
        rt->anchorMax({0, 0});
        rt->pivot({0.5f, 0.5f});
        rt->sizeDelta(size);
        rt->anchoredPosition(pos);
        auto t = rt->sceneObject()->AddComponent<DistanceFieldText>();
        t->fontSize(fontSize);
        t->color({0, 0, 0, 1});
        t->text(text);
        return t;
    }

    // A 2 x 2 sheet of plain colours: red, green / blue, yellow.
    static Ref<SpriteAsset> Sheet() {
        // Pixel rows run from the bottom up, so the rows from y = 32 on are the upper half. Pixel
        // (40, 40) has index 40 * 64 + 40 = 2600 and is green. The names follow reading order from
        // the top left, which makes <sprite=1> the green cell.
        auto tex = MakeRef<Texture2D>(64, 64, TextureFormat::RGBA32, false);
        std::vector<Color32> px(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                px[static_cast<std::size_t>(y * 64 + x)] =
                    y >= 32 ? (x < 32 ? Color32{255, 0, 0, 255} : Color32{0, 255, 0, 255})
                            : (x < 32 ? Color32{0, 0, 255, 255} : Color32{255, 255, 0, 255});
        tex->SetPixels32(px);
        tex->Apply(false);
        return SpriteAsset::FromGrid(tex, 2, 2, {"red", "green", "blue", "yellow"});
    }

    // Ink in a screen box: how many pixels are dark, and how many of those are only partly so.
    struct Ink {
        int full = 0, partial = 0;
    };
    // The box is half open: x1 and y1 are not read, so (0, 0, width, height) covers the whole
    // screen. Only red is looked at, so the counts mean ink only for black text on white. A value
    // of 0.05 is full, 0.5 is partial and 0.95 is paper.
    static Ink InkIn(const Ref<Texture2D>& shot, int x0, int y0, int x1, int y1) {
        Ink ink;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                float v = shot->GetPixel(x, y).r;
                if (v < 0.1f)
                    ++ink.full;
                else if (v < 0.9f)
                    ++ink.partial;
            }
        return ink;
    }
};

} // namespace

TEST_F(DistanceField, FreeTypeDrawsFieldsHighInsideAndTheAtlasKeepsItsSizeWhenCleared) {
    Ref<Font> f = Font::Default();
    Font::DistanceField field;
    // The assertion must stop the test on failure, because the pixels are indexed right after it.
    ASSERT_TRUE(f->RenderDistanceField(f->Resolve(U'l'), 48, 6, field));
    // The middle of an 'l' is inside; the field's corners lie a spread outside the outline.
    int mid = field.pixels[static_cast<std::size_t>(field.height / 2 * field.width + field.width / 2)];
    EXPECT_GT(mid, 160);
    EXPECT_LT(field.pixels[0], 40);
    EXPECT_FALSE(f->RenderDistanceField(f->Resolve(U' '), 48, 6, field)) << "a space has no outline";

    auto asset = DistanceFieldFont::CreateFontAsset(Font::Default(), 48, 6, 256);
    EXPECT_TRUE(asset->TryAddCharacters("Hello 你好"));
    EXPECT_EQ(asset->glyphCount(), 6); // H e l o 你 好 (the space and the second l draw nothing)
    // This counts drawing work, while glyphCount counts what the atlas holds. Comparing it before
    // and after a repeated request shows that known characters are not drawn again.
    std::int64_t drawn = asset->glyphsDrawn();
    asset->TryAddCharacters("Hello");
    EXPECT_EQ(asset->glyphsDrawn(), drawn) << "each glyph is drawn once";
    // Filling the small atlas grows it once; clearing then keeps the grown size.
    std::string many;
    // Sixty neighbouring Chinese characters are enough to overflow the first atlas. At roughly 60
    // pixels a cell (48 plus a spread of 6 on both sides) a side of 256 has room for about 4 x 4
    // of them, a side of 512 for about 8 x 8.
    for (char32_t c = 0x4E00; c < 0x4E00 + 60; ++c) AppendUtf8(many, c);
    asset->TryAddCharacters(many);
    EXPECT_EQ(asset->atlasWidth(), 512);
    asset->ClearFontAssetData();
    EXPECT_EQ(asset->glyphCount(), 0);
    EXPECT_EQ(asset->atlasWidth(), 512);
    EXPECT_EQ(asset->atlasTexture()->width(), 512);
    // A sampling size as small as 4 is refused with an exception and yields no asset.
    EXPECT_THROW(DistanceFieldFont::CreateFontAsset(Font::Default(), 4), ArgumentError);
}

TEST_F(DistanceField, SpriteAndLinkTagsAreReadOnlyWhereAsked) {
    // A tag that cannot be read stays in the text letter by letter: a negative or non-numeric
    // sprite, a link without an id, a closing tag with nothing open. A link that is never closed
    // is still a link and runs to the end.
    struct Case {
        const char* in;
        std::string shown; // '#' stands for a sprite
        std::vector<std::string> links;
    } cases[] = {
        {"a<sprite=3>b", "a#b", {}},
        {"<sprite index=12>", "#", {}},
        {"<sprite=-1><sprite=x></sprite>", "<sprite=-1><sprite=x></sprite>", {}},
        {"<link=\"u:1\">Ann</link> and <link=web>site</link>", "Ann and site", {"u:1", "web"}},
        {"<link>x</link>", "<link>x</link>", {}},
        {"</link>x", "</link>x", {}},
        {"<link=a>open to the end", "open to the end", {"a"}},
    };
    for (const Case& c : cases) {
        std::vector<MarkupChar> chars;
        MarkupExtras extras;
        // Passing extras is what switches the sprite and link tags on. The call without it at the
        // end of this test leaves the same tags as ordinary characters.
        Markup::Parse(c.in, true, chars, &extras);
        std::string shown;
        int units = 0;
        for (const MarkupChar& m : chars) {
            // Tags are summed too, although they show nothing, because positions in the source
            // text are found by adding up units. For "a<sprite=3>b" that is 1 + 10 + 1 = 12.
            units += m.units;
            if (m.sprite >= 0)
                shown += '#';
            else if (!m.tag)
                AppendUtf8(shown, m.codePoint);
        }
        EXPECT_EQ(shown, c.shown) << c.in;
        EXPECT_EQ(extras.linkIds, c.links) << c.in;
        EXPECT_EQ(units, static_cast<int>(Utf16Length(c.in))) << "a sprite counts its tag's units: " << c.in;
    }
    // Plain texts know neither tag.
    std::vector<MarkupChar> chars;
    Markup::Parse("<sprite=1><link=a>x</link>", true, chars);
    for (const MarkupChar& m : chars) EXPECT_FALSE(m.tag);
}

TEST_F(DistanceField, GlyphsAndSpritesDrawInOneDrawAndLinksAreFoundOnEveryLine) {
    auto sprites = Sheet();
    auto t =
        MakeText({270, 600}, {300, 300}, "Go <sprite=1> <link=\"shop:7\">open the big shop now</link> ok");
    t->spriteAsset(sprites);
    Frames(2);
    EXPECT_EQ(Graphics::drawCalls(), 2) << "the paper, then glyphs and the picture in one draw";
    auto shot = Shot();
    Save("distance_field_sprite_link.png");
    // The green picture stands on the first line.
    int green = 0;
    // The rectangle is 300 high around y = 600, so these rows are its upper half and the columns
    // its full width. White paper also has high green, so red and blue must be low as well.
    for (int y = 600; y < 750; ++y)
        for (int x = 120; x < 420; ++x) {
            Color c = shot->GetPixel(x, y);
            if (c.g > 0.8f && c.r < 0.2f && c.b < 0.2f) ++green;
        }
    EXPECT_GT(green, 200);

    ASSERT_EQ(t->linkCount(), 1);
    EXPECT_EQ(t->GetLinkID(0), "shop:7");
    EXPECT_EQ(t->GetLinkText(0), "open the big shop now");
    EXPECT_THROW(t->GetLinkID(1), ArgumentError);
    // Each character of the link, on whichever line it fell, finds it; the words around do not.
    auto gen = t->textGenerator();
    // This list is indexed by UTF-16 unit of the source text, tags included, so a position counted
    // in the markup can be used directly as an index.
    auto chars = gen->characters();
    auto lines = gen->lines();
    ASSERT_GE(lines.size(), 2u) << "the link wraps";
    std::string plain = "Go <sprite=1> <link=\"shop:7\">";
    // The prefix has 3 + 10 + 1 + 15 = 29 units and the link text 21, so the link covers units 29
    // to 49.
    int first = static_cast<int>(Utf16Length(plain));
    int last = first + static_cast<int>(Utf16Length("open the big shop now")) - 1;
    std::set<int> linkLines;
    auto screenOf = [&](int unit) {
        // The rectangle's centre is at (270, 600) on screen.
        const UICharInfo& c = chars[static_cast<std::size_t>(unit)];
        int line = 0;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].startCharIdx <= unit) line = static_cast<int>(k);
        linkLines.insert(line);
        // Layout y grows upwards from the rectangle's centre, so half the line height is
        // subtracted from the top to hit the middle of the line.
        float y =
            lines[static_cast<std::size_t>(line)].topY - lines[static_cast<std::size_t>(line)].height * 0.5f;
        return Vector3{270 + c.cursorPos.x + c.charWidth * 0.5f, 600 + y, 0};
    };
    for (int u = first; u <= last; ++u)
        EXPECT_EQ(t->FindIntersectingLink(screenOf(u), Ref<Camera>()), 0) << "unit " << u;
    // This proves that the loop above really tested more than one line. It has to come before the
    // next calls, since screenOf also records the line of each unit it is asked about, and 'G'
    // would add the first line by itself.
    EXPECT_GE(linkLines.size(), 2u);
    EXPECT_EQ(t->FindIntersectingLink(screenOf(0), Ref<Camera>()), -1) << "'G' is no link";
    EXPECT_EQ(t->FindIntersectingLink(screenOf(static_cast<int>(Utf16Length(t->text())) - 1), Ref<Camera>()),
              -1);
    // The rectangle spans 120 to 420 across and 450 to 750 up, so this point misses it altogether.
    EXPECT_EQ(t->FindIntersectingLink(Vector3{10, 10, 0}, Ref<Camera>()), -1);
}

TEST_F(DistanceField, PreferredHeightIsTheLaidOutHeightAtTheRectanglesWidth) {
    // The authored height of 10 is too small for even one line, so the height checked below can
    // only come from the fitter.
    auto t = MakeText({270, 480}, {400, 10},
                      "一行聊天文字, with English words that wrap <sprite=0> 还有更多的中文字符");
    t->spriteAsset(Sheet());
    auto fitter = t->sceneObject()->AddComponent<ContentSizeFitter>();
    fitter->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    t->alignment(TextAlignmentOptions::MidlineLeft);
    Frames(2);
    float measured = t->preferredHeight();
    EXPECT_NEAR(t->rectTransform()->rect().height, measured, 0.01f);
    auto lines = t->textGenerator()->lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(t->textGenerator()->characterCountVisible(), t->textGenerator()->characterCount());
    // Lines fill the rectangle from its top to its bottom.
    float top = lines.front().topY, bottom = lines.back().topY - static_cast<float>(lines.back().height);
    // The two checks together fix both edges. With a measured height of 120 the first line must
    // start near +60 and the last must end near -60, as the pivot is in the middle.
    EXPECT_NEAR(top - bottom, measured, 1.5f);
    EXPECT_NEAR(top, measured * 0.5f, 1.5f);
    Vector2 values = t->GetPreferredValues("one line", 400, 0);
    EXPECT_NEAR(values.y, static_cast<float>(lines.front().height), 1.5f);
    EXPECT_GT(values.x, 50);
    // The width answer follows the text itself and not the 400 offered, so the longer line must
    // report more.
    EXPECT_LT(values.x, t->GetPreferredValues("one line, a longer one", 400, 0).x);
}

TEST_F(DistanceField, AlignmentCodesPlaceTheText) {
    struct Case {
        TextAlignmentOptions a;
        // The raw codes 4097 and 4100 in the table must act as middle left and middle right, so
        // casting a stored number has to work. Baseline counts as centred in the bottom row here.
        int col, row; // 0 left/top, 1 centre/middle, 2 right/bottom
    } cases[] = {
        {TextAlignmentOptions::TopLeft, 0, 0},           {TextAlignmentOptions::MidlineLeft, 0, 1},
        {TextAlignmentOptions::MidlineRight, 2, 1},      {TextAlignmentOptions::Center, 1, 1},
        {TextAlignmentOptions::BottomRight, 2, 2},       {static_cast<TextAlignmentOptions>(4097), 0, 1},
        {static_cast<TextAlignmentOptions>(4100), 2, 1}, {TextAlignmentOptions::Baseline, 1, 2}};
    auto t = MakeText({270, 480}, {400, 200}, "Hi");
    for (const Case& c : cases) {
        t->alignment(c.a);
        // The layout is rebuilt at once, so the extents can be read without running a frame after
        // each change.
        t->ForceMeshUpdate();
        Rect r = t->textGenerator()->rectExtents();
        // This is the middle of the text relative to the middle of the 400 x 200 rectangle. A
        // left-aligned text 40 wide starts at -200 and has cx = -180, which is below -100 and so
        // falls in column 0.
        float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
        EXPECT_NEAR(cx, -200 + 200 * c.col, 180) << static_cast<int>(c.a);
        EXPECT_EQ(cx < -100 ? 0 : cx > 100 ? 2 : 1, c.col) << static_cast<int>(c.a);
        EXPECT_EQ(cy > 50 ? 0 : cy < -50 ? 2 : 1, c.row) << static_cast<int>(c.a);
    }
}

TEST_F(DistanceField, SharpFromHalfToFourTimesInChineseAndEnglish) {
    auto t = MakeText({270, 480}, {500, 120}, "Sharp 清晰", 40);
    t->alignment(TextAlignmentOptions::Center);
    t->enableWordWrapping(false);
    for (float scale : {0.5f, 1.0f, 2.0f, 4.0f}) {
        // Only the transform grows while the font size stays 40, so this tests how the same glyph
        // fields look when magnified.
        t->rectTransform()->localScale({scale, scale, 1});
        Frames(1);
        auto shot = Shot();
        Save("distance_field_sharp_" + std::to_string(static_cast<int>(scale * 10)) + ".png");
        Ink ink = InkIn(shot, 0, 0, width, height);
        // This also guards the division below against a screen without any solid ink.
        ASSERT_GT(ink.full, 20) << scale;
        // An edge stays about one pixel soft: the soft pixels grow with the outline's length
        // (the scale), the solid ones with its area (the scale squared).
        float soft = static_cast<float>(ink.partial) / static_cast<float>(ink.full);
        // Doubling the scale about doubles the soft pixels and quadruples the solid ones, so the
        // ratio halves, for example from 0.4 at scale 2 to 0.2 at scale 4. The limits tighten
        // accordingly. At smaller scales thin strokes are mostly edge, so only the presence of ink
        // is checked.
        if (scale >= 2) EXPECT_LT(soft, 0.45f) << scale;
        if (scale >= 4) {
            EXPECT_LT(soft, 0.2f) << scale;
            // A bitmap text blown up as far is soft over several pixels.
            t->enabled(false);
            auto rt = UI::CreateObject("Bitmap", canvas->transform());
            rt->anchorMin({0, 0});
            rt->anchorMax({0, 0});
            rt->sizeDelta({500, 120});
            rt->anchoredPosition({270, 480});
            rt->localScale({scale, scale, 1});
            auto bitmap = rt->sceneObject()->AddComponent<Text>();
            bitmap->fontSize(40);
            bitmap->color({0, 0, 0, 1});
            bitmap->alignment(TextAnchor::MiddleCenter);
            bitmap->horizontalOverflow(HorizontalWrapMode::Overflow);
            bitmap->text("Sharp 清晰");
            Frames(1);
            Save("bitmap_text_blown_up_40.png");
            Ink blown = InkIn(Shot(), 0, 0, width, height);
            EXPECT_GT(static_cast<float>(blown.partial) / static_cast<float>(blown.full), soft * 2);
            rt->sceneObject()->SetActive(false);
            t->enabled(true);
        }
    }
    // Bold is thicker; grey stays grey.
    t->rectTransform()->localScale({1, 1, 1});
    t->color({0, 0, 0, 1});
    Frames(1);
    int plain = InkIn(Shot(), 0, 0, width, height).full;
    t->fontStyle(FontStyle::Bold);
    Frames(1);
    EXPECT_GT(InkIn(Shot(), 0, 0, width, height).full, plain * 1.15);
}

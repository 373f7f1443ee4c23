/*
 * Turns characters into glyph pictures in one shared atlas: Resolve picks a face and glyph,
 * Advance and Metrics measure, and Render rasterises through FreeType into memory that ApplyAtlas
 * later uploads. Faces, caches and the atlas sit in one process-wide library, so a Font holds
 * little more than face ids and fallbacks. Fontconfig supplies installed faces by pattern or by a
 * needed character. When the atlas fills or is cleared, the cached images go and the generation
 * rises, so callers must compare generations and call Render again. ApplyAtlas has to follow
 * rendering, or new glyphs stay out of the texture.
 */
#include "engine/ui/font.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace Engine {

namespace {

// An opened face, shared by all fonts and sizes that use it, so its current size is whatever the
// last user set.
struct Face {
    FT_Face face = nullptr;
    std::string data; // FreeType reads from memory that must outlive the face
    std::string name;
    // Size last set on the face, so that SetSize can skip repeats; 0 means none yet.
    int pixelSize = 0;
};

// A square RGBA page in memory with a shelf packer over it: glyphs go left to right from shelfX,
// and shelfH is the tallest one on the current row.
struct Atlas {
    int size = 1024;
    std::vector<std::uint8_t> pixels;
    Ref<Texture2D> texture;
    int shelfX = 1, shelfY = 1, shelfH = 0;
    // Set when pixels holds something the texture has not received yet.
    bool dirty = false;
    // Rises with each ResetAtlas; the coordinates in an Image hold for the generation they were
    // made in.
    std::uint64_t generation = 1;
};

// State shared by all Font objects. Faces are appended and never removed, so an index into faces
// stays valid as a face id in glyphs, keys and caches.
struct Library {
    FT_Library ft = nullptr;
    std::vector<Face> faces;
    // Keyed by path and face index together, since one collection file can hold several faces.
    std::unordered_map<std::string, int> byPath;
    // Advances do not depend on the atlas and so survive its resets, unlike images and empty.
    std::unordered_map<std::uint64_t, float> advances;
    std::unordered_map<std::uint64_t, Font::Image> images;
    // Glyphs that failed to load or render are noted here too, so they are not tried again until
    // the atlas is next reset.
    std::unordered_map<std::uint64_t, bool> empty; // glyphs without pixels
    std::vector<int> system;                       // faces found for characters nobody had
    std::unordered_map<char32_t, int> systemFor;   // which system face has a character (-1: none)
    Atlas atlas;
    bool fcReady = false;
    // Counts glyphs drawn from a face; the hollow box used without a face does not raise it.
    std::int64_t drawn = 0;
    ~Library() {
        // Faces go first: FT_Done_FreeType also discards the library's faces, so a later
        // FT_Done_Face would touch freed memory.
        for (auto& f : faces)
            if (f.face) FT_Done_Face(f.face);
        if (ft) FT_Done_FreeType(ft);
    }
};

Library& L() {
    static Library l;
    // A failed start is tried again on the next call. Until one succeeds ft is null and AddFace
    // refuses every font.
    if (!l.ft && FT_Init_FreeType(&l.ft) != 0) l.ft = nullptr;
    return l;
}

// Packs a styled glyph into one number: face + 1 from bit 48, index in bits 20 to 39, size in bits
// 2 to 19, then bold and italic. The + 1 turns face -1 into 0. For size 16 in bold the low bits
// are 16 * 4 + 2 = 66.
std::uint64_t Key(Font::Glyph g, int px, bool bold, bool italic) {
    return (static_cast<std::uint64_t>(g.face + 1) << 48) |
           (static_cast<std::uint64_t>(g.index & 0xFFFFF) << 20) |
           (static_cast<std::uint64_t>(px & 0x3FFFF) << 2) | (bold ? 2u : 0u) | (italic ? 1u : 0u);
}

// Loads a face from bytes; -1 when FreeType refuses it.
int AddFace(std::string data, std::string name, long index = 0) {
    Library& l = L();
    if (!l.ft) return -1;
    Face f;
    f.data = std::move(data);
    f.name = std::move(name);
    if (FT_New_Memory_Face(l.ft, reinterpret_cast<const FT_Byte*>(f.data.data()),
                           static_cast<FT_Long>(f.data.size()), index, &f.face) != 0)
        return -1;
    // Resolve hands Unicode code points to FT_Get_Char_Index, which looks them up in the charmap
    // selected here.
    FT_Select_Charmap(f.face, FT_ENCODING_UNICODE);
    // Moving the Face hands over the string's heap buffer, so FreeType's pointer still meets the
    // same bytes, also when the vector grows and moves its elements.
    l.faces.push_back(std::move(f));
    return static_cast<int>(l.faces.size()) - 1;
}

// Gives the same id for the same file and index. Failures are not remembered, so a later call
// reads the file again.
int AddFaceFile(const std::string& path, long index) {
    Library& l = L();
    std::string key = path + "#" + std::to_string(index);
    if (auto it = l.byPath.find(key); it != l.byPath.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    std::stringstream ss;
    ss << in.rdbuf();
    int id = AddFace(ss.str(), path, index);
    if (id >= 0) l.byPath[key] = id;
    return id;
}

bool FcReady() {
    Library& l = L();
    if (!l.fcReady) l.fcReady = FcInit() == FcTrue;
    return l.fcReady;
}

// The file of the best installed match for a pattern; the face is loaded once.
int MatchFace(const char* pattern, const char* lang, char32_t needs) {
    if (!FcReady()) return -1;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!p) return -1;
    if (lang) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcCharSet* cs = nullptr;
    if (needs) {
        // With the character in the pattern, fontconfig prefers fonts that cover it, but this is a
        // preference and not a condition.
        cs = FcCharSetCreate();
        FcCharSetAddChar(cs, needs);
        FcPatternAddCharSet(p, FC_CHARSET, cs);
    }
    // Fontconfig expects both substitutions before a match: the user's configuration first, then
    // defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    int id = -1;
    if (m) {
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* has = nullptr;
        bool ok = true;
        // The best match can still lack the character, so its own coverage is checked before the
        // face is loaded.
        if (needs && FcPatternGetCharSet(m, FC_CHARSET, 0, &has) == FcResultMatch)
            ok = FcCharSetHasChar(has, needs) == FcTrue;
        if (ok && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(m, FC_INDEX, 0, &index);
            // The file string belongs to m, so it must be used before m is destroyed.
            id = AddFaceFile(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(m);
    }
    // The pattern holds its own reference to the set, so this one has to be released here.
    if (cs) FcCharSetDestroy(cs);
    FcPatternDestroy(p);
    return id;
}

// Must run before each glyph load, because another font may have left the shared face at a
// different size. On failure pixelSize keeps its old value.
bool SetSize(Face& f, int px) {
    if (f.pixelSize == px) return true;
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px)) != 0) return false;
    f.pixelSize = px;
    return true;
}

// Loads the outline of a glyph at a size, styled; false when the face cannot.
bool LoadStyled(Face& f, unsigned index, int px, bool bold, bool italic) {
    if (!SetSize(f, px)) return false;
    // Embedded bitmaps are skipped because bold and italic are made by reshaping the outline.
    if (FT_Load_Glyph(f.face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
    FT_GlyphSlot s = f.face->glyph;
    if (s->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Outline units are 1/64 pixel, so the strength is px / 24 pixels with a floor of half a
        // pixel: size 48 gives 128 units, or 2 pixels, and size 10 gives 26, raised to 32.
        if (bold) FT_Outline_Embolden(&s->outline, std::max<FT_Pos>(px * 64 / 24, 32));
        if (italic) {
            // Matrix entries are 16.16 fixed point: 0x3800 is 0.21875, so a point 16 pixels above
            // the baseline moves 3.5 pixels to the right while the baseline stays put.
            FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
            FT_Outline_Transform(&s->outline, &shear);
        }
    }
    return true;
}

// Whole pixels that bold adds to the advance: 2 at size 48, and 1 at size 12, where the division
// gives 0.
int BoldExtra(int px) {
    return std::max(px / 24, 1);
}

// Wipes the page and restarts the packer. It does not touch the image caches, so a caller that
// discards drawn glyphs must clear images and empty as well.
void ResetAtlas(Atlas& a, int size) {
    a.size = size;
    a.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
    // Colour is white everywhere and coverage goes into alpha alone, so filtering at a glyph's
    // edge does not mix in black.
    for (std::size_t i = 0; i < a.pixels.size(); i += 4)
        a.pixels[i] = a.pixels[i + 1] = a.pixels[i + 2] = 255;
    a.shelfX = a.shelfY = 1;
    a.shelfH = 0;
    a.dirty = true;
    ++a.generation;
    // The texture object is kept across resets and resized in place, so a Ref handed out earlier
    // still shows the current atlas.
    if (!a.texture) {
        a.texture = MakeRef<Texture2D>(size, size, TextureFormat::RGBA32, false);
        a.texture->name("Font Atlas");
        a.texture->filterMode(FilterMode::Bilinear);
        a.texture->wrapMode(TextureWrapMode::Clamp);
    } else if (a.texture->width() != size) {
        a.texture->Reinitialize(size, size, TextureFormat::RGBA32, false);
    }
}

// A place for w x h pixels; false when the atlas is full.
bool Pack(Atlas& a, int w, int h, int& x, int& y) {
    // The gap keeps bilinear sampling from picking up a neighbour: a glyph 20 wide placed at 1
    // moves shelfX to 23.
    const int pad = 2;
    if (a.pixels.empty()) ResetAtlas(a, a.size);
    // Larger than the whole page: no reset at this size would help.
    if (w + pad > a.size || h + pad > a.size) return false;
    // The row is full, so the next starts under its tallest glyph: shelfY 1 with shelfH 30 gives
    // 33.
    if (a.shelfX + w + pad > a.size) {
        a.shelfY += a.shelfH + pad;
        a.shelfX = 1;
        a.shelfH = 0;
    }
    if (a.shelfY + h + pad > a.size) return false;
    x = a.shelfX, y = a.shelfY;
    a.shelfX += w + pad;
    a.shelfH = std::max(a.shelfH, h);
    return true;
}

void Blit(Atlas& a, int x, int y, int w, int h, auto&& coverage) {
    // Rows run top to bottom in the glyph and bottom to top in the texture.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // With y = 1 and h = 10, glyph row 0 lands in atlas row 10 and glyph row 9 in row 1.
            std::size_t at =
                (static_cast<std::size_t>(y + h - 1 - r) * a.size + static_cast<std::size_t>(x + c)) * 4;
            a.pixels[at + 3] = coverage(c, r);
        }
    a.dirty = true;
}

} // namespace

// Ids into the library's faces, asked in this order. The faces are not owned here and stay loaded
// after the Font is gone.
struct Font::Faces {
    std::vector<int> ids;
};

Font::Font()
    : faces_(std::make_shared<Faces>()) {}
Font::~Font() = default;

Ref<Font> Font::Default() {
    static Ref<Font> f = [] {
        Ref<Font> font(new Font());
        font->name_ = "Default";
        // No other constructor path sets this, so other fonts reach the system search through
        // their fallback to Default().
        font->systemFallback_ = true;
        int latin = MatchFace("sans-serif", nullptr, 0);
        if (latin >= 0) font->faces_->ids.push_back(latin);
        // Requiring a Chinese character means that a match without one yields -1 instead of a face
        // that is no help.
        int cjk = MatchFace("sans-serif", "zh-cn", 0x4E2D);
        // Both matches may be the same file, which AddFaceFile reports as the same id.
        if (cjk >= 0 && cjk != latin) font->faces_->ids.push_back(cjk);
        if (font->faces_->ids.empty()) Log::Warning("text: no font is installed; texts draw as boxes");
        return font;
    }();
    return f;
}

// Bytes are not looked up among the loaded files, so each successful call adds a face that stays
// until the process ends; keep the Ref instead of loading again.
Ref<Font> Font::FromBytes(std::string bytes, std::string name) {
    Ref<Font> font(new Font());
    font->name_ = name;
    int id = AddFace(std::move(bytes), name);
    if (id < 0) throw FormatError("'" + name + "' is not a font that can be read");
    font->faces_->ids.push_back(id);
    font->fallbacks_.push_back(Default());
    return font;
}

Ref<Font> Font::Load(std::string path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoError("cannot read the font '" + path + "'");
    std::stringstream ss;
    ss << in.rdbuf();
    return FromBytes(ss.str(), path);
}

Ref<Font> Font::CreateDynamicFontFromOSFont(std::string family, int size) {
    (void)size;
    Ref<Font> font(new Font());
    font->name_ = family;
    // The family is parsed as a fontconfig pattern, so characters such as ':' have a meaning in
    // it. Fontconfig returns its closest font, so the face may belong to another family.
    int id = MatchFace(family.c_str(), nullptr, 0);
    if (id >= 0) font->faces_->ids.push_back(id);
    font->fallbacks_.push_back(Default());
    return font;
}

std::vector<std::string> Font::fontNames() const {
    std::vector<std::string> names;
    for (int id : faces_->ids) {
        const Face& f = L().faces[static_cast<std::size_t>(id)];
        names.push_back(f.face && f.face->family_name ? f.face->family_name : f.name);
    }
    return names;
}

// Tries the font's own faces, then each fallback with its whole chain, then the system. FreeType
// gives index 0 for a character the face lacks, so 0 counts as a miss at every step.
Font::Glyph Font::Resolve(char32_t cp) {
    Library& l = L();
    for (int id : faces_->ids)
        if (unsigned gi = FT_Get_Char_Index(l.faces[static_cast<std::size_t>(id)].face, cp)) return {id, gi};
    for (const Ref<Font>& fb : fallbacks_)
        if (fb && fb.Get() != this) {
            Glyph g = fb->Resolve(cp);
            // A fallback that misses answers with its own box, index 0; that must not end the
            // search.
            if (g.face >= 0 && g.index != 0) return g;
        }
    // Control characters, the space and the replacement character do not start a system search.
    if (systemFallback_ && cp > 0x20 && cp != 0xFFFD) {
        auto it = l.systemFor.find(cp);
        int id = -1;
        if (it != l.systemFor.end()) {
            id = it->second;
        } else {
            // Ask the system once per character for a font that has it.
            for (int s : l.system)
                if (FT_Get_Char_Index(l.faces[static_cast<std::size_t>(s)].face, cp)) id = s;
            // At most 16 system faces are collected; after that a new character is looked up just
            // among those.
            if (id < 0 && l.system.size() < 16) {
                id = MatchFace("sans-serif", nullptr, cp);
                if (id >= 0 && std::find(l.system.begin(), l.system.end(), id) == l.system.end())
                    l.system.push_back(id);
            }
            // A miss is stored as -1 too, so the slow fontconfig query is not repeated for that
            // character.
            l.systemFor[cp] = id;
        }
        if (id >= 0)
            if (unsigned gi = FT_Get_Char_Index(l.faces[static_cast<std::size_t>(id)].face, cp))
                return {id, gi};
    }
    // The missing-glyph box of the first face, or a box of our own.
    if (!faces_->ids.empty()) return {faces_->ids.front(), 0};
    for (const Ref<Font>& fb : fallbacks_)
        if (fb && fb.Get() != this && !fb->faces_->ids.empty()) return {fb->faces_->ids.front(), 0};
    // Face -1 is a valid answer: Advance and Render treat it as the hollow box.
    return {-1, 0};
}

bool Font::HasCharacter(int cp) {
    if (cp < 0 || cp > 0x10FFFF) return false;
    Glyph g = Resolve(static_cast<char32_t>(cp));
    // The missing-glyph box has index 0 and does not count as having the character.
    return g.face >= 0 && g.index != 0;
}

float Font::Advance(Glyph g, int px, bool bold, bool italic) {
    Library& l = L();
    // Fits the hollow box of Render: at size 20 the advance is 12, and the box starts at 2 and is
    // 10 wide.
    if (g.face < 0) return std::round(px * 0.6f);
    std::uint64_t k = Key(g, px, bold, italic);
    if (auto it = l.advances.find(k); it != l.advances.end()) return it->second;
    Face& f = l.faces[static_cast<std::size_t>(g.face)];
    // Half the size stands in when the glyph cannot be loaded; otherwise the advance comes in 1/64
    // pixel, so 704 means 11.
    float adv = std::round(px * 0.5f);
    if (SetSize(f, px) && FT_Load_Glyph(f.face, g.index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) == 0)
        adv = static_cast<float>(f.face->glyph->advance.x) / 64.0f;
    // The loaded advance is that of the plain glyph, so the room for the thicker strokes is added
    // here.
    if (bold) adv += static_cast<float>(BoldExtra(px));
    // Whole-pixel advances keep the pen on the pixel grid.
    adv = std::round(adv);
    l.advances[k] = adv;
    return adv;
}

// Takes the first face alone, the font's own or else a fallback's, so glyphs borrowed from other
// faces do not change the line height.
Font::LineMetrics Font::Metrics(int px) {
    Library& l = L();
    const std::vector<int>* ids = &faces_->ids;
    if (ids->empty())
        for (const Ref<Font>& fb : fallbacks_)
            if (fb && !fb->faces_->ids.empty()) {
                ids = &fb->faces_->ids;
                break;
            }
    // Estimates for when there is no face: size 20 gives 16, -4 and 24.
    if (ids->empty()) return {px * 0.8f, -px * 0.2f, px * 1.2f};
    Face& f = l.faces[static_cast<std::size_t>(ids->front())];
    if (!SetSize(f, px)) return {px * 0.8f, -px * 0.2f, px * 1.2f};
    const FT_Size_Metrics& m = f.face->size->metrics;
    LineMetrics r{static_cast<float>(m.ascender) / 64, static_cast<float>(m.descender) / 64,
                  static_cast<float>(m.height) / 64};
    // The descender is negative, so 16 and -4 make a height of 20.
    if (r.height <= 0) r.height = r.ascender - r.descender;
    return r;
}

// The pointer leads into the image cache. Adding glyphs does not move it, but a reset of the atlas
// frees it, so copy the values before rendering more.
const Font::Image* Font::Render(Glyph g, int px, bool bold, bool italic) {
    Library& l = L();
    std::uint64_t k = Key(g, px, bold, italic);
    if (auto it = l.images.find(k); it != l.images.end()) return &it->second;
    if (l.empty.count(k)) return nullptr;
    Atlas& a = l.atlas;
    Image img;
    if (g.face < 0) {
        // No font at all: a hollow box.
        int w = std::max(2, static_cast<int>(px * 0.5f)), h = std::max(2, static_cast<int>(px * 0.7f));
        int x, y;
        if (!Pack(a, w, h, x, y)) {
            // Here the page is emptied without growing and the box is not drawn in this call; the
            // raised generation makes texts ask again.
            ClearAtlas();
            return nullptr;
        }
        Blit(a, x, y, w, h, [&](int c, int r) -> std::uint8_t {
            return (c == 0 || r == 0 || c == w - 1 || r == h - 1) ? 255 : 0;
        });
        // The top bearing equals the height, so the box stands on the baseline.
        img = {x, y, w, h, std::max(1, px / 10), h};
        return &(l.images[k] = img);
    }
    Face& f = l.faces[static_cast<std::size_t>(g.face)];
    // The bitmap lives in the face's single glyph slot and must be copied before that face loads
    // another glyph.
    if (!LoadStyled(f, g.index, px, bold, italic) ||
        FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        l.empty[k] = true;
        return nullptr;
    }
    const FT_Bitmap& bm = f.face->glyph->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w == 0 || h == 0) {
        l.empty[k] = true;
        return nullptr;
    }
    int x, y;
    if (!Pack(a, w, h, x, y)) {
        // Full: grow once, then start over; texts made before rebuild themselves.
        ResetAtlas(a, a.size < 2048 ? a.size * 2 : a.size);
        // The stored coordinates point into the page just wiped, so they have to go with it.
        l.images.clear();
        l.empty.clear();
        // Fails a second time when the glyph is larger than the empty page.
        if (!Pack(a, w, h, x, y)) return nullptr;
        // The glyph slot still holds the rendered bitmap.
    }
    Blit(a, x, y, w, h, [&](int c, int r) -> std::uint8_t {
        // Rows are pitch bytes apart, which can be more than the width.
        return bm.buffer[static_cast<std::size_t>(r) * static_cast<std::size_t>(std::abs(bm.pitch)) +
                         static_cast<std::size_t>(c)];
    });
    img = {x, y, w, h, f.face->glyph->bitmap_left, f.face->glyph->bitmap_top};
    ++l.drawn;
    return &(l.images[k] = img);
}

// Works apart from the atlas and its caches: each call renders anew and writes to out, which is
// left untouched when the result is false.
bool Font::RenderDistanceField(Glyph g, int px, int spread, DistanceField& out) {
    Library& l = L();
    if (g.face < 0 || !l.ft) return false;
    spread = std::clamp(spread, 2, 32);
    // Starts at 0, which no clamped spread can equal, so the first call sets the property.
    static int set = 0;
    if (set != spread) {
        // The spread is a property of the renderer module, shared by every face.
        FT_Property_Set(l.ft, "sdf", "spread", &spread);
        FT_Property_Set(l.ft, "bsdf", "spread", &spread);
        set = spread;
    }
    Face& f = l.faces[static_cast<std::size_t>(g.face)];
    // Hinting would bend the outline to the pixel grid of this one size, so the field is made from
    // the unhinted shape.
    if (!SetSize(f, px) || FT_Load_Glyph(f.face, g.index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return false;
    FT_GlyphSlot s = f.face->glyph;
    if (s->format != FT_GLYPH_FORMAT_OUTLINE || s->outline.n_points == 0) return false;
    if (FT_Render_Glyph(s, FT_RENDER_MODE_SDF) != 0) return false;
    const FT_Bitmap& bm = s->bitmap;
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = s->bitmap_left;
    out.top = s->bitmap_top;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const std::size_t pitch = static_cast<std::size_t>(std::abs(bm.pitch));
    // Copies row by row to drop any padding, so out.pixels is tightly packed.
    for (int r = 0; r < out.height; ++r)
        std::copy_n(bm.buffer + static_cast<std::size_t>(r) * pitch, out.width,
                    out.pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(out.width));
    return true;
}

std::int64_t Font::glyphsDrawn() noexcept {
    return L().drawn;
}

std::uint64_t Font::atlasGeneration() noexcept {
    return L().atlas.generation;
}

// Image coordinates are in pixels, so texture coordinates need this size, and it changes when the
// atlas grows.
Vector2 Font::atlasSize() noexcept {
    float s = static_cast<float>(L().atlas.size);
    return {s, s};
}

Ref<Texture> Font::atlasTexture() {
    Atlas& a = L().atlas;
    // Makes the page before the first glyph is drawn, so the result is not null even then.
    if (!a.texture) ResetAtlas(a, a.size);
    return a.texture;
}

// Uploads the whole page, however few glyphs are new, so one call after all the Render calls of a
// frame is cheapest.
void Font::ApplyAtlas() {
    Atlas& a = L().atlas;
    if (!a.dirty || !a.texture) return;
    a.dirty = false;
    a.texture->LoadRawTextureData(a.pixels);
    a.texture->Apply(false);
}

// Keeps the atlas size, the loaded faces and the cached advances.
void Font::ClearAtlas() {
    Library& l = L();
    ResetAtlas(l.atlas, l.atlas.size);
    l.images.clear();
    l.empty.clear();
}

} // namespace Engine

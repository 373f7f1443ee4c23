/*
 * Turns shader text with @ directives into ShaderData, compiles GLSL programs from it on demand
 * and sends uniform values to them. ParseShader fills passes, properties and keywords without
 * needing a device; a keyword's place in the shader's list is its bit in the masks.
 * ShaderData::Variant compiles and keeps one program for each pass and reduced mask.
 * ApplyProperties and SetObjectToWorld then send values to that program, which must be the current
 * one, and ResolveState turns a pass's settings into GL state. Property ids, global values, global
 * keywords and the registry are shared by all shaders, and version counters tell caches when to
 * refresh.
 */
#include "engine/graphics/shader.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/material.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/shader_internal.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <set>
#include <sstream>

namespace Engine {

namespace Internal {
// embedded_shaders.cpp (generated): the stock shaders' files.
struct EmbeddedFile {
    const char* path;
    const char* text;
};
extern const EmbeddedFile kStockShaders[];
extern const int kStockShaderCount;
} // namespace Internal

namespace {

bool IsInclude(std::string_view path) {
    return path.ends_with(".glsl");
}

/// The text of the stock include NAME (its file name without folder), or none.
const char* StockInclude(std::string_view name) {
    // Compares the whole file name, ending included and case-sensitive, so
    // "content/shaders/a.glsl" is found as "a.glsl" but not as "a".
    for (int i = 0; i < Internal::kStockShaderCount; ++i) {
        std::string_view path = Internal::kStockShaders[i].path;
        if (!IsInclude(path)) continue;
        std::size_t slash = path.rfind('/');
        if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) == name)
            return Internal::kStockShaders[i].text;
    }
    return nullptr;
}

// ---- property ids ----

// Looked up by string_view without making a string, so asking for an id never allocates.
struct NameHash {
    using is_transparent = void;
    // A string_view and a std::string of the same text have equal hashes by the standard, which is
    // what lets find() take a view. The table also needs the transparent std::equal_to<> for that;
    // with either one missing, a lookup would have to build a string.
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};
// The two members are inverses: names[id] is the text whose entry in ids is id. Entries are added
// and never removed, so an id stays valid for the life of the program.
struct IdTable {
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
    std::vector<std::string> names;
};
IdTable& Ids() {
    static IdTable t;
    return t;
}

// ---- globals ----

struct GlobalState {
    // Values set for all shaders. Lookup asks here last, after the property block and the
    // material.
    PropertySheet values;
    // Every keyword ever named, with whether it is on: switching one back and forth each frame
    // then allocates nothing.
    std::vector<std::pair<std::string, bool>> keywords;
    // Goes up by one on each real switch of a keyword. ShaderData::GlobalMask compares it with the
    // version it last saw, so a switch that does not count up here would leave stale masks behind.
    std::uint64_t keywordVersion = 1;
    // The pointer leads into the vector and holds only until the next keyword is added, so callers
    // use it at once and do not store it.
    std::pair<std::string, bool>* Find(std::string_view k) {
        for (auto& e : keywords)
            if (e.first == k) return &e;
        return nullptr;
    }
};
GlobalState& G() {
    static GlobalState g;
    return g;
}

// ---- registry ----

std::map<std::string, Ref<Shader>, std::less<>>& Registry() {
    // std::less<> lets Find look a name up by string_view without making a string.
    static std::map<std::string, Ref<Shader>, std::less<>> r;
    return r;
}
bool g_stockLoaded = false;

// Messages already logged. Many variants of one shader tend to fail with the same first error, and
// this set keeps the log to one line for it.
std::set<std::string>& LoggedErrors() {
    static std::set<std::string> s;
    return s;
}

// ---- parsing ----

std::string Lower(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Splits at white space, with runs of blanks counting as one break. The results are views into
// line, so they must not outlive the shader text; whatever is kept longer is copied into a
// std::string.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Holds the place in the file for error messages and the conversions of single words. Fail throws
// FormatError as "file:line: what", so a failed conversion ends the whole parse.
struct Parser {
    std::string file;
    int line = 0;

    [[noreturn]] void Fail(const std::string& what) const {
        throw FormatError(fmt::format("{}:{}: {}", file, line, what));
    }

    // The whole word must be used up: "0.5" passes, while "0.5f" stops at the f and fails.
    // from_chars ignores the locale, so the decimal sign is a point on every system, and it takes
    // no leading plus.
    float Number(std::string_view w) const {
        float v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size()) Fail(fmt::format("'{}' is not a number", w));
        return v;
    }

    int Int(std::string_view w) const {
        int v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size())
            Fail(fmt::format("'{}' is not a whole number", w));
        return v;
    }

    // A fixed value from a table of names, or [_Property].
    Internal::StateField Field(std::string_view w,
                               std::initializer_list<std::pair<const char*, int>> names) const {
        // "[_Mode]" gives {0, id of "_Mode"}, which ResolveState looks up when drawing. The size
        // check keeps "[]" from becoming a property with an empty name.
        if (w.size() > 2 && w.front() == '[' && w.back() == ']')
            return {0, Shader::PropertyToID(w.substr(1, w.size() - 2))};
        // Names match in any case. The -1 in the second place marks a fixed value with no property
        // behind it.
        std::string l = Lower(w);
        for (auto& [n, v] : names)
            if (l == Lower(n)) return {v, -1};
        // Plain numbers are taken without a range check. The tables in GlBlend, GlCompare and
        // GlStencilOp catch values outside their range later, which they must do anyway for values
        // that come from properties.
        if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-'))
            return {Int(w), -1};
        Fail(fmt::format("'{}' is not one of the values this setting takes", w));
    }

    // These numbers are indexes into the table in GlBlend, so the two must be changed together:
    // "SrcAlpha" is 5, and t[5] there is GL_SRC_ALPHA.
    Internal::StateField Blend(std::string_view w) const {
        return Field(w, {{"Zero", 0},
                         {"One", 1},
                         {"DstColor", 2},
                         {"SrcColor", 3},
                         {"OneMinusDstColor", 4},
                         {"SrcAlpha", 5},
                         {"OneMinusSrcColor", 6},
                         {"DstAlpha", 7},
                         {"OneMinusDstAlpha", 8},
                         {"SrcAlphaSaturate", 9},
                         {"OneMinusSrcAlpha", 10}});
    }
    // The numbers index the table in GlCompare. Some comparisons have two spellings with one
    // number, such as LEqual and LessEqual, both 4.
    Internal::StateField Compare(std::string_view w) const {
        return Field(w, {{"Disabled", 0},
                         {"Never", 1},
                         {"Less", 2},
                         {"Equal", 3},
                         {"LEqual", 4},
                         {"LessEqual", 4},
                         {"Greater", 5},
                         {"NotEqual", 6},
                         {"GEqual", 7},
                         {"GreaterEqual", 7},
                         {"Always", 8}});
    }
    // The numbers index the table in GlStencilOp; short and long spellings share a number.
    Internal::StateField StencilOperation(std::string_view w) const {
        return Field(w, {{"Keep", 0},
                         {"Zero", 1},
                         {"Replace", 2},
                         {"IncrSat", 3},
                         {"IncrementSaturate", 3},
                         {"DecrSat", 4},
                         {"DecrementSaturate", 4},
                         {"Invert", 5},
                         {"IncrWrap", 6},
                         {"IncrementWrap", 6},
                         {"DecrWrap", 7},
                         {"DecrementWrap", 7}});
    }
};

enum class Section { None, Common, Vertex, Fragment };

int ParseQueue(const Parser& p, std::string_view w) {
    static const std::pair<const char*, int> names[] = {{"background", RenderQueue::Background},
                                                        {"geometry", RenderQueue::Geometry},
                                                        {"alphatest", RenderQueue::AlphaTest},
                                                        {"transparent", RenderQueue::Transparent},
                                                        {"overlay", RenderQueue::Overlay}};
    // The search starts at the second character, so a sign at the very front is not taken for the
    // start of an offset. "Transparent-10" splits into the base "transparent" and 10, which is
    // then negated; without a sign the base is the whole word.
    std::size_t sign = w.find_first_of("+-", 1);
    std::string base = Lower(w.substr(0, sign));
    int offset = 0;
    if (sign != std::string_view::npos) {
        offset = p.Int(w.substr(sign + 1));
        if (w[sign] == '-') offset = -offset;
    }
    for (auto& [n, v] : names)
        if (base == n) return v + offset;
    // Reached when the base is no known name. The word is then read whole, so "2450" works, but a
    // bare number cannot carry an offset: in "2450+5" the plus makes Int fail.
    if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) return p.Int(w);
    p.Fail(fmt::format("'{}' is not a render queue", w));
}

/// One directive line: its lower-case key and its words (the key is words[0]).
struct Directive {
    // A reference, not a copy, so that Fail reports the line the parser stands on.
    const Parser& p;
    std::vector<std::string_view> words;
    std::string key;

    // Required words are fetched through here, so a directive that is too short ends in a message
    // naming it rather than in a read past the end.
    std::string_view Arg(std::size_t i) const {
        if (i >= words.size()) p.Fail(fmt::format("@{} needs more values", key));
        return words[i];
    }
    /// The words from from on, joined by blanks.
    std::string Rest(std::size_t from) const {
        std::string r;
        for (std::size_t i = from; i < words.size(); ++i) {
            if (!r.empty()) r.push_back(' ');
            r.append(words[i]);
        }
        return r;
    }
};

/// @property NAME TYPE [DEFAULT...]
Internal::PropertyDecl ParseProperty(const Directive& dir) {
    const Parser& p = dir.p;
    const auto& words = dir.words;
    auto arg = [&](std::size_t i) { return dir.Arg(i); };
    Internal::PropertyDecl d;
    d.name = std::string(arg(1));
    d.id = Shader::PropertyToID(d.name);
    std::string type = Lower(arg(2));
    // Missing trailing numbers take the fallback, but a word that is present must be a number.
    auto num = [&](std::size_t i, float fallback) {
        return i < words.size() ? p.Number(words[i]) : fallback;
    };
    if (type == "float" || type == "range") {
        d.type = PropertyType::Float, d.value = {num(3, 0), 0, 0, 0};
    } else if (type == "int") {
        d.type = PropertyType::Int, d.value = {num(3, 0), 0, 0, 0};
    } else if (type == "color" || type == "vector") {
        d.type = PropertyType::Vector;
        // Missing parts of a colour are 1 and those of a vector 0: "color 1 0 0" gives (1, 0, 0,
        // 1), opaque red, while "vector 1 0 0" gives (1, 0, 0, 0).
        d.value = {num(3, type == "color" ? 1 : 0), num(4, type == "color" ? 1 : 0),
                   num(5, type == "color" ? 1 : 0), num(6, type == "color" ? 1 : 0)};
    } else if (type == "texture" || type == "texture3d") {
        d.type = PropertyType::Texture;
        d.is3D = type == "texture3d";
        d.texture = words.size() > 3 ? Lower(words[3]) : "white";
        if (d.texture != "white" && d.texture != "black" && d.texture != "grey" && d.texture != "gray" &&
            d.texture != "bump" && d.texture != "clear")
            p.Fail(fmt::format("'{}' is not a default texture (white, black, grey, bump, clear)", words[3]));
    } else {
        p.Fail(fmt::format("'{}' is not a property type (float, int, color, vector, texture, texture3d)",
                           words[2]));
    }
    return d;
}

/// The render-state directives of a pass (blend, depth, cull, colour mask, offset, stencil);
/// false for any other key.
bool ParseStateDirective(const Directive& dir, Internal::PassState* state) {
    const Parser& p = dir.p;
    const auto& words = dir.words;
    const std::string& key = dir.key;
    static constexpr std::string_view kKeys[] = {"blend", "blendop",   "zwrite", "ztest",
                                                 "cull",  "colormask", "offset", "stencil"};
    // The key is checked before the pass, so that false means "not a state directive" and lets
    // ParseShader try its other keys, while a state directive outside a pass gets its own message.
    // A new state key must be added to this list as well as to the chain below.
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) return false;
    if (!state) p.Fail(fmt::format("@{} belongs inside a @pass", key));
    Internal::PassState& s = *state;
    auto arg = [&](std::size_t i) { return dir.Arg(i); };
    if (key == "blend") {
        if (Lower(arg(1)) == "off") {
            s.blend = false;
        } else {
            s.blend = true;
            s.src = p.Blend(arg(1));
            s.dst = p.Blend(arg(2));
            // With two factors, alpha uses the same ones as colour: "SrcAlpha OneMinusSrcAlpha"
            // stores 5 and 10 for both. A third factor makes the fourth required, since arg(4)
            // fails without it.
            s.separateAlpha = words.size() > 3;
            s.srcAlpha = s.separateAlpha ? p.Blend(arg(3)) : s.src;
            s.dstAlpha = s.separateAlpha ? p.Blend(arg(4)) : s.dst;
        }
    } else if (key == "blendop") {
        std::string op = Lower(arg(1));
        if (op == "add")
            s.blendOp = GL_FUNC_ADD;
        else if (op == "sub")
            s.blendOp = GL_FUNC_SUBTRACT;
        else if (op == "revsub")
            s.blendOp = GL_FUNC_REVERSE_SUBTRACT;
        else if (op == "min")
            s.blendOp = GL_MIN;
        else if (op == "max")
            s.blendOp = GL_MAX;
        else
            p.Fail(fmt::format("'{}' is not a blend operation (Add, Sub, RevSub, Min, Max)", words[1]));
    } else if (key == "zwrite") {
        s.zwrite = p.Field(arg(1), {{"On", 1}, {"Off", 0}});
    } else if (key == "ztest") {
        s.ztest = p.Compare(arg(1));
    } else if (key == "cull") {
        s.cull = p.Field(arg(1), {{"Off", 0}, {"Front", 1}, {"Back", 2}});
    } else if (key == "colormask") {
        std::string m = Lower(arg(1));
        int mask = 0;
        // Each letter sets one bit, so "RGB" gives 1 + 2 + 4 = 7 and leaves alpha unwritten; "0"
        // leaves the mask empty. ResolveState reads the bits back in the same order.
        if (m != "0")
            for (char c : m) {
                if (c == 'r')
                    mask |= 1;
                else if (c == 'g')
                    mask |= 2;
                else if (c == 'b')
                    mask |= 4;
                else if (c == 'a')
                    mask |= 8;
                else
                    p.Fail(fmt::format("'{}' is not a colour mask (letters of RGBA, or 0)", words[1]));
            }
        s.colorMask = mask;
    } else if (key == "offset") {
        s.offsetFactor = p.Number(arg(1));
        s.offsetUnits = p.Number(arg(2));
    } else if (key == "stencil") {
        s.stencil = true;
        for (std::size_t i = 1; i + 1 < words.size() + 1; i += 2) {
            if (i >= words.size()) break;
            // Settings come as pairs of name and value in any order: "Ref 1 Comp Equal Pass
            // Replace" is read at i = 1, 3 and 5. A name without a value fails in arg.
            std::string k = Lower(words[i]);
            std::string_view v = arg(i + 1);
            // The empty table leaves Field with two forms to accept, a whole number or a
            // [_Property].
            if (k == "ref")
                s.stencilRef = p.Field(v, {});
            else if (k == "readmask")
                s.stencilReadMask = p.Field(v, {});
            else if (k == "writemask")
                s.stencilWriteMask = p.Field(v, {});
            else if (k == "comp")
                s.stencilComp = p.Compare(v);
            else if (k == "pass")
                s.stencilPass = p.StencilOperation(v);
            else if (k == "fail")
                s.stencilFail = p.StencilOperation(v);
            else if (k == "zfail")
                s.stencilZFail = p.StencilOperation(v);
            else
                p.Fail(fmt::format("'{}' is not a stencil setting", words[i]));
        }
    } else {
        return false;
    }
    return true;
}

} // namespace

namespace Internal {

// One number for ApplyProperties to compare, covering both global values and global keywords.
std::uint64_t GlobalsVersion() noexcept {
    return G().values.version() + G().keywordVersion;
}

// The caller owns the returned pointer; Shader::FromSource puts it straight into a unique_ptr.
// Until the release at the end a unique_ptr holds the data, so nothing leaks when a failure throws
// halfway.
ShaderData* ParseShader(std::string_view text, std::string file) {
    auto data = std::make_unique<ShaderData>();
    // Copied here before file is moved into the parser below; the other way round the name would
    // be lost.
    data->file = file;
    Parser p{std::move(file)};
    Section section = Section::None;
    PassData* pass = nullptr;
    // Keyword sets named before the first @pass, which count for every pass. They become masks
    // after the last line is read.
    std::vector<std::vector<std::string>> shaderSets;
    // One entry for each pass, added together with it, so passSets[i] belongs to data->passes[i].
    std::vector<std::vector<std::vector<std::string>>> passSets;

    auto addKeyword = [&](const std::string& k) {
        // A keyword named twice keeps its first place and so its bit. Bits are places in a 64-bit
        // mask, hence the limit below; reordering the list would change what existing masks mean.
        for (std::size_t i = 0; i < data->keywords.size(); ++i)
            if (data->keywords[i] == k) return;
        if (data->keywords.size() >= 64) p.Fail("a shader reacts to at most 64 keywords");
        data->keywords.push_back(k);
    };
    auto needPass = [&](std::string_view what) {
        if (!pass) p.Fail(fmt::format("@{} belongs inside a @pass", what));
    };

    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Files with Windows line ends would otherwise carry the carriage return into the GLSL and
        // into the last word of a line.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // Counted for blank and comment lines too, so that messages and #line match the file.
        ++p.line;
        pos = end + 1;
        // A directive is a line whose first character after blanks or tabs is '@'. Other lines go
        // unchanged to the stage being read, or must be blank or a // comment when there is none.
        std::size_t first = raw.find_first_not_of(" \t");
        bool directive = first != std::string_view::npos && raw[first] == '@';
        if (!directive) {
            std::string* target = nullptr;
            int* startLine = nullptr;
            bool fresh = false;
            if (section == Section::Common) {
                target = &data->common, startLine = &data->commonLine;
            } else if (section == Section::Vertex && pass) {
                target = &pass->vertex, startLine = &pass->vertexLine;
            } else if (section == Section::Fragment && pass) {
                target = &pass->fragment, startLine = &pass->fragmentLine;
            }
            if (!target) {
                std::string_view t = first == std::string_view::npos ? std::string_view{} : raw.substr(first);
                if (!t.empty() && !t.starts_with("//"))
                    p.Fail("GLSL outside of a stage: put it after @common, @vertex or @fragment");
                if (end == text.size()) break;
                continue;
            }
            fresh = target->empty();
            // Remembers where the block's first line stands in the file. Variant writes this into
            // #line, so that compile errors point at the shader file and not at the assembled
            // source.
            if (fresh) *startLine = p.line;
            target->append(raw);
            target->push_back('\n');
            if (end == text.size()) break;
            continue;
        }
        auto words = Words(raw.substr(first + 1));
        if (words.empty()) p.Fail("an empty directive");
        std::string key = Lower(words[0]);
        // Made anew for each line; it refers to p, so its failures carry the current line number.
        const Directive dir{p, words, key};
        auto arg = [&](std::size_t i) { return dir.Arg(i); };
        auto rest = [&](std::size_t from) { return dir.Rest(from); };
        if (key == "shader") {
            data->name = rest(1);
            if (data->name.empty()) p.Fail("@shader needs a name");
        } else if (key == "queue") {
            data->queue = ParseQueue(p, arg(1));
        } else if (key == "property") {
            PropertyDecl d = ParseProperty(dir);
            // Compares ids, which is the same as comparing names, since equal names share one id.
            for (auto& e : data->properties)
                if (e.id == d.id) p.Fail(fmt::format("the property {} is declared twice", d.name));
            data->properties.push_back(std::move(d));
        } else if (key == "keywords" || key == "multi_compile" || key == "shader_feature") {
            std::vector<std::string> set;
            // Words made of underscores alone stand for "no keyword" and get no bit. In "@keywords
            // _ FOG RAIN", as a shader's first set, FOG gets bit 0 and RAIN bit 1.
            for (std::size_t i = 1; i < words.size(); ++i)
                if (words[i] != "_" &&
                    !std::all_of(words[i].begin(), words[i].end(), [](char c) { return c == '_'; })) {
                    set.emplace_back(words[i]);
                    addKeyword(set.back());
                }
            // Position decides the reach: before the first @pass a set applies to the whole
            // shader, after it to the pass being read.
            if (pass)
                passSets.back().push_back(std::move(set));
            else
                shaderSets.push_back(std::move(set));
        } else if (key == "skinning") {
            // A variant that moves the vertex inputs by the renderer's bones (see kSkinnedInputs).
            if (pass) p.Fail("@skinning belongs before the first @pass");
            // Entered as an ordinary keyword, so the skinned form is a variant like the others and
            // takes one of the 64 bits.
            addKeyword(kSkinnedKeyword);
            shaderSets.push_back({kSkinnedKeyword});
        } else if (key == "include") {
            // A stock GLSL file (content/shaders/NAME.glsl) pasted into the current stage.
            std::string* target = section == Section::Common             ? &data->common
                                  : section == Section::Vertex && pass   ? &pass->vertex
                                  : section == Section::Fragment && pass ? &pass->fragment
                                                                         : nullptr;
            if (!target) p.Fail("@include belongs after @common, @vertex or @fragment");
            const char* found = StockInclude(arg(1));
            if (!found) p.Fail(fmt::format("there is no stock include '{}'", arg(1)));
            // Pasted as it stands: lines in an include are not read as directives, even if they
            // begin with '@'.
            target->append(found);
            target->push_back('\n');
        } else if (key == "common") {
            if (pass) p.Fail("@common belongs before the first @pass");
            section = Section::Common;
        } else if (key == "pass") {
            pass = &data->passes.emplace_back();
            pass->name = rest(1);
            // The new pass is already in the list here, so size - 1 is its index and the first
            // unnamed pass becomes "Pass0".
            if (pass->name.empty()) pass->name = fmt::format("Pass{}", data->passes.size() - 1);
            pass->lightMode = "Unlit";
            pass->lightModeId = Shader::PropertyToID("Unlit");
            passSets.emplace_back();
            // Closes the stage of the pass before, so GLSL between @pass and the next @vertex or
            // @fragment is refused instead of being added to the wrong place.
            section = Section::None;
        } else if (key == "tag") {
            needPass(key);
            std::string value = rest(2);
            // The key is stored as written, but LightMode is recognised in any case. Without such
            // a tag the pass keeps the "Unlit" set when it was made.
            pass->tags.emplace_back(std::string(arg(1)), value);
            if (Lower(words[1]) == "lightmode") pass->lightMode = value;
            pass->lightModeId = Shader::PropertyToID(pass->lightMode);
        } else if (ParseStateDirective(dir, pass ? &pass->state : nullptr)) {
        } else if (key == "vertex") {
            needPass(key);
            section = Section::Vertex;
        } else if (key == "fragment") {
            needPass(key);
            section = Section::Fragment;
        } else {
            p.Fail(fmt::format("unknown directive @{}", words[0]));
        }
        if (end == text.size()) break;
    }
    if (data->name.empty()) p.Fail("the file has no @shader name");
    if (data->passes.empty()) p.Fail("the shader has no @pass");
    // Done after the last line because the stages of a pass may come in either order. This error
    // names the pass and not a line, since no single line is to blame.
    for (std::size_t i = 0; i < data->passes.size(); ++i) {
        auto& ps = data->passes[i];
        if (ps.vertex.empty() || ps.fragment.empty())
            throw FormatError(
                fmt::format("{}: pass '{}' needs both @vertex and @fragment", data->file, ps.name));
        // With A (bit 0) set for the shader and B (bit 1) named in the second pass, the first pass
        // gets the mask 01 and the second 11.
        for (auto& set : shaderSets) ps.keywordMask |= data->MaskOf(set);
        for (auto& set : passSets[i]) ps.keywordMask |= data->MaskOf(set);
    }
    // Zero when the shader has no such keyword, which makes every "mask & skinnedMask" test false.
    data->skinnedMask = data->MaskOf({kSkinnedKeyword});
    return data.release();
}

// Words the shader does not know add no bit, so a caller may pass keywords meant for other
// shaders. With the keywords {FOG, RAIN}, {RAIN, SNOW} gives binary 10.
std::uint64_t ShaderData::MaskOf(const std::vector<std::string>& words) const {
    std::uint64_t m = 0;
    for (const auto& w : words)
        for (std::size_t i = 0; i < keywords.size(); ++i)
            if (keywords[i] == w) m |= 1ull << i;
    return m;
}

// Turns the global keywords that are on into this shader's bits. The search by name runs only
// after a keyword has been switched; otherwise the stored mask is returned, which keeps the cost
// per draw small.
std::uint64_t ShaderData::GlobalMask() {
    auto& g = G();
    if (globalMaskVersion != g.keywordVersion) {
        globalMask = 0;
        for (std::size_t i = 0; i < keywords.size(); ++i)
            if (auto* e = g.Find(keywords[i]); e && e->second) globalMask |= 1ull << i;
        globalMaskVersion = g.keywordVersion;
    }
    return globalMask;
}

// Drops the compiled programs; the parsed text stays, so Variant can build them again. Pointers
// handed out by Variant are dead afterwards, and the rising version marks that.
void ShaderData::ReleaseGpu() {
    for (auto& pass : passes) {
        // Entries for failed variants have no GL program of their own, so there is nothing to
        // delete for them. The variants are cleared even without a device, when the GL names can
        // no longer be used.
        for (auto& [mask, program] : pass.variants)
            if (program->id && !program->error) {
                Gl::ForgetProgram(program->id);
                if (DeviceReady()) glDeleteProgram(program->id);
            }
        pass.variants.clear();
    }
    ++version;
}

namespace {

// Fixed locations let every program read the same vertex layout. The skinned inputs keep locations
// 0 to 7 for the same data and add 8 and 9, so a change here must be made there too.
const char* kVertexInputs = R"(layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec3 in_Normal;
layout(location = 2) in vec4 in_Tangent;
layout(location = 3) in vec4 in_Color;
layout(location = 4) in vec2 in_UV0;
layout(location = 5) in vec2 in_UV1;
layout(location = 6) in vec2 in_UV2;
layout(location = 7) in vec2 in_UV3;
)";

// The skinned variant reads the stored vertex under other names and gives the shader's own code
// in_Position, in_Normal and in_Tangent already moved by the weighted bones, in the renderer's
// space. A vertex without weights stays where it is. SkinnedMeshRenderer::BakeMesh does the same
// sums on the CPU.
const char* kSkinnedInputs = R"(layout(location = 0) in vec3 kalvet_Position;
layout(location = 1) in vec3 kalvet_Normal;
layout(location = 2) in vec4 kalvet_Tangent;
layout(location = 3) in vec4 in_Color;
layout(location = 4) in vec2 in_UV0;
layout(location = 5) in vec2 in_UV1;
layout(location = 6) in vec2 in_UV2;
layout(location = 7) in vec2 in_UV3;
layout(location = 8) in vec4 kalvet_BoneIndices;
layout(location = 9) in vec4 kalvet_BoneWeights;
layout(std140) uniform kalvet_Skin { mat4 kalvet_Bones[KALVET_MAX_BONES]; };
mat4 kalvet_SkinMatrix() {
    vec4 w = kalvet_BoneWeights;
    if (w.x + w.y + w.z + w.w <= 0.0) return mat4(1.0);
    ivec4 i = ivec4(kalvet_BoneIndices);
    return kalvet_Bones[i.x] * w.x + kalvet_Bones[i.y] * w.y + kalvet_Bones[i.z] * w.z + kalvet_Bones[i.w] * w.w;
}
#define in_Position ((kalvet_SkinMatrix() * vec4(kalvet_Position, 1.0)).xyz)
#define in_Normal (mat3(kalvet_SkinMatrix()) * kalvet_Normal)
#define in_Tangent vec4(mat3(kalvet_SkinMatrix()) * kalvet_Tangent.xyz, kalvet_Tangent.w)
)";

// Put into both stages of every variant, so shader code can use these names without declaring
// them. Uniforms that a program does not use are not active and never reach Introspect.
// ObjectToWorldNormal uses the inverse transpose because under uneven scaling the plain matrix
// would tilt normals off their surface.
const char* kUniforms = R"(precision highp float;
precision highp int;
precision highp sampler2D;
precision highp sampler3D;
precision highp sampler2DShadow;
uniform mat4 kalvet_ObjectToWorld;
uniform mat4 kalvet_MatrixV;
uniform mat4 kalvet_MatrixP;
uniform mat4 kalvet_MatrixVP;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 _ScreenParams;
uniform vec4 _Time;
uniform vec4 _ProjectionParams;
uniform vec4 _MainLightPosition;
uniform vec4 _MainLightColor;
uniform vec4 kalvet_AmbientSky;
uniform vec4 kalvet_AmbientEquator;
uniform vec4 kalvet_AmbientGround;
vec4 ObjectToClipPos(vec3 p) { return kalvet_MatrixVP * (kalvet_ObjectToWorld * vec4(p, 1.0)); }
vec3 ObjectToWorldPos(vec3 p) { return (kalvet_ObjectToWorld * vec4(p, 1.0)).xyz; }
vec3 ObjectToWorldNormal(vec3 n) { return normalize(transpose(inverse(mat3(kalvet_ObjectToWorld))) * n); }
)";

// Returns 0 on failure and writes log only then; the failed shader object is already deleted. The
// caller owns a non-zero result.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(stage);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
        // The length counts the closing zero and may be 0 when there is no log, so at least one
        // byte is kept. Going through c_str() below cuts the text at that zero.
        std::string l(static_cast<std::size_t>(std::max(n, 1)), '\0');
        glGetShaderInfoLog(s, n, nullptr, l.data());
        log = l.c_str();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The driver writes "0:LINE(COL): error: ..."; #line makes LINE the file's own line.
std::string FirstError(const std::string& log, const std::string& file) {
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // Warnings may come before the first error and are skipped. From "0:12(5): error: x" the
        // digits after the first colon give 12, and the result is "FILE:12: error: x". A line
        // without such a number is returned whole after the file name.
        if (line.find("error") == std::string::npos) continue;
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t a = colon + 1, b = a;
            while (b < line.size() && std::isdigit(static_cast<unsigned char>(line[b]))) ++b;
            if (b > a) {
                std::size_t msg = line.find("error");
                return fmt::format("{}:{}: {}", file, line.substr(a, b - a), line.substr(msg));
            }
        }
        return file + ": " + line;
    }
    // No line mentions an error, so the whole log is handed on rather than nothing.
    return file + ": " + log;
}

// Lists the uniforms of a linked program once, so that drawing needs no lookups by name. Sampler
// units are numbered from 0 in the order the driver reports them and stay fixed for the program's
// life.
void Introspect(Program& prog) {
    GLint count = 0;
    glGetProgramiv(prog.id, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    // glUniform1i below writes to the current program, so this one must be made current first.
    Gl::UseProgram(prog.id);
    const int objectToWorld = Shader::PropertyToID("kalvet_ObjectToWorld");
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog.id, static_cast<GLuint>(i), sizeof name, &len, &size, &type, name);
        std::string n(name, static_cast<std::size_t>(len));
        // The driver reports an array as "_Values[0]", while values are set under "_Values";
        // without the cut the ids would not match.
        if (n.size() > 3 && n.ends_with("[0]")) n.resize(n.size() - 3);
        GLint loc = glGetUniformLocation(prog.id, n.c_str());
        if (loc < 0) continue; // inside a uniform block
        UniformSlot slot{Shader::PropertyToID(n), loc, type, size, -1};
        // Kept out of the list because it changes with nearly every object. SetObjectToWorld sends
        // it on its own, so ApplyProperties can skip its work between objects of one material.
        if (slot.id == objectToWorld) {
            prog.objectToWorld = loc;
            continue;
        }
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_3D || type == GL_SAMPLER_2D_SHADOW) {
            // Other uniforms keep unit -1, which is how ApplyProperties tells them from samplers.
            // A float, a sampler2D and a sampler3D in that order get -1, 0 and 1.
            slot.unit = unit++;
            glUniform1i(loc, slot.unit);
        }
        prog.uniforms.push_back(slot);
    }
}

// Draws everything in flat magenta. It uses the usual names for position and matrices, so
// Introspect, SetObjectToWorld and ApplyProperties handle it like other programs, and it takes no
// shader text that could itself fail to parse.
std::unique_ptr<Program> ErrorProgram() {
    static const char* vs =
        "#version 300 es\nlayout(location = 0) in vec3 in_Position;\nuniform mat4 "
        "kalvet_ObjectToWorld;\nuniform mat4 kalvet_MatrixVP;\nvoid main() { gl_Position = "
        "kalvet_MatrixVP * (kalvet_ObjectToWorld * vec4(in_Position, 1.0)); }\n";
    static const char* fs =
        "#version 300 es\nprecision mediump float;\nout vec4 fragColor;\nvoid main() { fragColor = "
        "vec4(1.0, 0.0, 1.0, 1.0); }\n";
    auto prog = std::make_unique<Program>();
    std::string log;
    GLuint v = CompileStage(GL_VERTEX_SHADER, vs, log), f = CompileStage(GL_FRAGMENT_SHADER, fs, log);
    prog->id = glCreateProgram();
    glAttachShader(prog->id, v);
    glAttachShader(prog->id, f);
    glLinkProgram(prog->id);
    glDeleteShader(v);
    glDeleteShader(f);
    Introspect(*prog);
    prog->error = true;
    return prog;
}

// Owns the shared error program. Resetting the pointer, even without a device, makes
// SharedErrorProgram build a new one on its next call.
struct ErrorProgramHolder : GpuResource {
    std::unique_ptr<Program> program;
    void ReleaseGpu() override {
        if (program && DeviceReady()) {
            Gl::ForgetProgram(program->id);
            glDeleteProgram(program->id);
        }
        program.reset();
    }
};

Program* SharedErrorProgram() {
    static ErrorProgramHolder holder;
    if (!holder.program) holder.program = ErrorProgram();
    return holder.program.get();
}

} // namespace

// Returns the program of one pass for a set of keyword bits, compiling it on first use. The
// pointer belongs to the pass and holds until ReleaseGpu. passIndex is not checked here, so it
// must be a valid index.
Program* ShaderData::Variant(int passIndex, std::uint64_t mask) {
    PassData& pass = passes[static_cast<std::size_t>(passIndex)];
    // Keywords that this pass does not react to are dropped before the search; otherwise they
    // would multiply identical programs. With a pass mask of binary 01, requests for 11 and 01
    // share one variant.
    mask &= pass.keywordMask;
    if (auto it = pass.variants.find(mask); it != pass.variants.end()) return it->second.get();
    // Nothing is stored in this case, so the variant is compiled normally once a device is open.
    if (!DeviceReady()) return nullptr;

    // Keywords become macros defined as 1, so shader code can test them with #ifdef or #if.
    std::string defines;
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (mask & (1ull << i)) defines += "#define " + keywords[i] + " 1\n";
    auto build = [&](bool vertex) {
        // GLSL ES wants #version at the very start of the source, before the defines. The built-in
        // declarations follow, so that both the common block and the stage can use them.
        std::string s = "#version 300 es\n";
        s += defines;
        s += vertex ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n";
        s += kUniforms;
        if (vertex && (mask & skinnedMask)) {
            s += fmt::format("#define KALVET_MAX_BONES {}\n", kMaxGpuBones);
            s += kSkinnedInputs;
        } else if (vertex) {
            s += kVertexInputs;
        }
        // The common block and the stage each get their own #line, since the text before them is
        // not in the file and they may stand far apart in it.
        if (!common.empty()) s += fmt::format("#line {}\n{}", commonLine, common);
        s += fmt::format("#line {}\n{}", vertex ? pass.vertexLine : pass.fragmentLine,
                         vertex ? pass.vertex : pass.fragment);
        return s;
    };
    std::string log;
    GLuint vs = CompileStage(GL_VERTEX_SHADER, build(true), log);
    // Skipped when the vertex stage has failed, so log still holds that first error.
    GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, build(false), log) : 0;
    auto prog = std::make_unique<Program>();
    if (vs && fs) {
        prog->id = glCreateProgram();
        glAttachShader(prog->id, vs);
        glAttachShader(prog->id, fs);
        glLinkProgram(prog->id);
        GLint ok = 0;
        glGetProgramiv(prog->id, GL_LINK_STATUS, &ok);
        if (!ok) {
            GLint n = 0;
            glGetProgramiv(prog->id, GL_INFO_LOG_LENGTH, &n);
            std::string l(static_cast<std::size_t>(std::max(n, 1)), '\0');
            glGetProgramInfoLog(prog->id, n, nullptr, l.data());
            log = "link error: " + std::string(l.c_str());
            glDeleteProgram(prog->id);
            prog->id = 0;
        }
    }
    // Deletes just this code's hold on the stages: GL keeps a shader object that is attached to a
    // program until the program goes.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    Program* result;
    if (prog->id) {
        Introspect(*prog);
        if (mask & skinnedMask) {
            // Ties the bone block to the binding point where SetSkin puts its buffer. A linked
            // program without the block yields GL_INVALID_INDEX, which is stored as -1 so that
            // SetSkin returns at once.
            prog->skinBlock = static_cast<GLint>(glGetUniformBlockIndex(prog->id, "kalvet_Skin"));
            if (prog->skinBlock >= 0 && static_cast<GLuint>(prog->skinBlock) != GL_INVALID_INDEX)
                glUniformBlockBinding(prog->id, static_cast<GLuint>(prog->skinBlock), kSkinBinding);
            else
                prog->skinBlock = -1;
        }
        // Taken before the unique_ptr is moved into the map; the Program itself does not move, so
        // the pointer stays good.
        result = prog.get();
        pass.variants.emplace(mask, std::move(prog));
    } else {
        // One failing variant marks the whole shader. Since compiling waits for first use,
        // isSupported() is still true for a shader whose faulty variant has not been asked for.
        supported = false;
        std::string first = FirstError(log, file);
        if (LoggedErrors().insert(first).second)
            Log::Error(fmt::format("shader '{}' pass '{}' does not compile: {}", name, pass.name, first));
        // Keep an entry so the failing variant is not compiled again every draw.
        auto failed = std::make_unique<Program>();
        failed->error = true;
        result = failed.get();
        pass.variants.emplace(mask, std::move(failed));
    }
    Gl::Check("compiling a shader");
    return result->error ? SharedErrorProgram() : result;
}

// ---- sending values ----

namespace {

// The nearest value wins: block, then material, then globals. With none of them, Upload and
// BindSampler fall back to the default declared in the shader.
const PropertyValue* Lookup(int id, const PropertySheet* block, const PropertySheet* material) {
    if (block)
        if (auto* v = block->Find(id)) return v;
    if (material)
        if (auto* v = material->Find(id)) return v;
    return G().values.Find(id);
}

// Sends one value in the form the GLSL type asks for. Without a value it uses the declared
// default, and without that zero, or identity for a mat4. Array uploads are cut to the shorter of
// the uniform's size and the stored values; with 4 values for a float[8], elements 4 to 7 keep
// what they had.
void Upload(const UniformSlot& u, const PropertyValue* v, const ShaderData& shader) {
    const PropertyDecl* decl = v ? nullptr : shader.FindProperty(u.id);
    switch (u.type) {
    case GL_FLOAT:
        if (v && v->type == PropertyType::FloatArray && !v->floats.empty())
            glUniform1fv(u.location, std::min<GLint>(u.size, static_cast<GLint>(v->floats.size())),
                         v->floats.data());
        else
            glUniform1f(u.location, v ? v->vector.x : (decl ? decl->value.x : 0.0f));
        break;
    case GL_INT:
    case GL_BOOL:
        // A value that is not stored as Int is cut towards zero, so 1.9 becomes 1.
        glUniform1i(u.location,
                    v ? (v->type == PropertyType::Int ? v->intValue : static_cast<int>(v->vector.x))
                      : (decl ? static_cast<int>(decl->value.x) : 0));
        break;
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4: {
        if (v && v->type == PropertyType::VectorArray && !v->vectors.empty()) {
            GLint n = std::min<GLint>(u.size, static_cast<GLint>(v->vectors.size()));
            const float* p = &v->vectors[0].x;
            if (u.type == GL_FLOAT_VEC4) {
                glUniform4fv(u.location, n, p);
            } else {
                // Narrower arrays: send element by element.
                for (GLint i = 0; i < n; ++i) {
                    const Vector4& e = v->vectors[static_cast<std::size_t>(i)];
                    if (u.type == GL_FLOAT_VEC3)
                        glUniform3f(u.location + i, e.x, e.y, e.z);
                    else
                        glUniform2f(u.location + i, e.x, e.y);
                }
            }
            break;
        }
        Vector4 x = v ? v->vector : (decl ? decl->value : Vector4{});
        if (u.type == GL_FLOAT_VEC4)
            glUniform4f(u.location, x.x, x.y, x.z, x.w);
        else if (u.type == GL_FLOAT_VEC3)
            glUniform3f(u.location, x.x, x.y, x.z);
        else
            glUniform2f(u.location, x.x, x.y);
        break;
    }
    case GL_FLOAT_MAT4:
        if (v && v->type == PropertyType::MatrixArray && !v->matrices.empty())
            glUniformMatrix4fv(u.location, std::min<GLint>(u.size, static_cast<GLint>(v->matrices.size())),
                               GL_FALSE, v->matrices[0].m);
        else
            glUniformMatrix4fv(u.location, 1, GL_FALSE, v ? v->matrix.m : Matrix4x4::identity().m);
        break;
    case GL_FLOAT_MAT3: {
        const Matrix4x4& m = v ? v->matrix : Matrix4x4{};
        // Takes the upper-left 3x3 part: matrices are stored by column with four numbers each, so
        // every fourth number (3, 7) and the last column are left out.
        float m3[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
        glUniformMatrix3fv(u.location, 1, GL_FALSE, m3);
        break;
    }
    default:
        break;
    }
}

// Binds the value's texture to the sampler's unit, or a default one, so a unit does not keep what
// an earlier draw left there.
void BindSampler(const UniformSlot& u, const PropertyValue* v, const ShaderData& shader) {
    Texture* t = (v && v->type == PropertyType::Texture && v->texture) ? v->texture.Get() : nullptr;
    GLuint id = t ? t->NativeId() : 0;
    GLenum target = u.type == GL_SAMPLER_3D ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    // A 2D texture cannot serve a sampler3D, nor the reverse, so a mismatch is treated like a
    // missing texture.
    if (id && t->NativeTarget() != target) id = 0;
    if (!id) {
        std::string kind = "white";
        if (u.type == GL_SAMPLER_3D)
            kind = "white3d";
        else if (u.type == GL_SAMPLER_2D_SHADOW)
            kind = "shadow";
        else if (const PropertyDecl* d = shader.FindProperty(u.id))
            kind = d->texture;
        Ref<Texture> def = DefaultTexture(kind);
        id = def ? def->NativeId() : 0;
    }
    Gl::BindTexture(u.unit, target, id);
}

} // namespace

// Sends as little as it can to a program that must already be current. Uniforms are remembered by
// each program, so they are resent only after a change; texture units are shared by all programs,
// so samplers are bound on every call.
void ApplyProperties(Program& program, const ShaderData& shader, const Material* material,
                     const PropertySheet* materialValues, const PropertySheet* block) {
    // An empty block counts as no block, which has the version 0 below.
    if (block && block->Empty()) block = nullptr;
    std::int64_t mid = material ? material->InstanceId() : -1;
    std::uint64_t mv = materialValues ? materialValues->version() : 0;
    std::uint64_t bv = block ? block->version() : 0;
    std::uint64_t gv = GlobalsVersion();
    // A draw with a block leaves that block's values in the program. Going from block version 7 to
    // no block (7 != 0) therefore resends everything, to bring the material's values back. Going
    // from no block (0) to version 7 is not a full update: the block's own values are enough.
    bool full = program.lastMaterial != mid || program.lastMaterialVersion != mv ||
                program.lastGlobalVersion != gv ||
                (program.lastBlockVersion != 0 && program.lastBlockVersion != bv);
    bool blockNew = block && (full || program.lastBlockVersion != bv);
    // A texture sent to the device on first use is bound to unit 0 for its upload: unit 0's own
    // sampler is bound last, so that such an upload cannot take its place.
    const UniformSlot* unitZero = nullptr;
    for (const UniformSlot& u : program.uniforms) {
        if (u.unit == 0) {
            unitZero = &u;
            continue;
        }
        if (u.unit > 0) {
            BindSampler(u, Lookup(u.id, block, materialValues), shader);
            continue;
        }
        if (full) {
            Upload(u, Lookup(u.id, block, materialValues), shader);
        } else if (blockNew) {
            // Uniforms that the block does not name still hold the material's values from the last
            // full update and are left alone.
            if (const PropertyValue* v = block->Find(u.id)) Upload(u, v, shader);
        }
    }
    if (unitZero) BindSampler(*unitZero, Lookup(unitZero->id, block, materialValues), shader);
    program.lastMaterial = mid;
    program.lastMaterialVersion = mv;
    program.lastGlobalVersion = gv;
    program.lastBlockVersion = bv;
}

namespace {
// One buffer for the bones of whichever skinned renderer draws next.
struct SkinBuffer : GpuResource {
    // Zero means not made yet. ReleaseGpu puts it back to zero, so SetSkin makes a new buffer on
    // its next use.
    GLuint id = 0;
    void ReleaseGpu() override {
        if (id && DeviceReady()) glDeleteBuffers(1, &id);
        id = 0;
    }
};
SkinBuffer& TheSkinBuffer() {
    static SkinBuffer b;
    return b;
}
} // namespace

// Puts the bones into the shared buffer and binds it where Variant tied the block. The next
// skinned draw overwrites them, so this must be called before each draw with other bones.
void SetSkin(const Program& program, const Matrix4x4* bones, int count) {
    if (program.skinBlock < 0 || !bones) return;
    SkinBuffer& b = TheSkinBuffer();
    // Always room for kMaxGpuBones, however few are sent, because the block in the shader is
    // declared with that size and its buffer must cover it.
    const GLsizeiptr size = static_cast<GLsizeiptr>(sizeof(Matrix4x4) * kMaxGpuBones);
    if (!b.id) {
        glGenBuffers(1, &b.id);
        glBindBuffer(GL_UNIFORM_BUFFER, b.id);
        glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    } else {
        glBindBuffer(GL_UNIFORM_BUFFER, b.id);
    }
    // Bones beyond the limit are dropped, which keeps the copy inside the buffer; a negative count
    // sends none.
    count = std::clamp(count, 0, kMaxGpuBones);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(Matrix4x4) * count), bones);
    glBindBufferBase(GL_UNIFORM_BUFFER, kSkinBinding, b.id);
}

void SetObjectToWorld(Program& program, const Matrix4x4& m) {
    if (program.objectToWorld < 0) return;
    // The last matrix is kept in the program because uniforms belong to a program. The bytes are
    // compared, so 0.0 and -0.0 count as different, which costs no more than one extra upload.
    if (program.objectToWorldKnown && std::memcmp(program.lastObjectToWorld, m.m, sizeof m.m) == 0) return;
    std::memcpy(program.lastObjectToWorld, m.m, sizeof m.m);
    program.objectToWorldKnown = true;
    glUniformMatrix4fv(program.objectToWorld, 1, GL_FALSE, m.m);
}

namespace {
// Indexed by the numbers that Parser::Blend gives out. Values may also come from a material
// property, so one out of range gives GL_ONE rather than a read outside the table.
GLenum GlBlend(int b) {
    static const GLenum t[] = {GL_ZERO,
                               GL_ONE,
                               GL_DST_COLOR,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_SRC_ALPHA_SATURATE,
                               GL_ONE_MINUS_SRC_ALPHA};
    return (b >= 0 && b <= 10) ? t[b] : GL_ONE;
}
// Both 0 (Disabled) and 8 (Always) become GL_ALWAYS; ResolveState decides separately whether the
// test is on at all.
GLenum GlCompare(int c) {
    static const GLenum t[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return (c >= 0 && c <= 8) ? t[c] : GL_ALWAYS;
}
GLenum GlStencilOp(int o) {
    static const GLenum t[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                               GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return (o >= 0 && o <= 7) ? t[o] : GL_KEEP;
}
} // namespace

// Works out the GL state for one draw from a pass's settings. Nothing is sent to GL here, and
// fields tied to properties are read afresh on each call, so a changed material value takes effect
// without compiling again.
Gl::RasterState ResolveState(const PassState& s, const PropertySheet* values, const ShaderData& shader) {
    auto get = [&](const StateField& f) -> int {
        // A fixed setting answers at once. For a property the order is the given values, the
        // globals, the declared default and last the 0 stored by the parser.
        if (f.property < 0) return f.value;
        if (values)
            if (const PropertyValue* v = values->Find(f.property))
                return v->type == PropertyType::Int ? v->intValue : static_cast<int>(v->vector.x);
        if (const PropertyValue* v = G().values.Find(f.property))
            return v->type == PropertyType::Int ? v->intValue : static_cast<int>(v->vector.x);
        if (const PropertyDecl* d = shader.FindProperty(f.property)) return static_cast<int>(d->value.x);
        return f.value;
    };
    Gl::RasterState r;
    r.blend = s.blend;
    if (s.blend) {
        r.srcRgb = GlBlend(get(s.src));
        r.dstRgb = GlBlend(get(s.dst));
        r.srcAlpha = GlBlend(get(s.srcAlpha));
        r.dstAlpha = GlBlend(get(s.dstAlpha));
        r.blendOp = s.blendOp;
        // One/Zero is the same as no blending, and cheaper.
        if (r.srcRgb == GL_ONE && r.dstRgb == GL_ZERO && r.srcAlpha == GL_ONE && r.dstAlpha == GL_ZERO &&
            r.blendOp == GL_FUNC_ADD)
            r.blend = false;
    }
    // With blending off the factors are set to one fixed form, so that two states without blending
    // do not differ in fields that have no effect.
    if (!r.blend) r.srcRgb = r.srcAlpha = GL_ONE, r.dstRgb = r.dstAlpha = GL_ZERO, r.blendOp = GL_FUNC_ADD;
    r.depthWrite = get(s.zwrite) != 0;
    int zt = get(s.ztest);
    r.depthTest =
        zt != static_cast<int>(CompareFunction::Disabled) && zt != static_cast<int>(CompareFunction::Always);
    r.depthFunc = r.depthTest ? GlCompare(zt) : GL_ALWAYS;
    if (!r.depthTest && r.depthWrite) {
        // Writing depth needs the test on; Always keeps every fragment.
        r.depthTest = true;
        r.depthFunc = GL_ALWAYS;
    }
    int cull = get(s.cull);
    // Values other than front and back turn culling off; cullFace still gets GL_BACK then, which
    // has no effect while culling is off.
    r.cull = cull == static_cast<int>(CullMode::Front) || cull == static_cast<int>(CullMode::Back);
    r.cullFace = cull == static_cast<int>(CullMode::Front) ? GL_FRONT : GL_BACK;
    // Bit i is channel i in the order red, green, blue, alpha: the mask 9 from "RA" gives on, off,
    // off, on.
    for (int i = 0; i < 4; ++i) r.colorWrite[i] = (s.colorMask >> i) & 1;
    r.offsetFactor = s.offsetFactor;
    r.offsetUnits = s.offsetUnits;
    r.stencil = s.stencil;
    if (s.stencil) {
        r.stencilFunc = GlCompare(get(s.stencilComp));
        r.stencilRef = get(s.stencilRef);
        // Kept to eight bits, the depth of the stencil buffer; -1 thus becomes 255, every bit.
        r.stencilReadMask = static_cast<GLuint>(get(s.stencilReadMask)) & 0xFF;
        r.stencilWriteMask = static_cast<GLuint>(get(s.stencilWriteMask)) & 0xFF;
        r.stencilPass = GlStencilOp(get(s.stencilPass));
        r.stencilFail = GlStencilOp(get(s.stencilFail));
        r.stencilZFail = GlStencilOp(get(s.stencilZFail));
    }
    return r;
}

// Kinds that are not listed give white.
Ref<Texture> DefaultTexture(const std::string& kind) {
    if (kind == "black") return Texture::black();
    if (kind == "grey" || kind == "gray") return Texture::grey();
    if (kind == "bump") return Texture::normal();
    if (kind == "clear") return Texture::clear();
    if (kind == "white3d") {
        // Made on first use and then shared, so repeated lookups create no new textures.
        static Ref<Texture> t = [] {
            auto v = MakeRef<Texture3D>(1, 1, 1);
            v->SetPixel(0, 0, 0, Color::white());
            return Ref<Texture>(v);
        }();
        return t;
    }
    if (kind == "shadow") {
        // Lit everywhere: a one-pixel shadow map at the far plane.
        static Ref<RenderTexture> t = [] {
            auto r = MakeRef<RenderTexture>(1, 1, 0, RenderTextureFormat::Shadowmap);
            r->name("No Shadow");
            return r;
        }();
        static std::uint64_t cleared = 0;
        // Cleared again when the texture is not created or its version differs from the one last
        // cleared. Without a device nothing is drawn, and the clear waits for a later call.
        if (DeviceReady() && (!t->IsCreated() || cleared != t->version())) {
            // This may run in the middle of setting up a draw, so the framebuffer in use is
            // remembered and bound again afterwards.
            GLuint keep = Gl::CurrentFramebuffer();
            if (t->BindForDrawing()) {
                const float c[4] = {0, 0, 0, 0};
                Gl::Viewport(0, 0, 1, 1);
                Gl::Scissor(false);
                Gl::Clear(false, true, false, c, 1.0f);
            }
            Gl::BindFramebuffer(keep);
            cleared = t->version();
        }
        return t;
    }
    return Texture::white();
}

// The names are looked up once and their ids kept. The values are given by position, so their
// order here must follow that of the members of BuiltinIds.
const BuiltinIds& BuiltinIds::Get() {
    static const BuiltinIds ids{Shader::PropertyToID("kalvet_ObjectToWorld"),
                                Shader::PropertyToID("kalvet_MatrixV"),
                                Shader::PropertyToID("kalvet_MatrixP"),
                                Shader::PropertyToID("kalvet_MatrixVP"),
                                Shader::PropertyToID("_WorldSpaceCameraPos"),
                                Shader::PropertyToID("_ScreenParams"),
                                Shader::PropertyToID("_Time"),
                                Shader::PropertyToID("_ProjectionParams"),
                                Shader::PropertyToID("_MainLightPosition"),
                                Shader::PropertyToID("_MainLightColor"),
                                Shader::PropertyToID("kalvet_AmbientSky"),
                                Shader::PropertyToID("kalvet_AmbientEquator"),
                                Shader::PropertyToID("kalvet_AmbientGround"),
                                Shader::PropertyToID("_MainTex"),
                                Shader::PropertyToID("_MainTex_ST"),
                                Shader::PropertyToID("_Color")};
    return ids;
}

} // namespace Internal

// ---- Shader ----

Shader::Shader(std::unique_ptr<Internal::ShaderData> data)
    : data_(std::move(data)) {}

Shader::~Shader() = default;

// Parsing happens now and throws FormatError on bad text; compiling waits for Variant, so a shader
// can be made without a device.
Ref<Shader> Shader::FromSource(std::string_view text, std::string file) {
    std::unique_ptr<Internal::ShaderData> data(Internal::ParseShader(text, std::move(file)));
    return Ref<Shader>(new Shader(std::move(data)));
}

Ref<Shader> Shader::Load(const std::filesystem::path& path) {
    return FromSource(ReadFile(path), path.generic_string());
}

namespace {
void LoadStock() {
    if (g_stockLoaded) return;
    // Set before the loop, so the stock shaders are tried once, even if some of them fail.
    g_stockLoaded = true;
    for (int i = 0; i < Internal::kStockShaderCount; ++i) {
        const auto& f = Internal::kStockShaders[i];
        if (IsInclude(f.path)) continue;
        try {
            auto s = Shader::FromSource(f.text, f.path);
            // try_emplace keeps the first shader registered under a name. A stock shader that does
            // not parse is logged and skipped, and the rest still load.
            Registry().try_emplace(s->name(), s);
        } catch (const Engine::Error& e) {
            Log::Error(std::string("stock shader: ") + e.what());
        }
    }
}
} // namespace

// Returns null for an unknown name and does not look for files; apart from the stock shaders, a
// shader must have been registered with Add.
Ref<Shader> Shader::Find(std::string_view name) {
    LoadStock();
    auto& r = Registry();
    if (auto it = r.find(name); it != r.end()) return it->second;
    return nullptr;
}

void Shader::Add(const Ref<Shader>& shader) {
    if (!shader) return;
    LoadStock();
    // Replaces a shader of the same name, stock ones included, for later calls of Find. References
    // handed out earlier still lead to the old one.
    Registry()[shader->name()] = shader;
}

Ref<Shader> Shader::Error() {
    static Ref<Shader> s = FromSource(R"(@shader Hidden/Kalvet/Error
@pass Error
@vertex
void main() { gl_Position = ObjectToClipPos(in_Position); }
@fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)",
                                      "built-in");
    return s;
}

const std::string& Shader::name() const noexcept {
    return data_->name;
}
const std::string& Shader::file() const noexcept {
    return data_->file;
}
int Shader::renderQueue() const noexcept {
    return data_->queue;
}
int Shader::passCount() const noexcept {
    return static_cast<int>(data_->passes.size());
}
const std::string& Shader::GetPassName(int pass) const {
    if (pass < 0 || pass >= passCount())
        throw OutOfRangeError(fmt::format("shader '{}' has no pass {}", name(), pass));
    return data_->passes[static_cast<std::size_t>(pass)].name;
}
int Shader::FindPass(std::string_view n) const noexcept {
    for (std::size_t i = 0; i < data_->passes.size(); ++i)
        if (data_->passes[i].name == n) return static_cast<int>(i);
    return -1;
}
// Unlike GetPassName this does not throw on a bad index but returns an empty text, the same as for
// a missing tag. The tag must be spelled as in the file, case included.
std::string Shader::GetPassTag(int pass, std::string_view tag) const {
    if (pass < 0 || pass >= passCount()) return {};
    for (auto& [k, v] : data_->passes[static_cast<std::size_t>(pass)].tags)
        if (k == tag) return v;
    return {};
}
// Asking gives an unknown name an id as a side effect, which is harmless but lasting.
bool Shader::HasProperty(std::string_view n) const {
    return data_->FindProperty(PropertyToID(n)) != nullptr;
}
std::vector<std::string> Shader::keywords() const {
    return data_->keywords;
}
// Counts variants tried so far, failed ones included, not those that are possible.
int Shader::variantCount(int pass) const {
    if (pass < 0 || pass >= passCount()) return 0;
    return static_cast<int>(data_->passes[static_cast<std::size_t>(pass)].variants.size());
}
bool Shader::isSupported() const noexcept {
    return data_->supported;
}

// Compiles ahead of the first draw, which would otherwise wait for the driver. A negative pass
// means all passes, an index out of range does nothing, and each pass reduces the mask to its own
// keywords.
void Shader::WarmUp(int pass, const std::vector<std::string>& words) {
    std::uint64_t mask = data_->MaskOf(words);
    for (int p = 0; p < passCount(); ++p)
        if (pass < 0 || pass == p) data_->Variant(p, mask);
}

// Ids count up from 0 in the order names are first asked for, so they can differ between runs and
// should not be saved. The id is read from the size before the name is added, which makes it the
// new name's index.
int Shader::PropertyToID(std::string_view name) {
    auto& t = Ids();
    auto it = t.ids.find(name);
    if (it != t.ids.end()) return it->second;
    int id = static_cast<int>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::IDToProperty(int id) {
    static const std::string none;
    auto& t = Ids();
    return (id >= 0 && id < static_cast<int>(t.names.size())) ? t.names[static_cast<std::size_t>(id)] : none;
}

void Shader::SetGlobalFloat(int id, float v) {
    G().values.SetFloat(id, v);
}
void Shader::SetGlobalInt(int id, int v) {
    G().values.SetInt(id, v);
}
void Shader::SetGlobalVector(int id, Vector4 v) {
    G().values.SetVector(id, v);
}
void Shader::SetGlobalMatrix(int id, const Matrix4x4& m) {
    G().values.SetMatrix(id, m);
}
void Shader::SetGlobalTexture(int id, const Ref<Texture>& t) {
    // A null texture removes the entry, so samplers go back to the default declared by their
    // shader.
    if (t.IsNull())
        G().values.Remove(id);
    else
        G().values.SetTexture(id, t);
}
void Shader::SetGlobalFloatArray(std::string_view name, std::vector<float> v) {
    G().values.SetFloatArray(PropertyToID(name), std::move(v));
}
void Shader::SetGlobalVectorArray(std::string_view name, std::vector<Vector4> v) {
    G().values.SetVectorArray(PropertyToID(name), std::move(v));
}
void Shader::SetGlobalMatrixArray(std::string_view name, std::vector<Matrix4x4> v) {
    G().values.SetMatrixArray(PropertyToID(name), std::move(v));
}
float Shader::GetGlobalFloat(std::string_view name) {
    auto* v = G().values.Find(PropertyToID(name));
    return v ? v->vector.x : 0.0f;
}
int Shader::GetGlobalInt(std::string_view name) {
    auto* v = G().values.Find(PropertyToID(name));
    // Values not stored as Int are cut towards zero, as Upload does for int uniforms; an unset
    // name gives 0.
    return v ? (v->type == PropertyType::Int ? v->intValue : static_cast<int>(v->vector.x)) : 0;
}
Vector4 Shader::GetGlobalVector(std::string_view name) {
    auto* v = G().values.Find(PropertyToID(name));
    return v ? v->vector : Vector4{};
}
Matrix4x4 Shader::GetGlobalMatrix(std::string_view name) {
    auto* v = G().values.Find(PropertyToID(name));
    return v ? v->matrix : Matrix4x4{};
}
Ref<Texture> Shader::GetGlobalTexture(std::string_view name) {
    auto* v = G().values.Find(PropertyToID(name));
    return v ? v->texture : nullptr;
}
const PropertySheet& Shader::Globals() noexcept {
    return G().values;
}

void Shader::EnableKeyword(std::string_view k) {
    auto* e = G().Find(k);
    // Switching on what is already on leaves the version alone; a needless step would make every
    // shader work out its mask again and every program resend its uniforms.
    if (e && e->second) return;
    if (e)
        e->second = true;
    else
        G().keywords.emplace_back(std::string(k), true);
    ++G().keywordVersion;
}
void Shader::DisableKeyword(std::string_view k) {
    // A name that was never enabled is not added, since being absent already means off. The entry
    // stays in the list when switched off, ready for the next switch.
    if (auto* e = G().Find(k); e && e->second) {
        e->second = false;
        ++G().keywordVersion;
    }
}
bool Shader::IsKeywordEnabled(std::string_view k) {
    auto* e = G().Find(k);
    return e && e->second;
}

// ---- ShaderVariantCollection ----

namespace {
bool SameVariant(const ShaderVariantCollection::ShaderVariant& a,
                 const ShaderVariantCollection::ShaderVariant& b) {
    if (a.shader != b.shader || a.pass != b.pass) return false;
    // Sorted copies make the order irrelevant: {FOG, RAIN} equals {RAIN, FOG}. Repeats do count,
    // so {FOG, FOG} differs from {FOG}.
    auto x = a.keywords, y = b.keywords;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}
} // namespace

bool ShaderVariantCollection::Add(const ShaderVariant& v) {
    if (!v.shader) throw ArgumentNullError("a shader variant needs a shader");
    // Keeps the list free of equal variants; false tells the caller that nothing was added, and
    // warmed_ then keeps its value.
    if (Contains(v)) return false;
    variants_.push_back(v);
    warmed_ = false;
    return true;
}
bool ShaderVariantCollection::Remove(const ShaderVariant& v) {
    return std::erase_if(variants_, [&](const ShaderVariant& e) { return SameVariant(e, v); }) > 0;
}
bool ShaderVariantCollection::Contains(const ShaderVariant& v) const {
    return std::any_of(variants_.begin(), variants_.end(),
                       [&](const ShaderVariant& e) { return SameVariant(e, v); });
}
void ShaderVariantCollection::Clear() {
    variants_.clear();
    warmed_ = false;
}
int ShaderVariantCollection::shaderCount() const {
    std::set<const Shader*> s;
    for (auto& v : variants_) s.insert(v.shader.Get());
    return static_cast<int>(s.size());
}
Ref<ShaderVariantCollection> ShaderVariantCollection::Parse(std::string_view json, std::string_view source) {
    // Always throws, so the checks below can go on as if their condition held. The message starts
    // with the source and, where given, the variant's number.
    auto bad = [&](const std::string& where, const std::string& why) {
        throw FormatError(fmt::format("{}{}: {}", source, where.empty() ? "" : ": " + where, why));
    };
    Json root;
    try {
        root = Json::Parse(json);
    } catch (const Error& e) {
        bad("", e.Message());
    }
    if (!root.IsObject() || !root["variants"].IsArray())
        bad("", "a shader-variant collection is a JSON object with a list of \"variants\"");
    auto out = MakeRef<ShaderVariantCollection>();
    const Json& list = root["variants"];
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const Json& v = list.At(i);
        // Counted from 1 for the reader, so the first entry is "variant 1".
        const std::string at = fmt::format("variant {}", i + 1);
        if (!v.IsObject()) bad(at, "an object of shader, pass and keywords expected");
        if (!v["shader"].IsString()) bad(at, "the name of a shader expected");
        ShaderVariant variant;
        // Shaders are looked up while parsing, so those that are not stock must be registered
        // before the collection is read. The pass name is not checked here; WarmUp skips one that
        // the shader does not have.
        variant.shader = Shader::Find(v["shader"].AsString());
        if (!variant.shader) bad(at, "there is no shader '" + v["shader"].AsString() + "'");
        if (const Json& pass = v["pass"]; !pass.IsNull()) {
            if (!pass.IsString()) bad(at, "a pass name expected");
            variant.pass = pass.AsString();
        }
        if (const Json& words = v["keywords"]; !words.IsNull()) {
            if (!words.IsArray()) bad(at, "a list of keywords expected");
            for (std::size_t k = 0; k < words.Size(); ++k) {
                if (!words.At(k).IsString()) bad(at, "a keyword is a text");
                variant.keywords.push_back(words.At(k).AsString());
            }
        }
        // The result is ignored on purpose of the flow: a variant listed twice is kept once and is
        // no error.
        out->Add(variant);
    }
    return out;
}

void ShaderVariantCollection::WarmUp() {
    for (auto& v : variants_) {
        if (!v.shader) continue;
        // An empty pass name means all passes, which Shader::WarmUp expects as -1. FindPass also
        // returns -1 for an unknown name, so that case has to be skipped below or it would compile
        // every pass.
        int pass = v.pass.empty() ? -1 : v.shader->FindPass(v.pass);
        if (!v.pass.empty() && pass < 0) continue;
        v.shader->WarmUp(pass, v.keywords);
    }
    // Without a device Variant compiles nothing, so the collection counts as warmed only when one
    // is open, and a later call can still do the work.
    warmed_ = Internal::DeviceReady();
}

} // namespace Engine

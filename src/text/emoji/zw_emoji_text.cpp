/*
 * Draws texts in which tags such as [12] appear as pictures from an emoji atlas. Each tag is
 * replaced by three placeholder letters, the base text lays that out, and Populate swaps the
 * placeholder quads for one picture quad. The tag table is shared by all texts; while it is
 * missing, OnPopulateMesh draws nothing, puts the text on a waiting list and asks the script host.
 * The answer comes to ZWEmojiTsCallBack, either inside that mesh step, where it fills the running
 * builder, or later, where the waiting texts are marked for rebuild.
 */
#include "text/emoji/zw_emoji_text.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "hub/script_host/zw_puerts_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace Yarlo {

namespace {

constexpr const char* kEmojiShader = R"(@shader UI/Emoji
@queue Transparent
@property _MainTex texture white
@property _EmojiTex texture white
@property _Color color 1 1 1 1
@property _ClipRect vector -1e30 -1e30 1e30 1e30
@property _UIZTest float 4
@property _Stencil float 0
@property _StencilComp float 8
@property _StencilOp float 0
@property _StencilReadMask float 255
@property _StencilWriteMask float 255
@property _SrcBlend float 5
@property _DstBlend float 10
@pass Unlit
@tag LightMode Unlit
@blend [_SrcBlend] [_DstBlend]
@zwrite off
@ztest [_UIZTest]
@cull off
@stencil ref [_Stencil] comp [_StencilComp] pass [_StencilOp] readmask [_StencilReadMask] writemask [_StencilWriteMask]
@vertex
out vec2 uv;
out vec2 cell;
out vec4 color;
out vec2 local;
out float gray;
void main() {
    uv = in_UV0;
    cell = in_UV1;
    color = in_Color;
    local = in_Position.xy;
    gray = in_UV2.x;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec2 cell;
in vec4 color;
in vec2 local;
in float gray;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform sampler2D _EmojiTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    // An emoji quad carries its atlas cell; glyphs leave the channel at zero.
    vec4 c = cell.x + cell.y > 0.0 ? texture(_EmojiTex, cell) * vec4(1.0, 1.0, 1.0, color.a)
                                   : texture(_MainTex, uv) * color;
    c *= _Color;
    if (gray > 0.5) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    fragColor = c;
}
)";

// The mesh step that is running, so that an answer inside it fills that very builder.
struct Population {
    // Points at the builder of a mesh step in progress, and is valid only while that step runs;
    // null means that no step is waiting for an answer.
    Engine::VertexHelper* builder = nullptr;
    ZWEmojiText* text = nullptr;
    std::int64_t token = 0;
};
Population& Current() {
    static Population p;
    return p;
}
std::int64_t& NextToken() {
    static std::int64_t n = 0;
    return n;
}
std::vector<Engine::Ref<ZWEmojiText>>& Waiting() {
    static std::vector<Engine::Ref<ZWEmojiText>> w;
    return w;
}

struct Tag {
    std::size_t byte, length; // in the UTF-8 text
};
// Every match of \[[0-9]+\] in order: "[" digits "]".
std::vector<Tag> FindTags(const std::string& s) {
    std::vector<Tag> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '[') continue;
        std::size_t j = i + 1;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        if (j > i + 1 && j < s.size() && s[j] == ']') {
            out.push_back({i, j - i + 1});
            // The loop's own increment then steps past the "]". After a failed match it goes on
            // with the next character, so "[[3]" still yields "[3]".
            i = j;
        }
    }
    return out;
}

float ParseField(std::string_view field, int line) {
    float v = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    // The end check rejects trailing characters as in "0.5x", and the finite check is needed
    // because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(v))
        throw Engine::FormatError("emoji table line " + std::to_string(line) + ": \"" + std::string(field) +
                                  "\" is not a number");
    return v;
}

// Empty pieces are kept, so field numbers stay right when a column is blank, and an empty input
// gives one empty piece. The pieces are views into s and must not outlive it.
std::vector<std::string_view> Split(std::string_view s, char at) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t i = s.find(at, from);
        out.push_back(s.substr(from, i == std::string_view::npos ? std::string_view::npos : i - from));
        if (i == std::string_view::npos) return out;
        from = i + 1;
    }
}

} // namespace

// ---- ZWText ----

Engine::Ref<Engine::Font> ZWText::GetDefaultFont() {
    static Engine::Ref<Engine::Font> cached;
    if (cached) return cached;
    Engine::Ref<Engine::SceneObject> holder = Engine::SceneObject::Find("ZWGameRoot/defaultFont");
    Engine::Ref<Engine::Text> text =
        holder ? holder->GetComponent<Engine::Text>() : Engine::Ref<Engine::Text>();
    // Nothing is cached on failure, so a later call searches the scene again.
    if (!text) throw Engine::NullError("no default font: \"ZWGameRoot/defaultFont\" with a text is missing");
    cached = text->font();
    return cached;
}

void ZWText::OnCreate() {
    Engine::Text::OnCreate();
    // Only a text still on the engine's default font is changed; a font chosen for the object
    // stays.
    if (Engine::Application::isPlaying() && font() == Engine::Font::Default()) font(GetDefaultFont());
}

// ---- ZWEmojiText ----

std::string ZWEmojiText::emojiText() const {
    std::string out;
    std::size_t from = 0;
    for (const Tag& t : FindTags(text_)) {
        out.append(text_, from, t.byte - from);
        // Every tag shrinks or grows to exactly three letters, whether the table knows it or not:
        // "hi [12]!" becomes "hi XXX!". Populate counts on this length.
        out += "XXX";
        from = t.byte + t.length;
    }
    out.append(text_, from, std::string::npos);
    return out;
}

bool ZWEmojiText::hasEmojiTable() noexcept {
    return m_EmojiIndexDict.has_value();
}

void ZWEmojiText::ClearEmojiTable() {
    m_EmojiIndexDict.reset();
}

// The tag is given with its brackets, as it stands in the text and in the table's key column.
ZWEmojiText::EmojiInfo ZWEmojiText::GetEmojiInfo(const std::string& tag) {
    const auto& table = m_EmojiIndexDict;
    if (!table) throw Engine::KeyError("the emoji table is not loaded");
    auto it = table->find(tag);
    if (it == table->end()) throw Engine::KeyError("no emoji " + tag);
    return it->second;
}

Engine::Ref<Engine::Shader> ZWEmojiText::EmojiShader() {
    Engine::Ref<Engine::Shader> s = Engine::Shader::Find("UI/Emoji");
    if (s) return s;
    s = Engine::Shader::FromSource(kEmojiShader, "emoji.shader");
    Engine::Shader::Add(s);
    return s;
}

void ZWEmojiText::ZWEmojiTsCallBack(Engine::Ref<Engine::TextAsset> asset, Engine::Value builder) {
    if (!Engine::Ref<ZWEmojiText>(this) || !sceneObject()) return;
    if (!asset) throw Engine::ArgumentNullError("the emoji table asset is missing");
    auto& table = m_EmojiIndexDict;
    // Starts from an empty table, so a second answer replaces the entries instead of meeting its
    // own tags as duplicates.
    table.emplace();
    const std::vector<std::string_view> lines = Split(asset->View(), '\n');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // Splitting at the line feed leaves the carriage return of a CRLF file on the line, where
        // it would spoil the last number.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::vector<std::string_view> f = Split(line, '\t');
        const int number = static_cast<int>(i) + 1;
        if (f.size() < 6)
            throw Engine::FormatError("emoji table line " + std::to_string(number) +
                                      " has fewer than six fields");
        // Fields 3, 4 and 5 are the cell's x, y and size in the atlas, and field 1 is the tag; the
        // other fields are not read.
        const EmojiInfo info{ParseField(f[3], number), ParseField(f[4], number), ParseField(f[5], number)};
        if (!table->emplace(std::string(f[1]), info).second)
            throw Engine::ArgumentError("emoji table line " + std::to_string(number) + ": " +
                                        std::string(f[1]) + " is there twice");
    }
    const Population& now = Current();
    // Real tokens start at 1, so -1 matches no step. A script number may arrive as Int or as
    // Float, and one that does not convert leaves -1 in place.
    std::int64_t token = -1;
    if (builder.GetKind() == Engine::Value::Kind::Int || builder.GetKind() == Engine::Value::Kind::Float) {
        try {
            token = builder.AsInt();
        } catch (const Engine::ConversionError&) {
        }
    }
    // The builder may be filled only if a step is still running, belongs to this text and is the
    // very one that asked; a late answer carries an older token.
    const bool inOwnStep = now.builder && now.text == this && token == now.token;
    if (inOwnStep) {
        Populate(*now.builder);
    } else {
        // The builder of that step is gone: the waiting texts draw at their next rebuild.
        std::vector<Engine::Ref<ZWEmojiText>> waiting;
        // The shared list is emptied before the loop, so a text that joins it again meanwhile does
        // not disturb the iteration.
        waiting.swap(Waiting());
        for (const auto& t : waiting)
            if (t) t->SetVerticesDirty();
    }
}

// The text's own mesh step on shown in place of the source, so that the text also knows which
// atlas and scale its quads were made for (and rebuilds only when they change).
void ZWEmojiText::GenerateShown(Engine::VertexHelper& vh, std::string shown) {
    // The destructor puts the source back even when the base step throws; otherwise the
    // placeholder text would remain as the text itself.
    struct Restore {
        std::string& text;
        std::string source;
        ~Restore() { text = std::move(source); }
    } restore{text_, std::move(text_)};
    text_ = std::move(shown);
    Engine::Text::OnPopulateMesh(vh);
}

void ZWEmojiText::OnPopulateMesh(Engine::VertexHelper& vh) {
    if (m_EmojiIndexDict) {
        Populate(vh);
        return;
    }
    // Run with no characters so that the base step still takes its notes on atlas and scale while
    // nothing is shown.
    GenerateShown(vh, std::string());
    vh.Clear();
    auto& waiting = Waiting();
    Engine::Ref<ZWEmojiText> self(this);
    // Each text waits at most once, however often it is rebuilt. It joins before the host is
    // checked, so an answer to another text's request can still wake it.
    if (std::find(waiting.begin(), waiting.end(), self) == waiting.end()) waiting.push_back(self);
    Engine::Ref<ZWPuertsManager> host = ZWPuertsManager::inst();
    if (!host) {
        Engine::Log::Error("ZWEmojiText: the script host is not running, so no emoji table can load");
        return;
    }
    Population& now = Current();
    // Saved because the host call can lead to the mesh step of another text; when that ends, the
    // outer step's builder and token are back, also after an exception.
    const Population before = now;
    now = {&vh, this, ++NextToken()};
    struct Restore {
        Population& now;
        Population before;
        ~Restore() { now = before; }
    } restore{now, before};
    host->CSharpZWEmoji()(Engine::Value(now.token), self, nullptr);
}

void ZWEmojiText::Populate(Engine::VertexHelper& vh) {
    // Where each known tag's placeholders start, in UTF-16 units of emojiText.
    std::map<int, EmojiInfo> at;
    if (supportRichText() && m_EmojiIndexDict) {
        int o = 0;
        for (const Tag& t : FindTags(text_)) {
            const int index = static_cast<int>(Engine::ByteToUtf16Index(text_, t.byte));
            auto it = m_EmojiIndexDict->find(text_.substr(t.byte, t.length));
            // o is how much longer the tags so far were than their three letters. In "a[12]b[7]"
            // the first tag is at 1 and makes o 1; the second is at 6 in the source and so at 5 in
            // "aXXXbXXX". Unknown tags get no entry but still count towards o, as they are
            // replaced too.
            if (it != m_EmojiIndexDict->end()) at[index - o] = it->second;
            o += static_cast<int>(t.length) - 3;
        }
    }
    GenerateShown(vh, emojiText());
    // The quads are taken from the generator again, because the base step has already put the
    // placeholder letters into vh, which is why it is cleared next.
    const std::vector<Engine::UIVertex>& verts = cachedTextGenerator()->Verts();
    vh.Clear();
    if (verts.empty()) return;
    const Engine::Vector2 first{verts[0].position.x, verts[0].position.y};
    const Engine::Vector2 shift = PixelAdjustPoint(first) - first;

    Engine::UIVertex quad[4];
    const std::size_t n = verts.size();
    for (std::size_t i = 0; i < n;) {
        const int k = static_cast<int>(i / 4);
        auto emoji = at.find(k);
        // Quad k belongs to unit k of the shown text, so a hit at a quad's first vertex means the
        // first of three placeholder letters.
        if (i % 4 == 0 && emoji != at.end() && i + 3 < n) {
            const Engine::UIVertex& tl = verts[i];
            const Engine::UIVertex& tr = verts[i + 1];
            const Engine::UIVertex& br = verts[i + 2];
            const Engine::UIVertex& bl = verts[i + 3];
            const float w = tr.position.x - tl.position.x, h = tr.position.y - br.position.y;
            // The picture is a square based on the width of three letters, centred on the letter's
            // height by half and set in by 15 percent of its side.
            const float side = w * 3 * ICON_SCALE_OF_DOUBLE_SYMBOLE, half = (side - h) * 0.5f,
                        start = side * 0.3f * 0.5f;
            quad[0] = bl;
            quad[1] = br;
            quad[2] = tr;
            quad[3] = tl;
            // The offsets start from the corners of the first letter, so the right side subtracts
            // w, which it already has. With w 10, h 20 and side 24, start is 3.6 and half is 2:
            // the quad runs from 3.6 to 27.6 and is 24 high.
            const float dx[4] = {start, side + start - w, side + start - w, start};
            const float dy[4] = {-half, -half, half, half};
            const EmojiInfo& e = emoji->second;
            // One sixty-fourth of the cell is cut from each edge, which keeps filtering away from
            // the neighbouring cells. It also makes the coordinates of a cell at 0, 0 positive,
            // and the shader tells an emoji from a glyph by that sum being above zero.
            const float inset = e.size * 0.03125f * 0.5f;
            const Engine::Vector2 cell[4] = {{e.x + inset, e.y + inset},
                                             {e.x + e.size - inset, e.y + inset},
                                             {e.x + e.size - inset, e.y + e.size - inset},
                                             {e.x + inset, e.y + e.size - inset}};
            for (int c = 0; c < 4; ++c) {
                quad[c].position.x += dx[c] + shift.x;
                quad[c].position.y += dy[c] + shift.y;
                quad[c].uv1 = cell[c];
            }
            vh.AddUIVertexQuad(quad);
            // Three letters of four vertices each are passed over, so the second and third X are
            // not drawn.
            i += 12;
            continue;
        }
        Engine::UIVertex v = verts[i];
        v.position.x += shift.x;
        v.position.y += shift.y;
        // The whole vertex is replaced, which also removes the uv1 that an emoji before it left in
        // quad.
        quad[i % 4] = v;
        if (i % 4 == 3) vh.AddUIVertexQuad(quad);
        ++i;
    }
}

float ZWEmojiText::preferredWidth() const {
    // Measured with the placeholders in place of the tags, so the layout gets the same text that
    // Populate lays out.
    return cachedTextGeneratorForLayout()->GetPreferredWidth(emojiText(), GetGenerationSettings({0, 0}));
}

float ZWEmojiText::preferredHeight() const {
    Engine::Ref<Engine::RectTransform> rt = rectTransform();
    return cachedTextGeneratorForLayout()->GetPreferredHeight(
        emojiText(), GetGenerationSettings({rt ? rt->rect().width : 0, 0}));
}

} // namespace Yarlo

/*
 * Runs an immediate-mode GUI: behaviours issue their controls afresh in each step, and little is
 * remembered between steps. RunPass runs a Layout step, one step per input event and a Repaint
 * step, calling OnGUI of the listed behaviours each time. Controls are numbered in call order, so
 * pressed, focused and scrolled state belongs to the same control only while the sequence of calls
 * stays the same. Repaint records fills, texts and hit rectangles, which are then swapped into the
 * "last" lists; the end-of-frame hook turns those into one mesh, and IsOverGUI tests fingers
 * against them. Everything shares the single State from S().
 */
#include "engine/gui/gui.h"

#include "engine/base/log.h"
#include "engine/graphics/command_buffer.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/text_generator.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// Declared ahead of the unnamed namespace because the frame hook in there calls it, while its
// definition follows further down.
void BuildGuiGeometry();

namespace {

constexpr float kSpacing = 4;
// Limits far beyond any screen position, used as the clip of unclipped items so that they go
// through the same clip property as clipped ones.
constexpr Vector4 kNoClip{-1e30f, -1e30f, 1e30f, 1e30f};

// One touch or key happening. Touches fill finger, position and delta; key events carry either a
// key or typed text, never both, and leave the position at zero.
struct InputEvent {
    EventType type = EventType::MouseDown;
    int finger = 0;
    Vector2 position; // GUI pixels
    Vector2 delta;
    KeyCode key = KeyCode::None;
    std::string typed;
};

// One level of the layout stack. Controls go in at cursor, measured from the start of rect; cross
// grows to the largest extent the other way, which the parent needs when the group closes. A
// scrollId other than 0 marks a scroll view's content, so that only EndScrollView closes it.
struct Group {
    Rect rect;
    bool horizontal = false;
    float cursor = 0; // along the group
    float cross = 0;  // largest extent across it (horizontal rows)
    int scrollId = 0; // a scroll view's content
};

// Kept per control number, because a scroll view must limit its position before its content has
// been laid out and so relies on the height found by the step before.
struct ScrollState {
    int id = 0;
    float content = 0; // height of the content in the last step
    float view = 0;
};

// What the drawing step asked for: a filled rectangle or a text, in GUI pixels.
struct DrawItem {
    bool text = false;
    Rect rect;
    Color color;
    Rect clip;
    bool clipped = false;
    std::string string;
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = false;
    // Compares every field, so a field that an item doesn't use must be reset when the item is
    // recorded; a stale one would make an unchanged picture look changed.
    bool operator==(const DrawItem&) const = default;
};

// A list whose elements outlive Clear, so that their strings keep their memory from pass to pass.
template <class T>
struct ReusedList {
    std::vector<T> all;
    std::size_t count = 0;
    // Hands out the next element with whatever it held in an earlier pass, so the caller must set
    // all its fields. The reference holds until the following Next, which may move the elements.
    T& Next() {
        if (count == all.size()) all.emplace_back();
        return all[count++];
    }
    void Clear() noexcept { count = 0; }
    bool empty() const noexcept { return count == 0; }
    std::size_t size() const noexcept { return count; }
    const T* begin() const noexcept { return all.data(); }
    const T* end() const noexcept { return all.data() + count; }
    // Compares the elements in use; leftovers beyond count play no part.
    bool operator==(const ReusedList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
};

// The generated vertices of one text, together with the item and the atlas generation they were
// made for. A new entry's key has text false, so it can't match a text item and is filled on first
// use.
struct TextCache {
    DrawItem key;
    std::uint64_t generation = ~0ull;
    Ref<TextGenerator> generator;
};

// A run of consecutive items of the same kind and clip, drawn as one sub-mesh. The two numbers
// mark its slice of State::indices.
struct Batch {
    bool text = false;
    Vector4 clip;
    int firstIndex = 0, indexCount = 0;
};

// A text's size, kept per place in the step's order: an unchanged step measures nothing again.
struct Measure {
    // These four fields are the key and result is the answer. They are compared in full, so a step
    // that measures in a different order still gets right sizes and merely measures again.
    std::string text;
    int fontSize = 0;
    float width = 0;
    int kind = 0; // 0 width, 1 height, 2 height wrapped
    float result = 0;
};

struct State {
    // Plain pointers in the order of enabling, which is also the calling and drawing order.
    // OnDisable and the destructor take a behaviour out, so none is left dangling.
    std::vector<GUIBehaviour*> behaviours;
    bool hooked = false;
    std::int64_t passes = 0;
    Ref<GUISkin> skin;

    // The step.
    EventType type = EventType::Layout;
    InputEvent event;
    // Raised by buttons, text fields and scroll views in every step, whatever the event is. Taking
    // a number in some steps but not in others would shift those of the controls that follow.
    int nextId = 0;
    Vector2 origin; // of the window being drawn
    std::vector<Group> groups;
    std::vector<Rect> clips;

    // Between steps and passes.
    int hot = 0; // the control that a finger pressed
    int hotFinger = -1;
    int focus = 0; // the text field that takes typing
    // A byte offset into the focused field's UTF-8 text, not a count of characters. The text
    // belongs to the caller and may change between steps, so the offset is limited again wherever
    // it is used.
    std::size_t caret = 0;
    std::vector<ScrollState> scrolls;
    std::vector<std::pair<int, bool>> fingers; // finger, belongs to the GUI

    // What the last drawing step made.
    ReusedList<DrawItem> items, lastItems;
    // Clipped rectangles in GUI pixels. lastHits is the finished set that IsOverGUI reads, while
    // hits is filled by the Repaint step under way.
    std::vector<Rect> hits, lastHits;
    ReusedList<GUIDrawnText> texts, lastTexts;
    std::vector<InputEvent> events;
    std::vector<Measure> measures;
    std::size_t measureIndex = 0;

    // The overlay's geometry.
    std::vector<TextCache> textCache;
    std::vector<Vector3> positions;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<int> indices, part;
    std::vector<Batch> batches;
    bool geometryDirty = true;
    // The atlas generation that the mesh's texture coordinates belong to. When the font atlas
    // moves on, they no longer fit and the geometry is rebuilt even though the items are
    // unchanged.
    std::uint64_t builtGeneration = ~0ull;
    Ref<Mesh> mesh;
    Ref<Material> material;
    std::vector<Ref<MaterialPropertyBlock>> blocks;
    Ref<CommandBuffer> commands;
};

// The state is made on first use and never deleted, so it can still be reached from destructors
// that run at program exit, such as GUIBehaviour's.
State& S() {
    static auto* s = new State();
    return *s;
}

float ScreenH() {
    return static_cast<float>(Screen::height());
}

// Screen positions count up from the bottom and GUI positions down from the top. On a screen 1080
// high, y 1000 becomes 80.
Vector2 ToGui(Vector2 screen) {
    return {screen.x, ScreenH() - screen.y};
}

// The left and top edges belong to the rectangle, the right and bottom ones don't, so a point on
// the border of two touching controls hits just one of them. With x 0 and width 10, 0 is inside
// and 10 is outside.
bool Contains(const Rect& r, Vector2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// Turns a rectangle given relative to the current window into GUI pixels. Rectangles from Place
// need no such step, because a window's content group already starts at its final position.
Rect Offset(Rect r) {
    r.x += S().origin.x;
    r.y += S().origin.y;
    return r;
}

bool InClip(Vector2 p) {
    auto& s = S();
    return s.clips.empty() || Contains(s.clips.back(), p);
}

// Needs a skin in place when the style names no size; the public entry points call skin() first
// for that reason.
int FontSizeOf(const GUIStyle& style) {
    return style.fontSize > 0 ? style.fontSize : S().skin->fontSize;
}

// Takes the first style that exists and has not been destroyed. If neither is usable, a shared
// plain style is returned, so callers get a valid reference in any case.
GUIStyle& Style(const Ref<GUIStyle>& style, const Ref<GUIStyle>& fallback) {
    if (style && style->IsAlive()) return *style;
    if (fallback && fallback->IsAlive()) return *fallback;
    static GUIStyle plain;
    return plain;
}

TextGenerationSettings Settings(int fontSize, TextAnchor alignment, bool wrap, Vector2 extents) {
    TextGenerationSettings t;
    t.font = Font::Default();
    t.fontSize = static_cast<float>(fontSize);
    t.textAnchor = alignment;
    t.richText = false;
    t.horizontalOverflow = wrap ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
    t.verticalOverflow = VerticalWrapMode::Overflow;
    t.generationExtents = extents;
    // With the pivot in the middle, the vertices come out relative to the centre of the rectangle,
    // and BuildGuiGeometry adds that centre to them.
    t.pivot = {0.5f, 0.5f};
    t.compact = true;
    return t;
}

// A generator just for measuring, apart from those in textCache, whose vertices must survive until
// the geometry is built.
TextGenerator& Measurer() {
    static Ref<TextGenerator> g = MakeRef<TextGenerator>();
    return *g;
}

// The n-th measurement of a step is looked up in the n-th slot. If kind, size, width and text all
// match, the old result is returned; otherwise the slot is overwritten. The index rises by one per
// call and restarts in RunStep, so the list never needs to grow by more than one.
float Measured(std::string_view text, int fontSize, float width, int kind) {
    auto& s = S();
    auto& list = s.measures;
    std::size_t i = s.measureIndex++;
    if (i < list.size()) {
        Measure& m = list[i];
        if (m.kind == kind && m.fontSize == fontSize && m.width == width && m.text == text) return m.result;
    } else {
        list.resize(i + 1);
    }
    Measure& m = list[i];
    m.text.assign(text);
    m.fontSize = fontSize;
    m.width = width;
    m.kind = kind;
    // An empty text measures as a blank, so that an empty label or field still gets the height of
    // a line. Its width is set to 0 directly.
    std::string probe(text.empty() ? std::string_view(" ") : text);
    if (kind == 0)
        m.result =
            text.empty()
                ? 0
                : Measurer().GetPreferredWidth(probe, Settings(fontSize, TextAnchor::UpperLeft, false, {}));
    else
        m.result = Measurer().GetPreferredHeight(
            probe, Settings(fontSize, TextAnchor::UpperLeft, kind == 2, {width, 0}));
    return m.result;
}

float TextWidth(std::string_view text, int fontSize) {
    return Measured(text, fontSize, 0, 0);
}

float TextHeight(std::string_view text, int fontSize, float width, bool wrap) {
    // Without wrapping the width has no effect on the height, so 0 goes into the key and a mere
    // change of width doesn't force a new measurement.
    return Measured(text, fontSize, wrap ? width : 0, wrap ? 2 : 1);
}

// ---- recording what the drawing step draws ----

// Outside the clip of a window or a scroll view: nothing to draw.
bool ClippedAway(const Rect& r) {
    auto& s = S();
    if (s.clips.empty()) return false;
    const Rect& c = s.clips.back();
    return r.x >= c.x + c.width || r.y >= c.y + c.height || r.x + r.width <= c.x || r.y + r.height <= c.y;
}

// Records in the Repaint step alone, so callers needn't check the step. Invisible colours and
// rectangles outside the current clip are dropped here.
void AddFill(Rect r, Color c) {
    auto& s = S();
    if (s.type != EventType::Repaint || c.a <= 0 || ClippedAway(r)) return;
    DrawItem& d = s.items.Next();
    d.text = false;
    d.rect = r;
    d.color = c;
    d.clipped = !s.clips.empty();
    d.clip = d.clipped ? s.clips.back() : Rect{};
    // This and the lines below reset what a fill doesn't use, since the reused element may have
    // been a text in an earlier pass and DrawItem's comparison looks at every field.
    d.string.clear();
    d.fontSize = 0;
    d.alignment = TextAnchor::UpperLeft;
    d.wrap = false;
}

void AddText(Rect r, std::string_view text, const GUIStyle& style, Color color) {
    auto& s = S();
    if (s.type != EventType::Repaint || text.empty() || ClippedAway(r)) return;
    DrawItem& d = s.items.Next();
    d.text = true;
    // The text area shrinks by the padding on each side and stops at 0 when the rectangle is
    // smaller than that. The entry in texts keeps the full rectangle instead.
    d.rect = {r.x + style.padding, r.y + style.padding, std::max(0.0f, r.width - 2 * style.padding),
              std::max(0.0f, r.height - 2 * style.padding)};
    d.color = color;
    d.clipped = !s.clips.empty();
    d.clip = d.clipped ? s.clips.back() : Rect{};
    d.string.assign(text);
    d.fontSize = FontSizeOf(style);
    d.alignment = style.alignment;
    d.wrap = style.wordWrap;
    GUIDrawnText& t = s.texts.Next();
    t.text.assign(text);
    t.rect = r;
    t.color = color;
    t.fontSize = d.fontSize;
}

// Stores just the part of the rectangle that shows through the clip, so that the hidden part of a
// scrolled control doesn't block the scene. If nothing shows, nothing is stored.
void AddHit(Rect r) {
    auto& s = S();
    if (s.type != EventType::Repaint) return;
    if (!s.clips.empty()) {
        const Rect& c = s.clips.back();
        float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
        float x1 = std::min(r.x + r.width, c.x + c.width), y1 = std::min(r.y + r.height, c.y + c.height);
        if (x1 <= x0 || y1 <= y0) return;
        r = {x0, y0, x1 - x0, y1 - y0};
    }
    s.hits.push_back(r);
}

void DrawStyled(Rect r, std::string_view text, const GUIStyle& style, Color background) {
    if (style.drawBackground) AddFill(r, background);
    AddText(r, text, style, style.textColor);
}

// ---- layout ----

float OptionValue(std::span<const GUILayoutOption> options, int kind, float fallback) {
    for (const auto& o : options)
        if (o.kind == kind) return o.value;
    return fallback;
}

// Starts a vertical group over the whole screen when none is open. The reference is good until the
// next push to groups, so the Begin functions work out their rectangle before pushing.
Group& Top() {
    auto& s = S();
    if (s.groups.empty())
        s.groups.push_back({{0, 0, static_cast<float>(Screen::width()), ScreenH()}, false, 0, 0, 0});
    return s.groups.back();
}

// The rectangle of the next layout control: width 0 fills a vertical group.
Rect Place(float width, float height) {
    Group& g = Top();
    Rect r;
    if (g.horizontal) {
        r = {g.rect.x + g.cursor, g.rect.y, width, height};
        g.cursor += width + kSpacing;
        g.cross = std::max(g.cross, height);
    } else {
        r = {g.rect.x, g.rect.y + g.cursor, width > 0 ? width : g.rect.width, height};
        g.cursor += height + kSpacing;
        g.cross = std::max(g.cross, r.width);
    }
    return r;
}

// Finds the size from the options, else from the text, and takes the place in the current group.
// minHeightEm above 0 marks buttons and fields: they get one font size of extra width in a row,
// and a minimum height. With size 20, padding 4 and 1.6, the height is at least 1.6 * 20 + 8 = 40.
Rect PlaceText(std::string_view text, const GUIStyle& style, std::span<const GUILayoutOption> options,
               float minHeightEm) {
    int size = FontSizeOf(style);
    Group& g = Top();
    float width = OptionValue(options, 0, 0);
    if (width <= 0 && g.horizontal)
        width = TextWidth(text, size) + 2 * style.padding + (minHeightEm > 0 ? size : 0);
    float inner = (width > 0 ? width : g.rect.width) - 2 * style.padding;
    float height = OptionValue(options, 1, 0);
    if (height <= 0)
        height =
            std::max(TextHeight(text, size, inner, style.wordWrap && !g.horizontal), minHeightEm * size) +
            2 * style.padding;
    return Place(width, height);
}

// Finds the entry or adds one with content 0. Adding may move the list, so the reference must not
// be held across another call with a new id.
ScrollState& Scroll(int id) {
    auto& s = S();
    for (auto& sc : s.scrolls)
        if (sc.id == id) return sc;
    return s.scrolls.emplace_back(ScrollState{id, 0, 0});
}

// ---- controls ----

bool DoButton(Rect r, std::string_view text, const GUIStyle& style) {
    auto& s = S();
    int id = ++s.nextId;
    bool clicked = false;
    const InputEvent& e = s.event;
    if (s.type == EventType::MouseDown && Contains(r, e.position) && InClip(e.position)) {
        s.hot = id;
        s.hotFinger = e.finger;
        GUIEvent::Use();
    } else if (s.type == EventType::MouseUp && s.hot == id && e.finger == s.hotFinger) {
        s.hot = 0;
        clicked = Contains(r, e.position);
        GUIEvent::Use();
    } else if (s.type == EventType::Repaint) {
        bool pressed = s.hot == id;
        DrawStyled(r, text, style, pressed ? s.skin->activeColor : style.backgroundColor);
        AddHit(r);
    }
    return clicked;
}

// Steps back over one UTF-8 character by skipping continuation bytes, those of the form 10xxxxxx.
// In "aé" (bytes 61 C3 A9) it goes from 3 past A9 to 1, where é starts. At 0 it stays.
std::size_t PrevPoint(const std::string& t, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    return i;
}

// The counterpart forwards: in "aé" it goes from 1 past the continuation byte to 3. At or beyond
// the end it gives the size.
std::size_t NextPoint(const std::string& t, std::size_t i) {
    if (i >= t.size()) return t.size();
    ++i;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Returns the text with the step's edit applied; the caller must keep it and pass it in again,
// because just focus and caret are stored here.
std::string DoTextField(Rect r, std::string text, const GUIStyle& style) {
    auto& s = S();
    int id = ++s.nextId;
    const InputEvent& e = s.event;
    if (s.type == EventType::MouseDown) {
        if (Contains(r, e.position) && InClip(e.position)) {
            s.focus = id;
            s.caret = text.size();
            GUIEvent::Use();
        } else if (s.focus == id) {
            s.focus = 0;
        }
    } else if (s.type == EventType::KeyDown && s.focus == id) {
        // The caller may have passed another text since the last key, so the caret is brought back
        // inside it and then to the start of a character. Editing in the middle of one would leave
        // broken UTF-8.
        if (s.caret > text.size()) s.caret = text.size();
        while (s.caret > 0 && s.caret < text.size() &&
               (static_cast<unsigned char>(text[s.caret]) & 0xC0) == 0x80)
            --s.caret;
        switch (e.key) {
        case KeyCode::Backspace: {
            std::size_t from = PrevPoint(text, s.caret);
            text.erase(from, s.caret - from);
            s.caret = from;
            break;
        }
        case KeyCode::Delete:
            text.erase(s.caret, NextPoint(text, s.caret) - s.caret);
            break;
        case KeyCode::LeftArrow:
            s.caret = PrevPoint(text, s.caret);
            break;
        case KeyCode::RightArrow:
            s.caret = NextPoint(text, s.caret);
            break;
        case KeyCode::Home:
            s.caret = 0;
            break;
        case KeyCode::End:
            s.caret = text.size();
            break;
        default:
            // Typed text goes in byte by byte, with the caret moving along, so the bytes of a
            // longer character stay in order. The cast matters where char is signed: bytes from
            // 0x80 up would be negative there and be dropped as control characters.
            for (char c : e.typed) {
                // A one-line field: line ends and other control characters are not text.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
                text.insert(s.caret, 1, c);
                ++s.caret;
            }
            break;
        }
        GUIEvent::Use();
    } else if (s.type == EventType::Repaint) {
        bool focused = s.focus == id;
        // The active colour fills the whole field first, and the background then covers all but 2
        // pixels on each side, which leaves a frame.
        if (focused) AddFill(r, s.skin->activeColor);
        Rect inner = focused ? Rect{r.x + 2, r.y + 2, r.width - 4, r.height - 4} : r;
        if (style.drawBackground) AddFill(inner, style.backgroundColor);
        // Text and caret are cut at the field's inside. The clip is taken off again before AddHit,
        // so that the whole field, frame included, catches fingers.
        s.clips.push_back(inner);
        AddText(inner, text, style, style.textColor);
        if (focused) {
            int size = FontSizeOf(style);
            std::size_t caret = std::min(s.caret, text.size());
            float x = inner.x + style.padding + TextWidth(std::string_view(text).substr(0, caret), size);
            // The caret is a bar 3 pixels wide and 1.2 times the font size high, centred
            // vertically. With size 20 in an inside 40 high, it is 24 high and starts 8 below the
            // top.
            AddFill({x, inner.y + (inner.height - size * 1.2f) / 2, 3, size * 1.2f}, style.textColor);
        }
        s.clips.pop_back();
        AddHit(r);
    }
    return text;
}

// ---- the pass ----

void CollectEvents() {
    auto& s = S();
    s.events.clear();
    const auto& touches = Input::Touches();
    for (const Touch& t : touches) {
        InputEvent e;
        e.finger = t.fingerId;
        e.position = ToGui(t.position);
        switch (t.phase) {
        case TouchPhase::Began:
            e.type = EventType::MouseDown;
            break;
        case TouchPhase::Moved:
            e.type = EventType::MouseDrag;
            // The vertical movement changes sign because GUI positions grow downwards.
            e.delta = {t.deltaPosition.x, -t.deltaPosition.y};
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            e.type = EventType::MouseUp;
            break;
        default:
            // Fingers that merely rest produce no event.
            continue;
        }
        s.events.push_back(std::move(e));
    }
    static constexpr KeyCode kKeys[] = {KeyCode::Backspace,  KeyCode::Delete, KeyCode::LeftArrow,
                                        KeyCode::RightArrow, KeyCode::Home,   KeyCode::End};
    for (KeyCode k : kKeys)
        if (Input::GetKeyDown(k)) s.events.push_back({EventType::KeyDown, 0, {}, {}, k, {}});
    std::string typed = Input::inputString();
    if (!typed.empty()) s.events.push_back({EventType::KeyDown, 0, {}, {}, KeyCode::None, std::move(typed)});
}

// Runs OnGUI of the behaviours once for one event type. Control numbers run on from one behaviour
// to the next. Once a control has used the event, the type stays Used for those that follow, so a
// press or key goes to the first taker.
void RunStep(EventType type, const InputEvent* e) {
    auto& s = S();
    s.type = type;
    if (e) s.event = *e;
    s.nextId = 0;
    s.measureIndex = 0;
    // Kept between steps, so that a step allocates nothing once the list has grown.
    static std::vector<GUIBehaviour*> list;
    // OnGUI may enable, disable or destroy behaviours, so the loop goes over a copy and skips
    // those that have left the real list meanwhile; newly enabled ones join in the next step. The
    // copy is shared by all steps, so OnGUI must not start a pass itself.
    list.assign(s.behaviours.begin(), s.behaviours.end());
    for (GUIBehaviour* b : list) {
        if (std::find(s.behaviours.begin(), s.behaviours.end(), b) == s.behaviours.end()) continue;
        // Holds the object while its OnGUI runs, even if that call gives up the last other handle
        // to it.
        Ref<GUIBehaviour> keep(b);
        // Each behaviour starts with empty stacks, so groups left open or cut short by an
        // exception don't affect the next one.
        s.groups.clear();
        s.clips.clear();
        s.origin = {};
        try {
            b->OnGUI();
        } catch (const std::exception& ex) {
            Log::Exception(ex);
        }
    }
    s.groups.clear();
    s.clips.clear();
    s.origin = {};
}

// Which fingers belong to the GUI: decided when they come down, kept until they are gone.
bool FingerBlocked(const Touch& t) {
    auto& s = S();
    for (auto& [finger, gui] : s.fingers)
        if (finger == t.fingerId) {
            if (t.phase != TouchPhase::Began) return gui;
            gui = GUI::IsOverGUI(t.position);
            return gui;
        }
    // A finger first noticed after it came down wasn't judged on its press and is taken as not the
    // GUI's.
    bool gui = t.phase == TouchPhase::Began && GUI::IsOverGUI(t.position);
    s.fingers.push_back({t.fingerId, gui});
    return gui;
}

// Connects the GUI to the frame loop, the event system and the end of the frame. This happens
// once, when the first behaviour is enabled; the hooks then stay.
void Hook() {
    auto& s = S();
    if (s.hooked) return;
    s.hooked = true;
    Canvas::EnsureFrameHook(); // so that the overlay draws after the canvases
    FrameLoop::Gui().Add([] { GUI::RunPass(); });
    EventSystem::PointerFilter() = [](const Touch& t) { return FingerBlocked(t); };
    RenderPipelineManager::endFrameRendering().Add([](ScriptableRenderContext& ctx) {
        auto& st = S();
        if (st.lastItems.empty()) return;
        if (st.builtGeneration != Font::atlasGeneration()) st.geometryDirty = true;
        BuildGuiGeometry();
        if (!st.mesh || st.batches.empty()) return;
        // Comes after the geometry is built, since generating texts can change the atlas that this
        // draw samples.
        Font::ApplyAtlas();
        if (!st.commands) st.commands = MakeRef<CommandBuffer>("GUI overlay");
        CommandBuffer& cmd = *st.commands;
        cmd.Clear();
        cmd.SetRenderTarget(RenderTargetIdentifier::Screen());
        float w = static_cast<float>(Screen::width()), h = ScreenH();
        // One unit is one pixel with y upwards from the bottom left, matching the positions that
        // BuildGuiGeometry writes.
        cmd.SetViewProjectionMatrices(Matrix4x4(), Matrix4x4::Ortho(0, w, 0, h, -100, 100));
        for (std::size_t b = 0; b < st.batches.size(); ++b)
            cmd.DrawMesh(st.mesh, Matrix4x4(), st.material, static_cast<int>(b), 0, st.blocks[b]);
        ctx.ExecuteCommandBuffer(st.commands);
    });
}

} // namespace

// ---- the overlay's geometry, from the items of the last drawing step ----

void BuildGuiGeometry() {
    auto& s = S();
    if (!s.geometryDirty) return;
    static const int kMainTex = Shader::PropertyToID("_MainTex");
    static const int kClipRect = Shader::PropertyToID("_ClipRect");
    // Generating a text can clear the atlas, which spoils the texture coordinates already written
    // in this round. The second round then starts over, and the changed generation makes the
    // cached texts generate again.
    for (int round = 0; round < 2; ++round) {
        std::uint64_t generation = Font::atlasGeneration();
        s.positions.clear();
        s.colors.clear();
        s.uvs.clear();
        s.indices.clear();
        s.batches.clear();
        float h = ScreenH();
        std::size_t textIndex = 0;
        for (const DrawItem& d : s.lastItems) {
            // The clip is passed as left, bottom, right, top with y upwards. On a screen 1000
            // high, x 10, y 20, width 100, height 50 becomes 10, 930, 110, 980.
            Vector4 clip = kNoClip;
            if (d.clipped)
                clip = {d.clip.x, h - d.clip.y - d.clip.height, d.clip.x + d.clip.width, h - d.clip.y};
            // A new batch starts when the kind or the clip changes. Fill, fill, text, fill gives
            // three batches: the last fill can't join the first two without changing what covers
            // what.
            if (s.batches.empty() || s.batches.back().text != d.text || !(s.batches.back().clip == clip))
                s.batches.push_back({d.text, clip, static_cast<int>(s.indices.size()), 0});
            int base = static_cast<int>(s.positions.size());
            if (!d.text) {
                float x0 = d.rect.x, x1 = d.rect.x + d.rect.width;
                float y0 = h - d.rect.y - d.rect.height, y1 = h - d.rect.y;
                s.positions.insert(s.positions.end(), {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}});
                for (int i = 0; i < 4; ++i) {
                    s.colors.push_back(d.color);
                    // Fills sample the built-in 1 x 1 white texture, so any point gives the same
                    // value; the middle is used.
                    s.uvs.push_back({0.5f, 0.5f});
                }
                s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
                s.batches.back().indexCount += 6;
                continue;
            }
            if (textIndex >= s.textCache.size())
                s.textCache.emplace_back().generator = MakeRef<TextGenerator>();
            // Cache entries go by the text's place among the texts. An unchanged text in the same
            // place keeps its vertices, while one that has moved up or down the order is generated
            // again.
            TextCache& c = s.textCache[textIndex++];
            if (!(c.key == d) || c.generation != generation) {
                c.key = d;
                c.generation = generation;
                c.generator->Populate(
                    d.string, Settings(d.fontSize, d.alignment, d.wrap, {d.rect.width, d.rect.height}));
            }
            Vector2 centre{d.rect.x + d.rect.width / 2, h - d.rect.y - d.rect.height / 2};
            const auto& verts = c.generator->Verts();
            // Vertices come four to a character quad. Each quad needs its own first index, as base
            // counts for the start of the item only.
            for (std::size_t i = 0; i + 3 < verts.size(); i += 4) {
                int b = static_cast<int>(s.positions.size());
                for (std::size_t k = 0; k < 4; ++k) {
                    const UIVertex& v = verts[i + k];
                    s.positions.push_back({centre.x + v.position.x, centre.y + v.position.y, 0});
                    Color vc = v.color.ToColor();
                    s.colors.push_back(
                        {d.color.r * vc.r, d.color.g * vc.g, d.color.b * vc.b, d.color.a * vc.a});
                    s.uvs.push_back(v.uv0);
                }
                s.indices.insert(s.indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
                s.batches.back().indexCount += 6;
            }
        }
        if (generation == Font::atlasGeneration()) break; // else the atlas was cleared: once more
    }
    s.builtGeneration = Font::atlasGeneration();
    s.geometryDirty = false;
    if (!s.mesh) {
        s.mesh = MakeRef<Mesh>();
        s.mesh->name("GUI overlay");
        Ref<Shader> shader = Shader::Find("Kalvet/UI");
        s.material = MakeRef<Material>(shader ? shader : Shader::Error());
        s.material->SetFloat("_UIZTest", 8); // always: the overlay lies over everything
    }
    Mesh& m = *s.mesh;
    // The old sub-meshes go first, so that no indices remain that point beyond a smaller set of
    // vertices.
    m.subMeshCount(0);
    // Quads add 4 vertices each: 16383 of them make 65532 and fit 16-bit indices, one more makes
    // 65536 and switches to 32 bits.
    m.indexFormat(s.positions.size() > 65535 ? IndexFormat::UInt32 : IndexFormat::UInt16);
    m.vertices(s.positions);
    m.colors(s.colors);
    m.uv(s.uvs);
    m.subMeshCount(static_cast<int>(s.batches.size()));
    for (std::size_t b = 0; b < s.batches.size(); ++b) {
        const Batch& batch = s.batches[b];
        // Indices already count from the start of the whole vertex list, so a batch's slice is
        // copied unchanged.
        s.part.assign(s.indices.begin() + batch.firstIndex,
                      s.indices.begin() + batch.firstIndex + batch.indexCount);
        m.SetIndices(s.part, MeshTopology::Triangles, static_cast<int>(b), false);
    }
    m.bounds(Bounds({Screen::width() / 2.0f, ScreenH() / 2, 0}, {1e6f, 1e6f, 1e3f}));
    // Blocks grow with the number of batches and are not given back; spare ones are simply not
    // drawn.
    if (s.blocks.size() < s.batches.size()) s.blocks.resize(s.batches.size());
    for (std::size_t b = 0; b < s.batches.size(); ++b) {
        if (!s.blocks[b]) s.blocks[b] = MakeRef<MaterialPropertyBlock>();
        s.blocks[b]->SetTexture(kMainTex, s.batches[b].text ? Font::atlasTexture() : Texture::white());
        s.blocks[b]->SetVector(kClipRect, s.batches[b].clip);
    }
}

// ---- GUIEvent ----

EventType GUIEvent::type() noexcept {
    return S().type;
}
Vector2 GUIEvent::mousePosition() noexcept {
    return S().event.position;
}
// Marks the event as taken, so that later controls, which test for its type, ignore it. Layout and
// Repaint can't be used up, since every control has to take part in them.
void GUIEvent::Use() noexcept {
    auto& s = S();
    if (s.type != EventType::Layout && s.type != EventType::Repaint) s.type = EventType::Used;
}

// ---- GUI ----

Ref<GUISkin> GUI::skin() {
    auto& s = S();
    if (!s.skin || !s.skin->IsAlive()) s.skin = MakeRef<GUISkin>();
    return s.skin;
}
void GUI::skin(Ref<GUISkin> skin) {
    S().skin = skin && skin->IsAlive() ? std::move(skin) : MakeRef<GUISkin>();
}

// Draws the frame, then runs func with the origin below the title bar and a layout group inside
// the padding. Its rectangles are thus relative to the window and clipped to it. The given
// rectangle is returned unchanged.
Rect GUI::Window(int id, Rect rect, Callback<void(int)> func, std::string_view title) {
    auto& s = S();
    skin();
    GUIStyle& style = Style(s.skin->window, nullptr);
    Rect r = Offset(rect);
    int titleSize = FontSizeOf(style);
    // Without a title the bar is only as high as the padding; with one it is 1.5 times the font
    // size, so 30 for size 20.
    float bar = title.empty() ? style.padding : titleSize * 1.5f;
    if (s.type == EventType::Repaint) {
        AddFill(r, style.backgroundColor);
        if (!title.empty()) {
            AddFill({r.x, r.y, r.width, bar}, {style.backgroundColor.r * 0.6f, style.backgroundColor.g * 0.6f,
                                               style.backgroundColor.b * 0.6f, style.backgroundColor.a});
            static GUIStyle titleStyle;
            titleStyle.CopyFrom(style);
            titleStyle.alignment = TextAnchor::MiddleCenter;
            titleStyle.drawBackground = false;
            AddText({r.x, r.y, r.width, bar}, title, titleStyle, style.textColor);
        }
        AddHit(r);
    }
    Vector2 keepOrigin = s.origin;
    auto keepGroups = s.groups.size();
    s.origin = {r.x, r.y + bar};
    Rect content{r.x + style.padding, r.y + bar + style.padding, r.width - 2 * style.padding,
                 r.height - bar - 2 * style.padding};
    s.groups.push_back({content, false, 0, 0, 0});
    s.clips.push_back(r);
    try {
        if (func) func(id);
    } catch (...) {
        s.clips.pop_back();
        s.groups.resize(keepGroups);
        s.origin = keepOrigin;
        throw;
    }
    s.clips.pop_back();
    s.groups.resize(keepGroups);
    s.origin = keepOrigin;
    // A press on the window's free space is the window's, not the scene's.
    if (s.type == EventType::MouseDown && Contains(r, s.event.position)) GUIEvent::Use();
    return rect;
}

void GUI::Label(Rect rect, std::string_view text) {
    Label(rect, text, nullptr);
}
void GUI::Label(Rect rect, std::string_view text, Ref<GUIStyle> style) {
    auto& s = S();
    skin();
    // A label takes no control number, so leaving early in the other steps doesn't disturb the
    // numbering.
    if (s.type != EventType::Repaint) return;
    GUIStyle& st = Style(style, s.skin->label);
    DrawStyled(Offset(rect), text, st, st.backgroundColor);
    // Only a label with a background catches fingers; bare text adds no hit area.
    if (st.drawBackground) AddHit(Offset(rect));
}
bool GUI::Button(Rect rect, std::string_view text) {
    return Button(rect, text, nullptr);
}
bool GUI::Button(Rect rect, std::string_view text, Ref<GUIStyle> style) {
    skin();
    return DoButton(Offset(rect), text, Style(style, S().skin->button));
}
std::string GUI::TextField(Rect rect, std::string text) {
    skin();
    return DoTextField(Offset(rect), std::move(text), Style(nullptr, S().skin->textField));
}
void GUI::Box(Rect rect, std::string_view text) {
    auto& s = S();
    skin();
    if (s.type != EventType::Repaint) return;
    GUIStyle& st = Style(s.skin->box, nullptr);
    DrawStyled(Offset(rect), text, st, st.backgroundColor);
    AddHit(Offset(rect));
}

std::vector<GUIDrawnText> GUI::drawnTexts() {
    auto& s = S();
    return {s.lastTexts.begin(), s.lastTexts.end()};
}
std::int64_t GUI::passCount() noexcept {
    return S().passes;
}

void GUI::BuildOverlay() {
    // Checks the atlas as the frame hook does, so the geometry can also be brought up to date
    // without drawing.
    if (S().builtGeneration != Font::atlasGeneration()) S().geometryDirty = true;
    BuildGuiGeometry();
}
int GUI::overlayVertexCount() noexcept {
    return static_cast<int>(S().positions.size());
}

// Answers from the last finished pass, so controls that appear now count from the next one on. The
// position is in screen pixels.
bool GUI::IsOverGUI(Vector2 screenPosition) {
    Vector2 p = ToGui(screenPosition);
    for (const Rect& r : S().lastHits)
        if (Contains(r, p)) return true;
    return false;
}

void GUI::RunPass() {
    auto& s = S();
    // With no behaviours left, the last results are cleared; otherwise the old picture would stay
    // on screen and its hit areas would go on holding back fingers.
    if (s.behaviours.empty()) {
        if (!s.lastItems.empty() || !s.lastHits.empty() || !s.lastTexts.empty()) {
            s.lastItems.Clear();
            s.lastHits.clear();
            s.lastTexts.Clear();
            s.geometryDirty = true;
        }
        s.fingers.clear();
        return;
    }
    skin();
    ++s.passes;
    // Fingers that are gone are forgotten.
    const auto& touches = Input::Touches();
    // A finger number can be used again later, so its old verdict must not outlive the touch.
    std::erase_if(s.fingers, [&](const std::pair<int, bool>& f) {
        return std::none_of(touches.begin(), touches.end(),
                            [&](const Touch& t) { return t.fingerId == f.first; });
    });
    CollectEvents();
    RunStep(EventType::Layout, nullptr);
    for (std::size_t i = 0; i < s.events.size(); ++i) {
        InputEvent e = s.events[i];
        RunStep(e.type, &e);
        // A finger lifted anywhere lets go of what it pressed.
        if (e.type == EventType::MouseUp && e.finger == s.hotFinger) s.hot = 0;
    }
    s.items.Clear();
    s.hits.clear();
    s.texts.Clear();
    InputEvent none;
    // A position far off any screen, so that code reading mousePosition while drawing finds no
    // control under it.
    none.position = {-1e9f, -1e9f};
    RunStep(EventType::Repaint, &none);
    // Must come before the swap, while lastItems still holds the previous picture. If both are
    // equal, the mesh is kept. The swap exchanges buffers, so both lists keep their memory for the
    // next pass.
    if (!(s.items == s.lastItems)) s.geometryDirty = true;
    std::swap(s.items, s.lastItems);
    std::swap(s.hits, s.lastHits);
    std::swap(s.texts, s.lastTexts);
}

// ---- GUILayout ----

void GUILayout::BeginArea(Rect rect) {
    auto& s = S();
    // Makes sure the screen's group lies underneath. EndArea never pops the last group, so without
    // this an area opened first would not be closed.
    Top();
    s.groups.push_back({Offset(rect), false, 0, 0, 0});
}
void GUILayout::EndArea() {
    auto& s = S();
    if (s.groups.size() > 1) s.groups.pop_back();
}
void GUILayout::BeginHorizontal() {
    Group& parent = Top();
    Rect r{parent.rect.x, parent.rect.y + parent.cursor, parent.rect.width, 0};
    if (parent.horizontal) r = {parent.rect.x + parent.cursor, parent.rect.y, 0, parent.rect.height};
    S().groups.push_back({r, true, 0, 0, 0});
}
// Closes the row and books it in the parent as a single control. Buttons 50 and 30 wide leave the
// cursor at 50 + 4 + 30 + 4 = 88; less the last gap the row is 84 wide and as high as its highest
// control.
void GUILayout::EndHorizontal() {
    auto& s = S();
    if (s.groups.size() < 2 || !s.groups.back().horizontal) return;
    Group row = s.groups.back();
    s.groups.pop_back();
    Place(std::max(0.0f, row.cursor - kSpacing), row.cross);
}
void GUILayout::BeginVertical() {
    Group& parent = Top();
    Rect r{parent.rect.x, parent.rect.y + parent.cursor, parent.rect.width,
           parent.rect.height - parent.cursor};
    if (parent.horizontal) r = {parent.rect.x + parent.cursor, parent.rect.y, 0, parent.rect.height};
    S().groups.push_back({r, false, 0, 0, 0});
}
// Does nothing when the innermost group is a row or a scroll view's content, so a stray call can't
// close something else.
void GUILayout::EndVertical() {
    auto& s = S();
    if (s.groups.size() < 2 || s.groups.back().horizontal || s.groups.back().scrollId) return;
    Group col = s.groups.back();
    s.groups.pop_back();
    Place(col.cross, std::max(0.0f, col.cursor - kSpacing));
}

static void LayoutLabel(std::string_view text, std::span<const GUILayoutOption> options) {
    auto& s = S();
    GUIStyle& st = Style(GUI::skin()->label, nullptr);
    // Placed in every step, not just when drawing: the controls below must lie in the same spot
    // for a press as they do on screen.
    Rect r = PlaceText(text, st, options, 0);
    if (s.type != EventType::Repaint) return;
    DrawStyled(r, text, st, st.backgroundColor);
    if (st.drawBackground) AddHit(r);
}
static bool LayoutButton(std::string_view text, std::span<const GUILayoutOption> options) {
    GUIStyle& st = Style(GUI::skin()->button, nullptr);
    return DoButton(PlaceText(text, st, options, 1.6f), text, st);
}
static std::string LayoutTextField(std::string text, std::span<const GUILayoutOption> options) {
    GUIStyle& st = Style(GUI::skin()->textField, nullptr);
    // The place is measured from a copy of the style without wrapping, since a field has one line.
    // The style itself is left untouched.
    static GUIStyle probe;
    probe.CopyFrom(st);
    probe.wordWrap = false;
    return DoTextField(PlaceText(text, probe, options, 1.6f), std::move(text), st);
}
void GUILayout::Space(float pixels) {
    Group& g = Top();
    // Moves along the group's own direction, down in a column and right in a row, and adds no
    // kSpacing.
    g.cursor += pixels;
}

// Opens the view and returns the position limited to the content, which the caller must keep and
// pass in next time. Scrolling is vertical only; x always comes back as 0.
static Vector2 LayoutScrollView(Vector2 position, std::span<const GUILayoutOption> options) {
    auto& s = S();
    Group& parent = Top();
    float width = OptionValue(options, 0, 0);
    float height = OptionValue(options, 1,
                               parent.horizontal ? parent.rect.height
                                                 : std::max(0.0f, parent.rect.height - parent.cursor));
    Rect view = Place(width, height);
    int id = ++s.nextId;
    ScrollState& sc = Scroll(id);
    sc.view = view.height;
    const InputEvent& e = s.event;
    if (s.type == EventType::MouseDown && Contains(view, e.position) && InClip(e.position)) {
        // The press is the view's unless a control inside takes it; the drag scrolls it.
        s.hot = -id;
        s.hotFinger = e.finger;
    } else if (s.type == EventType::MouseDrag && s.hot == -id && e.finger == s.hotFinger) {
        // A finger moving 10 pixels up gives delta.y -10, so the position grows by 10 and the
        // content follows the finger upwards.
        position.y -= e.delta.y;
        position.x -= e.delta.x;
        GUIEvent::Use();
    }
    // The content height comes from the last EndScrollView with this number. Until one has run it
    // is 0, which holds the position at 0; so does content shorter than the view.
    float maxY = std::max(0.0f, sc.content - view.height);
    position.y = std::clamp(position.y, 0.0f, maxY);
    position.x = 0;
    if (s.type == EventType::Repaint) AddHit(view);
    s.clips.push_back(view);
    // The content starts above the view by the scrolled amount and has practically no lower end.
    // It is 8 narrower than the view, which leaves room for the bar.
    s.groups.push_back({{view.x, view.y - position.y, view.width - 8, 1e9f}, false, 0, 0, id});
    s.groups.back().cross = position.y; // remembered for the scroll bar
    return position;
}

// Takes off the group and the clip that LayoutScrollView pushed, and stores the content's height
// for the next step's limit. It acts only if the scroll view's content is the innermost group.
void GUILayout::EndScrollView() {
    auto& s = S();
    if (s.groups.size() < 2 || !s.groups.back().scrollId) return;
    Group g = s.groups.back();
    s.groups.pop_back();
    Rect view = s.clips.back();
    s.clips.pop_back();
    ScrollState& sc = Scroll(g.scrollId);
    sc.content = std::max(0.0f, g.cursor - kSpacing);
    if (s.type == EventType::Repaint && sc.content > view.height) {
        // The bar's length shows the visible share. A view 200 high with content 800 gives 200 *
        // 200 / 800 = 50; very long content stops at 24 so that the bar stays visible.
        float thumb = std::max(24.0f, view.height * view.height / sc.content);
        float scrolled = view.y - g.rect.y; // the position
        // The bar travels over the view's height less its own. In the same example, scrolled by
        // 300 of 600, it sits (200 - 50) * 0.5 = 75 below the top.
        float at =
            view.y + (view.height - thumb) * std::clamp(scrolled / (sc.content - view.height), 0.0f, 1.0f);
        AddFill({view.x + view.width - 6, at, 5, thumb}, {1, 1, 1, 0.35f});
    }
    // A press in the view that no control took is the view's.
    if (s.type == EventType::MouseDown && s.hot == -g.scrollId) GUIEvent::Use();
}

void GUILayout::Label(std::string_view text, std::vector<GUILayoutOption> options) {
    LayoutLabel(text, options);
}
void GUILayout::Label(std::string_view text, std::initializer_list<GUILayoutOption> options) {
    LayoutLabel(text, {options.begin(), options.size()});
}
bool GUILayout::Button(std::string_view text, std::vector<GUILayoutOption> options) {
    return LayoutButton(text, options);
}
bool GUILayout::Button(std::string_view text, std::initializer_list<GUILayoutOption> options) {
    return LayoutButton(text, {options.begin(), options.size()});
}
std::string GUILayout::TextField(std::string text, std::vector<GUILayoutOption> options) {
    return LayoutTextField(std::move(text), options);
}
std::string GUILayout::TextField(std::string text, std::initializer_list<GUILayoutOption> options) {
    return LayoutTextField(std::move(text), {options.begin(), options.size()});
}
Vector2 GUILayout::BeginScrollView(Vector2 position, std::vector<GUILayoutOption> options) {
    return LayoutScrollView(position, options);
}
Vector2 GUILayout::BeginScrollView(Vector2 position, std::initializer_list<GUILayoutOption> options) {
    return LayoutScrollView(position, {options.begin(), options.size()});
}

// ---- GUIBehaviour ----

GUIBehaviour::GUIBehaviour() = default;
// RunStep goes through plain pointers, so a behaviour destroyed without being disabled must still
// leave the list.
GUIBehaviour::~GUIBehaviour() {
    std::erase(S().behaviours, this);
}
void GUIBehaviour::OnEnable() {
    Hook();
    auto& list = S().behaviours;
    // Enabling twice adds nothing, as a second entry would run OnGUI twice in a step.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void GUIBehaviour::OnDisable() {
    std::erase(S().behaviours, this);
}

void GUICallback::OnGUI() {
    if (onGUI_) onGUI_();
}

} // namespace Engine

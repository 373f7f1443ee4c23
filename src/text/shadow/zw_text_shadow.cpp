/*
 * Rewrites UI text meshes to add shadows, outlines and colour gradients. The shadow and the
 * outlines unpack the mesh into a triangle list, turn its leading vertices into shifted copies,
 * keep the plain letters last and then replace the mesh. The gradients write into the mesh's
 * colour array in place and leave positions alone. Colours computed here pass through Channel,
 * which caps them to 8 bits.
 */
#include "text/shadow/zw_text_shadow.h"

#include "engine/graphics/material.h"
#include "engine/graphics/shader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::uint8_t Channel(float v) {
    // The negated test lets NaN land here too; converting NaN or an out-of-range float to an
    // integer is undefined.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(v);
}

// Each 8-bit channel from a to b by t, clamped to [0, 1]; NaN reads 0.
Engine::Color32 Lerp32(Engine::Color32 a, Engine::Color32 b, float t) {
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0f, 1.0f);
    auto l = [t](std::uint8_t x, std::uint8_t y) {
        return Channel(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a)};
}

Engine::Color32 To32(Engine::Color c) {
    // The half rounds to nearest, since Channel cuts the fraction: 0.5 becomes 128. Sums above 1,
    // as UiGradient's Add can make, end at 255.
    auto q = [](float v) { return Channel(v * 255 + 0.5f); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

// A ratio that is 0 where the extent is (a text of spaces).
float Ratio(float part, float whole) {
    if (!(whole > 0)) return 0;
    return part / whole;
}

// Eight shadows of the latest copy of the letters, diagonals first, then the letters.
template <class Step>
void EightWay(Engine::Vector2 d, int n, float k, Step step) {
    // With k near 0.707 the diagonals reach as far as the straight copies: for d = (2, 2) a
    // diagonal moves about 1.414 on each axis, a length of 2.
    const float shifts[8][2] = {{-d.x * k, -d.y * k},
                                {-d.x * k, d.y * k},
                                {d.x * k, -d.y * k},
                                {d.x * k, d.y * k},
                                {-d.x, 0},
                                {d.x, 0},
                                {0, -d.y},
                                {0, d.y}};
    int start = 0;
    // step has to turn its range into a shadow and append a plain copy, because the next round
    // starts on the n vertices that follow. With n = 6 the shadows fill 0 to 47 and the letters
    // end up at 48 to 53.
    for (const auto& s : shifts) {
        step(start, start + n, s[0], s[1]);
        start += n;
    }
}

} // namespace

namespace Yarlo {

void ZWUITextShadow::ModifyMesh(Engine::VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    const std::size_t n = list.size(), chars = n / 6;
    std::vector<float> height(chars);
    float top = std::numeric_limits<float>::lowest();
    for (std::size_t q = 0; q < chars; ++q) {
        // Vertices 1 and 2 of the six are the top and bottom of one side, so their difference is
        // the letter's height.
        height[q] = list[6 * q + 1].position.y - list[6 * q + 2].position.y;
        top = std::max(top, height[q]);
    }
    const Engine::Color32 shade = To32(color);
    list.reserve(2 * n);
    for (std::size_t v = 0; v < n; ++v) {
        // The untouched copy goes to the end before this vertex is recoloured, so the first n
        // become the shadow and the letters keep their colours.
        list.push_back(list[v]);
        Engine::UIVertex& s = list[v];
        s.color = shade;
        const std::size_t corner = v % 6;
        // Corners 0, 1 and 5 form the top edge; the bottom stays put, which slants the shadow. The
        // second test leaves out vertices beyond the last whole quad.
        if ((corner == 0 || corner == 1 || corner == 5) && v / 6 < chars) {
            const float h = height[v / 6];
            s.position.x += offset.x * h;
            s.position.y += offset.y * h;
            // The tallest letter's top becomes fully transparent. A letter of height 10 beside a
            // tallest of 20 keeps half, so 255 turns into 127.
            if (fade) s.color.a = Channel((1 - Ratio(h, top)) * static_cast<float>(shade.a));
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(list);
}

void ZWBetterOutline::ModifyMesh(Engine::VertexHelper& vh) {
    if (!IsActive()) return;
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    const std::size_t n = list.size();
    list.reserve(9 * n);
    EightWay(effectDistance(), static_cast<int>(n), 0.707f,
             [&](int a, int b, float x, float y) { ApplyShadow(list, a, b, x, y); });
    auto g = graphic();
    auto m = g ? g->material() : Engine::Ref<Engine::Material>();
    // Only the first 8n vertices are cleared; the last n are the letters, which keep their uv1.
    if (m && m->shader() && m->shader()->name() == "Text Effects/Fancy Text")
        for (std::size_t i = 0; i < 8 * n; ++i) list[i].uv1 = {0, 0};
    vh.Clear();
    vh.AddUIVertexTriangleStream(list);
}

void ZWGradientText::TopColor(Engine::Color c) {
    topColor = To32(c);
}
void ZWGradientText::BottomColor(Engine::Color c) {
    bottomColor = To32(c);
}

void ZWGradientText::ModifyMesh(Engine::VertexHelper& vh) {
    if (!IsActive() || vh.currentVertCount() == 0) return;
    const int n = vh.currentVertCount();
    if (!multiLine) {
        // A quad's vertices run top, top, bottom, bottom, so the index bit of value 2 marks the
        // lower edge: 0 and 1 are top, 2 and 3 bottom, 4 and 5 top again.
        for (int i = 0; i < n; ++i) vh.colors[static_cast<std::size_t>(i)] = (i & 2) ? bottomColor : topColor;
        return;
    }
    float lo = vh.positions[0].y, hi = lo;
    for (const auto& p : vh.positions) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    // The lowest vertex has ratio 0 and gets bottomColor, the highest has 1 and gets topColor. A
    // mesh without height is all bottomColor.
    for (int i = 0; i < n; ++i)
        vh.colors[static_cast<std::size_t>(i)] =
            Lerp32(bottomColor, topColor, Ratio(vh.positions[static_cast<std::size_t>(i)].y - lo, hi - lo));
}

} // namespace Yarlo

void ZWMagicText_Outline::ModifyMesh(Engine::VertexHelper& vh) {
    if (!IsActive()) return;
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    list.reserve(9 * list.size());
    // The size is read once, before the steps make the list grow.
    EightWay(effectDistance(), static_cast<int>(list.size()), 0.7f,
             [&](int a, int b, float x, float y) { ApplyShadow(list, a, b, x, y); });
    vh.Clear();
    vh.AddUIVertexTriangleStream(list);
}

UiGradient::UiGradient() {
    _gradient.colorKeys = {{Engine::Color{0, 0, 0, 1}, 0}, {Engine::Color{1, 1, 1, 1}, 1}};
    _gradient.alphaKeys = {{1, 0}, {1, 1}};
}

void UiGradient::ModifyMesh(Engine::VertexHelper& vh) {
    if (!IsActive() || vh.currentVertCount() == 0) return;
    // Only Vertical selects y; None runs along x like Horizontal.
    const bool vertical = _dir == DirType::Vertical;
    auto coord = [vertical](Engine::Vector3 p) { return vertical ? p.y : p.x; };
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    if (list.empty()) return;
    // The first vertex opens both ends; each later one moves the top, else the bottom.
    float hi = coord(list[0].position), lo = hi;
    for (const auto& v : list) {
        const float c = coord(v.position);
        if (c > hi)
            hi = c;
        else if (c < lo)
            lo = c;
    }
    // Without an extent the division below has no meaning, so the colours stay as they were. The
    // negated test catches NaN too.
    if (!(hi - lo > 0)) return;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // With an _offset of 0.25 the middle of the text reads the gradient at 0.25.
        const float t = (coord(vh.positions[k]) - lo) / (hi - lo) - _offset;
        const Engine::Color g = _gradient.Evaluate(std::isnan(t) ? 0 : t);
        const Engine::Color c = vh.colors[k].ToColor();
        // None and Override both keep this value.
        Engine::Color out = g;
        if (_blend == BlendType::Add)
            out = {c.r + g.r, c.g + g.g, c.b + g.b, c.a + g.a};
        else if (_blend == BlendType::Multiply)
            out = {c.r * g.r, c.g * g.g, c.b * g.b, c.a * g.a};
        vh.colors[k] = To32(out);
    }
}

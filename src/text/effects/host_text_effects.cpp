/*
 * Rebuilds the mesh of a UI text to outline it, colour it from top to bottom or spread its glyphs.
 * The outline components install a material through SetUp, which finds or makes the shader and
 * declares on the canvas the vertex channels it reads. At each mesh build, Rewrite takes the
 * vertices out as triangles, lets OutlineTriangles grow them and puts them back. Material and mesh
 * depend on each other: the shader samples only inside the rectangle held in uv1 and uv2, so
 * vertices with zeros there show no glyph. Gradient and spacing change vertices only and need no
 * material.
 */
#include "text/effects/host_text_effects.h"

#include "engine/graphics/shader.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "render/material/mat_helper.h"

#include <algorithm>
#include <cmath>

namespace UITools::UI {

namespace {

// One source for both outline shaders; only the name line differs.
constexpr const char* kOutlineBody = R"(@queue Transparent
@property _MainTex texture white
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
out vec4 color;
out vec2 local;
out vec2 uvMin;
out vec2 uvMax;
out vec4 outline;
out float width;
void main() {
    uv = in_UV0;
    color = in_Color;
    local = in_Position.xy;
    uvMin = in_UV1;
    uvMax = in_UV2;
    outline = vec4(in_UV3, in_Tangent.z, in_Tangent.w);
    width = in_Normal.z;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 local;
in vec2 uvMin;
in vec2 uvMax;
in vec4 outline;
in float width;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
// Coverage at p, nothing outside the glyph's own rectangle of the atlas.
float Coverage(vec2 p) {
    vec2 inside = step(uvMin, p) * step(p, uvMax);
    return texture(_MainTex, p).a * inside.x * inside.y;
}
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    float glyph = Coverage(uv);
    float ring = 0.0;
    for (int k = 0; k < 12; ++k) {
        float a = float(k) * 0.5235988;
        ring = max(ring, Coverage(uv + vec2(cos(a), sin(a)) * width * texel));
    }
    float fillA = glyph * color.a;
    float lineA = ring * outline.a * (1.0 - fillA);
    float alpha = fillA + lineA;
    vec3 rgb = alpha > 0.0 ? (color.rgb * fillA + outline.rgb * lineA) / alpha : color.rgb;
    fragColor = vec4(rgb, alpha) * _Color;
}
)";

Engine::Ref<Engine::Shader> MakeOutline(const std::string& name) {
    return Engine::Shader::FromSource("@shader " + name + "\n" + kOutlineBody, "text_outline.shader");
}

// Declares the channels the outline shader reads on the graphic's canvas.
void DeclareChannels(const Engine::Ref<Engine::Graphic>& g) {
    Engine::Ref<Engine::Canvas> c = g->canvas();
    if (!c) return;
    // Bits are only added to what the canvas already has, so channels declared for other graphics
    // on it stay on.
    int had = c->additionalShaderChannels(), now = had;
    for (int flag : {1, 2, 4, 16, 8})
        if (!(had & flag)) now |= flag;
    c->additionalShaderChannels(now);
}

// Gives the graphic a new material unless its present one already uses the named shader, so
// setting up twice does not make a second material. The default material is replaced, never
// altered in place.
void SetUp(Engine::BaseMeshEffect& effect, const std::string& shaderName, bool throughTable) {
    Engine::Ref<Engine::Graphic> g = effect.graphic();
    if (!g) return;
    Engine::Ref<Engine::Material> m = g->material();
    if (m == Engine::Graphic::defaultGraphicMaterial() || !m->shader() || m->shader()->name() != shaderName) {
        Engine::Ref<Engine::Shader> s =
            throughTable ? ShaderContainer::FindShader(shaderName) : Engine::Shader::Find(shaderName);
        // Reached when neither registry has the shader yet; OutlineShader also registers what it
        // builds, so later texts can find it by name.
        if (!s) s = OutlineShader(shaderName);
        g->material(Engine::MakeRef<Engine::Material>(s));
    }
    DeclareChannels(g);
    g->SetVerticesDirty();
}

float Length(Engine::Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The caller keeps scratch between builds, so it must be emptied first or the last text's vertices
// would be drawn again. With process false the triangles go back unchanged.
void Rewrite(Engine::VertexHelper& vh, std::vector<Engine::UIVertex>& scratch, bool process, float width,
             Engine::Color color) {
    scratch.clear();
    vh.GetUIVertexStream(scratch);
    if (process) OutlineTriangles(scratch, width, color);
    vh.Clear();
    vh.AddUIVertexTriangleStream(scratch);
}

} // namespace

// The name picks the registry both for the lookup and for the store. The two choices must agree,
// or a shader stored in one place would be searched for in the other and built again on later
// calls.
Engine::Ref<Engine::Shader> OutlineShader(const std::string& name) {
    Engine::Ref<Engine::Shader> s =
        name == "UI/TextOutline" ? ShaderContainer::FindShader(name) : Engine::Shader::Find(name);
    if (s) return s;
    s = MakeOutline(name);
    if (name == "UI/TextOutline")
        ShaderContainer::AddShader(s);
    else
        Engine::Shader::Add(s);
    return s;
}

void OutlineTriangles(std::vector<Engine::UIVertex>& v, float width, Engine::Color color) {
    using Engine::Vector2;
    // Triangles are handled one by one and share no vertices; a remainder of one or two vertices
    // at the end is left as it is.
    for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
        Engine::UIVertex* t = &v[i];
        float minX = OutlineSteps::_Min(t[0].position.x, t[1].position.x, t[2].position.x);
        float maxX = OutlineSteps::_Max(t[0].position.x, t[1].position.x, t[2].position.x);
        float minY = OutlineSteps::_Min(t[0].position.y, t[1].position.y, t[2].position.y);
        float maxY = OutlineSteps::_Max(t[0].position.y, t[1].position.y, t[2].position.y);
        Vector2 centre{(minX + maxX) / 2, (minY + maxY) / 2};
        Vector2 pa{t[0].position.x, t[0].position.y}, pb{t[1].position.x, t[1].position.y},
            pc{t[2].position.x, t[2].position.y};
        auto horizontal = [](Vector2 d) {
            float l = Length(d);
            return l > 0 ? std::fabs(d.x / l) : 0.0f;
        };
        Vector2 triX, triY, uvX, uvY;
        // The edges a-b and b-c are taken as the two sides of the glyph and c-a as its diagonal,
        // which is never measured. The flatter edge becomes the x axis, and each axis keeps the
        // texture step that belongs to the same edge.
        if (horizontal(pb - pa) > horizontal(pc - pb)) {
            triX = pb - pa, triY = pc - pb, uvX = t[1].uv0 - t[0].uv0, uvY = t[2].uv0 - t[1].uv0;
        } else {
            triX = pc - pb, triY = pb - pa, uvX = t[2].uv0 - t[1].uv0, uvY = t[1].uv0 - t[0].uv0;
        }
        // Taken before the loop below, which moves the texture coordinates: the shader needs the
        // glyph's rectangle from before the growth to cut off neighbouring glyphs.
        Vector2 uvMin = OutlineSteps::_Min(t[0].uv0, t[1].uv0, t[2].uv0);
        Vector2 uvMax = OutlineSteps::_Max(t[0].uv0, t[1].uv0, t[2].uv0);
        float lx = Length(triX), ly = Length(triY);
        for (int k = 0; k < 3; ++k) {
            Engine::UIVertex& p = t[k];
            // Each corner moves away from the centre of its triangle's bounds, so both triangles
            // of an upright quad grow alike and still meet. Example with width 2: in a glyph from
            // x 0 to 10 and u 0.1 to 0.2, the left corner goes to x -2, and its u changes by 0.1 *
            // (-2 / 10) to 0.08, so the glyph image keeps its scale and place.
            float xOffset = p.position.x > centre.x ? width : -width;
            float yOffset = p.position.y > centre.y ? width : -width;
            p.position.x += xOffset;
            p.position.y += yOffset;
            // A zero-length edge gives no direction: the texture coordinate stays on that axis.
            if (lx > 0) p.uv0 = p.uv0 + uvX * (xOffset / lx * (triX.x > 0 ? 1.0f : -1.0f));
            // The sign corrects for the direction in which the edge runs. An edge going down has a
            // negative triY.y and a uvY that also points down, so an upward offset must be applied
            // with -1 to move the coordinate up.
            if (ly > 0) p.uv0 = p.uv0 + uvY * (yOffset / ly * (triY.y > 0 ? 1.0f : -1.0f));
            p.uv1 = uvMin;
            p.uv2 = uvMax;
            p.uv3 = {color.r, color.g};
            p.tangent = {0, 0, color.b, color.a};
            // The shader multiplies this same number by the size of one atlas texel to get the
            // radius of its twelve samples around each point.
            p.normal = {0, 0, width};
        }
    }
}

void OutlineSteps::_Refresh(Engine::BaseMeshEffect& effect) {
    if (Engine::Ref<Engine::Graphic> g = effect.graphic()) g->SetVerticesDirty();
}

void TextOutline::OnEnable() {
    Engine::BaseMeshEffect::OnEnable();
    SetUp(*this, "UI/TextOutline", true);
}

void TextOutline::OnDisable() {
    // Setting an empty material takes the outline shader off the graphic, so the next OnEnable
    // goes through SetUp to install it again.
    if (Engine::Ref<Engine::Graphic> g = graphic()) g->material(Engine::Ref<Engine::Material>());
    _Refresh(*this);
    Engine::BaseMeshEffect::OnDisable();
}

void TextOutline::ModifyMesh(Engine::VertexHelper& vh) {
    // One buffer serves all components of this class, so its storage is reused from text to text;
    // it holds nothing of value between calls.
    static std::vector<Engine::UIVertex> m_VetexList;
    // A rebuild while the component is disabled gets enabled() as false, and the mesh passes
    // through without growth.
    Rewrite(vh, m_VetexList, enabled(), static_cast<float>(OutlineWidth), OutlineColor);
}

void ZWOutlineEx::OnCreate() {
    Engine::BaseMeshEffect::OnCreate();
    SetUp(*this, "Text Shaders/UI/OutlineEx", false);
}

void ZWOutlineEx::ModifyMesh(Engine::VertexHelper& vh) {
    static std::vector<Engine::UIVertex> m_VetexList;
    // Processing is unconditional here. Even at width 0, where no corner moves, the pass must run,
    // because it fills uv1 and uv2, without which the shader finds no coverage.
    Rewrite(vh, m_VetexList, true, OutlineWidth, OutlineColor);
}

void TextGradient::ModifyMesh(Engine::VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    m_outLine = GetComponent<Engine::Outline>();
    bool outlineOn = m_outLine && m_outLine->enabled();
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    int n = static_cast<int>(list.size());
    if (n < 1) return;
    // The standard Outline puts four copies of the text ahead of the original, so a fifth of the
    // vertices, in whole quads, is the text itself. Two glyphs give 60 vertices and a limit of 48:
    // quads ending at 5 to 47 are copies, those ending at 53 and 59 are the text. This relies on
    // the Outline having run before this effect.
    int limit = n - 6 * (n / 30);
    float maxY = 0, minY = 0;
    for (int i = 0; i < n; ++i) {
        float y = list[static_cast<std::size_t>(i)].position.y;
        if (y > maxY)
            maxY = y;
        else if (y < minY)
            minY = y;
        // A quad is coloured once its sixth vertex has been read, so the extents already include
        // the whole glyph.
        if (i % 6 != 5) continue;
        for (int j = i - 5; j <= i; ++j) {
            Engine::UIVertex& v = list[static_cast<std::size_t>(j)];
            if (outlineOn && i <= limit) {
                v.color = Engine::Color32::FromColor(m_outLine->effectColor());
                continue;
            }
            // A text of spaces has no height: the gradient starts at its top.
            float span = minY - maxY;
            // For a glyph centred on zero with minY -10 and maxY 10, span is -20: y 10 gives 0 and
            // the top colour, y 0 gives 0.5, and y -10 gives 1 and the bottom colour.
            float f = span != 0 ? std::clamp((minY + v.position.y) / span, 0.0f, 1.0f) : 0.0f;
            auto lerp = [f](std::uint8_t a, std::uint8_t b) {
                // The bytes widen to int before the subtraction, so a falling channel works too:
                // 200 to 100 at 0.25 gives 175. With f clamped to 0..1 the result stays within a
                // byte.
                return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
            };
            v.color = {lerp(topColor.r, bottomColor.r), lerp(topColor.g, bottomColor.g),
                       lerp(topColor.b, bottomColor.b), lerp(topColor.a, bottomColor.a)};
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(list);
}

void TextSpacing::ModifyMesh(Engine::VertexHelper& vh) {
    if (!m_text) m_text = GetComponent<Engine::Text>();
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    float a = 0;
    if (m_text) {
        // The alignment codes run row by row with three columns each, so the remainder is the
        // column: 0 left, 1 centre, 2 right. Without a text component the glyphs spread to the
        // right as for left alignment.
        int col = static_cast<int>(m_text->alignment()) % 3;
        a = col == 1 ? -0.5f : col == 2 ? -1.0f : 0.0f;
    }
    Engine::VertexStream stream;
    std::vector<Engine::UIVertex>& list = stream.list();
    vh.GetUIVertexStream(list);
    int n = static_cast<int>(list.size());
    if (n < 1) return;
    int glyphs = n / 6;
    for (int i = 0; i < n; ++i) {
        int g = i / 6, at = i % 6;
        // The first term moves the whole text back by none, half or all of the added width, the
        // second spreads the glyphs. Three glyphs with m_space 10 shift by -10, 0, 10 when centred
        // and by -20, -10, 0 when right-aligned.
        float shift = a * (m_space * static_cast<float>(glyphs - 1)) + m_space * static_cast<float>(g);
        Engine::UIVertex v = list[static_cast<std::size_t>(i)];
        v.position.x += shift;
        // The stream has six vertices per quad where the builder has four, in the order 0, 1, 2,
        // 2, 3, 0. Positions 0 to 2 and 4 therefore reach each corner once, and 3 and 5 are
        // repeats to skip. The builder must still hold four vertices per glyph for this mapping.
        int target = at < 3 ? 4 * g + at : at == 4 ? 4 * g + 3 : -1;
        if (target >= 0 && target < vh.currentVertCount()) vh.SetUIVertex(v, target);
    }
}

} // namespace UITools::UI

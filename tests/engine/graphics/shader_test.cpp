/*
 * Checks shaders written as annotated GLSL text, from parsing through to drawn pixels. Rendering
 * tests build a Material on a shader, run it over a small target and compare colours read back, so
 * keyword choice, value lookup, blending and stencil state are judged by their effect. Parsing
 * tests instead look for a FormatError whose message says where the input went wrong. Global
 * keywords and global arrays are shared by materials, so a test that switches a global keyword on
 * also switches it off. The later tests cover stock shaders, per-material pass switches and
 * collections of variants to compile ahead of drawing.
 */
#include "graphics_fixture.h"

namespace GraphicsTest {

namespace {
// A full-screen pass whose colour comes from keywords and values.
const char* kProbe = R"(@shader Test/Probe
@property _Tint color 0 1 0 1
@property _SrcBlend float 1
@property _DstBlend float 0
@keywords _ RED BLUE
@pass P
@ztest Always
@blend [_SrcBlend] [_DstBlend]
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
out vec4 o;
uniform vec4 _Tint;
uniform float _Scale[3];
void main() {
#if defined(RED)
    o = vec4(1.0, 0.0, 0.0, 1.0);
#elif defined(BLUE)
    o = vec4(0.0, 0.0, 1.0, 1.0);
#else
    o = _Tint * (_Scale[0] + _Scale[1] + _Scale[2]);
#endif
}
)";
} // namespace

class ShaderTest : public GraphicsTest {
protected:
    // The first Blit fills the target with the colour under it, stretched from a single texel. The
    // second has no source and runs the material over that, so blending has a known destination.
    // The target cannot be read directly, so it is copied to a texture for GetPixel. It is made
    // with depth 0, so a test that needs stencil has to build its own target.
    Color Draw(const Ref<Material>& m, Color under = Color(0, 0, 0, 1)) {
        auto rt = MakeRef<RenderTexture>(4, 4, 0);
        auto bg = MakeRef<Texture2D>(1, 1, TextureFormat::RGBA32, false);
        bg->SetPixel(0, 0, under);
        Graphics::Blit(bg, rt);
        Graphics::Blit(nullptr, rt, m);
        auto back = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
        Graphics::CopyTexture(rt, back);
        return back->GetPixel(1, 1);
    }
};

TEST_F(ShaderTest, DirectivesThatCannotBeUsedNameFileAndLine) {
    struct Case {
        const char* text;
        // A part of the expected error, matched anywhere in the message, so wording around it may
        // change.
        const char* message;
    } cases[] = {
        {"@shader A\n@pass P\n@blend Sometimes One\n@vertex\nx\n@fragment\ny\n", "bad.shader:3: 'Sometimes'"},
        {"@shader A\n@zwrite on\n", "bad.shader:2: @zwrite belongs inside a @pass"},
        {"@shader A\nvoid main() {}\n", "bad.shader:2: GLSL outside of a stage"},
        {"@shader A\n@pass P\n@vertex\nx\n", "pass 'P' needs both @vertex and @fragment"},
        {"@pass P\n@vertex\nx\n@fragment\ny\n", "no @shader name"},
        {"@shader A\n@frobnicate\n", "bad.shader:2: unknown directive @frobnicate"},
        {"@shader A\n@queue Somewhere\n", "bad.shader:2: 'Somewhere' is not a render queue"},
    };
    // ADD_FAILURE is used instead of FAIL so that one wrongly accepted text does not hide the
    // results of the cases after it.
    for (const auto& c : cases) {
        try {
            Shader::FromSource(c.text, "bad.shader");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FormatError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
    auto s = Shader::FromSource("@shader A\n@queue Transparent+5\n@pass P\n@vertex\nv\n@fragment\nf\n",
                                "a.shader");
    // The offset is added to the named queue: Transparent is 3000, so Transparent+5 gives 3005.
    EXPECT_EQ(s->renderQueue(), 3005);
}

// Bad GLSL is not a parse error: FromSource still returns a shader, and the failure shows up in
// the log and in the drawn colour.
TEST_F(ShaderTest, AShaderThatDoesNotCompileLogsOnceAndDrawsMagenta) {
    std::vector<std::string> lines;
    // Kept in a named variable because Add and Remove are both given the same callback.
    Callback<void(const std::string&, const std::string&, LogLevel)> sub =
        [&](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error) lines.push_back(text);
        };
    Log::Notice().Add(sub);
    auto s =
        Shader::FromSource("@shader Broken\n@pass P\n@ztest Always\n@vertex\nvoid main() { gl_Position = "
                           "vec4(in_Position.xy, 0.0, 1.0); }\n@fragment\nout vec4 o;\nvoid main() {\n  o = "
                           "undefinedThing;\n}\n",
                           "content/broken.shader");
    auto m = MakeRef<Material>(s);
    EXPECT_TRUE(Near(Draw(m), Color::magenta()));
    // A second draw with the broken shader must stay quiet; if the failure were not remembered,
    // the count below would be 2.
    Draw(m);
    ASSERT_EQ(lines.size(), 1u);
    // The faulty statement is the third line of the fragment stage but the ninth of the whole
    // text, so the reported number has to be mapped back to the file.
    EXPECT_NE(lines[0].find("content/broken.shader:9:"), std::string::npos) << lines[0];
    EXPECT_FALSE(s->isSupported());
    Log::Notice().Remove(sub);
}

TEST_F(ShaderTest, KeywordsValuesArraysAndGlobals) {
    auto s = Shader::FromSource(kProbe, "probe.shader");
    auto m = MakeRef<Material>(s);
    // The three values add up to 1, so the unkeyworded branch gives _Tint unchanged, which is
    // green by the shader's default.
    Shader::SetGlobalFloatArray("_Scale", {0.25f, 0.25f, 0.5f});
    EXPECT_TRUE(Near(Draw(m), Color::green())) << "shader default colour, global array";
    // The sum is now 0.5 and scales alpha too: (0, 1, 0, 1) becomes (0, 0.5, 0, 0.5).
    m->SetFloatArray("_Scale", {0.5f, 0, 0});
    EXPECT_TRUE(Near(Draw(m), Color(0, 0.5f, 0, 0.5f), 0.01f)) << "the material's array wins";
    m->EnableKeyword("BLUE");
    EXPECT_TRUE(Near(Draw(m), Color::blue()));
    m->DisableKeyword("BLUE");
    Shader::EnableKeyword("RED");
    EXPECT_TRUE(Near(Draw(m), Color::red())) << "a global keyword";
    // A global keyword would otherwise reach materials drawn after this one.
    Shader::DisableKeyword("RED");
    // Four draws used three keyword sets: none (twice), BLUE and RED. Changing an array value does
    // not make a new variant.
    EXPECT_EQ(s->variantCount(0), 3u) << "one variant per keyword set used";
}

TEST_F(ShaderTest, BlendStateFollowsProperties) {
    auto m = MakeRef<Material>(Shader::FromSource(kProbe, "probe.shader"));
    // A sum of 1 makes the fragment colour equal to _Tint, so what is seen depends on blending
    // alone.
    m->SetFloatArray("_Scale", {1, 0, 0});
    m->SetColor("_Tint", Color(0, 0, 1, 1));
    EXPECT_TRUE(Near(Draw(m, Color::red()), Color::blue())) << "One Zero replaces";
    m->SetFloat("_SrcBlend", static_cast<float>(BlendMode::One));
    m->SetFloat("_DstBlend", static_cast<float>(BlendMode::One));
    // Blue (0, 0, 1, 1) plus the red beneath (1, 0, 0, 1) gives magenta, with alpha clamped to 1.
    EXPECT_TRUE(Near(Draw(m, Color::red()), Color::magenta())) << "One One adds";
}

TEST_F(ShaderTest, StencilStateFromDirectivesAndProperties) {
    // The first pass marks the left half in the stencil; the second paints where it is not marked.
    auto s = Shader::FromSource(R"(@shader Test/Stencil
@property _Ref float 1
@pass Mark
@ztest Always
@colormask 0
@stencil ref [_Ref] comp Always pass Replace
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
out vec4 o;
void main() { if (gl_FragCoord.x > 2.0) discard; o = vec4(0.0); }
@pass Paint
@ztest Always
@stencil ref 1 comp NotEqual
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
out vec4 o;
void main() { o = vec4(1.0, 0.0, 0.0, 1.0); }
)",
                                "stencil.shader");
    auto m = MakeRef<Material>(s);
    // Unlike the target in Draw, this one has a depth buffer, which brings the stencil storage
    // both passes rely on.
    auto rt = MakeRef<RenderTexture>(4, 4, 24);
    auto back = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    // With 1, Mark writes the value that Paint excludes, so the left half stays black. With 2, the
    // stored value differs from Paint's fixed 1, so the left half turns red as well. That shows
    // the reference is read from the property.
    for (float ref : {1.0f, 2.0f}) {
        m->SetFloat("_Ref", ref);
        RenderTexture::active(rt);
        // Wipes the colour of the previous round, so red found afterwards was painted in this one.
        Graphics::Blit(Texture::black(), rt);
        Graphics::Blit(nullptr, rt, m); // both passes, in order
        Graphics::CopyTexture(rt, back);
        RenderTexture::active(nullptr);
        EXPECT_TRUE(Near(back->GetPixel(3, 1), Color::red()));
        // Pixel centres 0.5 and 1.5 pass the test against 2.0 and are marked; 2.5 and 3.5 are
        // discarded.
        EXPECT_TRUE(Near(back->GetPixel(0, 1), ref == 1 ? Color::black() : Color::red())) << ref;
    }
}

TEST_F(ShaderTest, SwappingTheShaderKeepsTheValues) {
    auto m = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    m->color(Color(0.1f, 0.2f, 0.3f, 1));
    m->SetTextureScale("_MainTex", {2, 3});
    m->shader(Shader::Find("Kalvet/Lit"));
    EXPECT_EQ(m->shader()->name(), "Kalvet/Lit");
    EXPECT_EQ(m->color(), Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(m->GetTextureScale("_MainTex"), Vector2(2, 3));
    // Nothing set _Glossiness on the material, so the lookup falls through to the shader now in
    // use.
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.5f) << "the new shader's default";
    auto copy = MakeRef<Material>(*m);
    copy->color(Color::red());
    EXPECT_EQ(m->color(), Color(0.1f, 0.2f, 0.3f, 1)) << "a copy is independent";
}

TEST_F(ShaderTest, StockShadersCompileAndWarmUp) {
    ShaderVariantCollection c;
    for (const char* name :
         {"Kalvet/Unlit", "Kalvet/Lit", "Kalvet/Sprite", "Kalvet/ShadowCaster", "Kalvet/Copy",
          "Hidden/Kalvet/Skybox", "Hidden/Kalvet/PostProcess", "Hidden/Kalvet/DepthNormals"}) {
        auto s = Shader::Find(name);
        ASSERT_TRUE(s) << name;
        c.Add({s, "", {}});
    }
    c.Add({Shader::Find("Kalvet/Lit"), "Forward", {"_MAIN_LIGHT_SHADOWS", "_SHADOWS_SOFT"}});
    // Same keywords in another order: the set decides, so Add reports that nothing new was added.
    EXPECT_FALSE(c.Add({Shader::Find("Kalvet/Lit"), "Forward", {"_SHADOWS_SOFT", "_MAIN_LIGHT_SHADOWS"}}));
    c.WarmUp();
    EXPECT_TRUE(c.isWarmedUp());
    for (const char* name : {"Kalvet/Unlit", "Kalvet/Lit", "Kalvet/Sprite", "Hidden/Kalvet/PostProcess"})
        EXPECT_TRUE(Shader::Find(name)->isSupported()) << name;
    // The plain entry and the one with both shadow keywords make two variants of pass 0; the
    // reordered duplicate adds none.
    EXPECT_EQ(Shader::Find("Kalvet/Lit")->variantCount(0), 2u);
    EXPECT_FALSE(Shader::Find("No/Such/Shader"));
}

TEST_F(ShaderTest, PassesCanBeSwitchedOff) {
    auto cam = MakeCamera();
    auto m = Unlit(Color::white());
    Place(Quad(3), m, {0, 1, 0});
    EXPECT_TRUE(Near(Frame()->GetPixel(kWidth / 2, kHeight / 2), Color::white()));
    // The switch belongs to the material and goes by pass name; with its pass off the quad leaves
    // the black background showing.
    m->SetShaderPassEnabled("Unlit", false);
    EXPECT_TRUE(Near(Frame()->GetPixel(kWidth / 2, kHeight / 2), Color::black()));
}

// Packed as data: the loading screen warms up the variants a game lists.
TEST_F(ShaderTest, VariantCollectionsReadFromData) {
    // The last entry gives neither pass nor keywords, which reads as an empty pass name and an
    // empty keyword set.
    auto c = ShaderVariantCollection::Parse(R"({"variants": [
        {"shader": "Kalvet/Lit", "pass": "Forward", "keywords": ["_MAIN_LIGHT_SHADOWS"]},
        {"shader": "Kalvet/Lit", "pass": "Forward", "keywords": ["_MAIN_LIGHT_SHADOWS"]},
        {"shader": "Kalvet/Unlit"}]})",
                                            "warm.variants.json");
    EXPECT_EQ(c->variantCount(), 2) << "the same variant twice is listed once";
    EXPECT_EQ(c->shaderCount(), 2);
    EXPECT_TRUE(c->Contains({Shader::Find("Kalvet/Lit"), "Forward", {"_MAIN_LIGHT_SHADOWS"}}));
    EXPECT_TRUE(c->Contains({Shader::Find("Kalvet/Unlit"), "", {}}));
    c->WarmUp();
    EXPECT_TRUE(c->isWarmedUp());
    // Entries are counted from 1 in messages, so the unknown shader in second place is reported as
    // variant 2. For the cut-off JSON just the file name prefix is checked.
    const std::pair<const char*, const char*> bad[] = {
        {R"([])", "warm.variants.json: a shader-variant collection"},
        {R"({"variants": [{"pass": "Forward"}]})", "variant 1: the name of a shader"},
        {R"({"variants": [{"shader": "Kalvet/Lit"}, {"shader": "No/Such"}]})",
         "variant 2: there is no shader 'No/Such'"},
        {R"({"variants": [{"shader": "Kalvet/Lit", "keywords": [1]}]})", "variant 1: a keyword is a text"},
        {R"({"variants": [{"shader": "Kalvet/Lit", "pass": 3}]})", "variant 1: a pass name"},
        {R"({"variants": )", "warm.variants.json: "},
    };
    for (const auto& [json, expected] : bad) {
        try {
            ShaderVariantCollection::Parse(json, "warm.variants.json");
            ADD_FAILURE() << json;
        } catch (const FormatError& e) {
            EXPECT_NE(e.Message().find(expected), std::string::npos) << e.Message();
        }
    }
}

} // namespace GraphicsTest

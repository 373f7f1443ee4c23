/*
 * Runs textures and render textures on a real graphics device and compares the pixels that come
 * back with those put in. Colours are set on the CPU side, sent up with Apply, moved by Blit,
 * CopyTexture or ReadPixels, and read again with GetPixel. The active render texture is shared
 * state, so a test that sets it for ReadPixels sets it back to null afterwards. The last test
 * closes the device itself and opens another before it ends.
 */
#include "graphics_fixture.h"

namespace GraphicsTest {

class TextureTest : public GraphicsTest {};

TEST_F(TextureTest, PixelsKeepTheirValueInEveryFormat) {
    struct Case {
        TextureFormat format;
        Color in, out;
        // Eight-bit formats round to steps of 1/255, so 0.5 may come back as 128/255, about 0.002
        // off and within 0.003. The 32-bit float formats get 0, since they must return the very
        // value.
        float eps;
    } cases[] = {
        {TextureFormat::RGBA32, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f}, 0.003f},
        {TextureFormat::RGB24, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 1}, 0.003f},
        {TextureFormat::R8, {0.5f, 0.4f, 0.6f, 0.8f}, {0.5f, 0, 0, 1}, 0.003f},
        {TextureFormat::Alpha8, {0.5f, 0.4f, 0.6f, 0.25f}, {0, 0, 0, 0.25f}, 0.003f},
        {TextureFormat::RHalf, {-3.5f, 1, 1, 1}, {-3.5f, 0, 0, 1}, 0.001f},
        {TextureFormat::RGBAHalf, {1000, -0.125f, 2.5f, 0.5f}, {1000, -0.125f, 2.5f, 0.5f}, 0.5f},
        {TextureFormat::RFloat, {123456.5f, 0, 0, 0}, {123456.5f, 0, 0, 1}, 0},
        {TextureFormat::RGBAFloat, {1e-8f, -7, 3, 1e9f}, {1e-8f, -7, 3, 1e9f}, 0},
    };
    for (const auto& c : cases) {
        auto t = MakeRef<Texture2D>(3, 2, c.format, false);
        // (2, 1) is the last pixel of the 3 by 2 texture, so the later read at (9, 9), clamped to
        // x 2 and y 1, must find this same colour.
        t->SetPixel(2, 1, c.in);
        t->Apply();
        EXPECT_TRUE(Near(t->GetPixel(2, 1), c.out, c.eps))
            << static_cast<int>(c.format) << " " << t->GetPixel(2, 1);
        EXPECT_TRUE(Near(t->GetPixel(9, 9), c.out, c.eps)) << "reads outside clamp to the edge";
        EXPECT_NE(t->NativeId(), 0u);
    }
}

TEST_F(TextureTest, PngAndJpegBothWays) {
    auto t = MakeRef<Texture2D>(8, 4, TextureFormat::RGBA32, false);
    // Red grows with x and green with y, so a mirrored or upside-down picture differs: green is 0
    // in the bottom row and 1 in the top one.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) t->SetPixel(x, y, Color(x / 7.0f, y / 3.0f, 0.5f, 1));
    // Starting at 1 by 1 shows that LoadImage takes its size from the picture.
    auto png = MakeRef<Texture2D>(1, 1);
    png->LoadImage(t->EncodeToPNG());
    ASSERT_EQ(png->width(), 8);
    ASSERT_EQ(png->height(), 4);
    EXPECT_EQ(png->GetPixels32(), t->GetPixels32()) << "PNG is exact, rows stay bottom-up";
    auto jpg = MakeRef<Texture2D>(1, 1);
    jpg->LoadImage(t->EncodeToJPG(95));
    // JPEG is lossy, hence the wide tolerance. The two opposite corners differ by 1 in red and
    // green, so a flip would still be noticed.
    EXPECT_TRUE(Near(jpg->GetPixel(7, 3), t->GetPixel(7, 3), 0.08f)) << jpg->GetPixel(7, 3);
    EXPECT_TRUE(Near(jpg->GetPixel(0, 0), t->GetPixel(0, 0), 0.08f)) << jpg->GetPixel(0, 0);
}

TEST_F(TextureTest, DamagedPicturesAreErrorsAndChangeNothing) {
    auto good = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    std::string png = good->EncodeToPNG();
    auto t = MakeRef<Texture2D>(2, 2);
    t->SetPixel(0, 0, Color::red());
    // The four inputs fail at different depths: nothing at all, no PNG signature, a true beginning
    // that stops halfway, and a right signature followed by nonsense. The same texture goes
    // through all of them, so a change left by one would show in the checks.
    for (std::string bad : {std::string(), std::string("not a picture"), png.substr(0, png.size() / 2),
                            std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\xff')}) {
        EXPECT_THROW(t->LoadImage(bad), FormatError);
        EXPECT_EQ(t->width(), 2);
        EXPECT_TRUE(Near(t->GetPixel(0, 0), Color::red()));
    }
}

TEST_F(TextureTest, RefusesWhatItCannotHold) {
    EXPECT_THROW(MakeRef<Texture2D>(0, 4), ArgumentError);
    EXPECT_THROW(MakeRef<Texture2D>(4, 20000), ArgumentError);
    EXPECT_THROW(MakeRef<Texture2D>(4, 4, TextureFormat::ASTC_6x6), ArgumentError);
    auto t = MakeRef<Texture2D>(2, 2);
    // A 2 by 2 texture needs four colours and gets three.
    EXPECT_THROW(t->SetPixels(std::vector<Color>(3)), ArgumentError);
    // The number of colours is right here, but a 2 by 2 block placed at (1, 1) would reach column
    // and row 2, outside the texture.
    EXPECT_THROW(t->SetPixels(1, 1, 2, 2, std::vector<Color>(4)), ArgumentError);
    // The second argument gives up the readable pixels: GetPixel throws from here on, while the
    // device's texture stays.
    t->Apply(false, true);
    EXPECT_FALSE(t->isReadable());
    EXPECT_THROW(t->GetPixel(0, 0), StateError);
    EXPECT_NE(t->NativeId(), 0u) << "still on the device";
    t->Destroy();
    // A Ref to a destroyed object tests false, even though the pointer it was made from is still
    // held.
    EXPECT_FALSE(Ref<Texture2D>(t));
}

TEST_F(TextureTest, RenderTexturesDrawReadBackAndResolve) {
    for (int samples : {1, 4}) {
        auto rt = MakeRef<RenderTexture>(
            RenderTextureDescriptor{16, 8, RenderTextureFormat::ARGBHalf, 24, samples});
        auto src = MakeRef<Texture2D>(1, 1, TextureFormat::RGBAFloat, false);
        // 2.5 and -1 lie outside 0 to 1, so they survive only if no step on the way clamps them.
        src->SetPixel(0, 0, Color(2.5f, 0.25f, -1, 1));
        src->Apply();
        Graphics::Blit(src, rt);
        RenderTexture::active(rt);
        auto back = MakeRef<Texture2D>(16, 8, TextureFormat::RGBAFloat, false);
        // With four samples the target has to be resolved before its pixels can be read, and the
        // result must equal the single-sample one.
        back->ReadPixels(Rect(0, 0, 16, 8), 0, 0);
        RenderTexture::active(nullptr);
        EXPECT_TRUE(Near(back->GetPixel(5, 5), Color(2.5f, 0.25f, -1, 1), 0.01f))
            << samples << " " << back->GetPixel(5, 5);
        EXPECT_EQ(rt->timesCreated(), 1);
    }
}

// A pass that reads its target before it first writes it (a simulation's state) must meet zeros,
// also in storage that the driver hands out again after another texture wrote into it.
TEST_F(TextureTest, NewRenderTexturesStartAtZero) {
    for (auto format : {RenderTextureFormat::ARGBFloat, RenderTextureFormat::ARGB32}) {
        for (int samples : {1, 4}) {
            auto src = MakeRef<Texture2D>(1, 1, TextureFormat::RGBAFloat, false);
            src->SetPixel(0, 0, Color(0.75f, 0.5f, 0.25f, 1));
            src->Apply();
            auto old = MakeRef<RenderTexture>(RenderTextureDescriptor{32, 32, format, 0, samples});
            Graphics::Blit(src, old);
            // Destroyed before the next one is made with the same size, format and samples, so
            // that the driver is free to hand its storage out again.
            old->Destroy();
            auto rt = MakeRef<RenderTexture>(RenderTextureDescriptor{32, 32, format, 0, samples});
            // Nothing is drawn into this one, so its storage is created explicitly before it is
            // read.
            ASSERT_TRUE(rt->Create());
            RenderTexture::active(rt);
            auto back = MakeRef<Texture2D>(32, 32, TextureFormat::RGBAFloat, false);
            back->ReadPixels(Rect(0, 0, 32, 32), 0, 0);
            RenderTexture::active(nullptr);
            for (auto [x, y] : {std::pair{0, 0}, {16, 16}, {31, 31}})
                EXPECT_EQ(back->GetPixel(x, y), Color(0, 0, 0, 0)) << samples << " at " << x << "," << y;
        }
    }
}

TEST_F(TextureTest, TemporariesAreReusedAndUnusedOnesFreed) {
    auto a = RenderTexture::GetTemporary(32, 32, 0);
    RenderTexture::ReleaseTemporary(a);
    auto b = RenderTexture::GetTemporary(32, 32, 0);
    EXPECT_EQ(a, b);
    auto c = RenderTexture::GetTemporary(32, 32, 0);
    EXPECT_NE(b, c) << "one in use is not handed out twice";
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(c);
    // Released temporaries still count, as they wait for reuse; the idle frames below are what
    // frees them.
    int before = RenderTexture::TemporaryCount();
    EXPECT_GE(before, 2);
    for (int i = 0; i < 20; ++i) FrameLoop::Step();
    EXPECT_EQ(RenderTexture::TemporaryCount(), 0);
    EXPECT_FALSE(b);
}

TEST_F(TextureTest, CopiesAndSubCopies) {
    auto src = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    src->SetPixel(1, 2, Color::green());
    src->Apply();
    auto dst = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    // Source (1, 2) and destination (3, 0) share no coordinate, so mixing up x and y or the two
    // ends would miss the green pixel.
    Graphics::CopyTexture(src, RectInt{1, 2, 1, 1}, dst, 3, 0);
    EXPECT_TRUE(Near(dst->GetPixel(3, 0), Color::green()));
    auto rt = MakeRef<RenderTexture>(4, 4, 0);
    Graphics::CopyTexture(src, rt);
    auto back = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    // GetPixel follows directly, so the copy has to reach the readable pixels too. Green is still
    // expected in row 2; a flip in one of the two copies would put it in row 1.
    Graphics::CopyTexture(rt, back);
    EXPECT_TRUE(Near(back->GetPixel(1, 2), Color::green()));
    // Two pixels from x 3 would end at 5 in a texture 4 wide.
    EXPECT_THROW(Graphics::CopyTexture(src, RectInt{3, 3, 2, 2}, dst, 0, 0), ArgumentError);
    EXPECT_THROW(Graphics::CopyTexture(src, MakeRef<Texture2D>(2, 2)), ArgumentError);
}

TEST_F(TextureTest, ThreeDTexturesSampleInShaders) {
    auto vol = MakeRef<Texture3D>(2, 2, 2, TextureFormat::RGBA32);
    vol->filterMode(FilterMode::Point);
    // With two slices the centres lie at 0.25 and 0.75, so _Z 0.75 picks the blue slice 1 and 0.25
    // would pick the red slice 0. The shader's x and y of 0.25 hit texel (0, 0), the only one set
    // in each slice.
    for (int z = 0; z < 2; ++z) vol->SetPixel(0, 0, z, z ? Color::blue() : Color::red());
    vol->Apply();
    auto shader = Shader::FromSource(R"(@shader Test/Volume
@pass P
@ztest Always
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 o;
uniform highp sampler3D _Vol;
uniform float _Z;
void main() { o = texture(_Vol, vec3(0.25, 0.25, _Z)); }
)",
                                     "volume.shader");
    auto m = MakeRef<Material>(shader);
    m->SetTexture("_Vol", vol);
    m->SetFloat("_Z", 0.75f);
    auto rt = MakeRef<RenderTexture>(2, 2, 0);
    // No source is needed, because the shader samples only the volume.
    Graphics::Blit(nullptr, rt, m);
    auto back = MakeRef<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    Graphics::CopyTexture(rt, back);
    EXPECT_TRUE(Near(back->GetPixel(0, 0), Color::blue())) << back->GetPixel(0, 0);
}

TEST_F(TextureTest, FormatProbesAskTheDevice) {
    // The software driver draws into float targets and offers 4 samples a pixel.
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf));
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBFloat));
    EXPECT_TRUE(SystemInfo::IsFormatSupported(GraphicsFormat::R16G16B16A16_SFloat, FormatUsage::MSAA4x));
    // Integer targets cannot blend, and the block-compressed format below cannot be drawn into.
    EXPECT_FALSE(SystemInfo::IsFormatSupported(GraphicsFormat::R8G8B8A8_SInt, FormatUsage::Blend));
    EXPECT_FALSE(SystemInfo::IsFormatSupported(GraphicsFormat::RGBA_ASTC6X6_UNorm, FormatUsage::Render));
    EXPECT_GE(SystemInfo::MaxSamples(RenderTextureFormat::ARGB32), 4);
    EXPECT_GE(SystemInfo::maxTextureSize(), 2048);
    GraphicsDevice::Close();
    EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf))
        << "no device, no support";
    GraphicsOptions o;
    o.width = kWidth, o.height = kHeight;
    // Opened again so that whatever runs after this body finds a device.
    GraphicsDevice::Open(o);
}

} // namespace GraphicsTest

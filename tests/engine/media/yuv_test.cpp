/*
 * Checks the conversion of single Y, U, V samples to RGB, then a planar picture from creation
 * through loading to reading back. A frame is one run of bytes, the Y plane followed by U and V at
 * half size, with its top row first. Pixel coordinates and the RGBA output start at the bottom row
 * instead, so loading and reading see the rows in opposite order.
 */
#include "engine/base/error.h"
#include "engine/media/yuv_texture.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {
void ExpectNear(Rgba8 got, Rgba8 want, int tolerance = 2) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_EQ(got.a, 255);
}
} // namespace

// Y outside 16 to 235 is clamped: 0 gives the same black as 16, and 255 the same white as 235. The
// primaries depend on the matrix, as pure red is 81, 90, 240 in Bt601 but 63, 102, 240 in Bt709.
TEST(YuvTextureTest, LimitedRangeColoursOfBothMatrices) {
    struct Case {
        std::uint8_t y, u, v;
        YuvMatrix matrix;
        Rgba8 rgb;
    } cases[] = {
        {16, 128, 128, YuvMatrix::Bt601, {0, 0, 0}},   {235, 128, 128, YuvMatrix::Bt601, {255, 255, 255}},
        {0, 128, 128, YuvMatrix::Bt601, {0, 0, 0}},    {255, 128, 128, YuvMatrix::Bt601, {255, 255, 255}},
        {81, 90, 240, YuvMatrix::Bt601, {255, 0, 0}},  {145, 54, 34, YuvMatrix::Bt601, {0, 255, 0}},
        {41, 240, 110, YuvMatrix::Bt601, {0, 0, 255}}, {63, 102, 240, YuvMatrix::Bt709, {255, 0, 0}},
        {173, 42, 26, YuvMatrix::Bt709, {0, 255, 0}},  {32, 240, 118, YuvMatrix::Bt709, {0, 0, 255}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.u) << "," << int(c.v));
        ExpectNear(YuvToRgb(c.y, c.u, c.v, c.matrix), c.rgb);
    }
}

TEST(YuvTextureTest, PlanesKeepTheTopRowFirstAndPixelsCountFromTheBottom) {
    auto t = YuvTexture::Create(4, 2);
    EXPECT_EQ(YuvTexture::FrameBytes(4, 2), 12u);
    ExpectNear(t->GetPixel(3, 1), {0, 0, 0}); // a new picture is black
    // The top row black, the bottom row white; the right half's colour made red.
    std::vector<std::uint8_t> frame = {16, 16, 16, 16, 235, 235, 235, 235, 128, 90, 128, 240};
    std::uint64_t before = t->version();
    t->Load(frame);
    EXPECT_EQ(t->version(), before + 1);
    ExpectNear(t->GetPixel(0, 1), {0, 0, 0});
    ExpectNear(t->GetPixel(0, 0), {255, 255, 255});
    EXPECT_GT(t->GetPixel(3, 0).r, t->GetPixel(3, 0).b);
    auto rgba = t->ToRgba();
    ASSERT_EQ(rgba.size(), 32u);
    EXPECT_EQ(rgba[0], 255); // the bottom row comes first
    EXPECT_EQ(rgba[16], 0);

    // A 4 x 2 frame needs 8 + 2 + 2 = 12 bytes, so 11 are refused.
    EXPECT_THROW(t->Load(std::vector<std::uint8_t>(11)), ArgumentError);
    EXPECT_THROW(t->GetPixel(4, 0), OutOfRangeError);
    EXPECT_THROW(t->GetPixel(0, -1), OutOfRangeError);
    EXPECT_THROW(YuvTexture::Create(0, 2), ArgumentError);
    EXPECT_THROW(YuvTexture::Create(2, 20000), ArgumentError);
    // Odd sizes round the colour planes up.
    auto odd = YuvTexture::Create(3, 3);
    EXPECT_EQ(odd->chromaWidth(), 2);
    EXPECT_EQ(YuvTexture::FrameBytes(3, 3), 9u + 8u);
    EXPECT_EQ(odd->U().size(), 4u);
}

// A canvas draws 1,000 images of one texture in one call, an unchanged canvas rebuilds and
// allocates nothing, and moving one image rebuilds no mesh. This program counts allocations.
#include "engine/ui/default_controls.h"
#include "support/allocation_counter.h"
#include "ui_fixture.h"

#include <cstdlib>

using namespace UiTesting;

namespace {
struct CanvasCost : UiFixture {};
} // namespace

TEST_F(CanvasCost, AThousandImagesAreOneDrawAndAnUnchangedCanvasCostsNothing) {
    auto canvas = MakeCanvas();
    std::vector<Ref<Image>> images;
    for (int i = 0; i < 1000; ++i) {
        auto img = MakeImage(canvas->transform(),
                             {static_cast<float>(10 + (i % 40) * 13), static_cast<float>(10 + (i / 40) * 37)},
                             {12, 30}, Color(0.2f + (i % 7) * 0.1f, 0.5f, 0.8f, 1));
        img->sprite(DefaultControls::roundedSprite());
        images.push_back(img);
    }
    Frames(3);
    EXPECT_EQ(canvas->batchCount(), 1);
    EXPECT_EQ(Graphics::drawCalls(), 1);

    const std::int64_t builds = Graphic::meshBuilds();
    const int rebuilds = canvas->batchRebuilds();
    long before = Testing::Allocations();
    Frames(5);
    EXPECT_EQ(Testing::Allocations() - before, 0) << "an unchanged canvas allocates nothing";
    EXPECT_EQ(Graphic::meshBuilds(), builds);
    EXPECT_EQ(canvas->batchRebuilds(), rebuilds);

    // Moving one image moves its vertices only: no mesh is built again.
    images[500]->rectTransform()->anchoredPosition({300, 300});
    Frames(1);
    EXPECT_EQ(Graphic::meshBuilds(), builds);
    EXPECT_EQ(canvas->batchRebuilds(), rebuilds + 1);
    // Recolouring one builds that one's mesh alone.
    images[7]->color(Color::red());
    Frames(1);
    EXPECT_EQ(Graphic::meshBuilds(), builds + 1);
    EXPECT_EQ(Graphics::drawCalls(), 1);
    auto shot = Shot();
    EXPECT_TRUE(Near(shot->GetPixel(300, 300), images[500]->color()));
}

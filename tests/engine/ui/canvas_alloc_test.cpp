// A canvas draws 1,000 images of one texture in one call, an unchanged canvas rebuilds and
// allocates nothing, and moving one image rebuilds no mesh. This program counts allocations.
#include "engine/ui/default_controls.h"
#include "ui_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void* operator new(std::size_t n, std::align_val_t a) {
    ++g_allocations;
    std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, ((n ? n : 1) + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}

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
    long before = g_allocations.load();
    Frames(5);
    EXPECT_EQ(g_allocations.load() - before, 0) << "an unchanged canvas allocates nothing";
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

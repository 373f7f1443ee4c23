// Drawing an unchanged scene allocates nothing: this program counts every allocation.
#include "graphics_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

// Every form, so that the driver's own allocations (it is C++ too) pair up with our frees.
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
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace GraphicsTest {

class AllocTest : public GraphicsTest {};

TEST_F(AllocTest, UnchangedScenesDrawWithoutAllocating) {
    auto cam = MakeCamera(Color(0.1f, 0.1f, 0.2f, 1));
    auto lo = SceneObject::Create("Sun");
    lo->transform()->rotation(Quaternion::Euler(50, 30, 0));
    lo->AddComponent<Light>()->shadows(LightShadows::Soft);
    auto lit = MakeRef<Material>(Shader::Find("Kalvet/Lit"));
    auto unlit = Unlit(Color(0.5f, 1, 0.5f, 1));
    auto cube = Cube();
    for (int i = 0; i < 40; ++i) {
        auto r = Place(cube, i % 2 ? lit : unlit, {(i % 8) - 3.5f, 0, (i / 8) * 1.5f});
        if (i % 5 == 0) {
            auto block = MakeRef<MaterialPropertyBlock>();
            block->SetColor("_Color", Color(1, 0.5f, 0, 1));
            r->SetPropertyBlock(block);
        }
    }
    auto tex = MakeRef<Texture2D>(2, 2);
    auto sprite = SceneObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    sprite->sprite(Sprite::Create(tex, Rect(0, 0, 2, 2), {0.5f, 0.5f}));
    auto asset = MakeRef<RenderPipelineAsset>();
    asset->msaaSampleCount = 4;
    GraphicsSettings::renderPipelineAsset(asset);
    cam->pipelineData().renderPostProcessing = true;
    cam->pipelineData().antialiasing = AntialiasingMode::FastApproximate;
    auto profile = MakeRef<VolumeProfile>();
    profile->Add<Bloom>()->intensity.Override(0.5f);
    profile->Add<ColorAdjustments>()->saturation.Override(20);
    SceneObject::Create("Volume")->AddComponent<Volume>()->profile(profile);

    for (int i = 0; i < 5; ++i) FrameLoop::Step(); // variants compile, targets are made, lists grow
    long before = g_allocations.load();
    for (int i = 0; i < 30; ++i) FrameLoop::Step();
    EXPECT_EQ(g_allocations.load() - before, 0);
}

} // namespace GraphicsTest

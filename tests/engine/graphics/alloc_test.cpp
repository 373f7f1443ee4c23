// Drawing an unchanged scene allocates nothing: this program counts every allocation.
#include "graphics_fixture.h"
#include "support/allocation_counter.h"

#include <cstdlib>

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
    // Eight columns by five rows: i = 39 lands at x = 3.5, z = 6. Odd cubes share the lit material
    // and even ones the unlit one, so the measured scene mixes two shaders.
    for (int i = 0; i < 40; ++i) {
        auto r = Place(cube, i % 2 ? lit : unlit, {(i % 8) - 3.5f, 0, (i / 8) * 1.5f});
        // i = 0, 5 ... 35 gives eight cubes a property block of their own, four lit and four
        // unlit.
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
    // Read after the five warm-up steps, so building the scene and its first frames stays out of
    // the difference.
    long before = Testing::Allocations();
    // Thirty steps are summed, so an allocation made only now and then, not in every frame, still
    // breaks the expected zero.
    for (int i = 0; i < 30; ++i) FrameLoop::Step();
    EXPECT_EQ(Testing::Allocations() - before, 0);
}

} // namespace GraphicsTest

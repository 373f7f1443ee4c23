// DrawScene: 2,000 small meshes in 10 materials drawn by a camera into a small target, against
// the same draws made by hand (sorted once by material, plain device calls).
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/raw_draw_baseline.h"
#include "engine/graphics/renderer.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <benchmark/benchmark.h>

using namespace Engine;

namespace {

// The scene both benchmarks draw: one camera and 2,000 renderers over 4 meshes and 10 materials.
// The baseline reads this same camera and renderer list, so the two sides draw the same things.
struct DrawWorld {
    Ref<Camera> camera;
    std::vector<Ref<MeshRenderer>> renderers;

    DrawWorld() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        GraphicsOptions o;
        o.width = 64;
        o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Bench");
        auto co = SceneObject::Create("Camera");
        co->transform()->position({0, 0, -30});
        camera = co->AddComponent<Camera>();
        camera->clearFlags(CameraClearFlags::SolidColor);
        camera->targetTexture(MakeRef<RenderTexture>(128, 128, 24));
        camera->enabled(false); // drawn on demand only
        std::vector<Ref<Mesh>> meshes;
        for (int k = 0; k < 4; ++k) {
            auto m = MakeRef<Mesh>();
            float s = 0.1f + 0.05f * k;
            m->vertices({{-s, -s, 0}, {s, -s, 0}, {-s, s, 0}, {s, s, 0}, {0, 0, -s}});
            // A square of two triangles plus two sides that meet at a fifth point in front of it,
            // so the whole scene has 8,000 triangles. The half width s is 0.1, 0.15, 0.2 or 0.25.
            m->triangles({0, 2, 1, 1, 2, 3, 0, 4, 2, 1, 3, 4});
            meshes.push_back(m);
        }
        std::vector<Ref<Material>> materials;
        for (int k = 0; k < 10; ++k) {
            auto m = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
            m->color(Color(k / 10.0f, 1 - k / 10.0f, 0.5f, 1));
            materials.push_back(m);
        }
        for (int i = 0; i < 2000; ++i) {
            auto o = SceneObject::Create("m");
            // A grid of 50 columns and 40 rows, 0.8 apart, over seven depths. Object 123 is in
            // column 23, row 2, at about (-1.6, -14.4, 4).
            o->transform()->position({(i % 50) * 0.8f - 20, (i / 50) * 0.8f - 16, static_cast<float>(i % 7)});
            o->AddComponent<MeshFilter>()->sharedMesh(meshes[static_cast<std::size_t>(i % 4)]);
            auto r = o->AddComponent<MeshRenderer>();
            // Since 7 and 10 share no factor, ten objects in a row take ten different materials
            // (0, 7, 4, 1 and so on). Neighbours in creation order never share one, so grouping by
            // material takes real sorting.
            r->sharedMaterial(materials[static_cast<std::size_t>((i * 7) % 10)]);
            renderers.push_back(r);
        }
        // One frame runs before anything is rendered; the camera is disabled, so this frame does
        // not draw through it.
        FrameLoop::Step();
    }
    ~DrawWorld() {
        // The held references are dropped before the scene ends, and the device closes last.
        renderers.clear();
        camera = nullptr;
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
    }
};

void DrawScene(benchmark::State& state) {
    DrawWorld world;
    world.camera->Render(); // compiles the variant, makes the target
    for (auto _ : state) {
        world.camera->Render();
        benchmark::DoNotOptimize(Graphics::drawCalls());
        GraphicsDevice::TakeErrors();
        GraphicsDevice::Finish(); // as the baseline does
    }
}

void DrawScene_Baseline(benchmark::State& state) {
    DrawWorld world;
    // Declared after the world, so it is destroyed first, while the device is still open.
    RawDrawBaseline raw(*world.camera, world.renderers);
    // One untimed draw, to match the Render call before the other benchmark's loop.
    raw.Draw();
    for (auto _ : state) raw.Draw();
}

} // namespace

BENCHMARK(DrawScene)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawScene_Baseline)->Unit(benchmark::kMillisecond);

// 3D rays: 10,000 RayCastHelper::GetRayCastAll calls (a ray from the camera through a screen
// point, every hit on the layer, at most 5 names) among 1,000 box colliders, against the same ray
// tests on Bullet directly (a collision world of the same boxes, the hits kept in a 5-slot buffer).
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/physics/collider.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "scenes/minigame/minigame_parts.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <memory>
#include <vector>

using namespace Engine;

namespace {

// Casts a grid of rays into a block of boxes per iteration and counts the hits, through the
// engine's helper and through a bare Bullet world. BoxAt, PointAt and MakeCamera give both the
// same boxes and screen points. The helper is handed screen coordinates inside the timed loop,
// whereas the baseline works out the rays' end points beforehand and times rayTest alone. Both
// report hits per iteration, so the two counters can be compared.
constexpr int kSide = 10;    // 10 x 10 x 10 boxes
constexpr int kRays = 10000; // a 100 x 100 grid of screen points
constexpr float kSpacing = 3;

Vector3 BoxAt(int i) {
    // x varies fastest, then y, then z: i = 123 gives (-4.5, -7.5, 13). The block is centred on
    // the z axis, with box centres from z 10 to 37.
    return {(static_cast<float>(i % kSide) - 4.5f) * kSpacing,
            (static_cast<float>(i / kSide % kSide) - 4.5f) * kSpacing,
            static_cast<float>(i / (kSide * kSide)) * kSpacing + 10};
}

// The screen points, spread over the middle of a 1080 x 1920 screen.
Vector2 PointAt(int k) {
    // k = 250 gives (540, 672); the whole grid spans x 240 to 834 and y 660 to 1254.
    return {240 + static_cast<float>(k % 100) * 6, 660 + static_cast<float>(k / 100) * 6};
}

Ref<Camera> MakeCamera() {
    auto o = SceneObject::Create("Camera");
    auto cam = o->AddComponent<Camera>();
    // Aspect and pixel rectangle are set by hand to agree with the screen size PointAt assumes, as
    // this benchmark opens no graphics device.
    cam->aspect(1080.0f / 1920);
    cam->pixelRect({0, 0, 1080, 1920});
    return cam;
}

void PhysicsRayCastAll(benchmark::State& state) {
    Log::SetTerminal(false);
    SceneManager::CreateScene("Bench");
    auto cam = MakeCamera();
    auto managerObject = SceneObject::Create("RPSettingManager");
    // Kept inactive until the profile and the camera are assigned, so that the manager does not
    // become active without them.
    managerObject->SetActive(false);
    auto manager = managerObject->AddComponent<RPS::RenderPipelineSettingManager>();
    manager->sharedProfile = MakeRef<RPS::RenderPipelineSettingProfile>();
    manager->_managedCamera = cam;
    managerObject->SetActive(true);
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
        auto o = SceneObject::Create("Box" + std::to_string(i));
        o->transform()->position(BoxAt(i));
        o->AddComponent<BoxCollider>();
    }
    auto helper = SceneObject::Create("Helper")->AddComponent<RayCastHelper>();
    FrameLoop::Step();
    long hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRays; ++k) {
            const Vector2 p = PointAt(k);
            hits += static_cast<long>(helper->GetRayCastAll(p.x, p.y, 0).size());
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
BENCHMARK(PhysicsRayCastAll)->Unit(benchmark::kMillisecond);

// Every hit into a 5-slot buffer, as the helper's query does.
struct FiveHits final : btCollisionWorld::RayResultCallback {
    const btCollisionObject* hit[5] = {};
    btScalar fraction[5] = {};
    int count = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Once the buffer is full, every further box is refused before its shape is tested.
        return count < 5 && btCollisionWorld::RayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        if (count >= 5) return m_closestHitFraction;
        hit[count] = r.m_collisionObject;
        fraction[count++] = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        // m_closestHitFraction is not lowered here and keeps its initial 1, so a hit does not
        // shorten the ray and boxes behind it still count. The hits lie in the order Bullet finds
        // them, not by distance.
        return m_closestHitFraction;
    }
};

void PhysicsRayCastAll_Baseline(benchmark::State& state) {
    Log::SetTerminal(false);
    SceneManager::CreateScene("Bench");
    auto cam = MakeCamera();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // One unit cube, given by its half extents, is shared by all the objects; Bullet does not own
    // it, so it must outlive their use.
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&shape);
        const Vector3 at = BoxAt(i);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        world.addCollisionObject(o.get());
        boxes.push_back(std::move(o));
    }
    // The same rays, worked out once.
    std::vector<btVector3> from, to;
    for (int k = 0; k < kRays; ++k) {
        const Vector2 p = PointAt(k);
        const Ray ray = cam->ScreenPointToRay({p.x, p.y, 0});
        const Vector3 end = ray.origin + ray.direction * cam->farClipPlane();
        from.emplace_back(ray.origin.x, ray.origin.y, ray.origin.z);
        to.emplace_back(end.x, end.y, end.z);
    }
    long hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRays; ++k) {
            FiveHits cb;
            world.rayTest(from[static_cast<std::size_t>(k)], to[static_cast<std::size_t>(k)], cb);
            hits += cb.count;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    // The vector is declared after the world and so destroyed before it; without the removal, the
    // world's destructor would reach freed objects.
    for (auto& o : boxes) world.removeCollisionObject(o.get());
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
BENCHMARK(PhysicsRayCastAll_Baseline)->Unit(benchmark::kMillisecond);

} // namespace

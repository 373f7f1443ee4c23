// Pools hand each object out once, never a destroyed one, and the hub's pools reuse instances.
#include "resources/pool/pools.h"

#include "engine/base/log.h"
#include "engine/cpu_particles/trail_renderer.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The stepped clock moves time by 0.1 s a frame, so delays are counted in frames and do not depend
// on the machine's speed. The pool manager is a singleton that outlives a test, so TearDown
// empties it before the frame loop shuts down.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        Time::Reset();
        SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        Util::Pools::ResourcePoolManager::Instance()->Clear();
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
};

// Counts the calls of both hooks, so a test can tell an object reset once from one reset twice.
struct Poolable final : Component, Util::Pool::IPoolObjectBase {
    int inits = 0, uninits = 0;
    void PoolInitObject() override { ++inits; }
    void PoolUnInitObject() override { ++uninits; }
};

} // namespace

TEST_F(PoolTest, NamedPoolsPoolAnObjectOnceAndNeverHandOutADestroyedOne) {
    auto pools = Util::Pools::ResourcePoolManager::Instance();
    EXPECT_FALSE(pools->Spawn("none")) << "no pool is made by asking";
    auto a = SceneObject::Create("a");
    pools->Recycle("fx", a);
    // The second call must add nothing: with two entries for the same object, two callers of Spawn
    // would each believe they own it.
    pools->Recycle("fx", a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pools->Spawn("fx"), a);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(pools->Spawn("fx")) << "pooled once";
    auto b = SceneObject::Create("b");
    pools->Recycle("fx", b);
    // The object is destroyed while it lies in the pool, so Spawn meets a dead entry and must
    // return null instead of it.
    SceneObject::DestroyImmediate(b);
    EXPECT_FALSE(pools->Spawn("fx")) << "a destroyed object is passed over";

    Util::Pools::ResourcePool pool;
    std::vector<Ref<SceneObject>> five;
    for (int i = 0; i < 5; ++i) pool.Recycle(five.emplace_back(SceneObject::Create("x")));
    pool.Clear();
    // A Ref to a destroyed object tests false, which shows that Clear destroys what it holds and
    // does not merely forget it.
    for (auto& o : five) EXPECT_FALSE(o);
}

TEST_F(PoolTest, ComponentPoolsResetTheirObjectsOnce) {
    auto manager = Util::Pool::GameObjectPoolManager::Instance();
    auto c = SceneObject::Create("c")->AddComponent<Poolable>();
    manager->Recycle(c);
    // The object is already pooled, so its uninit hook must not run again.
    manager->Recycle(c);
    EXPECT_EQ(c->uninits, 1);
    EXPECT_EQ(manager->Spawn<Poolable>(), c);
    EXPECT_EQ(c->inits, 1);
    EXPECT_FALSE(manager->Spawn<Poolable>());
}

TEST_F(PoolTest, TheHubsPoolsReuseInstancesAndRecycleLater) {
    auto prefab = Template::Parse(R"({"name":"Coin","roots":[{"name":"Coin"}]})", "coin.json");
    Util::Pools::ResourcePoolManager::Instance();
    auto first = Yarlo::ZW_ObjectPoolManager::CreatePooled(prefab);
    // Without a position given, an instance starts at this far-off point.
    EXPECT_EQ(first->transform()->position(), Vector3(-1000, -1000, -1000));
    Yarlo::ZW_ObjectPoolManager::PreCreate(prefab);
    Yarlo::ZW_ObjectPoolManager::DestroyPooled(first, 0.5f);
    FrameLoop::Step();
    EXPECT_TRUE(first->activeSelf());
    // One step has passed 0.1 s of the 0.5 s delay, so the object was still active. Six more make
    // 0.7 s, past the delay with room for rounding.
    for (int i = 0; i < 6; ++i) FrameLoop::Step();
    EXPECT_FALSE(first->activeSelf()) << "recycled half a second later";
    Yarlo::ZW_ObjectPoolManager::DestroyPooled(first);
    auto again = Yarlo::ZW_ObjectPoolManager::CreatePooled(prefab, Vector3(1, 2, 3), Quaternion{});
    EXPECT_TRUE(again->activeSelf());
    EXPECT_EQ(again->transform()->position(), Vector3(1, 2, 3));
}

TEST_F(PoolTest, RecycledObjectsComeBackWithEmptyTrails) {
    auto prefab = Template::Parse(R"({"name":"Shot","roots":[{"name":"Shot","children":[{"name":"Tail"}]}]})",
                                  "shot.json");
    auto shot = Yarlo::ZW_ObjectPoolManager::CreatePooled(prefab, Vector3(0, 0, 0), Quaternion{});
    auto tail = shot->transform()->GetChild(0)->sceneObject();
    auto trail = tail->AddComponent<TrailRenderer>();
    trail->minVertexDistance = 0.01f;
    // Each step moves the root by 1 unit, far above the 0.01 minimum distance, so the trail gains
    // points.
    for (int i = 0; i < 5; ++i) {
        shot->transform()->position(Vector3(static_cast<float>(i), 0, 0));
        FrameLoop::Step();
    }
    // Fatal on purpose: with no points here, the zero counts below would prove nothing.
    ASSERT_GT(trail->positionCount(), 2);
    // A search that visits active objects alone would miss this trail and leave its old points in
    // place.
    tail->SetActive(false);
    Yarlo::ZW_ObjectPoolManager::DestroyPooled(shot);
    EXPECT_EQ(trail->positionCount(), 0) << "inactive trails are cleared too";
    auto again = Yarlo::ZW_ObjectPoolManager::CreatePooled(prefab, Vector3(50, 0, 0), Quaternion{});
    EXPECT_EQ(again, shot);
    // The object now stands at x = 50 after ending at x = 4; points kept from before would draw a
    // streak between the two.
    EXPECT_EQ(trail->positionCount(), 0);
}

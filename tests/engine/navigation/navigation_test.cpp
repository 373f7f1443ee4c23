// Baking marked shapes and walking the mesh: an agent goes round a wall and arrives, stops and
// resumes, and a builder without sources says so.
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Engine;

namespace {

class NavigationTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Time::UseSteppedClock(0.05f);
        world = SceneObject::Create("World");
    }
    Ref<SceneObject> Block(const char* name, Vector3 at, Vector3 size) {
        auto o = SceneObject::Create(name);
        o->transform()->SetParent(world->transform(), false);
        o->transform()->position(at);
        o->AddComponent<BoxCollider>()->size(size);
        o->AddComponent<NavMeshSource>();
        return o;
    }
    Ref<SceneObject> world;
};

TEST_F(NavigationTest, AnAgentWalksRoundAWallAndArrivesThenStopsAndResumes) {
    Block("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Block("Wall", {0, 1.5f, -2}, {1, 3, 16}); // open only past z = 6
    auto builder = world->AddComponent<NavMeshBuilder>();
    builder->agentRadius(0.4f);
    builder->Bake();
    ASSERT_TRUE(NavMesh::isBaked());
    Vector3 onMesh;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 12}, onMesh, 0.5f)); // off the floor: no mesh
    ASSERT_TRUE(NavMesh::SamplePosition({3, 0.3f, 3}, onMesh, 0.5f));
    EXPECT_NEAR(onMesh.y, 0.0f, 0.1f);

    auto hero = SceneObject::Create("Hero");
    hero->transform()->position({-5, 0, 0});
    auto agent = hero->AddComponent<NavMeshAgent>();
    agent->speed(4);
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    Frames(2);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_GT(agent->remainingDistance(), 12.0f); // round the wall's end, not through it
    float farthestZ = 0;
    for (int i = 0; i < 400 && (hero->transform()->position() - Vector3(5, 0, 0)).magnitude() > 0.1f; ++i) {
        Frames(1);
        farthestZ = std::max(farthestZ, hero->transform()->position().z);
        if (i == 20) {
            agent->Stop();
            Frames(20); // it slows to a halt (within speed squared over twice the acceleration)
            const Vector3 at = hero->transform()->position();
            Frames(5);
            EXPECT_LT((hero->transform()->position() - at).magnitude(), 0.01f);
            EXPECT_FALSE(agent->hasPath());
            EXPECT_TRUE(agent->isStopped());
            agent->Resume();
        }
    }
    EXPECT_LT((hero->transform()->position() - Vector3(5, 0.05f, 0)).magnitude(), 0.1f);
    EXPECT_GT(farthestZ, 6.0f);
    EXPECT_LT(agent->remainingDistance(), 0.1f);

    // Moved at once along the mesh, it does not pass into the wall.
    agent->ResetPath();
    agent->Move({-10, 0, 0});
    EXPECT_GT(hero->transform()->position().x, 0.4f);
}

TEST_F(NavigationTest, ABuilderWithoutSourcesAndAnAgentOffTheMeshSaySo) {
    auto builder = world->AddComponent<NavMeshBuilder>();
    try {
        builder->Bake();
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find("no box or mesh collider with a NavMeshSource"),
                  std::string::npos);
    }
    Block("Floor", {0, -0.5f, 0}, {4, 1, 4});
    builder->Bake();
    auto lost = SceneObject::Create("Lost");
    lost->transform()->position({50, 0, 50});
    auto agent = lost->AddComponent<NavMeshAgent>();
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({0, 0, 0}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0);
    SceneObject::DestroyImmediate(lost);
    Frames(2);
}

// A bake on a worker comes in at a later navigation step; one that fails is logged and leaves the
// mesh in place; one begun before a bake at once is dropped when it finishes.
TEST_F(NavigationTest, BackgroundBakesComeInLaterAndFailuresAreLogged) {
    std::vector<std::string> lines;
    Callback<void(const std::string&, const std::string&, LogLevel)> note =
        [&](const std::string& t, const std::string&, LogLevel) { lines.push_back(t); };
    Log::Notice().Add(note);
    Block("Floor", {0, -0.5f, 0}, {6, 1, 6});
    auto builder = world->AddComponent<NavMeshBuilder>();
    builder->Bake();
    Vector3 on;
    EXPECT_FALSE(NavMesh::SamplePosition({9, 0, 0}, on, 0.5f));
    auto far = Block("Far", {9, -0.5f, 0}, {2, 1, 2});
    builder->BakeAsync();
    EXPECT_TRUE(builder->bakePending());
    EXPECT_FALSE(NavMesh::SamplePosition({9, 0, 0}, on, 0.5f)) << "the old mesh until the new one is in";
    for (int i = 0; i < 4000 && builder->bakePending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frames(1);
    }
    EXPECT_FALSE(builder->bakePending());
    EXPECT_TRUE(NavMesh::SamplePosition({9, 0, 0}, on, 0.5f)) << "swapped in";

    // Too many cells for the worker: logged, and the mesh stays.
    builder->cellSize(0.0005f);
    builder->BakeAsync();
    for (int i = 0; i < 4000 && builder->bakePending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frames(1);
    }
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find("too large for a cell size") != std::string::npos;
                           }),
              lines.end());
    EXPECT_TRUE(NavMesh::SamplePosition({9, 0, 0}, on, 0.5f));

    // A bake at once after a background one: the later one wins.
    builder->cellSize(0.1f);
    builder->BakeAsync();
    SceneObject::DestroyImmediate(far);
    builder->Bake();
    for (int i = 0; i < 4000 && builder->bakePending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frames(1);
    }
    EXPECT_FALSE(NavMesh::SamplePosition({9, 0, 0}, on, 0.5f)) << "the older background bake was dropped";
    Log::Notice().Remove(note);
}

} // namespace

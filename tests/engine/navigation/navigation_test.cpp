// Baking marked shapes and walking the mesh: an agent goes round a wall and arrives, stops and
// resumes, and a builder without sources says so.
#include "engine/base/error.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <gtest/gtest.h>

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

} // namespace

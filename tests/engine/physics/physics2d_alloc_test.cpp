// A step in which no contact begins or ends allocates nothing in the world's own code.
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Holds the 2D world to two memory rules by reading an allocation counter around its work. One
// test warms the world up, then demands that twenty steps with moving bodies allocate nothing; the
// other enters and leaves a scene over and over and demands that live allocations stay level.
// Counter is the handler in both, and its total of stays proves that the quiet steps really
// delivered contacts.
class Counter final : public Component, public Contact2DHandler {
public:
    int stays = 0;
    void OnTriggerStay2D(const Ref<Collider2D>&) override { ++stays; }
    void OnCollisionStay2D(const Ref<Collision2D>&) override { ++stays; }
};

class Physics2DAlloc : public SceneTest {};

TEST_F(Physics2DAlloc, SteadyStepsAllocateNothing) {
    if (!Testing::CountsAllocations()) GTEST_SKIP();
    std::vector<Ref<SceneObject>> figures;
    for (int i = 0; i < 20; ++i) {
        auto zone = SceneObject::Create("Zone");
        zone->transform()->position({i * 3.0f, 0, 0});
        zone->AddComponent<BoxCollider2D>()->isTrigger(i % 2 == 0);
        auto f = SceneObject::Create("Figure");
        f->transform()->position({i * 3.0f, 0.2f, 0});
        auto rb = f->AddComponent<Rigidbody2D>();
        rb->gravityScale(0);
        // The two remainders mix every pairing in the first four figures: 0 is kinematic in a
        // trigger, 1 dynamic in a solid box, 2 dynamic in a trigger, 3 kinematic in a solid box.
        rb->bodyType(i % 3 == 0 ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
        f->AddComponent<CircleCollider2D>()->radius(0.3f);
        f->AddComponent<Counter>();
        figures.push_back(f);
    }
    for (int i = 0; i < 3; ++i) Physics2D::Simulate(0.02f); // contacts begin, books grow
    const long before = Testing::Allocations();
    for (int step = 0; step < 20; ++step) {
        for (auto& f : figures) { // moved through their transforms, a little, inside their zones
            auto p = f->transform()->position();
            // Even steps go left and odd ones right by the same amount, so the nudges cancel and
            // do not carry a figure out of its zone, which would end a contact.
            f->transform()->position({p.x + (step % 2 ? 0.01f : -0.01f), p.y, p.z});
        }
        Physics2D::Simulate(0.02f);
    }
    EXPECT_EQ(Testing::Allocations() - before, 0);
    EXPECT_GT(figures[0]->GetComponent<Counter>()->stays, 20);
}

} // namespace

namespace {

// A map scene entered and left: its bodies, shapes and contact books go with it.
TEST_F(Physics2DAlloc, EnteringAndLeavingAMapSceneLeavesMemoryFlat) {
    if (!Testing::CountsAllocations()) GTEST_SKIP();
    auto visit = [] {
        auto map = SceneManager::CreateScene("Map");
        SceneManager::SetActiveScene(map);
        for (int i = 0; i < 20; ++i) {
            auto wall = SceneObject::Create("Wall");
            wall->transform()->position({i * 1.0f, 0, 0});
            wall->AddComponent<BoxCollider2D>()->isTrigger(i % 2 == 0);
        }
        auto hero = SceneObject::Create("Hero");
        hero->transform()->position({3, 0.2f, 0});
        hero->AddComponent<Rigidbody2D>()->gravityScale(0);
        hero->AddComponent<CircleCollider2D>();
        hero->AddComponent<Counter>();
        Frames(3);
        SceneManager::CloseScene(map);
        Frames(1);
    };
    for (int i = 0; i < 10; ++i) visit();
    const long before = Testing::LiveAllocations();
    for (int i = 0; i < 100; ++i) visit();
    // One allocation left behind by each visit would show here as about 100; the first ten visits
    // let lasting storage grow before the baseline is read.
    EXPECT_LE(Testing::LiveAllocations() - before, 5);
    EXPECT_EQ(Physics2D::bodyCount(), 0);
}

} // namespace

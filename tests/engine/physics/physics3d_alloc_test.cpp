// The 3D world's steady steps and its ray casts into a caller's buffer allocate nothing.
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

class Counter final : public Component, public ContactHandler {
public:
    int stays = 0;
    ContactPoint points[4];
    void OnTriggerStay(const Ref<Collider>&) override { ++stays; }
    void OnCollisionStay(const Ref<Collision>& c) override { stays += c->GetContacts(points, 4) > 0; }
};

class Physics3DAlloc : public SceneTest {};

TEST_F(Physics3DAlloc, SteadyStepsAndRaysIntoABufferAllocateNothing) {
    if (!Testing::CountsAllocations()) GTEST_SKIP();
    std::vector<Ref<SceneObject>> figures;
    for (int i = 0; i < 20; ++i) {
        auto zone = SceneObject::Create("Zone");
        zone->transform()->position({i * 3.0f, 0, 0});
        zone->AddComponent<BoxCollider>()->isTrigger(i % 2 == 0);
        auto f = SceneObject::Create("Figure");
        f->transform()->position({i * 3.0f, 0.6f, 0});
        f->AddComponent<SphereCollider>()->radius(0.3f);
        auto rb = f->AddComponent<Rigidbody>();
        rb->useGravity(false);
        rb->isKinematic(i % 2 == 1 || i % 3 == 0); // inside a solid box, only a kinematic body stays
        f->AddComponent<Counter>();
        figures.push_back(f);
    }
    for (int i = 0; i < 3; ++i) Physics::Simulate(0.02f); // contacts begin, books grow
    RaycastHit hits[32];
    Physics::RaycastNonAlloc({-5, 0, 0}, {1, 0, 0}, hits, 32);
    const long before = Testing::Allocations();
    int met = 0;
    for (int step = 0; step < 20; ++step) {
        for (auto& f : figures) { // moved through their transforms, a little, inside their zones
            auto p = f->transform()->position();
            f->transform()->position({p.x + (step % 2 ? 0.01f : -0.01f), p.y, p.z});
        }
        met += Physics::RaycastNonAlloc({-5, 0, 0}, {1, 0, 0}, hits, 32); // sees the moves at once
        Physics::Simulate(0.02f);
    }
    EXPECT_EQ(Testing::Allocations() - before, 0);
    EXPECT_EQ(met, 20 * 20);
    EXPECT_GT(figures[1]->GetComponent<Counter>()->stays, 20);
    EXPECT_GT(figures[0]->GetComponent<Counter>()->stays, 20);
}

} // namespace

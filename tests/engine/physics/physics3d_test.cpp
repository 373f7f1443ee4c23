// The 3D world in the frame loop: bodies landing and pushed, contacts read after the step with
// their points and normals, triggers, handlers that destroy, ray casts with masks, and refused
// settings.
#include "engine/base/error.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Engine;

namespace {

// Writes every contact it hears as "Kind:other", and keeps the last collision's points.
class Listener final : public Component, public ContactHandler {
public:
    std::vector<std::string> heard;
    // Replaced by every enter and stay, and left as it was by an exit, so after a contact ends it
    // still shows the last touch.
    std::vector<ContactPoint> points;
    // Also called for a stay that was not written again and for a partner that is gone, since it
    // receives the line and no object.
    std::function<void(const std::string&)> onHeard;
    void OnCollisionEnter(const Ref<Collision>& c) override {
        // The points are copied before Note runs, because the callback there may destroy either
        // side.
        c->GetContacts(points);
        Note("CollisionEnter", c->gameObject());
    }
    void OnCollisionStay(const Ref<Collision>& c) override {
        c->GetContacts(points);
        Note("CollisionStay", c->gameObject());
    }
    void OnCollisionExit(const Ref<Collision>& c) override { Note("CollisionExit", c->gameObject()); }
    void OnTriggerEnter(const Ref<Collider>& o) override { Note("TriggerEnter", Other(o)); }
    void OnTriggerStay(const Ref<Collider>& o) override { Note("TriggerStay", Other(o)); }
    void OnTriggerExit(const Ref<Collider>& o) override { Note("TriggerExit", Other(o)); }

private:
    static Ref<SceneObject> Other(const Ref<Collider>& o) {
        return o ? o->sceneObject() : Ref<SceneObject>();
    }
    void Note(const char* kind, const Ref<SceneObject>& other) {
        const std::string line = std::string(kind) + ":" + (other ? other->name() : "gone");
        // A stay equal to the last line is dropped, so a long rest takes one entry; a repeated
        // enter or exit is still written and would show up as a mistake.
        if (heard.empty() || heard.back() != line || line.find("Stay") == std::string::npos)
            heard.push_back(line);
        // Nothing of this object is used after the call, as the callback may have destroyed it.
        if (onHeard) onHeard(line);
    }
};

class Physics3DTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Fixed step and clock step are the same, so a frame is one physics step and fifty frames
        // are one second of simulated time. The tests below rely on this for their distances.
        Time::fixedDeltaTime(0.02f);
        Time::UseSteppedClock(0.02f);
        Physics::gravity({0, -10, 0});
    }
    // Without a Rigidbody the box stays where it is put and is a static shape to the world.
    static Ref<SceneObject> Box(const char* name, Vector3 at, Vector3 size, bool trigger = false) {
        auto o = SceneObject::Create(name);
        o->transform()->position(at);
        auto b = o->AddComponent<BoxCollider>();
        b->size(size);
        b->isTrigger(trigger);
        return o;
    }
    // The body keeps its default settings, so a ball falls unless the test turns gravity off.
    static Ref<SceneObject> Ball(const char* name, Vector3 at, float radius = 0.5f) {
        auto o = SceneObject::Create(name);
        o->transform()->position(at);
        o->AddComponent<SphereCollider>()->radius(radius);
        o->AddComponent<Rigidbody>();
        return o;
    }
};

TEST_F(Physics3DTest, ABallLandsOnABoxWithOneContactWhoseNormalsFaceEachReceiver) {
    auto floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
    auto ball = Ball("Ball", {0, 3, 0});
    auto hears = ball->AddComponent<Listener>();
    auto floorHears = floor->AddComponent<Listener>();
    Frames(100);
    // The floor's top at 0.5 plus the radius of 0.5.
    EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.03f);
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y, 0.0f, 0.05f);
    // An assertion that stops the test, because the entries are read by index below.
    ASSERT_GE(hears->heard.size(), 2u);
    EXPECT_EQ(hears->heard[0], "CollisionEnter:Floor");
    EXPECT_EQ(hears->heard[1], "CollisionStay:Floor");
    ASSERT_EQ(hears->points.size(), 1u); // a sphere on a box
    // The normal points towards the one who hears it: up for the ball here, down for the floor
    // further on, though both describe the same touch.
    EXPECT_NEAR(hears->points[0].normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hears->points[0].point.y, 0.5f, 0.03f);
    ASSERT_EQ(floorHears->points.size(), 1u);
    EXPECT_NEAR(floorHears->points[0].normal.y, -1.0f, 1e-3f);
    EXPECT_EQ(floorHears->heard[0], "CollisionEnter:Ball");

    // Lifted away by its transform, it leaves the floor: exit on both sides.
    ball->GetComponent<Rigidbody>()->isKinematic(true);
    ball->transform()->position({0, 5, 0});
    Frames(2);
    EXPECT_EQ(hears->heard.back(), "CollisionExit:Floor");
    EXPECT_EQ(floorHears->heard.back(), "CollisionExit:Ball");
    EXPECT_EQ(Physics::contactCount(), 0);
}

TEST_F(Physics3DTest, BoxesAndCapsulesRestOnAMeshAndDamagedMeshesAreRefused) {
    auto ground = SceneObject::Create("Ground");
    auto mesh = ground->AddComponent<MeshCollider>();
    // Two triangles share the diagonal from corner 0 to corner 2. Both are wound so that the first
    // edge crossed with the second points up; turning the order round would make them face down.
    mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
    auto crate = SceneObject::Create("Crate");
    crate->transform()->position({0, 2, 0});
    crate->AddComponent<BoxCollider>()->size({1, 1, 1});
    crate->AddComponent<Rigidbody>()->mass(3);
    auto pill = SceneObject::Create("Pill");
    pill->transform()->position({2, 3, 0});
    auto cap = pill->AddComponent<CapsuleCollider>();
    // The height includes the round ends: an upright pill of height 2 rests with its centre at 1,
    // whatever its radius.
    cap->height(2);
    cap->radius(0.25f);
    // Kept from turning, or the pill could topple and come to rest at another height.
    pill->AddComponent<Rigidbody>()->freezeRotation(true);
    Frames(150);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(pill->transform()->position().y, 1.0f, 0.03f);

    struct Bad {
        std::vector<Vector3> v;
        std::vector<int> t;
        // A part of the expected message, so that each row proves it was refused for its own
        // reason and not for some other one.
        const char* says;
    };
    // Three corners allow the indices 0 to 2, so 3 is the first one out of range. The corners at x
    // of 0, 1 and 2 lie on one line and enclose nothing.
    const Bad bad[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1}, "three corner indices"},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}, "names corner 3 of 3"},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, -1, 2}, "names corner -1"},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, "no area"},
        {{{0, 0, 0}, {NAN, 0, 0}, {0, 0, 1}}, {0, 1, 2}, "finite"},
    };
    for (const auto& b : bad) {
        try {
            mesh->SetMesh(b.v, b.t);
            // Reached only when the mesh was accepted.
            ADD_FAILURE() << b.says;
        } catch (const ArgumentError& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
    // Two triangles of three indices: a refused call must not have touched the mesh already in
    // place, so the checks have to come before the replacement.
    EXPECT_EQ(mesh->triangles().size(), 6u); // the good mesh stays
    EXPECT_THROW(cap->direction(3), ArgumentError);
}

TEST_F(Physics3DTest, TriggersReportABodyPassingAndNeverPush) {
    auto gate = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    auto hearsGate = gate->AddComponent<Listener>();
    auto runner = Ball("Runner", {-3, 0, 0}, 0.25f);
    auto body = runner->GetComponent<Rigidbody>();
    body->useGravity(false);
    body->AddForce({5, 0, 0}, ForceMode::VelocityChange);
    auto hears = runner->AddComponent<Listener>();
    Frames(60); // 1.2 s at 5 a second: through the gate and out
    // From -3, 1.2 seconds at 5 a second end at 3. The gate fills x from -0.5 to 0.5, and the
    // unchanged speed checked next shows that it did not slow the runner.
    EXPECT_NEAR(runner->transform()->position().x, 3.0f, 0.05f);
    EXPECT_NEAR(body->velocity().x, 5.0f, 1e-3f);
    ASSERT_GE(hears->heard.size(), 3u);
    EXPECT_EQ(hears->heard.front(), "TriggerEnter:Gate");
    EXPECT_EQ(hears->heard.back(), "TriggerExit:Gate");
    EXPECT_EQ(hearsGate->heard.front(), "TriggerEnter:Runner");
    EXPECT_EQ(hearsGate->heard.back(), "TriggerExit:Runner");

    // Two loose shapes never pair: a static box inside the gate says nothing.
    auto inside = Box("Inside", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
    Frames(3);
    EXPECT_EQ(hearsGate->heard.back(), "TriggerExit:Runner");

    // A kinematic body moved by its transform is reported too, against static shapes.
    auto lift = SceneObject::Create("Lift");
    lift->transform()->position({0, 5, 0});
    lift->AddComponent<BoxCollider>();
    lift->AddComponent<Rigidbody>()->isKinematic(true);
    // One frame with the lift far above the gate, so that the later move is what starts the
    // contact.
    Frames(1);
    lift->transform()->position({0, 0.2f, 0});
    Frames(1);
    EXPECT_EQ(hearsGate->heard.back(), "TriggerEnter:Lift");
}

TEST_F(Physics3DTest, HandlersMayDestroyEitherSideAndTheOtherHearsTheExit) {
    auto floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
    auto floorHears = floor->AddComponent<Listener>();
    std::vector<Ref<SceneObject>> balls;
    for (int i = 0; i < 3; ++i) {
        // The balls hang at x of -2, 0 and 2 with 0.2 of air beneath each. Being level they land
        // in the same step, so each handler may destroy something that other contacts of that step
        // still refer to.
        balls.push_back(Ball(("Ball" + std::to_string(i)).c_str(), {float(i * 2 - 2), 1.2f, 0}));
        auto l = balls.back()->AddComponent<Listener>();
        // A plain pointer, because a Ref kept in the ball's own listener would make the ball hold
        // itself.
        auto self = balls.back().Get();
        // The test's own Ref to the floor is captured, and it outlives the frames in which the
        // handlers run; it tests false once the floor is destroyed.
        l->onHeard = [self, &floor](const std::string& line) {
            if (line == "CollisionEnter:Floor") {
                if (self->name() == "Ball1")
                    SceneObject::DestroyImmediate(floor);
                else
                    SceneObject::DestroyImmediate(Ref<SceneObject>(self));
            }
        };
    }
    EXPECT_NO_THROW(Frames(60));
    // The one that took the floor away heard it go; the others saw it first or went.
    EXPECT_EQ(balls[1]->GetComponent<Listener>()->heard,
              (std::vector<std::string>{"CollisionEnter:Floor", "CollisionExit:gone"}));
    EXPECT_FALSE(floor);
    EXPECT_EQ(Physics::contactCount(), 0);
    // The remaining ball fell once the floor went.
    EXPECT_LT(balls[1]->transform()->position().y, 0.0f);
}

TEST_F(Physics3DTest, RaysFindTheNearestOrAllWithinLengthAndLayers) {
    auto near = Box("Near", {0, 0, 2}, {1, 1, 1});
    auto far = Box("Far", {0, 0, 6}, {1, 1, 1});
    auto hidden = Box("Hidden", {0, 0, 4}, {1, 1, 1});
    hidden->layer(2);                        // "Ignore Raycast"
    auto hero = SceneObject::Create("Hero"); // a body whose shape is a child's collider
    hero->transform()->position({0, 0, 10});
    auto arm = SceneObject::Create("Arm");
    arm->transform()->SetParent(hero->transform(), false);
    arm->transform()->localPosition({0, 0, 1});
    arm->AddComponent<SphereCollider>()->radius(0.5f);
    hero->AddComponent<Rigidbody>()->isKinematic(true);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->sceneObject()->name(), "Near");
    // The box is 1 deep around z of 2, so its front face is at 1.5. That is also why the length of
    // 1.4 tried next falls short.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 1.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 1.4f));
    // A miss clears the hit, so the collider of an earlier cast does not linger in it.
    EXPECT_FALSE(hit.collider);
    // The mask has only the bit of layer 2 set, so the nearer box is passed over and the hidden
    // one is met.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, 100, 1 << 2)); // direction need not be unit
    EXPECT_EQ(hit.collider->sceneObject()->name(), "Hidden");

    RaycastHit all[8];
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, all, 8);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(all[i].collider->sceneObject()->name());
    // Sorted because the order in which the hits fill the buffer is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Arm", "Far", "Near"}));
    // Within 7 units lie the fronts of Near at 1.5 and Far at 5.5; the arm starts at 10.5.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, all, 8, 7), 2);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, all, 2), 2); // as many as fit
    // With every layer asked for, the hidden box joins the three others.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::AllLayers).size(), 4u);

    // Moved earlier in the frame, before any step: the ray sees the new place.
    near->transform()->position({0, 0, 20});
    // The arm follows its parent to z of 2, so its front is at 1.5, exactly where Near's face was.
    // The distance alone could not tell a stale world from a current one; the name does.
    hero->transform()->position({0, 0, 1});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->sceneObject()->name(), "Arm");
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    // The collider sits on the child, yet the body it reports is the one on the parent.
    EXPECT_EQ(hit.collider->attachedRigidbody(), hero->GetComponent<Rigidbody>());
    // A zero direction meets nothing.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
}

TEST_F(Physics3DTest, ImpulsesCentreOfMassAndKinematicVelocity) {
    auto box = SceneObject::Create("Crate");
    box->AddComponent<BoxCollider>();
    auto rb = box->AddComponent<Rigidbody>();
    rb->useGravity(false);
    rb->mass(2);
    // An impulse is divided by the mass, 4 / 2, so the mass has to be set before it.
    rb->AddForce({4, 0, 0}, ForceMode::Impulse); // 2 units a second
    rb->centerOfMass({0, 1, 0});
    EXPECT_NEAR(rb->worldCenterOfMass().y, 1.0f, 1e-4f);
    Frames(50); // one second
    EXPECT_NEAR(box->transform()->position().x, 2.0f, 0.01f);
    EXPECT_NEAR(box->transform()->position().y, 0.0f, 1e-3f);
    // Stopped first, so that the turn that follows is the only motion.
    rb->velocity({0, 0, 0});
    rb->angularVelocity({0, 0, 3.14159265f});
    Frames(50); // half a turn about the centre of mass one unit above the origin
    // The centre of mass stays at height 1 while the object's origin swings from one unit below it
    // to one unit above, from 0 to 2.
    EXPECT_NEAR(box->transform()->position().y, 2.0f, 0.02f);

    auto platform = SceneObject::Create("Platform");
    platform->AddComponent<BoxCollider>();
    auto kb = platform->AddComponent<Rigidbody>();
    kb->isKinematic(true);
    kb->velocity({0, 1, 0});
    Frames(50);
    // A kinematic body is carried by its velocity, 1 a second for one second, and gravity, which
    // was not turned off here, adds nothing.
    EXPECT_NEAR(platform->transform()->position().y, 1.0f, 1e-3f);
}

} // namespace

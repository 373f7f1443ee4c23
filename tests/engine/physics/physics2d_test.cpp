// The 2D world in the frame loop: bodies of each kind, transforms written both ways, and
// contacts delivered after the step to handlers that may change the world.
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Writes every contact it hears as "own:Kind:other".
class Listener final : public Component, public Contact2DHandler {
public:
    std::vector<std::string> heard;
    // Lets a test act from inside the delivery of a contact; left empty, the listener only
    // records.
    std::function<void(const std::string&, SceneObject& other)> onHeard;
    void OnCollisionEnter2D(const Ref<Collision2D>& c) override { Note("CollisionEnter", c->gameObject()); }
    void OnCollisionStay2D(const Ref<Collision2D>& c) override { Note("CollisionStay", c->gameObject()); }
    void OnCollisionExit2D(const Ref<Collision2D>& c) override { Note("CollisionExit", c->gameObject()); }
    void OnTriggerEnter2D(const Ref<Collider2D>& o) override { Note("TriggerEnter", Other(o)); }
    void OnTriggerStay2D(const Ref<Collider2D>& o) override { Note("TriggerStay", Other(o)); }
    void OnTriggerExit2D(const Ref<Collider2D>& o) override { Note("TriggerExit", Other(o)); }

private:
    // A collider that went before its exit was delivered arrives as null; null is passed on and
    // Note writes it as "gone".
    static Ref<SceneObject> Other(const Ref<Collider2D>& o) {
        return o ? o->sceneObject() : Ref<SceneObject>();
    }
    void Note(const char* kind, const Ref<SceneObject>& other) {
        const std::string line = std::string(kind) + ":" + (other ? other->name() : "gone");
        // Consecutive stays collapse, so that the journals read as the order of events.
        if (heard.empty() || heard.back() != line || line.find("Stay") == std::string::npos)
            heard.push_back(line);
        // Runs for repeated stays too, though they are not written again, and is skipped when the
        // other side is gone because it hands out a reference. It comes last since the callback
        // may destroy the object that owns this listener, after which no member may be touched.
        if (onHeard && other) onHeard(line, *other);
    }
};

class Physics2DTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Time::fixedDeltaTime(0.1f); // one fixed step a frame
        Physics2D::gravity({0, -10});
    }
    // With no gravity and no rotation, a figure moves only by what the test does to it or by being
    // pushed out of a solid shape. The z of 5 is there to show whether the world overwrites a
    // coordinate it does not simulate.
    static Ref<SceneObject> Figure(const char* name, Vector2 at,
                                   RigidbodyType2D type = RigidbodyType2D::Dynamic) {
        auto o = SceneObject::Create(name);
        o->transform()->position({at.x, at.y, 5});
        auto rb = o->AddComponent<Rigidbody2D>();
        rb->bodyType(type);
        rb->gravityScale(0);
        rb->freezeRotation(true);
        o->AddComponent<CircleCollider2D>()->radius(0.25f);
        return o;
    }
    // There is no Rigidbody2D here, so the box is a static shape; it still counts as a body of its
    // own in bodyCount.
    static Ref<SceneObject> Box(const char* name, Vector2 at, Vector2 size, bool trigger) {
        auto o = SceneObject::Create(name);
        o->transform()->position({at.x, at.y, 0});
        auto box = o->AddComponent<BoxCollider2D>();
        box->size(size);
        box->isTrigger(trigger);
        return o;
    }
    // The position is read afresh for every step, so a push back by a wall is kept and the next
    // step starts from where the world left the figure, not from where the walk would have been.
    static void Walk(const Ref<SceneObject>& o, Vector2 by, int steps) {
        for (int i = 0; i < steps; ++i) {
            auto p = o->transform()->position();
            o->transform()->position({p.x + by.x, p.y + by.y, p.z});
            Frames(1);
        }
    }
};

TEST_F(Physics2DTest, BodiesOfEachKindMoveAsTheirKindDoesAndWriteTheirPlaceBack) {
    auto falling = Figure("Falling", {0, 0});
    falling->GetComponent<Rigidbody2D>()->gravityScale(1);
    auto floating = Figure("Floating", {5, 0});
    auto sliding = Figure("Sliding", {10, 0}, RigidbodyType2D::Kinematic);
    sliding->GetComponent<Rigidbody2D>()->velocity({2, 0});
    sliding->GetComponent<Rigidbody2D>()->gravityScale(1); // kinematic: gravity does not act
    auto fixed = Figure("Fixed", {15, 0}, RigidbodyType2D::Static);
    Frames(10);
    // Ten frames are one second, in which gravity of 10 gives a fall of about 5 units; the bound
    // of 4 leaves room for how the steps are summed.
    EXPECT_LT(falling->transform()->position().y, -4.0f);
    EXPECT_FLOAT_EQ(falling->transform()->position().z, 5); // z is left alone
    EXPECT_FLOAT_EQ(floating->transform()->position().y, 0);
    // Velocity 2 for one second takes it from 10 to 12.
    EXPECT_NEAR(sliding->transform()->position().x, 12, 1e-3f);
    EXPECT_FLOAT_EQ(sliding->transform()->position().y, 0);
    EXPECT_FLOAT_EQ(fixed->transform()->position().x, 15);
    // A body far out keeps float precision of its own place.
    auto far = Figure("Far", {10000, 10000});
    Walk(far, {0.01f, 0}, 10);
    // Floats near 10000 lie about 0.00098 apart, so adding 0.01 moves on by ten spacings, or
    // 0.0098. Ten steps therefore end about 0.00195 short of 10000.1f, just inside the tolerance;
    // a tighter one would fail on rounding alone.
    EXPECT_NEAR(far->transform()->position().x, 10000.1f, 2e-3f);
    EXPECT_EQ(Physics2D::bodyCount(), 5);
    SceneObject::DestroyImmediate(far);
    // No frame runs between the destruction and this check, so the body has to leave the world at
    // once.
    EXPECT_EQ(Physics2D::bodyCount(), 4);
}

TEST_F(Physics2DTest, FigureWalkedByItsTransformHearsATriggerAndIsStoppedByAWall) {
    auto hero = Figure("Hero", {0, 0});
    auto heard = hero->AddComponent<Listener>();
    auto zone = Box("Zone", {2, 0}, {1, 4}, true);
    auto zoneHeard = zone->AddComponent<Listener>();
    auto wall = Box("Wall", {5, 0}, {1, 4}, false);
    // Forty steps ask for 8 units, which would end beyond the wall; only the wall's push keeps the
    // figure from getting there. The zone covers x from 1.5 to 2.5 and is passed on the way.
    Walk(hero, {0.2f, 0}, 40); // through the zone and on into the wall
    EXPECT_EQ(heard->heard,
              (std::vector<std::string>{"TriggerEnter:Zone", "TriggerStay:Zone", "TriggerExit:Zone",
                                        "CollisionEnter:Wall", "CollisionStay:Wall"}));
    EXPECT_EQ(zoneHeard->heard,
              (std::vector<std::string>{"TriggerEnter:Hero", "TriggerStay:Hero", "TriggerExit:Hero"}));
    // The wall's face is at 4.5: the figure of radius 0.25 stops in front of it.
    EXPECT_NEAR(hero->transform()->position().x, 4.25f, 0.02f);
    Walk(hero, {-0.5f, 0}, 1);
    EXPECT_EQ(heard->heard.back(), "CollisionExit:Wall");
}

TEST_F(Physics2DTest, KinematicBodiesReportContactsWithStaticShapes) {
    // Both kinds must give the same journal, so a kinematic body has to be paired with static
    // shapes and with other kinematic bodies just as a dynamic one is.
    for (auto type : {RigidbodyType2D::Kinematic, RigidbodyType2D::Dynamic}) {
        auto hero = Figure("Hero", {0, 0}, type);
        auto heard = hero->AddComponent<Listener>();
        auto zone = Box("Zone", {1, 0}, {1, 1}, true);
        auto wall = Box("Wall", {3, 0}, {1, 1}, false);
        auto other = Figure("Other", {5, 0}, RigidbodyType2D::Kinematic);
        // Twelve steps of 0.5 ask for 6 units, past everything in the row. The last figure, at 5,
        // is touched from 4.5 to 5.5, the two radii of 0.25 together, so its exit is heard as
        // well.
        Walk(hero, {0.5f, 0}, 12);
        EXPECT_EQ(heard->heard, (std::vector<std::string>{
                                    "TriggerEnter:Zone", "TriggerStay:Zone", "TriggerExit:Zone",
                                    "CollisionEnter:Wall", "CollisionStay:Wall", "CollisionExit:Wall",
                                    "CollisionEnter:Other", "CollisionStay:Other", "CollisionExit:Other"}))
            << static_cast<int>(type);
        for (auto o : {hero, zone, wall, other}) SceneObject::DestroyImmediate(o);
        Frames(1);
        // The second round reuses the same names and places, so a contact left over from the first
        // would spoil its journal.
        EXPECT_EQ(Physics2D::contactCount(), 0);
    }
}

TEST_F(Physics2DTest, HandlersMayMoveDisableAndDestroyEitherSide) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& self, SceneObject& other)> act;
        // The whole journal of the hero. A destroyed partner leaves an exit without a name, a
        // disabled or distant one an exit with its name, and a hero that was deactivated hears
        // nothing further.
        std::vector<std::string> heroHears;
    } cases[] = {
        {"destroy the other",
         [](SceneObject&, SceneObject& o) { SceneObject::Destroy(Ref<SceneObject>(&o)); },
         {"TriggerEnter:Zone", "TriggerExit:gone"}},
        {"destroy the other at once",
         [](SceneObject&, SceneObject& o) { SceneObject::DestroyImmediate(Ref<SceneObject>(&o)); },
         {"TriggerEnter:Zone", "TriggerExit:gone"}},
        {"disable the other's collider",
         [](SceneObject&, SceneObject& o) { o.GetComponent<BoxCollider2D>()->enabled(false); },
         {"TriggerEnter:Zone", "TriggerExit:Zone"}},
        {"move self away",
         [](SceneObject& s, SceneObject&) { s.transform()->position({-5, 0, 0}); },
         {"TriggerEnter:Zone", "TriggerExit:Zone"}},
        {"deactivate self", [](SceneObject& s, SceneObject&) { s.SetActive(false); }, {"TriggerEnter:Zone"}},
    };
    for (auto& c : cases) {
        auto hero = Figure("Hero", {0, 0});
        auto heard = hero->AddComponent<Listener>();
        auto zone = Box("Zone", {0.5f, 0}, {1, 1}, true);
        // The hero is captured as a plain pointer because this function is stored in the hero's
        // own component, where a Ref would make the object hold itself. The case is captured by
        // reference, which holds because the hero is destroyed before the loop moves on.
        heard->onHeard = [&, h = hero.Get()](const std::string& line, SceneObject& other) {
            if (line == "TriggerEnter:Zone") c.act(*h, other);
        };
        // The zone covers x from 0 to 1, so the hero overlaps it from the start. The enter comes
        // first and the action runs within it; the frames after that leave time for the exit, and
        // no stay may slip in between.
        Frames(3);
        EXPECT_EQ(heard->heard, c.heroHears) << c.name;
        // A Ref to a destroyed object tests false, so whatever the handler already destroyed is
        // skipped here.
        for (auto o : {hero, zone})
            if (o) SceneObject::DestroyImmediate(o);
        Frames(1);
        EXPECT_EQ(Physics2D::contactCount(), 0) << c.name;
        EXPECT_EQ(Physics2D::bodyCount(), 0) << c.name;
    }
}

TEST_F(Physics2DTest, ShapesOfEachKindCollideAndBadShapesAreRefused) {
    auto ground = SceneObject::Create("Ground");
    auto edge = ground->AddComponent<EdgeCollider2D>();
    // A shallow V whose sides rise 1 in 10: at x of 0.5 either way the ground is at -0.95.
    edge->points({{-10, 0}, {0, -1}, {10, 0}});
    auto faller = SceneObject::Create("Faller");
    faller->transform()->position({0, 3, 0});
    faller->AddComponent<Rigidbody2D>()->freezeRotation(true);
    auto polygon = faller->AddComponent<PolygonCollider2D>();
    // The base lies on the object's own y of 0, so the transform's height is the height of the
    // base.
    polygon->points({{-0.5f, 0}, {0.5f, 0}, {0, 1}});
    auto heard = faller->AddComponent<Listener>();
    Frames(30);
    EXPECT_EQ(heard->heard.front(), "CollisionEnter:Ground");
    // Resting in the dip: the base's corners on the slopes, 0.05 above its bottom, less the skin.
    EXPECT_NEAR(faller->transform()->position().y, -0.94f, 0.02f);

    // Two corners are too few; nine, tried below, are too many.
    EXPECT_THROW(polygon->points({{0, 0}, {1, 0}}), ArgumentError);
    EXPECT_THROW(polygon->points({{0, 0}, {1, 1}, {2, 2}}), ArgumentError); // one line
    EXPECT_THROW(polygon->points(std::vector<Vector2>(9, Vector2{1, 1})), ArgumentError);
    EXPECT_THROW(edge->points({{0, 0}}), ArgumentError);
    EXPECT_THROW(edge->points({{0, 0}, {0.001f, 0}}), ArgumentError);
    // Zero and negative sizes stay shapes of a real area.
    auto box = faller->AddComponent<BoxCollider2D>();
    // Each of these settings alone would flatten a shape to nothing. The body's mass comes from
    // its shapes, so a mass above zero at the end shows that they kept an area.
    box->size({0, -2});
    faller->AddComponent<CircleCollider2D>()->radius(0);
    faller->transform()->localScale({0, 0, 1}); // made again under a zero scale
    polygon->offset({0, 0});
    Frames(2);
    EXPECT_GT(faller->GetComponent<Rigidbody2D>()->mass(), 0);
}

TEST_F(Physics2DTest, ChildCollidersAreShapesOfTheBodyAbove) {
    auto hero = Figure("Hero", {0, 0});
    auto foot = SceneObject::Create("Foot");
    foot->transform()->SetParent(hero->transform(), false);
    foot->transform()->localPosition({0, -1, 0});
    auto footBox = foot->AddComponent<BoxCollider2D>();
    auto heard = hero->AddComponent<Listener>();
    // The floor's top is at -1.5, while the hero's own circle reaches down only to -0.25, so an
    // enter can come only through the foot.
    Box("Floor", {0, -2}, {10, 1}, true);
    Frames(2);
    EXPECT_EQ(footBox->attachedRigidbody(), hero->GetComponent<Rigidbody2D>());
    EXPECT_EQ(heard->heard.front(), "TriggerEnter:Floor"); // the body's object hears its child
    // The hero and its foot count as one body, the floor as the other.
    EXPECT_EQ(Physics2D::bodyCount(), 2);
    hero->GetComponent<Rigidbody2D>()->enabled(false); // the foot becomes a static shape
    EXPECT_FALSE(footBox->attachedRigidbody());
    // Without the hero's body to belong to, the foot counts on its own, which makes three.
    EXPECT_EQ(Physics2D::bodyCount(), 3);
}

} // namespace

// A handler that destroys its own object at once leaves the world stepping and delivering.
TEST_F(Physics2DTest, AHandlerThatDestroysItsOwnObjectLeavesTheWorldWorking) {
    auto hero = Figure("Hero", {0, 0});
    auto zone = Box("Zone", {0.5f, 0}, {1, 1}, true);
    auto heard = hero->AddComponent<Listener>();
    // The object is destroyed while its own listener is still on the call stack, and the world
    // must finish the delivery with that listener gone.
    heard->onHeard = [h = hero.Get()](const std::string& line, SceneObject&) {
        if (line == "TriggerEnter:Zone") SceneObject::DestroyImmediate(Ref<SceneObject>(h));
    };
    Frames(2);
    EXPECT_FALSE(hero);
    // The zone outlives the first hero, so a newcomer at its centre must get a fresh enter and
    // then a stay.
    auto later = Figure("Later", {0.5f, 0});
    auto laterHeard = later->AddComponent<Listener>();
    Frames(2);
    EXPECT_EQ(laterHeard->heard, (std::vector<std::string>{"TriggerEnter:Zone", "TriggerStay:Zone"}));
}

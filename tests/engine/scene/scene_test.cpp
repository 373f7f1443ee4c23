/*
 * Pins down the rules of the scene graph: callback order, immediate and deferred destruction,
 * lookup, re-parenting, execution order and object ids. The cases act on objects, step frames with
 * Frames and compare the journal that Probe fills, or test whether a handle still refers to a live
 * object.
 */
#include "scene_fixture.h"

#include "engine/base/error.h"

using namespace Engine;

using Lines = std::vector<std::string>;

TEST_F(SceneTest, LifeCycleRunsInOrderAndCreatedRunsInsideAddComponent) {
    Journal().clear();
    auto o = SceneObject::Create("A");
    auto p = o->AddComponent<Probe>();
    // Create and Enable have run by the time AddComponent returns; Start waits for the next frame.
    EXPECT_EQ(Journal(), (Lines{"p:Create", "p:Enable"}));
    Frames(1);
    EXPECT_EQ(Journal(), (Lines{"p:Create", "p:Enable", "p:Start", "p:Update", "p:Late"}));
    Journal().clear();
    o->SetActive(false);
    Frames(1);
    o->SetActive(true);
    SceneObject::DestroyImmediate(o);
    // The inactive frame adds no entry. The second Enable is followed by no Update because no
    // frame runs before the object is destroyed, and Disable comes before Destroy.
    EXPECT_EQ(Journal(), (Lines{"p:Disable", "p:Enable", "p:Disable", "p:Destroy"}));
    EXPECT_FALSE(o);
    EXPECT_FALSE(p);
    EXPECT_THROW(p->enabled(false), NullError);
    SceneObject::DestroyImmediate(o); // twice is harmless
}

TEST_F(SceneTest, InactiveObjectCreatesNothingAndGetsNoDestroy) {
    Journal().clear();
    auto o = SceneObject::Create("A");
    // Switched off before the component is added, so Create never runs; without a Create there
    // must be no Destroy either.
    o->SetActive(false);
    o->AddComponent<Probe>();
    Frames(1);
    SceneObject::Destroy(o);
    Frames(1);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(SceneTest, ObjectMayDestroyItselfInsideEveryCallback) {
    for (const char* when : {"Create", "Enable", "Start", "Update", "Late"}) {
        Journal().clear();
        auto o = SceneObject::Create("A");
        // Made by hand and then attached because AddComponent would run Create before the hook
        // could be set.
        auto p = MakeRef<Probe>();
        p->hook = [when](Probe& self, const char* what) {
            // Converted to a string because comparing two char pointers would compare addresses.
            if (std::string(what) == when) {
                EXPECT_TRUE(self.IsAlive());
                SceneObject::DestroyImmediate(self.sceneObject());
            }
        };
        o->Attach(p, nullptr);
        Frames(2);
        EXPECT_FALSE(o) << when;
        // Destroy must be the last entry: no further callback may reach the component, even with a
        // second frame.
        EXPECT_EQ(Journal().back(), "p:Destroy") << when;
    }
}

TEST_F(SceneTest, DeferredDestroyEndsAtFrameEndAndFindSkipsInactive) {
    auto a = SceneObject::Create("A");
    auto b = SceneObject::Create("B");
    b->transform()->SetParent(a->transform());
    EXPECT_EQ(SceneObject::Find("A/B"), b);
    EXPECT_EQ(SceneObject::Find("B"), b);
    b->SetActive(false);
    // The search over the scene skips inactive objects, but the search from a transform on the
    // next line still finds them.
    EXPECT_TRUE(SceneObject::Find("B").IsNull());
    EXPECT_EQ(a->transform()->Find("B"), b->transform());
    SceneObject::Destroy(a);
    // Destroy only marks the object for the end of the frame, so the handle stays valid until
    // then. The child goes with its parent.
    EXPECT_TRUE(a);
    Frames(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(SceneTest, ReparentKeepsWorldPlacementOrLocal) {
    auto parent = SceneObject::Create("P");
    parent->transform()->localPosition({10, 0, 0});
    parent->transform()->localEulerAngles({0, 90, 0});
    parent->transform()->localScale({2, 2, 2});
    auto child = SceneObject::Create("C");
    child->transform()->position({1, 2, 3});
    // With true, the world position is kept and the local one is recomputed under the moved,
    // turned and scaled parent.
    child->transform()->SetParent(parent->transform(), true);
    EXPECT_TRUE(NearlyEqual(child->transform()->position(), {1, 2, 3}));
    auto other = SceneObject::Create("O");
    other->transform()->localPosition({1, 0, 0});
    other->transform()->SetParent(parent->transform(), false);
    EXPECT_TRUE(NearlyEqual(other->transform()->localPosition(), {1, 0, 0}));
    // y by 90 turns +x into -z; scale 2 doubles it
    EXPECT_TRUE(NearlyEqual(other->transform()->position(), {10, 0, -2}));
    // other is already a child of parent, so this move would close a cycle.
    EXPECT_THROW(parent->transform()->SetParent(other->transform()), ArgumentError);
    parent->transform()->localScale({0, 0, 0}); // harmless
    // A scale of zero has no inverse, yet the result must not become NaN.
    auto p = child->transform()->InverseTransformPoint({1, 1, 1});
    EXPECT_FALSE(std::isnan(p.x));
}

TEST_F(SceneTest, ExecutionOrderThenAddingOrderAndExceptionsStayInTheirCallback) {
    struct Early : Probe {
        // A lower number runs earlier: early is added last but updates first. Equal orders fall
        // back to the order of adding.
        int ExecutionOrder() const override { return -10; }
    };
    Journal().clear();
    auto o = SceneObject::Create("A");
    auto first = o->AddComponent<Probe>();
    first->id = "first";
    first->hook = [](Probe&, const char* what) {
        // The exception must end this callback only. second still updates, and first is in the
        // journal because Note writes before the hook.
        if (std::string(what) == "Update") throw StateError("boom");
    };
    auto second = o->AddComponent<Probe>();
    second->id = "second";
    auto early = o->AddComponent<Early>();
    early->id = "early";
    EXPECT_EQ(o->GetComponents<Probe>().size(), 3u);
    // Returns the component added first; execution order plays no part.
    EXPECT_EQ(o->GetComponent<Probe>(), first);
    Journal().clear();
    Frames(1);
    Lines updates;
    for (auto& l : Journal())
        if (l.ends_with(":Update")) updates.push_back(l);
    EXPECT_EQ(updates, (Lines{"early:Update", "first:Update", "second:Update"}));
}

TEST_F(SceneTest, KeptObjectsSurviveOpeningAnotherScene) {
    auto kept = SceneObject::Create("Kept");
    kept->KeepAcrossLoads();
    auto gone = SceneObject::Create("Gone");
    // Opening the next scene ends Gone at once, without a frame step, while Kept stays alive and
    // can still be found by name.
    SceneManager::OpenScene("Next", false);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(gone);
    EXPECT_EQ(SceneObject::Find("Kept"), kept);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
}

TEST_F(SceneTest, InstanceIdsAreNeverReused) {
    std::int64_t last = 0;
    for (int i = 0; i < 100; ++i) {
        auto o = SceneObject::Create("X");
        // Stricter than being unique: each id must be larger than the one before, and the first
        // must be above 0. Each object is destroyed before the next is made, so reused memory must
        // not bring back an old id.
        EXPECT_GT(o->InstanceId(), last);
        last = o->InstanceId();
        SceneObject::DestroyImmediate(o);
        Frames(1);
    }
}

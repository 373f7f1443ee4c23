// A seeded random walk over the scene graph: objects are created, re-parented, enabled,
// disabled and destroyed, also from inside their own callbacks, and sequences are started and
// stopped. Run under the sanitizers it proves that nothing reads freed memory; the books prove
// that every created callback meets exactly one destroyed callback.
#include "scene_fixture.h"

#include "engine/scene/sequence.h"

#include "engine/base/error.h"

#include <random>

using namespace Engine;

namespace {
// These point at locals of the test, because Walker callbacks have no other way to reach them.
// Every walker must be gone before those locals leave scope.
std::mt19937* g_rng;
std::vector<Ref<SceneObject>>* g_objects;
// g_enabled is a balance, up on enable and down on disable, so it must end at 0.
int g_created = 0, g_destroyed = 0, g_enabled = 0;

// Gives 0 to n - 1. n must be at least 1, which is why callers check for an empty list first.
int Pick(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(*g_rng);
}

Sequence Wander(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
}

// Declared ahead because the two need each other: Walker callbacks call Mutate, and Mutate adds
// walkers.
void Mutate(int depth);

class Walker : public Component {
protected:
    void OnCreate() override {
        // Counted before Maybe, since Maybe may destroy this very object or run further callbacks.
        ++g_created;
        Maybe();
    }
    void OnEnable() override {
        ++g_enabled;
        Maybe();
    }
    void OnStart() override { Maybe(); }
    void OnUpdate() override { Maybe(); }
    void OnLateUpdate() override { Maybe(); }
    void OnDisable() override {
        --g_enabled;
        Maybe();
    }
    void OnDestroy() override {
        ++g_destroyed;
        Maybe();
    }

private:
    void Maybe() {
        // One callback in four changes the graph, which can trigger more callbacks and so nest.
        if (Pick(4) == 0) Mutate(1);
    }
};

void Mutate(int depth) {
    auto& objects = *g_objects;
    // Drops handles to objects destroyed since the last call, so that the picks below start from
    // live ones.
    std::erase_if(objects, [](const Ref<SceneObject>& o) { return !o; });
    int op = Pick(9);
    // Copies, not references into the vector: the calls below run callbacks that may enter Mutate
    // again and erase or add elements.
    Ref<SceneObject> a = objects.empty() ? nullptr : objects[Pick(static_cast<int>(objects.size()))];
    Ref<SceneObject> b = objects.empty() ? nullptr : objects[Pick(static_cast<int>(objects.size()))];
    try {
        switch (op) {
        case 0:
        case 1: {
            // Keeps the scene small; above 60 live objects this step does nothing.
            if (objects.size() > 60) break;
            auto o = SceneObject::Create("w");
            // Stored before the component is added, so that callbacks run by AddComponent can
            // already pick the new object.
            objects.push_back(o);
            if (Pick(2)) o->SetActive(false);
            o->AddComponent<Walker>();
            break;
        }
        case 2:
            // b may be a itself or lie below it; such a move throws and is caught below.
            if (a && b) a->transform()->SetParent(b->transform(), Pick(2) == 0);
            break;
        case 3:
            if (a) a->SetActive(!a->activeSelf());
            break;
        case 4:
            if (a) SceneObject::Destroy(a);
            break;
        case 5:
            if (a) SceneObject::DestroyImmediate(a);
            break;
        case 6:
            if (a)
                if (auto w = a->GetComponent<Walker>()) w->enabled(!w->enabled());
            break;
        case 7:
            // The object may have lost its walker in case 8, so the lookup can come back empty.
            if (a)
                if (auto w = a->GetComponent<Walker>(); w && a->activeInHierarchy())
                    w->StartSequence(Wander(Pick(5)));
            break;
        case 8:
            if (a)
                if (auto w = a->GetComponent<Walker>()) {
                    if (Pick(2))
                        w->StopAllSequences();
                    else
                        SceneObject::DestroyImmediate(w);
                }
            break;
        }
    } catch (const Error&) {
        // refused moves (a cycle, a destroyed parent) are part of the walk
    }
    (void)depth;
}
} // namespace

TEST_F(SceneTest, SeededRandomWalkKeepsTheBooks) {
    // Fixed seeds make a failure repeatable with the same standard library; the distribution's
    // output may differ between libraries.
    for (unsigned seed : {1u, 2u, 3u, 42u}) {
        std::mt19937 rng(seed);
        std::vector<Ref<SceneObject>> objects;
        g_rng = &rng;
        g_objects = &objects;
        g_created = g_destroyed = g_enabled = 0;
        for (int frame = 0; frame < 200; ++frame) {
            for (int i = 0; i < 5; ++i) Mutate(0);
            FrameLoop::Step();
        }
        // Must come while rng and objects still exist, because the destroy callbacks use both
        // through the globals.
        SceneManager::CloseAll();
        Frames(1);
        EXPECT_EQ(g_created, g_destroyed) << "seed " << seed;
        EXPECT_EQ(g_enabled, 0) << "seed " << seed;
        EXPECT_EQ(SequenceRun::RunningCount(), 0u);
        objects.clear();
        // CloseAll took away the scene, and the next seed needs one to create objects in.
        scene = SceneManager::CreateScene("Again");
    }
}

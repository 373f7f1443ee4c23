// 2D physics: 200 figures moved through their transforms among 2,000 static colliders and
// triggers, one fixed step with its contacts delivered, against the same world stepped on
// Box2D directly (bodies put by hand, contacts counted by its listener and its contact list).
#include "engine/base/log.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cmath>
#include <vector>

using namespace Engine;

namespace {

// Moves circles to and fro between boxes and times one physics step per iteration, in the engine
// and in a bare b2World. Both benchmarks take layout and motion from ShapeAt, IsTrigger and
// FigureAt, so they work on the same positions. In each iteration the step number goes up, every
// figure is put at its new place, and then the world is stepped. Contacts are added up by Counter
// components in one, and by Listener and a walk of the contact list in the other.
constexpr int kFigures = 200, kColumns = 50, kRows = 40; // 2,000 static shapes, every other a trigger
constexpr float kStep = 0.02f;

// Where shape i sits, whether it is a trigger, and where figure k walks to and fro.
Vector2 ShapeAt(int i) {
    // Rows are filled one after another, 2 units apart: i = 123 is column 23, row 2, at (46, 4).
    return {static_cast<float>(i % kColumns) * 2, static_cast<float>(i / kColumns) * 2};
}
bool IsTrigger(int i) {
    // A checkerboard: i = 0 is a trigger, its neighbours i = 1 and i = 50 are solid.
    return (i % kColumns + i / kColumns) % 2 == 0;
}
Vector2 FigureAt(int k, int step) {
    // Figure k starts beside shape 10k: k = 7 gets shape 70 at (40, 2), so its home is (40.9, 2).
    // The swing carries it from 0.4 to 1.4 right of that shape. With the baseline's half width of
    // 0.5 and radius of 0.3 it touches the left box below 0.8 and the right one above 1.2, so
    // contacts keep starting and ending, with one trigger and one solid box.
    const Vector2 home = ShapeAt(k * 10) + Vector2{0.9f, 0};
    return home + Vector2{0.5f * std::sin(0.05f * static_cast<float>(step + k)), 0};
}

class Counter final : public Component, public Contact2DHandler {
public:
    long heard = 0;
    void OnCollisionEnter2D(const Ref<Collision2D>&) override { ++heard; }
    void OnCollisionStay2D(const Ref<Collision2D>&) override { ++heard; }
    void OnCollisionExit2D(const Ref<Collision2D>&) override { ++heard; }
    void OnTriggerEnter2D(const Ref<Collider2D>&) override { ++heard; }
    void OnTriggerStay2D(const Ref<Collider2D>&) override { ++heard; }
    void OnTriggerExit2D(const Ref<Collider2D>&) override { ++heard; }
};

void Physics2DStep(benchmark::State& state) {
    Log::SetTerminal(false);
    SceneManager::CreateScene("Bench");
    // Gravity is a global setting: zero here so that it adds no motion, and set to -9.81 again at
    // the end for whatever runs next.
    Physics2D::gravity({0, 0});
    for (int i = 0; i < kColumns * kRows; ++i) {
        auto o = SceneObject::Create("Shape");
        const Vector2 at = ShapeAt(i);
        o->transform()->position({at.x, at.y, 0});
        o->AddComponent<BoxCollider2D>()->isTrigger(IsTrigger(i));
    }
    std::vector<Ref<Transform>> figures;
    Ref<Counter> counter;
    for (int k = 0; k < kFigures; ++k) {
        auto o = SceneObject::Create("Figure");
        const Vector2 at = FigureAt(k, 0);
        o->transform()->position({at.x, at.y, 0});
        o->AddComponent<Rigidbody2D>()->freezeRotation(true);
        o->AddComponent<CircleCollider2D>()->radius(0.3f);
        counter = o->AddComponent<Counter>();
        figures.push_back(o->transform());
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (int k = 0; k < kFigures; ++k) {
            const Vector2 at = FigureAt(k, step);
            figures[static_cast<std::size_t>(k)]->position({at.x, at.y, 0});
        }
        Physics2D::Simulate(kStep);
    }
    benchmark::DoNotOptimize(counter->heard);
    state.counters["contacts"] = Physics2D::contactCount();
    FrameLoop::Shutdown();
    Physics2D::gravity({0, -9.81f});
}
BENCHMARK(Physics2DStep)->Unit(benchmark::kMicrosecond);

struct Listener final : b2ContactListener {
    long heard = 0;
    void BeginContact(b2Contact*) override { ++heard; }
    void EndContact(b2Contact*) override { ++heard; }
};

void Physics2DStep_Baseline(benchmark::State& state) {
    b2World world(b2Vec2(0, 0));
    Listener listener;
    world.SetContactListener(&listener);
    for (int i = 0; i < kColumns * kRows; ++i) {
        b2BodyDef def;
        const Vector2 at = ShapeAt(i);
        def.position.Set(at.x, at.y);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef f;
        f.shape = &box;
        f.isSensor = IsTrigger(i);
        // Box2D copies the shape into the fixture, so the local box may go out of scope. The body
        // is static, the default type of b2BodyDef.
        world.CreateBody(&def)->CreateFixture(&f);
    }
    std::vector<b2Body*> figures;
    for (int k = 0; k < kFigures; ++k) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = true;
        const Vector2 at = FigureAt(k, 0);
        def.position.Set(at.x, at.y);
        b2CircleShape circle;
        circle.m_radius = 0.3f;
        b2FixtureDef f;
        f.shape = &circle;
        f.density = 1;
        b2Body* b = world.CreateBody(&def);
        b->CreateFixture(&f);
        figures.push_back(b);
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (int k = 0; k < kFigures; ++k) {
            const Vector2 at = FigureAt(k, step);
            figures[static_cast<std::size_t>(k)]->SetTransform(b2Vec2(at.x, at.y), 0);
            // SetTransform does not wake a body, and Box2D does not update contacts between a
            // sleeping body and a static one.
            figures[static_cast<std::size_t>(k)]->SetAwake(true);
        }
        world.Step(kStep, 8, 3);
        // The list also holds pairs whose bounding boxes merely overlap, hence the IsTouching
        // test.
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
            if (c->IsTouching()) ++listener.heard; // the stays
        for (b2Body* b : figures) benchmark::DoNotOptimize(b->GetPosition());
    }
    benchmark::DoNotOptimize(listener.heard);
}
BENCHMARK(Physics2DStep_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

// An idle frame allocates nothing: this program counts every allocation.
#include "scene_fixture.h"
#include "support/allocation_counter.h"

#include "engine/scene/sequence.h"

#include <cstdlib>

using namespace Engine;

namespace {
class Spinner : public Component {
public:
    float angle = 0;

protected:
    void OnUpdate() override { angle += Time::deltaTime(); }
    void OnLateUpdate() override { angle -= 1; }
};

Sequence Waiting() {
    for (;;) co_await Seconds(1000);
}
} // namespace

TEST_F(SceneTest, SteadyFramesAllocateNothing) {
    for (int i = 0; i < 100; ++i) {
        auto o = SceneObject::Create("o");
        auto s = o->AddComponent<Spinner>();
        if (i % 10 == 0) s->StartSequence(Waiting());
    }
    Frames(3); // starts, first calls, lists settle
    long before = Testing::Allocations();
    Frames(100);
    EXPECT_EQ(Testing::Allocations() - before, 0);
}

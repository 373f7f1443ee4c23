// An idle frame allocates nothing: this program counts every allocation.
#include "scene_fixture.h"

#include "engine/scene/sequence.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
    long before = g_allocations.load();
    Frames(100);
    EXPECT_EQ(g_allocations.load() - before, 0);
}

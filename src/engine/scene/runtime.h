// The scene layer's internal bookkeeping: per-frame lists and the component life cycle.
// Not for use outside src/engine/scene.
#pragma once
#include "engine/scene/component.h"

#include <map>
#include <vector>

namespace Engine {

enum class Phase { Update = 0, LateUpdate = 1, FixedUpdate = 2 };

/// The components that take part in one per-frame phase, by execution order then by the order in
/// which they were enabled. Leaving marks a hole; holes are squeezed out after the walk.
class PhaseList {
public:
    explicit PhaseList(Phase p)
        : phase_(p) {}
    void Join(Component* c);
    void Leave(Component* c);
    template <class F>
    void Walk(F&& f);
    std::size_t Count() const noexcept { return live_; }
    void Clear();

private:
    struct Bucket {
        std::vector<Component*> items;
        std::size_t holes = 0;
    };
    void Squeeze(int order, Bucket& b);
    Phase phase_;
    std::map<int, Bucket> buckets_;
    std::size_t live_ = 0;
    int walking_ = 0;
};

class ComponentRuntime {
public:
    /// Brings the component's callbacks in line with its current state: OnCreate once its
    /// object is active, OnEnable or OnDisable as active-and-enabled changes.
    static void Sync(Component* c);
    /// Runs OnDisable (when enabled) and OnDestroy (when created), then marks it destroyed.
    static void DestroyComponent(Component* c);
    static void RunPendingStarts();
    static void RunPhase(Phase p);
    /// Keeps obj alive until the end of the frame.
    static void Bury(Ref<Object> obj);
    static void QueueDestroy(Ref<Object> obj);
    static void RunQueuedDestroys();
    static void ReleaseBuried();
    static void Reset();
    static std::size_t PhaseCount(Phase p);
    static PhaseList& List(Phase p);

    template <class F>
    static void Guarded(Component* c, F&& f);
    static void StopSequencesOf(Component* c);
    static bool Wants(const Component* c, Phase p);
    static void CallUpdate(Component* c) { c->OnUpdate(); }
    static void CallLateUpdate(Component* c) { c->OnLateUpdate(); }
    static void CallFixedUpdate(Component* c) { c->OnFixedUpdate(); }
};

} // namespace Engine

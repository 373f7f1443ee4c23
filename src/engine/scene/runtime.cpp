/*
 * Moves components through their lives and calls their hooks. Sync() compares the state a
 * component should be in with the callbacks it has had, runs what is missing and joins or leaves
 * the phase lists that RunPhase() walks. Destruction comes in stages: QueueDestroy() defers it,
 * DestroyComponent() runs the last callbacks, and Bury() holds the memory until ReleaseBuried().
 * The queues are shared by the whole file and have no locks.
 */
#include "engine/scene/runtime.h"

#include "engine/base/log.h"
#include "engine/reflect/marshal.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"

namespace Engine {

namespace {
// List() indexes this array by the phase's number, so the entries must stand in the order of the
// enum.
PhaseList g_lists[3] = {PhaseList(Phase::Update), PhaseList(Phase::LateUpdate),
                        PhaseList(Phase::FixedUpdate)};
std::vector<Component*> g_pendingStart; // each entry holds a count until its start has run
std::vector<Component*> g_startDone;
std::vector<Ref<Object>> g_destroyQueue;
std::vector<Ref<Object>> g_destroyRunning;
std::vector<Ref<Object>> g_buried;
std::vector<Ref<Object>> g_buriedReleasing;

} // namespace

bool ComponentRuntime::Wants(const Component* c, Phase p) {
    switch (p) {
    case Phase::Update:
        return !c->noUpdate_;
    case Phase::LateUpdate:
        return !c->noLateUpdate_;
    case Phase::FixedUpdate:
        return !c->noFixedUpdate_;
    }
    return false;
}

// The component remembers its index within the bucket, so leaving needs no search of the items.
// Its ExecutionOrder() must not change while it is listed, since Leave() asks again to find the
// bucket.
void PhaseList::Join(Component* c) {
    int order = c->ExecutionOrder();
    Bucket& b = buckets_[order];
    int& slot = c->slot_[static_cast<int>(phase_)];
    if (slot >= 0) return;
    slot = static_cast<int>(b.items.size());
    b.items.push_back(c);
    ++live_;
}

void PhaseList::Leave(Component* c) {
    int& slot = c->slot_[static_cast<int>(phase_)];
    if (slot < 0) return;
    auto it = buckets_.find(c->ExecutionOrder());
    if (it == buckets_.end()) return;
    Bucket& b = it->second;
    if (slot < static_cast<int>(b.items.size()) && b.items[slot] == c) {
        // A hole, unlike an erase, keeps the other slots and any running walk valid.
        b.items[slot] = nullptr;
        ++b.holes;
        --live_;
    }
    slot = -1;
    // Squeezes when holes pass both 16 and a quarter of the entries: with 40 entries at the 17th
    // hole, with 68 at the 18th, as 17 * 4 is not above 68. During a walk it must wait, or the
    // walk's index would point at other entries.
    if (walking_ == 0 && b.holes > 16 && b.holes * 4 > b.items.size()) Squeeze(it->first, b);
}

// Closes the holes and keeps the order: A, null, C becomes A, C, and C's slot goes from 2 to 1.
void PhaseList::Squeeze(int, Bucket& b) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < b.items.size(); ++r) {
        Component* c = b.items[r];
        if (!c) continue;
        c->slot_[static_cast<int>(phase_)] = static_cast<int>(w);
        b.items[w++] = c;
    }
    b.items.resize(w);
    b.holes = 0;
}

template <class F>
void PhaseList::Walk(F&& f) {
    ++walking_;
    for (auto& [order, b] : buckets_) {
        // The size is taken once and items are read by index, since a callback may join this
        // bucket and make the vector grow; the newcomer waits for the next walk. f must not throw,
        // or walking_ stays raised and squeezing stops.
        const std::size_t n = b.items.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = b.items[i];
            if (c) f(c);
        }
    }
    if (--walking_ == 0) {
        for (auto& [order, b] : buckets_)
            if (b.holes > 0 && b.holes * 4 > b.items.size()) Squeeze(order, b);
    }
}

void PhaseList::Clear() {
    for (auto& [order, b] : buckets_)
        for (Component* c : b.items)
            if (c) c->slot_[static_cast<int>(phase_)] = -1;
    buckets_.clear();
    live_ = 0;
}

PhaseList& ComponentRuntime::List(Phase p) {
    return g_lists[static_cast<int>(p)];
}
std::size_t ComponentRuntime::PhaseCount(Phase p) {
    return List(p).Count();
}

template <class F>
void ComponentRuntime::Guarded(Component* c, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::CurrentException();
    }
}

void ComponentRuntime::Sync(Component* c) {
    Ref<Component> keep(c); // a callback may drop the last handle to it
    SceneObject* o = c->owner_;
    if (!c->IsAlive() || !o || c->destroying_) return;
    if (!c->created_ && o->activeInHierarchy() && !o->destroying_) {
        c->created_ = true;
        Guarded(c, [&] { c->OnCreate(); });
    }
    // Worked out after OnCreate, which may have disabled or destroyed the component. One that is
    // disabled on an active object gets OnCreate here, but no OnEnable until enabled(true).
    bool want = c->IsAlive() && !c->destroying_ && c->enabled_ && c->owner_ &&
                c->owner_->activeInHierarchy() && !c->owner_->destroying_ && c->created_;
    if (want && !c->enableCalled_) {
        // Set before the callback: if OnEnable calls enabled(false), the nested Sync() sees the
        // flag, leaves the lists and runs OnDisable.
        c->enableCalled_ = true;
        for (Phase p : {Phase::Update, Phase::LateUpdate, Phase::FixedUpdate})
            if (Wants(c, p)) List(p).Join(c);
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            g_pendingStart.push_back(c);
            c->AddRef(); // held until its start runs or is dropped
        }
        Guarded(c, [&] { c->OnEnable(); });
    } else if (!want && c->enableCalled_) {
        c->enableCalled_ = false;
        for (Phase p : {Phase::Update, Phase::LateUpdate, Phase::FixedUpdate}) List(p).Leave(c);
        Guarded(c, [&] { c->OnDisable(); });
    }
}

void ComponentRuntime::DestroyComponent(Component* c) {
    Ref<Component> keep(c);
    if (!c->IsAlive() || c->destroying_) return;
    c->destroying_ = true;
    StopSequencesOf(c);
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        for (Phase p : {Phase::Update, Phase::LateUpdate, Phase::FixedUpdate}) List(p).Leave(c);
        Guarded(c, [&] { c->OnDisable(); });
    }
    if (c->created_) Guarded(c, [&] { c->OnDestroy(); });
    StopSequencesOf(c); // OnDisable or OnDestroy may have started new ones
    for (Phase p : {Phase::Update, Phase::LateUpdate, Phase::FixedUpdate}) List(p).Leave(c);
    // Comes after the callbacks, because accessors such as transform() throw once the component is
    // no longer alive.
    c->MarkDestroyed();
    Bury(keep);
}

void ComponentRuntime::StopSequencesOf(Component* c) {
    if (c->sequences_.empty()) return;
    auto runs = std::move(c->sequences_);
    c->sequences_.clear();
    for (auto& r : runs) r->Stop();
}

void ComponentRuntime::RunPendingStarts() {
    // Components enabled by a start join the end of the list and start in the same pass.
    for (std::size_t i = 0; i < g_pendingStart.size(); ++i) {
        Component* c = g_pendingStart[i];
        // Cleared even when the start is skipped: a component disabled before this pass loses its
        // place, and its next enable queues it again.
        c->startQueued_ = false;
        if (c->IsAlive() && c->enableCalled_ && !c->started_) {
            c->started_ = true;
            Guarded(c, [&] { c->OnStart(); });
        }
    }
    // Drop the holds only after the pass: a start may release the last other handle.
    g_startDone.swap(g_pendingStart);
    for (Component* c : g_startDone) c->DropRef();
    g_startDone.clear();
}

namespace {
template <Phase P>
void CallPhase(Component* c) {
    try {
        if constexpr (P == Phase::Update)
            ComponentRuntime::CallUpdate(c);
        else if constexpr (P == Phase::LateUpdate)
            ComponentRuntime::CallLateUpdate(c);
        else
            ComponentRuntime::CallFixedUpdate(c);
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::CurrentException();
    }
}
} // namespace

// A component enabled for the first time is listed at once but skipped until RunPendingStarts()
// has reached it. If that happens during OnUpdate, it misses this frame's OnLateUpdate as well.
void ComponentRuntime::RunPhase(Phase p) {
    // A component disabled earlier in this walk has left the list (its entry is a hole) and is
    // skipped; its memory is kept by its object or by the buried list until the end of the frame.
    switch (p) {
    case Phase::Update:
        List(p).Walk([](Component* c) {
            if (c->started_) CallPhase<Phase::Update>(c);
        });
        break;
    case Phase::LateUpdate:
        List(p).Walk([](Component* c) {
            if (c->started_) CallPhase<Phase::LateUpdate>(c);
        });
        break;
    case Phase::FixedUpdate:
        List(p).Walk([](Component* c) {
            if (c->started_) CallPhase<Phase::FixedUpdate>(c);
        });
        break;
    }
}

void ComponentRuntime::Bury(Ref<Object> obj) {
    g_buried.push_back(std::move(obj));
}

void ComponentRuntime::QueueDestroy(Ref<Object> obj) {
    g_destroyQueue.push_back(std::move(obj));
}

void ComponentRuntime::RunQueuedDestroys() {
    // Callbacks may queue more objects while a batch runs; the swap keeps them out of the vector
    // being walked, and they are destroyed in the next round of this same call.
    while (!g_destroyQueue.empty()) {
        g_destroyRunning.swap(g_destroyQueue);
        for (auto& obj : g_destroyRunning) {
            if (!obj) continue;
            try {
                SceneObject::DestroyImmediate(obj);
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
        }
        g_destroyRunning.clear();
    }
}

namespace {
// Components that hold handles to each other would keep each other's memory after both are
// destroyed; their bound handle fields are emptied before the last count goes.
void DropHandleFields(Object* o) {
    if (!dynamic_cast<Component*>(o)) return;
    const Reflect::TypeInfo* type = Reflect::DynamicType(o);
    for (const Reflect::TypeInfo* t = type; t; t = t->Base()) {
        for (const Reflect::Property& p : t->Properties()) {
            // Static fields belong to the class, not to this object, and a property without an
            // address has no storage to empty.
            if (!(p.flags & Reflect::kField) || (p.flags & Reflect::kStatic) || !p.address) continue;
            if (p.type->kind != Reflect::Kind::Object || !p.type->ops) continue;
            static_cast<const Reflect::HandleOps*>(p.type->ops)->reset(p.address(o));
        }
    }
}
} // namespace

void ComponentRuntime::ReleaseBuried() {
    // Releasing may run destructors that bury more; loop until quiet.
    while (!g_buried.empty()) {
        g_buriedReleasing.swap(g_buried);
        // Two buried components that hold only each other both have a count of 2. Resetting the
        // first one's fields takes the second to 1, so it is passed over; clear() then frees the
        // second, whose destructor lets go of the first.
        for (auto& o : g_buriedReleasing)
            if (o.Get()->RefCount() > 1) DropHandleFields(o.Get());
        g_buriedReleasing.clear();
    }
}

void ComponentRuntime::Reset() {
    for (auto& l : g_lists) l.Clear();
    // Gives back the count that Sync() took for each waiting start, without running OnStart.
    for (Component* c : g_pendingStart) {
        c->startQueued_ = false;
        c->DropRef();
    }
    g_pendingStart.clear();
    g_destroyQueue.clear();
    ReleaseBuried();
}

} // namespace Engine

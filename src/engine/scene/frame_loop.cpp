/*
 * Drives the game frame by frame and passes the platform's notices to components and subscribers.
 * Step() runs one frame as a set order of events and runtime passes, and Run() repeats it until a
 * quit or the frame limit. One Loop holds the events and flags behind both FrameLoop and
 * Application. Shutdown() puts the flags back to their first values but leaves event subscriptions
 * in place.
 */
#include "engine/scene/frame_loop.h"

#include "engine/base/log.h"
#include "engine/base/thread.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/sequence.h"
#include "engine/scene/time.h"

#include <chrono>
#include <thread>

namespace Engine {

int TakeFixedSteps(double& fixedTime); // time.cpp
void AdvanceFixedTime();

namespace {
struct Loop {
    bool quit = false;
    bool focused = true;
    bool paused = false;
    bool playing = true;
    Event<> input, afterFixedUpdate, beforeUpdate, afterUpdate, afterLateUpdate, placeCameras, draw,
        endOfFrame, quitting;
    Event<> gui;
    Event<bool> focusChanged, pauseChanged;
    Event<> lowMemory;
};
Loop& L() {
    // Never deleted, so the events can still be reached while other statics are destroyed at exit.
    static auto* l = new Loop();
    return *l;
}

void Raise(Event<>& e) {
    try {
        e.Invoke();
    } catch (const std::exception& ex) {
        Log::Exception(ex);
    }
}

// Tells every component of every open scene; the notices are rare, so no list is kept for them.
template <class F>
void Broadcast(F&& f) {
    for (auto& scene : SceneManager::OpenScenes()) {
        for (auto& root : scene->Roots()) {
            // Collected before the first call, because a hook may add, remove or destroy
            // components. The handles keep the memory, and the active test is repeated before each
            // call since an earlier hook may have disabled the component.
            std::vector<Ref<Component>> comps;
            root->VisitDown(false, [&](const SceneObject& o) {
                for (auto& c : o.Components())
                    if (c->isActiveAndEnabled()) comps.push_back(c);
                return false;
            });
            for (auto& c : comps) {
                if (!c || !c->isActiveAndEnabled()) continue;
                try {
                    f(*c);
                } catch (const std::exception& e) {
                    Log::Exception(e);
                }
            }
        }
    }
}
} // namespace

// Component's notice hooks are protected; the loop reaches them through this friend.
class ComponentNotices {
public:
    static void Focus(Component& c, bool v) { c.OnFocus(v); }
    static void Pause(Component& c, bool v) { c.OnPause(v); }
    static void LowMemory(Component& c) { c.OnLowMemory(); }
    static void Quit(Component& c) { c.OnQuit(); }
};

void FrameLoop::Step() {
    auto& l = L();
    Time::BeginFrame();
    MainQueue::Drain();
    Log::DeliverQueued();
    Raise(l.input);

    double fixedTime = 0;
    int fixedSteps = TakeFixedSteps(fixedTime);
    for (int i = 0; i < fixedSteps; ++i) {
        AdvanceFixedTime();
        Time::BeginFixedStep();
        // RunPhase() skips components that have not started, so new ones start here to get this
        // step's OnFixedUpdate. In a frame without fixed steps they start before OnUpdate instead.
        ComponentRuntime::RunPendingStarts();
        ComponentRuntime::RunPhase(Phase::FixedUpdate);
        Raise(l.afterFixedUpdate);
        Time::EndFixedSteps();
    }

    Raise(l.beforeUpdate);
    ComponentRuntime::RunPendingStarts();
    ComponentRuntime::RunPhase(Phase::Update);
    SequenceRun::ResumeFrameWaits();
    Raise(l.afterUpdate);
    ComponentRuntime::RunPhase(Phase::LateUpdate);
    Raise(l.afterLateUpdate);
    Raise(l.placeCameras);
    Raise(l.gui);
    Raise(l.draw);
    SequenceRun::ResumeEndOfFrameWaits();
    Raise(l.endOfFrame);
    // Destroying comes before releasing, so that what this pass buries is released in the same
    // frame.
    ComponentRuntime::RunQueuedDestroys();
    ComponentRuntime::ReleaseBuried();
    Log::DeliverQueued();
}

std::int64_t FrameLoop::Run(std::int64_t frames) {
    SetMainThread();
    std::int64_t n = 0;
    // Zero or less means no limit. With frames = 3 and Quit() called during the second frame, that
    // frame finishes and the result is 2. The quit flag stays set until Shutdown(), so another
    // Run() before that returns 0.
    while (!L().quit && (frames <= 0 || n < frames)) {
        Step();
        ++n;
        double wait = Time::SleepBudget();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    return n;
}

void FrameLoop::Quit() {
    auto& l = L();
    if (l.quit) return;
    // Set before the broadcast, so that an OnQuit hook calling Quit() again returns at once.
    // isPlaying() stays true until the hooks and listeners are done.
    l.quit = true;
    Broadcast([](Component& c) { ComponentNotices::Quit(c); });
    Raise(l.quitting);
    l.playing = false;
}

bool FrameLoop::QuitRequested() noexcept {
    return L().quit;
}

void FrameLoop::Shutdown() {
    SceneManager::CloseAll();
    // Must come before Reset(), which empties the destroy queue without destroying what is in it.
    ComponentRuntime::RunQueuedDestroys();
    SequenceRun::StopAll();
    ComponentRuntime::Reset();
    Time::Reset();
    auto& l = L();
    l.quit = false;
    l.focused = true;
    l.paused = false;
    l.playing = true;
}

Event<>& FrameLoop::Input() {
    return L().input;
}
Event<>& FrameLoop::AfterFixedUpdate() {
    return L().afterFixedUpdate;
}
Event<>& FrameLoop::BeforeUpdate() {
    return L().beforeUpdate;
}
Event<>& FrameLoop::AfterUpdate() {
    return L().afterUpdate;
}
Event<>& FrameLoop::AfterLateUpdate() {
    return L().afterLateUpdate;
}
Event<>& FrameLoop::PlaceCameras() {
    return L().placeCameras;
}
Event<>& FrameLoop::Gui() {
    return L().gui;
}
Event<>& FrameLoop::Draw() {
    return L().draw;
}
Event<>& FrameLoop::EndOfFrame() {
    return L().endOfFrame;
}
Event<>& FrameLoop::Quitting() {
    return L().quitting;
}

bool Application::isFocused() noexcept {
    return L().focused;
}
bool Application::isPaused() noexcept {
    return L().paused;
}
bool Application::isPlaying() noexcept {
    return L().playing;
}

void Application::SendFocus(bool focused) {
    if (L().focused == focused) return;
    // Changed before anyone is told, so that a hook reading isFocused() sees the new value.
    L().focused = focused;
    Broadcast([focused](Component& c) { ComponentNotices::Focus(c, focused); });
    L().focusChanged.Invoke(focused);
}

void Application::SendPause(bool paused) {
    if (L().paused == paused) return;
    L().paused = paused;
    Broadcast([paused](Component& c) { ComponentNotices::Pause(c, paused); });
    L().pauseChanged.Invoke(paused);
}

void Application::SendLowMemory() {
    // There is no state to compare, so repeated notices are passed on too, to components first.
    Broadcast([](Component& c) { ComponentNotices::LowMemory(c); });
    L().lowMemory.Invoke();
}

Event<bool>& Application::focusChanged() {
    return L().focusChanged;
}
Event<bool>& Application::pauseChanged() {
    return L().pauseChanged;
}
Event<>& Application::lowMemory() {
    return L().lowMemory;
}

} // namespace Engine

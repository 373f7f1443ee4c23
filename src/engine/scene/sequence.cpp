/*
 * Parks suspended coroutines and resumes them from the frame loop. Each co_await records the
 * innermost frame and the kind of wait in its SequenceRun, which then sits in a global list or,
 * when it waits for another run, in that run's waiters_. The two Resume functions go through the
 * lists and call Step, which continues the coroutine until it parks again or ends. Finish is the
 * one way out: it unlists the run, destroys its frames and steps whatever waited for it.
 */
#include "engine/scene/sequence.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/component.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {
// A pass swaps the waiting list with its empty working partner and walks the latter, so a run that
// parks during the pass cannot disturb the loop and is not visited until the next one. The entries
// are handles and keep parked runs alive.
std::vector<Ref<SequenceRun>> g_frameWaits; // next frame, times, tests
std::vector<Ref<SequenceRun>> g_frameWorking;
std::vector<Ref<SequenceRun>> g_endWaits; // end of frame
std::vector<Ref<SequenceRun>> g_endWorking;
// Plain pointers that keep nothing alive: the constructor adds a run and Finish takes it out.
std::vector<SequenceRun*> g_running; // every unfinished run
} // namespace

// --- Sequence -------------------------------------------------------------------------------

std::coroutine_handle<> Sequence::await_suspend(Handle awaiting) noexcept {
    // The inner sequence inherits the run, so its own waits park the same SequenceRun; the
    // returned handle starts its body at once.
    h_.promise().run = awaiting.promise().run;
    h_.promise().continuation = awaiting;
    return h_;
}

void Sequence::await_resume() {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
}

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.run) p.run->current_ = p.continuation;
        return p.continuation;
    }
    // The outermost sequence has nobody to continue, so control returns to Step, which finds root_
    // done.
    return std::noop_coroutine();
}

// --- waits ------------------------------------------------------------------------------------

void SequenceRun::ParkIn(std::vector<Ref<SequenceRun>>& list) {
    frame_ = Time::frameCount();
    list.emplace_back(this);
}

SequenceRun& SequenceRun::Of(Sequence::Handle h) {
    SequenceRun* run = h.promise().run;
    if (!run) throw StateError("a sequence waited outside StartSequence");
    return *run;
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    auto& run = SequenceRun::Of(h);
    run.current_ = h;
    run.wait_ = WaitKind::NextFrame;
    run.ParkIn(g_frameWaits);
}

void EndOfFrame::await_suspend(Sequence::Handle h) const {
    auto& run = SequenceRun::Of(h);
    run.current_ = h;
    run.wait_ = WaitKind::EndOfFrame;
    run.ParkIn(g_endWaits);
}

void Seconds::await_suspend(Sequence::Handle h) const {
    auto& run = SequenceRun::Of(h);
    run.current_ = h;
    run.wait_ = WaitKind::Seconds;
    // With Seconds(0.5) awaited at time 2.0, until_ is 2.5; a pass at 2.49 keeps the run parked
    // and one at 2.51 steps it.
    run.until_ = Time::time() + seconds;
    run.ParkIn(g_frameWaits);
}

void RealSeconds::await_suspend(Sequence::Handle h) const {
    auto& run = SequenceRun::Of(h);
    run.current_ = h;
    run.wait_ = WaitKind::RealSeconds;
    run.until_ = Time::realtimeSinceStartup() + seconds;
    run.ParkIn(g_frameWaits);
}

void Until::await_suspend(Sequence::Handle h) const {
    auto& run = SequenceRun::Of(h);
    run.current_ = h;
    run.wait_ = WaitKind::Until;
    run.test_ = test;
    run.ParkIn(g_frameWaits);
}

void SequenceRun::await_suspend(Sequence::Handle h) {
    auto& run = Of(h);
    run.current_ = h;
    run.wait_ = WaitKind::Run;
    // Here this is the run waited for and run the waiting one, which goes into no global list:
    // Finish steps it.
    waiters_.emplace_back(&run);
}

// --- SequenceRun ------------------------------------------------------------------------------

SequenceRun::SequenceRun(Component* owner, Sequence::Handle root)
    : owner_(owner)
    , root_(root)
    , current_(root) {
    root_.promise().run = this;
    g_running.push_back(this);
}

SequenceRun::~SequenceRun() {
    if (!finished_) Finish();
}

Ref<Component> SequenceRun::owner() const {
    return finished_ ? Ref<Component>() : Ref<Component>(owner_);
}

void SequenceRun::Step() {
    if (finished_ || running_) return;
    Ref<SequenceRun> keep(this);
    wait_ = WaitKind::None;
    test_.Reset();
    running_ = true;
    current_.resume();
    running_ = false;
    if (root_.done()) {
        if (root_.promise().error) {
            try {
                std::rethrow_exception(root_.promise().error);
            } catch (const std::exception& e) {
                Log::Exception(e);
            } catch (...) {
                Log::CurrentException();
            }
        }
        Finish();
    } else if (stopAsked_) {
        // Stop was called from inside the body, where destroying the executing frame would be
        // undefined behaviour, so it is carried out here, after the suspension.
        Finish();
    }
}

void SequenceRun::Stop() {
    if (finished_) return;
    stopAsked_ = true;
    if (!running_) Finish();
}

void SequenceRun::Finish() {
    if (finished_) return;
    // Called from the destructor, the count is already zero, and a handle made now would destroy
    // the run a second time when released.
    Ref<SequenceRun> keep(RefCount() > 0 ? this : nullptr);
    // Set before anything is destroyed, so that a destructor of a local that stops this run finds
    // it finished.
    finished_ = true;
    std::erase(g_running, this);
    if (owner_) {
        auto& list = owner_->sequences_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->Get() == this) {
                list.erase(it);
                break;
            }
    }
    // Destroying the outermost frame destroys the frames of the sequences running inside it,
    // and with them every local.
    if (root_) std::exchange(root_, {}).destroy();
    current_ = {};
    test_.Reset();
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto& w : waiters)
        if (!w->finished_ && w->wait_ == WaitKind::Run) w->Step();
}

void SequenceRun::ResumeFrameWaits() {
    if (g_frameWaits.empty()) return;
    g_frameWorking.swap(g_frameWaits);
    const float now = Time::time();
    const float real = Time::realtimeSinceStartup();
    const std::int64_t frame = Time::frameCount();
    for (auto& run : g_frameWorking) {
        if (run->finished_) continue;
        bool ready = false;
        // Every wait lasts into a later frame than the one in which it began.
        const bool later = frame > run->frame_;
        switch (run->wait_) {
        case WaitKind::NextFrame:
            // A run that parked in frame 10 before the pass of frame 10 stays parked until frame
            // 11.
            ready = later;
            break;
        case WaitKind::Seconds:
            ready = later && now >= run->until_;
            break;
        case WaitKind::RealSeconds:
            ready = later && real >= run->until_;
            break;
        case WaitKind::Until:
            try {
                ready = run->test_();
            } catch (const std::exception& e) {
                Log::Exception(e);
                run->Stop();
                continue;
            }
            break;
        default:
            continue; // resumed some other way meanwhile
        }
        if (ready)
            run->Step();
        else
            g_frameWaits.push_back(run);
    }
    g_frameWorking.clear();
}

void SequenceRun::ResumeEndOfFrameWaits() {
    if (g_endWaits.empty()) return;
    g_endWorking.swap(g_endWaits);
    for (auto& run : g_endWorking)
        if (!run->finished_ && run->wait_ == WaitKind::EndOfFrame) run->Step();
    g_endWorking.clear();
}

void SequenceRun::StopAll() {
    std::vector<Ref<SequenceRun>> all;
    // Stop erases from g_running, so the loop below needs its own list, whose handles also keep
    // the runs alive.
    for (SequenceRun* r : g_running) all.emplace_back(r);
    for (auto& r : all) r->Stop(); // one that is running now ends at its next wait
    g_frameWaits.clear();
    g_endWaits.clear();
}

std::size_t SequenceRun::RunningCount() {
    return g_running.size();
}

} // namespace Engine

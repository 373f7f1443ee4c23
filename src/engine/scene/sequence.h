// Sequence: a multi-frame flow written top to bottom as a C++20 coroutine.
//
//     Sequence Blink(Ref<SceneObject> lamp, int times) {   // parameters by value
//         for (int i = 0; i < times; ++i) {
//             lamp->SetActive(!lamp->activeSelf());
//             co_await Seconds(0.5f);
//         }
//     }
//     component->StartSequence(Blink(lamp, 3));
//
// A sequence runs on a component (Component::StartSequence): its first step runs inside that
// call; it is resumed once per frame after the updates (or after drawing, for EndOfFrame). It can
// wait for NextFrame(), Seconds(s) of scaled time, RealSeconds(s), EndOfFrame(), Until(test),
// another Sequence (which runs inside it), a SequenceRun, or any operation with `bool IsDone()`.
// It ends when it returns, when it is stopped, or when its object is deactivated or destroyed;
// its locals are then destroyed. An exception ends it and is logged. Never write a sequence as a
// capturing lambda: the captures die before the body runs.
//
// Scripts start sequences too (Component::StartGenerator; in Lua, c:StartSequence(function()
// ... coroutine.yield(Native.Engine.Wait.Seconds(1)) ... end)): what a script yields is a Wait
// value, and a started sequence is a SequenceRun handle that it can wait on or stop.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"

#include <coroutine>
#include <exception>
#include <utility>

namespace Engine {

class Component;
class SequenceRun;

class [[nodiscard]] Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() noexcept = default;
    Sequence(Sequence&& o) noexcept
        : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() { Reset(); }
    bool Valid() const noexcept { return static_cast<bool>(h_); }

    // Awaiting a sequence runs it inside the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume();

    Handle Release() noexcept { return std::exchange(h_, {}); }

private:
    explicit Sequence(Handle h) noexcept
        : h_(h) {}
    void Reset() noexcept {
        if (h_) std::exchange(h_, {}).destroy();
    }
    Handle h_;
};

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until, Run };

struct Sequence::promise_type {
    Sequence get_return_object() noexcept { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    std::coroutine_handle<> continuation; // the awaiting sequence, if any
    std::exception_ptr error;
    SequenceRun* run = nullptr; // the run this frame belongs to (set when started)
};

/// Wait descriptions. Each is awaitable inside a Sequence only.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
struct NextFrame : WaitBase {
    void await_suspend(Sequence::Handle h) const;
};
struct EndOfFrame : WaitBase {
    void await_suspend(Sequence::Handle h) const;
};
struct Seconds : WaitBase {
    explicit Seconds(float s)
        : seconds(s) {}
    void await_suspend(Sequence::Handle h) const;
    float seconds;
};
struct RealSeconds : WaitBase {
    explicit RealSeconds(float s)
        : seconds(s) {}
    void await_suspend(Sequence::Handle h) const;
    float seconds;
};
/// Resumes in the first frame in which test returns true (tested once per frame).
struct Until : WaitBase {
    explicit Until(Callback<bool()> t)
        : test(std::move(t)) {}
    bool await_ready() const { return test(); }
    void await_suspend(Sequence::Handle h) const;
    Callback<bool()> test;
};
/// Any operation with IsDone() (polled once per frame).
template <class Op>
    requires requires(const Op& op) {
        { op.IsDone() } -> std::convertible_to<bool>;
    }
struct UntilDone : Until {
    explicit UntilDone(Ref<Op> op)
        : Until([op] { return !op || op->IsDone(); }) {}
};

/// A running sequence, as its owner and scripts hold it. IsDone() once it returned or was stopped.
class SCRIPT() SequenceRun final : public Object {
public:
    ~SequenceRun() override;
    bool IsDone() const noexcept { return finished_; }
    /// The component it runs on; none once it is done.
    PROPERTY Ref<Component> owner() const;

    // Awaitable: waiting on a run resumes when it has finished.
    NOSCRIPT bool await_ready() const noexcept { return finished_; }
    NOSCRIPT void await_suspend(Sequence::Handle h);
    NOSCRIPT void await_resume() const noexcept {}

    /// Stops every sequence and cleans up the scheduler (the end of the process, tests).
    NOSCRIPT static void StopAll();
    /// Called by the frame loop.
    NOSCRIPT static void ResumeFrameWaits();
    NOSCRIPT static void ResumeEndOfFrameWaits();
    static std::size_t RunningCount();

private:
    friend class Component;
    friend class ComponentRuntime;
    friend struct Sequence::promise_type::FinalAwaiter;
    friend struct NextFrame;
    friend struct EndOfFrame;
    friend struct Seconds;
    friend struct RealSeconds;
    friend struct Until;
    friend class Sequence;

    SequenceRun(Component* owner, Sequence::Handle root);
    static SequenceRun& Of(Sequence::Handle h);
    void Step();   // resumes the innermost frame
    void Finish(); // destroys the frames, tells waiters
    void Stop();
    void ParkIn(std::vector<Ref<SequenceRun>>& list);

    Component* owner_;
    Sequence::Handle root_;
    std::coroutine_handle<> current_;
    WaitKind wait_ = WaitKind::None;
    float until_ = 0;
    std::int64_t frame_ = 0; // the frame in which the current wait began
    Callback<bool()> test_;
    bool running_ = false;
    bool stopAsked_ = false;
    bool finished_ = false;
    std::vector<Ref<SequenceRun>> waiters_;
};

/// Work that finishes later (a load, a request): what a sequence or a script can wait on, and
/// the neutral form of an asynchronous result for every language (a JavaScript promise
/// resolves on `completed`). The maker calls Complete once; later calls do nothing. A handle
/// stays good while it is held.
class SCRIPT() Operation : public Object {
public:
    Operation() = default;
    bool IsDone() const noexcept { return done_; }
    /// Marks the operation done and raises completed (with the operation) once.
    void Complete();
    /// Raised once, when the operation completes; a handler added after that is not called.
    Event<Ref<Operation>> completed;

private:
    bool done_ = false;
};

/// What a script's sequence waits on, as a value.
struct SCRIPT() Wait {
    enum class SCRIPT() Kind { Now = 0, NextFrame, Seconds, RealSeconds, EndOfFrame, Run, Operation };
    Kind kind = Kind::NextFrame;
    float seconds = 0;
    /// The SequenceRun or operation (any object with a bound IsDone()) of a Run or Operation wait.
    Ref<Object> target;

    /// Goes on at once, without waiting.
    static Wait Now() { return {Kind::Now}; }
    static Wait NextFrame() { return {Kind::NextFrame}; }
    /// Scaled seconds.
    static Wait Seconds(float seconds) { return {Kind::Seconds, seconds}; }
    static Wait RealSeconds(float seconds) { return {Kind::RealSeconds, seconds}; }
    static Wait EndOfFrame() { return {Kind::EndOfFrame}; }
    /// Until the run has finished, or the operation reports IsDone() (polled once per frame).
    static Wait For(Ref<Object> runOrOperation);

    /// The wait a script's value stands for: none the next frame, a number of seconds, a Wait,
    /// a SequenceRun, or an object with a bound IsDone(). Anything else is an ArgumentError.
    NOSCRIPT static Wait From(const Value& v);
};

/// A sequence made but not started yet, as a handle that scripts can pass to whatever starts it
/// (a sequence host hands it to Component::StartSequence through Take). It is started at most
/// once; a pending sequence that nobody starts is destroyed with its last handle.
class SCRIPT() PendingSequence final : public Object {
public:
    NOSCRIPT explicit PendingSequence(Sequence sequence) noexcept
        : sequence_(std::move(sequence)) {}
    /// True once Take has given the sequence away.
    PROPERTY bool Taken() const noexcept { return !sequence_.Valid(); }
    /// The sequence, once. Throws StateError when it was taken before.
    NOSCRIPT Sequence Take();

private:
    Sequence sequence_;
};

/// A sequence driven by two script functions (see Component::StartGenerator): its first step
/// waits on what next() returns; each later step first asks done() and ends when it says so.
NOSCRIPT Sequence ScriptGenerator(Callback<Value()> next, Callback<bool()> done);

} // namespace Engine

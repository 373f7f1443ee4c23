// Tweens: values that move over time. A tween starts playing when made and is updated once a
// frame (on scaled time, or on real time with SetUpdate(true)); its start value is read at its
// first update after its delay, so that tweens made in one frame chain correctly. A tween ends
// when it completes (unless SetAutoKill(false)) or is killed; the handle then reads as inactive
// but stays usable as a value.
//
//     transform->DOMove({0, 3, 0}, 0.5f)
//         ->SetEase(Ease::OutBack)->SetDelay(0.2f)->SetId("intro")
//         ->OnComplete([] { Log::Plain("arrived"); });
//     auto seq = DOTween::Sequence();
//     seq->Append(panel->DOScale(1.1f, 0.15f))->Append(panel->DOScale(1, 0.1f))->SetLoops(-1,
//     LoopType::Yoyo); DOTween::Kill("intro");
//
// Rules that callbacks may rely on: OnUpdate sees the exact end value before OnComplete runs; a
// tween of duration 0 runs both in its first update; callbacks may kill and create tweens,
// themselves included; a tween whose target (or the object its getter or setter needs) was
// destroyed ends without calling anything and without an error.
//
// Tweens are objects held by the tween runner while active and by whoever keeps a handle.
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/error.h"
#include "engine/base/object.h"
#include "engine/math/curve.h"
#include "engine/tween/ease.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };
enum class SCRIPT() UpdateType { Normal = 0, Late = 1, Fixed = 2, Manual = 3 };
enum class SCRIPT() RotateMode { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };

class TweenSequence;

class SCRIPT() Tween : public Object {
public:
    ~Tween() override;

    // Settings; each returns the tween so that they chain.
    Ref<Tween> SetEase(Ease ease);
    /// overshoot: the back eases' overshoot, the elastic eases' amplitude, the flashes' count.
    Ref<Tween> SetEase(Ease ease, float overshoot, float period = 0);
    /// An ease by number, as scripts pass them (0: the default ease).
    Ref<Tween> SetEaseNumber(int easeNumber);
    Ref<Tween> SetEase(AnimationCurve curve);
    /// loops -1 repeats forever.
    Ref<Tween> SetLoops(int loops, LoopType type = LoopType::Restart);
    Ref<Tween> SetDelay(float seconds);
    Ref<Tween> SetId(std::string id);
    Ref<Tween> SetId(int id);
    Ref<Tween> SetTarget(Ref<Object> target);
    /// true runs on real time, unaffected by the time scale.
    Ref<Tween> SetUpdate(bool isIndependentUpdate);
    Ref<Tween> SetUpdate(UpdateType type, bool isIndependentUpdate = false);
    Ref<Tween> SetAutoKill(bool autoKill = true);
    /// The end value counts from the start value.
    Ref<Tween> SetRelative(bool relative = true);
    Ref<Tween> OnStart(Callback<void()> f);
    Ref<Tween> OnPlay(Callback<void()> f);
    Ref<Tween> OnPause(Callback<void()> f);
    Ref<Tween> OnUpdate(Callback<void()> f);
    Ref<Tween> OnStepComplete(Callback<void()> f);
    Ref<Tween> OnComplete(Callback<void()> f);
    Ref<Tween> OnRewind(Callback<void()> f);
    Ref<Tween> OnKill(Callback<void()> f);

    // Control.
    void Play();
    void Pause();
    void TogglePause();
    void PlayForward();
    void PlayBackwards();
    /// Reverses the direction of play.
    void Flip();
    /// Back to the start (the delay included when includeDelay) and playing.
    void Restart(bool includeDelay = true);
    /// Back to the start and paused.
    void Rewind(bool includeDelay = true);
    /// Plays backwards from where it is to the start.
    void SmoothRewind();
    /// Jumps to seconds into the tween (loops included); plays on when andPlay.
    void Goto(float to, bool andPlay = false);
    /// Ends it; with complete it first jumps to its end, running its completion.
    void Kill(bool complete = false);
    /// Jumps to the end, running its completion.
    void Complete();
    /// Brings the tween to time now (manual updates); dt in seconds.
    void ManualUpdate(float deltaTime, float unscaledDeltaTime);

    // State.
    PROPERTY bool IsActive() const noexcept { return !killed_; }
    PROPERTY bool IsPlaying() const noexcept { return !killed_ && playing_ && !complete_; }
    PROPERTY bool IsComplete() const noexcept { return complete_; }
    PROPERTY bool IsBackwards() const noexcept { return backwards_; }
    PROPERTY bool IsInitialized() const noexcept { return started_; }
    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;
    float ElapsedPercentage(bool includeLoops = true) const;
    PROPERTY int CompletedLoops() const noexcept { return completedLoops_; }
    PROPERTY int Loops() const noexcept { return loops_; }
    PROPERTY float Delay() const noexcept { return cold_ ? cold_->delay : 0; }
    PROPERTY std::string id() const { return cold_ ? cold_->id : std::string(); }
    PROPERTY Ref<Object> target() const noexcept { return target_; }
    PROPERTY float timeScale() const noexcept { return timeScale_; }
    PROPERTY void timeScale(float s) { timeScale_ = s; }
    PROPERTY bool isIndependentUpdate() const noexcept { return independent_; }
    PROPERTY UpdateType updateType() const noexcept { return updateType_; }
    PROPERTY bool autoKill() const noexcept { return autoKill_; }
    /// Controlled by a sequence (not updated on its own).
    PROPERTY bool isSequenced() const noexcept { return parent_ != nullptr; }

    // For the runner and sequences.
    NOSCRIPT void Update(float dt);
    NOSCRIPT void QuietKill();
    NOSCRIPT bool TargetGone() const;
    /// Moves to a position (seconds, loops included) and applies it; false when the tween ended
    /// quietly while doing so.
    NOSCRIPT bool GotoPosition(float position, bool fireCallbacks);

protected:
    Tween();
    /// Reads the start values; false when the target is gone (the tween then ends quietly).
    virtual bool Startup() = 0;
    /// Applies progress p (eased, 0..1 within one loop) of loop `loop`; false when the target is gone.
    virtual bool Apply(float eased, float raw, int loop, bool fireCallbacks) = 0;
    /// The length of one loop.
    virtual float LoopDuration() const = 0;
    virtual void OnRewound() {}
    float EasedAt(float raw) const;
    float FastEase(float raw) const;
    /// The update of a started tween inside one loop, with the value driven by plugin, in one
    /// inlined step; false (nothing changed) when the full update must run.
    template <class P>
    static bool FastUpdate(Tween& tw, P& plugin, float dt);
    using FastFn = bool (*)(Tween&, float);
    void SetFast(FastFn f) noexcept { fast_ = f; }
    void Call(Callback<void()>& f);
    void Register();

    /// Subclasses keep the length of one loop here (read every update).
    float loopDuration_ = 0;
    /// Loops add up (LoopType::Incremental).
    bool incremental_ = false;

private:
    friend class TweenSequence;
    friend class TweenRunner;
    friend class Tweener;
    friend class DOTween;
    bool Step(float position, bool fire);
    bool FastStep(float dt);
    void SetPlaying(bool on);
    void Finish(bool fire);

    // What every update reads comes first, together.
    bool killed_ = false, playing_ = true, complete_ = false, backwards_ = false, started_ = false;
    bool delayComplete_ = false, independent_ = false, targetSet_ = false;
    UpdateType updateType_ = UpdateType::Normal;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::Unset;
    bool easeSet_ = false, hasCurve_ = false, isSequence_ = false, relative_ = false;
    int loops_ = 1;
    float position_ = 0; // seconds into the tween, loops included
    float timeScale_ = 1;
    float overshoot_ = 1.70158f, period_ = 0;
    TweenSequence* parent_ = nullptr;
    Ref<Object> target_;
    Callback<void()> onUpdate_;
    int completedLoops_ = 0;
    bool autoKill_ = true, playedOnce_ = false;
    FastFn fast_ = nullptr;
    // Where the current loop lies, for the update that stays inside it (set by Step).
    bool yoyoOdd_ = false;
    int loopIndex_ = 0;
    float loopStart_ = 0, loopEnd_ = -1, invDuration_ = 0;
    // The rest lives apart, so that what an update touches stays in a few cache lines.
    struct Cold {
        float delay = 0, delayElapsed = 0;
        AnimationCurve curve;
        std::string id;
        Callback<void()> onStart, onPlay, onPause, onStepComplete, onComplete, onRewind, onKill;
    };
    std::unique_ptr<Cold> cold_; // made when first needed
    Cold& C() {
        if (!cold_) cold_ = std::make_unique<Cold>();
        return *cold_;
    }
    void Fire(Callback<void()> Cold::* member) {
        if (cold_ && cold_.get()->*member) Call(cold_.get()->*member);
    }
};

/// A tween of one value (see shortcuts.h for the ready-made ones and DOTween::To).
class SCRIPT() Tweener : public Tween {
public:
    /// What a tweener drives: start reads the value, apply writes it; both false when their
    /// object is gone.
    class NOSCRIPT Plugin {
    public:
        virtual ~Plugin() = default;
        virtual bool Start(bool relative) = 0;
        /// t is the eased progress; loop the loop index, for incremental loops.
        virtual bool Apply(float t, int loop, bool incremental, bool yoyoBack) = 0;
        /// The end value changed (ChangeEndValue); false when it cannot.
        virtual bool SetEnd(const void* value) {
            (void)value;
            return false;
        }
    };
    ~Tweener() override;

    /// Sets a new end value (and restarts from the current value when snapStartValue).
    Ref<Tween> ChangeEndValue(float value, bool snapStartValue = false);

    /// Makes a tweener that drives a P (made from args) and hands it to the runner. The plugin
    /// lives inside the tweener, so that an update touches one object.
    template <class P, class... A>
    NOSCRIPT static Ref<Tweener> Make(float duration, A&&... args);

protected:
    explicit Tweener(float duration);
    virtual Plugin& plugin() = 0;
    bool Startup() override;
    float LoopDuration() const override { return loopDuration_; }
};

namespace Internal {
template <class P>
class TweenerOf final : public Tweener {
public:
    template <class... A>
    TweenerOf(float duration, A&&... args)
        : Tweener(duration)
        , p_(std::forward<A>(args)...) {
        SetFast(&Fast);
    }
    static bool Fast(Tween& t, float dt) { return FastUpdate(t, static_cast<TweenerOf&>(t).p_, dt); }

protected:
    Plugin& plugin() override { return p_; }
    bool Apply(float eased, float raw, int loop, bool) override {
        (void)raw;
        try {
            return p_.Apply(eased, loop, incremental_, false);
        } catch (const Error&) {
            return false; // the object that the getter or setter needs went away
        }
    }

private:
    P p_;
};
} // namespace Internal

template <class P>
bool Tween::FastUpdate(Tween& tw, P& plugin, float dt) {
    if (!tw.playing_ || tw.complete_ || tw.backwards_ || !tw.started_ || !tw.playedOnce_) return false;
    if (tw.targetSet_ && !tw.target_) return false;
    dt *= tw.timeScale_;
    const float next = tw.position_ + dt;
    if (!(dt >= 0) || !(next < tw.loopEnd_)) return false;
    tw.position_ = next;
    float raw = (next - tw.loopStart_) * tw.invDuration_;
    if (tw.yoyoOdd_) raw = 1 - raw;
    float eased;
    if (tw.ease_ == Ease::OutQuad && !tw.hasCurve_)
        eased = -raw * (raw - 2);
    else if (tw.ease_ == Ease::Linear && !tw.hasCurve_)
        eased = raw;
    else
        eased = tw.FastEase(raw);
    bool applied;
    try {
        applied = plugin.Apply(eased, tw.loopIndex_, tw.incremental_, false);
    } catch (const Error&) {
        applied = false;
    }
    if (!applied) {
        tw.QuietKill();
        return true;
    }
    if (tw.onUpdate_ && !tw.killed_) tw.Call(tw.onUpdate_);
    return true;
}

template <class P, class... A>
Ref<Tweener> Tweener::Make(float duration, A&&... args) {
    Ref<Tweener> t(new Internal::TweenerOf<P>(duration, std::forward<A>(args)...));
    t->Register();
    return t;
}

/// Tweens, intervals and callbacks on one timeline, played as one tween.
class SCRIPT() TweenSequence final : public Tween {
public:
    NOSCRIPT TweenSequence();
    ~TweenSequence() override;
    Ref<TweenSequence> Append(Ref<Tween> t);
    Ref<TweenSequence> Prepend(Ref<Tween> t);
    /// Starts t together with the tween appended last.
    Ref<TweenSequence> Join(Ref<Tween> t);
    Ref<TweenSequence> Insert(float atPosition, Ref<Tween> t);
    Ref<TweenSequence> AppendInterval(float seconds);
    Ref<TweenSequence> PrependInterval(float seconds);
    Ref<TweenSequence> AppendCallback(Callback<void()> f);
    Ref<TweenSequence> InsertCallback(float atPosition, Callback<void()> f);

protected:
    bool Startup() override;
    bool Apply(float eased, float raw, int loop, bool fire) override;
    float LoopDuration() const override { return loopDuration_; }
    void OnRewound() override;

private:
    struct Item {
        float at;
        Ref<Tween> tween;
        Callback<void()> callback;
    };
    bool Adopt(const Ref<Tween>& t);
    std::vector<Item> items_;
    float lastStart_ = 0, previous_ = 0;
};

class SCRIPT() DOTween {
public:
    /// The ease of tweens that set none (SetEase(Ease::Unset) too).
    PROPERTY static Ease defaultEaseType();
    PROPERTY static void defaultEaseType(Ease e);
    /// Multiplies the time of every tween.
    PROPERTY static float timeScale();
    PROPERTY static void timeScale(float s);

    static Ref<Tween> To(Callback<float()> getter, Callback<void(float)> setter, float endValue,
                         float duration);
    static Ref<Tween> ToVector2(Callback<Vector2()> getter, Callback<void(Vector2)> setter, Vector2 endValue,
                                float duration);
    static Ref<Tween> ToVector3(Callback<Vector3()> getter, Callback<void(Vector3)> setter, Vector3 endValue,
                                float duration);
    static Ref<Tween> ToColor(Callback<Color()> getter, Callback<void(Color)> setter, Color endValue,
                              float duration);
    /// A tween that drives nothing, lasting duration (a timer with callbacks).
    static Ref<Tween> Wait(float duration);
    static Ref<TweenSequence> Sequence();

    // By id (text) or target; each returns how many tweens it touched.
    static int Kill(std::string id, bool complete = false);
    static int Kill(Ref<Object> target, bool complete = false);
    static int KillAll(bool complete = false);
    static int Pause(std::string id);
    static int Pause(Ref<Object> target);
    static int Play(std::string id);
    static int Play(Ref<Object> target);
    static int TogglePause(Ref<Object> target);
    static int Restart(Ref<Object> target, bool includeDelay = true);
    static int Rewind(Ref<Object> target, bool includeDelay = true);
    static int SmoothRewind(Ref<Object> target);
    static int Flip(Ref<Object> target);
    static int PlayBackwards(Ref<Object> target);
    static int PlayForward(Ref<Object> target);
    static int Goto(Ref<Object> target, float to, bool andPlay = false);
    static int Complete(Ref<Object> target);
    static int PauseAll();
    static int PlayAll();
    static bool IsTweening(Ref<Object> target, bool alsoCheckIfIsPlaying = false);
    static bool IsTweening(std::string id, bool alsoCheckIfIsPlaying = false);
    static std::vector<Ref<Tween>> PausedTweens();
    static std::vector<Ref<Tween>> PlayingTweens();
    static std::vector<Ref<Tween>> TweensById(std::string id);
    static std::vector<Ref<Tween>> TweensByTarget(Ref<Object> target);
    static int TotalPlayingTweens();
    static int TotalActiveTweens();

    /// Advances the tweens of the kind; the runner calls it each frame (Manual: the caller).
    NOSCRIPT static void Update(UpdateType type, float deltaTime, float unscaledDeltaTime);
    static void ManualUpdate(float deltaTime, float unscaledDeltaTime);
};

} // namespace Engine

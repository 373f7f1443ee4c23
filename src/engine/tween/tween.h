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
    PROPERTY float Delay() const noexcept { return delay_; }
    PROPERTY std::string id() const { return id_; }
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
    void Call(Callback<void()>& f);
    void Register();

    Ease ease_ = Ease::Unset;
    bool easeSet_ = false;
    float overshoot_ = 1.70158f, period_ = 0;
    AnimationCurve curve_;
    bool hasCurve_ = false;
    bool relative_ = false;
    TweenSequence* parent_ = nullptr;

private:
    friend class TweenSequence;
    friend class TweenRunner;
    friend class Tweener;
    friend class DOTween;
    bool Step(float position, bool fire);
    void SetPlaying(bool on);
    void Finish(bool fire);

    float duration_() const { return LoopDuration(); }
    float delay_ = 0, delayElapsed_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    std::string id_;
    Ref<Object> target_;
    bool targetSet_ = false;
    float timeScale_ = 1;
    bool independent_ = false;
    UpdateType updateType_ = UpdateType::Normal;
    bool autoKill_ = true;
    bool playing_ = true, backwards_ = false, complete_ = false, killed_ = false, started_ = false;
    bool delayComplete_ = false, playedOnce_ = false;
    float position_ = 0; // seconds into the tween, loops included
    int completedLoops_ = 0;
    Callback<void()> onStart_, onPlay_, onPause_, onUpdate_, onStepComplete_, onComplete_, onRewind_, onKill_;
};

/// A tween of one value (see shortcuts.h for the ready-made ones and DOTween::To).
class SCRIPT() Tweener final : public Tween {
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
    NOSCRIPT Tweener(std::unique_ptr<Plugin> plugin, float duration);
    ~Tweener() override;

    /// Sets a new end value (and restarts from the current value when snapStartValue).
    Ref<Tween> ChangeEndValue(float value, bool snapStartValue = false);

    /// Makes a tweener and hands it to the runner.
    NOSCRIPT static Ref<Tweener> Make(std::unique_ptr<Plugin> plugin, float duration);

protected:
    bool Startup() override;
    bool Apply(float eased, float raw, int loop, bool fire) override;
    float LoopDuration() const override { return duration_; }

private:
    std::unique_ptr<Plugin> plugin_;
    float duration_;
};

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
    float LoopDuration() const override { return duration_; }
    void OnRewound() override;

private:
    struct Item {
        float at;
        Ref<Tween> tween;
        Callback<void()> callback;
    };
    bool Adopt(const Ref<Tween>& t);
    std::vector<Item> items_;
    float duration_ = 0, lastStart_ = 0, previous_ = 0;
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

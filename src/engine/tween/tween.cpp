#include "engine/tween/tween.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

// ---- the runner: the list of tweens and the component that steps them ----

class TweenRunner final : public Component {
public:
    static std::vector<Ref<Tween>>& Active() {
        static std::vector<Ref<Tween>> v;
        return v;
    }
    static std::vector<Ref<Tween>>& Pending() {
        static std::vector<Ref<Tween>> v;
        return v;
    }
    static bool& Updating() {
        static bool b = false;
        return b;
    }
    static Ease& DefaultEase() {
        static Ease e = Ease::OutQuad;
        return e;
    }
    static float& TimeScale() {
        static float s = 1;
        return s;
    }
    /// Counts the tweens that left the active list's care (killed, or taken into a sequence), so
    /// that a frame in which none did skips the pass that drops them.
    static std::uint64_t& Departures() {
        static std::uint64_t n = 0;
        return n;
    }
    static void Ensure();
    static void Add(const Ref<Tween>& t) {
        Ensure();
        (Updating() ? Pending() : Active()).push_back(t);
    }

protected:
    void OnUpdate() override {
        DOTween::Update(UpdateType::Normal, Time::deltaTime(), Time::unscaledDeltaTime());
    }
    void OnLateUpdate() override {
        DOTween::Update(UpdateType::Late, Time::deltaTime(), Time::unscaledDeltaTime());
    }
    void OnFixedUpdate() override {
        DOTween::Update(UpdateType::Fixed, Time::fixedDeltaTime(), Time::fixedDeltaTime());
    }
    int ExecutionOrder() const override { return 10000; } // after the game's own updates
};

namespace {
Ref<TweenRunner>& Runner() {
    static Ref<TweenRunner> r;
    return r;
}
} // namespace

void TweenRunner::Ensure() {
    Ref<TweenRunner>& r = Runner();
    if (r && r->Owner() && !r->Owner()->IsDestroying()) return;
    if (!SceneManager::GetActiveScene()) return; // nothing runs without a scene; a later tween retries
    try {
        auto o = SceneObject::Create("[Tweens]");
        o->KeepAcrossLoads();
        r = o->AddComponent<TweenRunner>();
    } catch (const Error&) {
        r = nullptr;
    }
}

// ---- Tween ----

Tween::Tween() = default;
Tween::~Tween() = default;

void Tween::Register() {
    TweenRunner::Add(Ref<Tween>(this));
}

Ref<Tween> Tween::SetEase(Ease e) {
    ease_ = e;
    easeSet_ = true;
    hasCurve_ = false;
    overshoot_ = 1.70158f;
    period_ = 0;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetEase(Ease e, float overshoot, float period) {
    SetEase(e);
    overshoot_ = overshoot;
    period_ = period;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetEaseNumber(int n) {
    return SetEase(EaseManager::FromNumber(n));
}
Ref<Tween> Tween::SetEase(AnimationCurve curve) {
    C().curve = std::move(curve);
    hasCurve_ = true;
    easeSet_ = true;
    ease_ = Ease::INTERNAL_Custom;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetLoops(int loops, LoopType type) {
    if (started_ && !parent_) return Ref<Tween>(this); // as the library does: loops are set before the start
    loops_ = loops < 0 ? -1 : std::max(1, loops);
    loopType_ = type;
    incremental_ = type == LoopType::Incremental;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetDelay(float s) {
    C().delay = std::isfinite(s) && s > 0 ? s : 0;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetId(std::string id) {
    C().id = std::move(id);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetId(int id) {
    return SetId(std::to_string(id));
}
Ref<Tween> Tween::SetTarget(Ref<Object> t) {
    target_ = std::move(t);
    targetSet_ = !target_.IsNull();
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetUpdate(bool independent) {
    independent_ = independent;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetUpdate(UpdateType type, bool independent) {
    updateType_ = type;
    independent_ = independent;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetAutoKill(bool on) {
    autoKill_ = on;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetRelative(bool on) {
    relative_ = on;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnStart(Callback<void()> f) {
    C().onStart = std::move(f);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnPlay(Callback<void()> f) {
    C().onPlay = std::move(f);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnPause(Callback<void()> f) {
    C().onPause = std::move(f);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnUpdate(Callback<void()> f) {
    onUpdate_ = std::move(f);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnStepComplete(Callback<void()> f) {
    C().onStepComplete = std::move(f);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnComplete(Callback<void()> f) {
    C().onComplete = std::move(f);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnRewind(Callback<void()> f) {
    C().onRewind = std::move(f);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnKill(Callback<void()> f) {
    C().onKill = std::move(f);
    return Ref<Tween>(this);
}

void Tween::Call(Callback<void()>& f) {
    if (!f || killed_) return;
    Callback<void()> keep = f;
    try {
        keep();
    } catch (...) {
        Log::CurrentException();
    }
}

bool Tween::TargetGone() const {
    return targetSet_ && !target_;
}

float Tween::Duration(bool includeLoops) const {
    float d = LoopDuration();
    if (!includeLoops) return d;
    if (loops_ < 0) return std::numeric_limits<float>::infinity();
    return d * static_cast<float>(loops_);
}
float Tween::Elapsed(bool includeLoops) const {
    if (includeLoops) return position_;
    float d = LoopDuration();
    if (d <= 0) return 0;
    float p = std::fmod(position_, d);
    return complete_ ? d : p;
}
float Tween::ElapsedPercentage(bool includeLoops) const {
    float d = Duration(includeLoops);
    if (!(d > 0) || !std::isfinite(d)) return complete_ ? 1.0f : 0.0f;
    return std::clamp(Elapsed(includeLoops) / d, 0.0f, 1.0f);
}

float Tween::EasedAt(float raw) const {
    if (hasCurve_) return cold_ ? cold_->curve.Evaluate(raw) : raw;
    if (raw >= 1) return 1; // exactly the end, whatever the ease computes
    if (raw <= 0) return 0;
    Ease e = ease_;
    if (e == Ease::Unset)
        e = parent_ || (!easeSet_ && isSequence_) ? Ease::Linear : TweenRunner::DefaultEase();
    return EaseManager::Evaluate(e, raw, overshoot_, period_);
}

void Tween::QuietKill() {
    if (killed_) return;
    killed_ = true;
    ++TweenRunner::Departures();
    playing_ = false;
    if (cold_)
        cold_->onStart = cold_->onPlay = cold_->onPause = cold_->onStepComplete = cold_->onComplete =
            cold_->onRewind = cold_->onKill = nullptr;
    onUpdate_ = nullptr;
}

void Tween::Finish(bool fire) {
    complete_ = true;
    if (fire) Fire(&Cold::onComplete);
    if (autoKill_ && !killed_ && !parent_) Kill(false);
}

bool Tween::GotoPosition(float position, bool fire) {
    if (killed_) return false;
    Ref<Tween> keep(this);
    if (TargetGone()) {
        QuietKill();
        return false;
    }
    if (!started_) {
        started_ = true;
        // The default ease is the one configured when the tween starts.
        if (ease_ == Ease::Unset && !hasCurve_)
            ease_ = parent_ || isSequence_ ? Ease::Linear : TweenRunner::DefaultEase();
        if (!Startup()) {
            QuietKill();
            return false;
        }
        if (fire) Fire(&Cold::onStart);
        if (killed_) return false;
    }
    if (!playedOnce_) {
        playedOnce_ = true;
        if (fire && playing_) Fire(&Cold::onPlay);
        if (killed_) return false;
    }
    return Step(position, fire);
}

bool Tween::Step(float position, bool fire) {
    const float loopDur = LoopDuration();
    const bool infinite = loops_ < 0;
    const float total =
        infinite ? std::numeric_limits<float>::infinity() : loopDur * static_cast<float>(loops_);
    if (!std::isfinite(position)) position = infinite ? position_ : total;
    position = std::clamp(position, 0.0f, total);
    const float before = position_;
    position_ = position;
    int loop = 0;
    float raw = 0;
    bool ended = false;
    if (loopDur <= 0) {
        // No length: the end at once.
        loop = infinite ? 0 : loops_ - 1;
        raw = 1;
        ended = !backwards_ && !infinite;
        if (infinite) ended = false;
    } else {
        if (!infinite && position >= total) {
            loop = loops_ - 1;
            raw = 1;
            ended = !backwards_;
        } else {
            loop = static_cast<int>(std::floor(position / loopDur));
            raw = (position - static_cast<float>(loop) * loopDur) / loopDur;
        }
        // Loops finished on the way (at most a few callbacks per frame).
        if (!backwards_ && fire) {
            int from = static_cast<int>(std::floor(before / loopDur));
            int crossed = std::min(loop - from, 8);
            for (int k = 0; k < crossed && !killed_; ++k) {
                completedLoops_ = from + k + 1;
                Fire(&Cold::onStepComplete);
            }
            if (killed_) return false;
        }
    }
    bool yoyoBack = loopType_ == LoopType::Yoyo && (loop % 2 == 1);
    float t = yoyoBack ? 1 - raw : raw;
    if (loopDur > 0 && !ended) {
        // The next updates inside this loop take the short way (FastStep), up to just before its end.
        loopIndex_ = loop;
        yoyoOdd_ = yoyoBack;
        loopStart_ = static_cast<float>(loop) * loopDur;
        loopEnd_ = loopStart_ + loopDur;
        if (!infinite) loopEnd_ = std::min(loopEnd_, total);
        invDuration_ = 1 / loopDur;
    } else {
        loopEnd_ = -1;
    }
    float eased = EasedAt(t);
    if (!Apply(eased, raw, loop, fire)) {
        QuietKill();
        return false;
    }
    if (killed_) return false;
    completedLoops_ = ended ? (infinite ? completedLoops_ : loops_) : (loopDur > 0 ? loop : completedLoops_);
    if (fire) Call(onUpdate_);
    if (killed_) return false;
    if (ended) {
        if (fire) Fire(&Cold::onStepComplete);
        if (killed_) return false;
        Finish(fire);
        return !killed_;
    }
    if (loopDur <= 0 && infinite) {
        // An endless loop of nothing completes a step each update.
        if (fire) Fire(&Cold::onStepComplete);
    }
    if (backwards_ && position_ <= 0) {
        playing_ = false;
        if (fire) Fire(&Cold::onRewind);
    }
    return !killed_;
}

void Tween::Update(float dt) {
    if (killed_ || !playing_ || parent_) return;
    if (complete_ && !backwards_) return;
    if (TargetGone()) {
        QuietKill();
        return;
    }
    dt *= timeScale_;
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    if (!backwards_ && !delayComplete_) {
        Cold& c = C();
        c.delayElapsed += dt;
        if (c.delayElapsed < c.delay) return;
        dt = c.delayElapsed - c.delay;
        delayComplete_ = true;
    }
    if (complete_ && backwards_) complete_ = false;
    if (FastStep(dt)) return;
    GotoPosition(position_ + (backwards_ ? -dt : dt), true);
}

// The common update: a started tween moving forward inside one loop, away from its ends.
bool Tween::FastStep(float dt) {
    if (!started_ || backwards_ || !playedOnce_) return false;
    const float next = position_ + dt;
    if (!(next < loopEnd_)) return false;
    position_ = next;
    float raw = (next - loopStart_) * invDuration_;
    if (yoyoOdd_) raw = 1 - raw;
    if (!Apply(FastEase(raw), raw, loopIndex_, true)) {
        QuietKill();
        return true;
    }
    if (onUpdate_ && !killed_) Call(onUpdate_);
    return true;
}

float Tween::FastEase(float raw) const {
    if (!hasCurve_ && raw > 0 && raw < 1) {
        Ease e = ease_ == Ease::Unset
                     ? (parent_ || (!easeSet_ && isSequence_) ? Ease::Linear : TweenRunner::DefaultEase())
                     : ease_;
        if (e == Ease::OutQuad) return -raw * (raw - 2);
        if (e == Ease::Linear) return raw;
    }
    return EasedAt(raw);
}

void Tween::ManualUpdate(float dt, float udt) {
    Update(independent_ ? udt : dt);
}

void Tween::SetPlaying(bool on) {
    if (killed_ || on == playing_) return;
    playing_ = on;
    if (on)
        Fire(&Cold::onPlay);
    else
        Fire(&Cold::onPause);
}

void Tween::Play() {
    if (complete_ && !backwards_) return;
    SetPlaying(true);
}
void Tween::Pause() {
    SetPlaying(false);
}
void Tween::TogglePause() {
    SetPlaying(!playing_);
}
void Tween::PlayForward() {
    backwards_ = false;
    Play();
}
void Tween::PlayBackwards() {
    if (killed_) return;
    backwards_ = true;
    complete_ = false;
    SetPlaying(true);
}
void Tween::Flip() {
    if (killed_) return;
    backwards_ = !backwards_;
    if (backwards_) complete_ = false;
}
void Tween::Restart(bool includeDelay) {
    if (killed_) return;
    backwards_ = false;
    complete_ = false;
    completedLoops_ = 0;
    delayComplete_ = !includeDelay || Delay() <= 0;
    if (cold_) cold_->delayElapsed = 0;
    position_ = 0;
    OnRewound();
    if (started_) GotoPosition(0, false);
    SetPlaying(true);
}
void Tween::Rewind(bool includeDelay) {
    if (killed_) return;
    backwards_ = false;
    complete_ = false;
    completedLoops_ = 0;
    delayComplete_ = !includeDelay || Delay() <= 0;
    if (cold_) cold_->delayElapsed = 0;
    bool moved = position_ > 0;
    position_ = 0;
    OnRewound();
    if (started_) GotoPosition(0, false);
    SetPlaying(false);
    if (moved) Fire(&Cold::onRewind);
}
void Tween::SmoothRewind() {
    if (killed_) return;
    if (!started_ || position_ <= 0) return Rewind(false);
    PlayBackwards();
}
void Tween::Goto(float to, bool andPlay) {
    if (killed_) return;
    complete_ = false;
    delayComplete_ = true;
    GotoPosition(to, true);
    if (killed_) return;
    SetPlaying(andPlay);
}
void Tween::Complete() {
    if (killed_ || complete_ || loops_ < 0) return;
    Ref<Tween> keep(this);
    backwards_ = false;
    delayComplete_ = true;
    GotoPosition(Duration(true), true);
}
void Tween::Kill(bool complete) {
    if (killed_) return;
    Ref<Tween> keep(this);
    if (complete) Complete();
    if (killed_) return;
    killed_ = true;
    ++TweenRunner::Departures();
    playing_ = false;
    Callback<void()> onKill = cold_ ? cold_->onKill : nullptr;
    if (cold_)
        cold_->onStart = cold_->onPlay = cold_->onPause = cold_->onStepComplete = cold_->onComplete =
            cold_->onRewind = cold_->onKill = nullptr;
    onUpdate_ = nullptr;
    if (onKill) {
        try {
            onKill();
        } catch (...) {
            Log::CurrentException();
        }
    }
}

// ---- Tweener ----

Tweener::Tweener(float duration) {
    loopDuration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
}
Tweener::~Tweener() = default;

bool Tweener::Startup() {
    return plugin().Start(relative_);
}

Ref<Tween> Tweener::ChangeEndValue(float value, bool snapStartValue) {
    if (plugin().SetEnd(&value) && snapStartValue && started_) plugin().Start(false);
    return Ref<Tween>(this);
}

// ---- TweenSequence ----

TweenSequence::TweenSequence() {
    isSequence_ = true;
}
TweenSequence::~TweenSequence() = default;

bool TweenSequence::Adopt(const Ref<Tween>& t) {
    if (!t || t->killed_ || t->parent_ || t.Get() == this) return false;
    t->parent_ = this;
    ++TweenRunner::Departures();
    t->playing_ = true;
    std::erase(TweenRunner::Active(), t);
    std::erase(TweenRunner::Pending(), t);
    return true;
}

Ref<TweenSequence> TweenSequence::Insert(float at, Ref<Tween> t) {
    if (!Adopt(t)) return Ref<TweenSequence>(this);
    at = std::isfinite(at) && at > 0 ? at : 0;
    float d = t->Duration(true) + t->Delay();
    if (!std::isfinite(d)) d = t->LoopDuration() + t->Delay(); // an endless child counts one loop
    items_.push_back({at, t, nullptr});
    lastStart_ = at;
    loopDuration_ = std::max(loopDuration_, at + d);
    return Ref<TweenSequence>(this);
}
Ref<TweenSequence> TweenSequence::Append(Ref<Tween> t) {
    return Insert(loopDuration_, std::move(t));
}
Ref<TweenSequence> TweenSequence::Join(Ref<Tween> t) {
    return Insert(lastStart_, std::move(t));
}
Ref<TweenSequence> TweenSequence::Prepend(Ref<Tween> t) {
    if (!t || t->killed_ || t->parent_) return Ref<TweenSequence>(this);
    float d = t->Duration(true) + t->Delay();
    if (!std::isfinite(d)) d = t->LoopDuration();
    for (auto& i : items_) i.at += d;
    loopDuration_ += d;
    if (Adopt(t)) items_.insert(items_.begin(), {0, t, nullptr});
    lastStart_ = 0;
    return Ref<TweenSequence>(this);
}
Ref<TweenSequence> TweenSequence::AppendInterval(float s) {
    if (std::isfinite(s) && s > 0) loopDuration_ += s;
    return Ref<TweenSequence>(this);
}
Ref<TweenSequence> TweenSequence::PrependInterval(float s) {
    if (!std::isfinite(s) || s <= 0) return Ref<TweenSequence>(this);
    for (auto& i : items_) i.at += s;
    loopDuration_ += s;
    return Ref<TweenSequence>(this);
}
Ref<TweenSequence> TweenSequence::AppendCallback(Callback<void()> f) {
    return InsertCallback(loopDuration_, std::move(f));
}
Ref<TweenSequence> TweenSequence::InsertCallback(float at, Callback<void()> f) {
    at = std::isfinite(at) && at > 0 ? at : 0;
    items_.push_back({at, nullptr, std::move(f)});
    loopDuration_ = std::max(loopDuration_, at);
    return Ref<TweenSequence>(this);
}

bool TweenSequence::Startup() {
    previous_ = -1;
    return true;
}

void TweenSequence::OnRewound() {
    previous_ = -1;
}

bool TweenSequence::Apply(float eased, float raw, int loop, bool fire) {
    (void)raw;
    (void)loop;
    Ref<TweenSequence> keep(this);
    float t = eased * loopDuration_;
    bool forward = t >= previous_;
    // Children in timeline order going forwards, in reverse going backwards.
    auto visit = [&](Item& it) -> bool {
        if (it.tween) {
            Tween& c = *it.tween;
            if (c.killed_) return true;
            float local = t - it.at - c.Delay();
            if (local < 0 && !c.started_) return true; // not reached yet
            float cd = c.Duration(true);
            if (!std::isfinite(cd)) cd = c.LoopDuration();
            local = std::clamp(local, 0.0f, cd);
            c.delayComplete_ = true;
            c.backwards_ = !forward;
            if (forward && c.complete_ && local >= cd) return true;
            if (!forward && local >= c.position_ && c.started_ && !c.complete_) return true;
            c.complete_ = false;
            c.GotoPosition(local, fire);
        } else if (it.callback && fire) {
            if (forward ? (previous_ < it.at && t >= it.at) || (previous_ < 0 && it.at == 0 && t >= 0)
                        : (previous_ >= it.at && t < it.at)) {
                Callback<void()> f = it.callback;
                try {
                    f();
                } catch (...) {
                    Log::CurrentException();
                }
            }
        }
        return !IsAlive() ? false : true;
    };
    auto items = items_; // callbacks may change the sequence
    if (forward) {
        for (auto& it : items)
            if (!visit(it) || killed_) break;
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (!visit(*it) || killed_) break;
    }
    previous_ = t;
    return true;
}

// ---- DOTween ----

namespace {

template <class T>
class CallbackPlugin final : public Tweener::Plugin {
public:
    CallbackPlugin(Callback<T()> get, Callback<void(T)> set, T end)
        : get_(std::move(get))
        , set_(std::move(set))
        , end_(end) {}
    bool Start(bool relative) override {
        if (!get_ || !set_) return false;
        start_ = get_();
        if (relative && !relativeApplied_) {
            end_ = start_ + end_;
            relativeApplied_ = true;
        }
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!set_) return false;
        set_(t >= 1 ? end_ : T::LerpUnclamped(start_, end_, t));
        return true;
    }

private:
    Callback<T()> get_;
    Callback<void(T)> set_;
    T start_{}, end_;
    bool relativeApplied_ = false;
};

class FloatPlugin final : public Tweener::Plugin {
public:
    FloatPlugin(Callback<float()> get, Callback<void(float)> set, float end)
        : get_(std::move(get))
        , set_(std::move(set))
        , end_(end) {}
    bool Start(bool relative) override {
        if (!get_ || !set_) return false;
        start_ = get_();
        if (relative && !relativeApplied_) {
            end_ += start_;
            relativeApplied_ = true;
        }
        return true;
    }
    bool Apply(float t, int, bool, bool) override {
        if (!set_) return false;
        set_(t >= 1 ? end_ : start_ + (end_ - start_) * t);
        return true;
    }
    bool SetEnd(const void* v) override {
        end_ = *static_cast<const float*>(v);
        return true;
    }

private:
    Callback<float()> get_;
    Callback<void(float)> set_;
    float start_ = 0, end_;
    bool relativeApplied_ = false;
};

class WaitPlugin final : public Tweener::Plugin {
public:
    bool Start(bool) override { return true; }
    bool Apply(float, int, bool, bool) override { return true; }
};

template <class F>
int ForEach(F&& match, auto&& act) {
    auto list = TweenRunner::Active();
    auto pending = TweenRunner::Pending();
    list.insert(list.end(), pending.begin(), pending.end());
    int n = 0;
    for (auto& t : list)
        if (t && t->IsActive() && match(*t)) {
            act(*t);
            ++n;
        }
    return n;
}

auto ById(const std::string& id) {
    return [id](const Tween& t) { return t.id() == id; };
}
auto ByTarget(const Ref<Object>& target) {
    return [target](const Tween& t) { return !target.IsNull() && t.target() == target; };
}

} // namespace

Ease DOTween::defaultEaseType() {
    return TweenRunner::DefaultEase();
}
void DOTween::defaultEaseType(Ease e) {
    TweenRunner::DefaultEase() = e == Ease::Unset ? Ease::OutQuad : e;
}
float DOTween::timeScale() {
    return TweenRunner::TimeScale();
}
void DOTween::timeScale(float s) {
    TweenRunner::TimeScale() = std::isfinite(s) && s >= 0 ? s : 1;
}

Ref<Tween> DOTween::To(Callback<float()> g, Callback<void(float)> s, float end, float d) {
    return Tweener::Make<FloatPlugin>(d, std::move(g), std::move(s), end);
}
Ref<Tween> DOTween::ToVector2(Callback<Vector2()> g, Callback<void(Vector2)> s, Vector2 end, float d) {
    return Tweener::Make<CallbackPlugin<Vector2>>(d, std::move(g), std::move(s), end);
}
Ref<Tween> DOTween::ToVector3(Callback<Vector3()> g, Callback<void(Vector3)> s, Vector3 end, float d) {
    return Tweener::Make<CallbackPlugin<Vector3>>(d, std::move(g), std::move(s), end);
}
Ref<Tween> DOTween::ToColor(Callback<Color()> g, Callback<void(Color)> s, Color end, float d) {
    return Tweener::Make<CallbackPlugin<Color>>(d, std::move(g), std::move(s), end);
}
Ref<Tween> DOTween::Wait(float d) {
    return Tweener::Make<WaitPlugin>(d);
}
Ref<TweenSequence> DOTween::Sequence() {
    auto s = MakeRef<TweenSequence>();
    s->Register();
    return s;
}

int DOTween::Kill(std::string id, bool complete) {
    return ForEach(ById(id), [&](Tween& t) { t.Kill(complete); });
}
int DOTween::Kill(Ref<Object> target, bool complete) {
    return ForEach(ByTarget(target), [&](Tween& t) { t.Kill(complete); });
}
int DOTween::KillAll(bool complete) {
    int n = ForEach([](const Tween&) { return true; }, [&](Tween& t) { t.Kill(complete); });
    return n;
}
int DOTween::Pause(std::string id) {
    return ForEach(ById(id), [](Tween& t) { t.Pause(); });
}
int DOTween::Pause(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.Pause(); });
}
int DOTween::Play(std::string id) {
    return ForEach(ById(id), [](Tween& t) { t.Play(); });
}
int DOTween::Play(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.Play(); });
}
int DOTween::TogglePause(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.TogglePause(); });
}
int DOTween::Restart(Ref<Object> target, bool includeDelay) {
    return ForEach(ByTarget(target), [&](Tween& t) { t.Restart(includeDelay); });
}
int DOTween::Rewind(Ref<Object> target, bool includeDelay) {
    return ForEach(ByTarget(target), [&](Tween& t) { t.Rewind(includeDelay); });
}
int DOTween::SmoothRewind(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.SmoothRewind(); });
}
int DOTween::Flip(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.Flip(); });
}
int DOTween::PlayBackwards(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.PlayBackwards(); });
}
int DOTween::PlayForward(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.PlayForward(); });
}
int DOTween::Goto(Ref<Object> target, float to, bool andPlay) {
    return ForEach(ByTarget(target), [&](Tween& t) { t.Goto(to, andPlay); });
}
int DOTween::Complete(Ref<Object> target) {
    return ForEach(ByTarget(target), [](Tween& t) { t.Complete(); });
}
int DOTween::PauseAll() {
    return ForEach([](const Tween& t) { return t.IsPlaying(); }, [](Tween& t) { t.Pause(); });
}
int DOTween::PlayAll() {
    return ForEach([](const Tween& t) { return !t.IsPlaying() && !t.IsComplete(); },
                   [](Tween& t) { t.Play(); });
}
bool DOTween::IsTweening(Ref<Object> target, bool playing) {
    return ForEach([&](const Tween& t) { return ByTarget(target)(t) && (!playing || t.IsPlaying()); },
                   [](Tween&) {}) > 0;
}
bool DOTween::IsTweening(std::string id, bool playing) {
    return ForEach([&](const Tween& t) { return t.id() == id && (!playing || t.IsPlaying()); },
                   [](Tween&) {}) > 0;
}
std::vector<Ref<Tween>> DOTween::PausedTweens() {
    std::vector<Ref<Tween>> out;
    ForEach([](const Tween& t) { return !t.IsPlaying() && !t.IsComplete(); },
            [&](Tween& t) { out.emplace_back(&t); });
    return out;
}
std::vector<Ref<Tween>> DOTween::PlayingTweens() {
    std::vector<Ref<Tween>> out;
    ForEach([](const Tween& t) { return t.IsPlaying(); }, [&](Tween& t) { out.emplace_back(&t); });
    return out;
}
std::vector<Ref<Tween>> DOTween::TweensById(std::string id) {
    std::vector<Ref<Tween>> out;
    ForEach(ById(id), [&](Tween& t) { out.emplace_back(&t); });
    return out;
}
std::vector<Ref<Tween>> DOTween::TweensByTarget(Ref<Object> target) {
    std::vector<Ref<Tween>> out;
    ForEach(ByTarget(target), [&](Tween& t) { out.emplace_back(&t); });
    return out;
}
int DOTween::TotalPlayingTweens() {
    return ForEach([](const Tween& t) { return t.IsPlaying(); }, [](Tween&) {});
}
int DOTween::TotalActiveTweens() {
    return ForEach([](const Tween&) { return true; }, [](Tween&) {});
}

void DOTween::Update(UpdateType type, float dt, float udt) {
    auto& active = TweenRunner::Active();
    auto& pending = TweenRunner::Pending();
    bool& updating = TweenRunner::Updating();
    if (updating) return; // a callback stepping the tweens again would walk the list twice
    updating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{updating};
    float scale = TweenRunner::TimeScale();
    // Tweens made by callbacks during this walk join after it.
    const std::size_t n = active.size();
    for (std::size_t i = 0; i < n && i < active.size(); ++i) {
        Tween* t = active[i].Get();
        // The tweens lie apart in memory: ask for the whole of one a few places ahead.
        if (i + 6 < n) {
            const char* ahead = reinterpret_cast<const char*>(active[i + 6].Get());
            for (int line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);
        }
        if (t->killed_ || t->updateType_ != type || t->parent_) continue;
        try {
            const float step = (t->independent_ ? udt : dt) * scale;
            if (t->fast_ && t->fast_(*t, step)) continue;
            t->Update(step);
        } catch (...) {
            // One tween's failure ends that tween only.
            Log::CurrentException();
            t->QuietKill();
        }
    }
    updating = false;
    static std::uint64_t swept = 0;
    if (swept != TweenRunner::Departures()) {
        swept = TweenRunner::Departures();
        std::erase_if(active, [](const Ref<Tween>& t) { return t->killed_ || t->parent_; });
    }
    if (!pending.empty()) {
        for (auto& t : pending)
            if (!t->killed_ && !t->parent_) active.push_back(t);
        pending.clear();
    }
}

void DOTween::ManualUpdate(float dt, float udt) {
    Update(UpdateType::Manual, dt, udt);
}

} // namespace Engine

/*
 * Moves particles through birth, motion and death on the CPU and passes the result to the renderer
 * on the same object. Step drives it: it ages the living particles, advances the cycle clock,
 * which spawns from rates and bursts, then has the renderer rebuild its arrays. The living
 * particles are the first count_ entries of pool_, in no lasting order. StartPlayback sizes the
 * pool, seeds the random stream and resets the clock, but emits nothing until a Step follows.
 */
#include "engine/cpu_particles/particle_system.h"

#include "engine/cpu_particles/particle_system_renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Engine {

namespace {

// Caps the pool as well as a single rate or burst count, so extreme settings can't ask for
// unbounded memory or loops.
constexpr int kMostParticles = 1 << 20;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Counts that scripts can make NaN, negative or huge end up between 0 and most.
int ToCount(float v, int most) {
    // Written as a negation so that NaN, which fails every comparison, gives 0. The upper limit is
    // tested before the cast because converting a float that int cannot hold is undefined.
    if (!(v > 0)) return 0;
    if (v >= static_cast<float>(most)) return most;
    return static_cast<int>(v);
}

// A duration that a loop can divide.
float CycleLength(float d) {
    return d > 0.001f ? d : 0.001f;
}

// A life of 0 counts as already over, which avoids dividing by zero.
float Share(float age, float lifetime) {
    return lifetime > 0 ? std::clamp(age / lifetime, 0.0f, 1.0f) : 1.0f;
}

} // namespace

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    // The system itself goes first, even without an owner; the pointer test below keeps it from
    // being handled a second time.
    f(*this);
    if (!withChildren) return;
    SceneObject* o = Owner();
    if (!o) return;
    for (const Ref<ParticleSystem>& child : o->GetComponentsInChildren<ParticleSystem>())
        if (child && child.Get() != this) f(*child);
}

void ParticleSystem::OnEnable() {
    // Scripts add components by type, and the type table does not know what a class requires:
    // a system added that way gets its renderer here.
    if (SceneObject* o = Owner(); o && !o->GetComponent<ParticleSystemRenderer>())
        o->AddComponent<ParticleSystemRenderer>();
    if (playOnAwake) {
        StartPlayback();
        // A step of no length still fires bursts due at time 0, so they show at once instead of
        // after the next update.
        Step(0);
    }
}

void ParticleSystem::OnDisable() {
    playing_ = paused_ = emitting_ = false;
    count_ = 0;
    // A renderer left enabled must not keep drawing the last frame's particles.
    if (SceneObject* o = Owner())
        if (auto* r = o->GetComponent<ParticleSystemRenderer>().Get()) r->Rebuild(*this);
}

void ParticleSystem::OnUpdate() {
    Step(Time::deltaTime());
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        // A system paused in mid-play resumes where it was, with clock and particles kept. One
        // paused while not playing starts afresh, and one already playing is left alone.
        if (s.paused_) {
            s.paused_ = false;
            if (s.playing_) return;
        }
        if (!s.playing_) s.StartPlayback();
    });
}

void ParticleSystem::Stop(bool withChildren) {
    // Step ages particles whether or not playing_ is set, which is why the living ones still
    // finish. Dropping the pause matters too, since a paused Step would freeze them.
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.playing_ = s.emitting_ = s.paused_ = false; });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.paused_ = true; });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s.count_ = 0;
        // Refreshes the renderer at once. For a system that has finished emitting, it also ends
        // playback, as no particles are left.
        s.Step(0);
    });
}

void ParticleSystem::Restart(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        // StartPlayback keeps living particles, so they have to be dropped here first.
        s.count_ = 0;
        s.StartPlayback();
        s.Step(0);
    });
}

void ParticleSystem::Simulate(float seconds, bool withChildren) {
    ForSelfAndChildren(withChildren, [seconds](ParticleSystem& s) { s.Step(seconds); });
}

void ParticleSystem::Emit(int count) {
    // Before the first playback there is no pool yet. Later changes to maxParticles wait for
    // StartPlayback.
    if (pool_.empty()) pool_.resize(static_cast<std::size_t>(std::clamp(maxParticles, 0, kMostParticles)));
    // Emit runs outside Step, so it needs a fresh allowance of births of its own.
    budget_ = static_cast<int>(pool_.size());
    Spawn(std::max(count, 0));
    if (auto* r = Owner() ? Owner()->GetComponent<ParticleSystemRenderer>().Get() : nullptr)
        r->Rebuild(*this);
}

void ParticleSystem::StartPlayback() {
    const auto size = static_cast<std::size_t>(std::clamp(maxParticles, 0, kMostParticles));
    if (pool_.size() != size) pool_.resize(size);
    // A smaller pool cuts off the particles beyond its end; count_ must never exceed the pool's
    // size.
    count_ = std::min(count_, static_cast<int>(size));
    burstCycles_.assign(bursts.size(), 0);
    // Seeding comes before the first draw below, so that the start delay repeats along with
    // everything else for a fixed seed.
    random_.InitState(useAutoRandomSeed ? Random::Range(0, INT_MAX) : randomSeed);
    delay_ = std::max(startDelay.Evaluate(0, random_.value()), 0.0f);
    // Catches NaN, which passes through std::max here, as well as infinity and huge delays: all
    // mean no delay.
    if (!(delay_ < 1e9f)) delay_ = 0;
    time_ = rateCarry_ = distanceCarry_ = 0;
    // Movement made before playback must not count towards rateOverDistance.
    lastPosition_ = WorldPosition();
    playing_ = emitting_ = started_ = true;
    paused_ = false;
}

Vector3 ParticleSystem::WorldPosition() const {
    SceneObject* o = Owner();
    return o ? o->RawTransform()->position() : Vector3();
}

Matrix4x4 ParticleSystem::SimulationToLocal() const {
    SceneObject* o = Owner();
    if (simulationSpace == ParticleSystemSimulationSpace::Local || !o) return Matrix4x4::identity();
    return o->RawTransform()->worldToLocalMatrix();
}

void ParticleSystem::Step(float deltaTime) {
    // Shared by all the spawning of this step: rates, bursts, and the bursts after a wrap.
    budget_ = static_cast<int>(pool_.size());
    if (!paused_) {
        float dt = deltaTime * simulationSpeed;
        // Negative and NaN steps become 0: the clock never runs backwards.
        if (!(dt > 0)) dt = 0;
        dt = std::min(dt, 1e4f);
        // Aging comes before emission, so that the dead free their slots for new births and
        // newborns start the next frame at age 0, where they were born.
        Age(dt);
        if (playing_) Advance(dt);
        // A system that does not loop counts as playing until its last particle is gone.
        if (playing_ && !emitting_ && count_ == 0) playing_ = false;
    }
    SceneObject* o = Owner();
    if (!o) return;
    // Also reached while paused, so changed settings such as colours or render mode still show.
    if (auto* r = o->GetComponent<ParticleSystemRenderer>().Get()) r->Rebuild(*this);
}

void ParticleSystem::Advance(float dt) {
    if (delay_ > 0) {
        delay_ -= dt;
        if (delay_ > 0) return;
        // What is left of the step after the delay goes to the cycle: a delay of 0.1 with a step
        // of 0.25 leaves 0.15.
        dt = -delay_;
        delay_ = 0;
    }
    if (!emitting_) return;
    const float length = CycleLength(duration);
    const float from = time_, to = time_ + dt;
    if (emissionEnabled) {
        const float share = from / length;
        // Fractions of a particle carry over between steps. At a rate of 10 and steps of 0.016 s
        // each step adds 0.16, so the seventh reaches 1.12: one particle is born and 0.12 stays.
        rateCarry_ += std::max(rateOverTime.Evaluate(share, random_.value()), 0.0f) * dt;
        const Vector3 now = WorldPosition();
        distanceCarry_ += std::max(rateOverDistance.Evaluate(share, random_.value()), 0.0f) *
                          (now - lastPosition_).magnitude();
        lastPosition_ = now;
        int n = ToCount(rateCarry_, kMostParticles) + ToCount(distanceCarry_, kMostParticles);
        // A carry that became infinite or NaN would never recover by subtraction, so it restarts
        // at 0.
        rateCarry_ = std::isfinite(rateCarry_) ? rateCarry_ - std::floor(rateCarry_) : 0;
        distanceCarry_ = std::isfinite(distanceCarry_) ? distanceCarry_ - std::floor(distanceCarry_) : 0;
        // Spawning happens before time_ moves on, so the start curves are read at the time the
        // step began.
        Spawn(n);
        // Stops at the end of the cycle; bursts that belong to the next one wait for the wrap
        // below.
        EmitBursts(std::min(to, length));
    }
    time_ = to;
    if (time_ < length) return;
    if (!looping) {
        time_ = length;
        emitting_ = false;
        return;
    }
    // Keeps the overshoot: with a duration of 5, a step of 0.2 from 4.9 lands at 0.1. The firing
    // counts must be reset before EmitBursts runs again, or bursts due between 0 and 0.1 would be
    // taken as already fired.
    time_ = std::fmod(time_, length);
    std::fill(burstCycles_.begin(), burstCycles_.end(), 0);
    if (emissionEnabled) EmitBursts(time_);
}

// Fires every firing of every burst due by the time upTo (seconds into the cycle).
void ParticleSystem::EmitBursts(float upTo) {
    if (burstCycles_.size() != bursts.size()) burstCycles_.assign(bursts.size(), 0); // changed while playing
    const float length = CycleLength(duration);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        const ParticleBurst& b = bursts[i];
        int& fired = burstCycles_[i];
        const float interval = std::max(b.interval, 0.001f);
        // Bounds the firings a burst can make in one call. With cycles at 0 or below, only the end
        // of the cycle limits them otherwise.
        for (int guard = 0; guard < 10000; ++guard) {
            if (b.cycles > 0 && fired >= b.cycles) break;
            // A burst at time 1 with interval 0.5 and 3 cycles fires at 1, 1.5 and 2.
            const float at = b.time + static_cast<float>(fired) * interval;
            // A repeat that falls on the cycle's end is dropped, but a first firing gets a small
            // tolerance: a burst at 5 in a cycle of 5 still fires. A NaN time ends the loop.
            if (!(at <= upTo) || at >= length + (fired == 0 ? 1e-6f : 0.0f)) break;
            // Counted before the chance is drawn, so a firing that fails its probability is used
            // up and not tried again next step.
            ++fired;
            if (b.probability < 1 && random_.value() > b.probability) continue;
            const int lo = std::clamp(b.minCount, 0, kMostParticles);
            const int hi = std::clamp(b.maxCount, lo, kMostParticles);
            Spawn(lo == hi ? lo : random_.Range(lo, hi + 1));
        }
    }
}

void ParticleSystem::Spawn(int count) {
    // At most a pool's worth of births a step, even when they die at birth (a life of 0).
    const int room = std::min(static_cast<int>(pool_.size()) - count_, budget_);
    // Births beyond the room are lost, not queued: with 990 alive in a pool of 1000, a burst of 30
    // yields 10.
    const int n = std::min(count, room);
    budget_ -= std::max(n, 0);
    for (int i = 0; i < n; ++i) {
        CpuParticle& p = pool_[static_cast<std::size_t>(count_)];
        Born(p);
        // A particle without a life is not counted, so the next birth overwrites its slot. This
        // keeps lifetime above 0 for the division in Age.
        if (p.lifetime > 0) ++count_;
    }
}

// Fills every field, since the slot may hold a dead particle's values. The draws come from one
// seeded stream, so adding or reordering them changes what a given seed produces.
void ParticleSystem::Born(CpuParticle& p) {
    const float share = time_ / CycleLength(duration);
    Vector3 at, towards{0, 0, 1};
    if (shapeEnabled) {
        switch (shapeType) {
        case ParticleSystemShapeType::Cone: {
            Vector2 d = random_.insideUnitCircle();
            at = Vector3(d.x, d.y, 0) * radius;
            const float a = std::clamp(angle, 0.0f, 90.0f) * kDegrees;
            // The lean grows with the distance from the axis: a particle born at the centre flies
            // straight along z, one on the rim at the full angle.
            towards = Vector3(d.x * std::sin(a), d.y * std::sin(a), std::cos(a)).normalized();
            break;
        }
        case ParticleSystemShapeType::Sphere: {
            at = random_.insideUnitSphere();
            // Too near the centre there is no usable direction, so a random one is drawn. Radius
            // is applied only afterwards, so a sphere of radius 0 still throws particles in all
            // directions.
            towards = at.sqrMagnitude() > 1e-8f ? at.normalized() : random_.onUnitSphere();
            at = at * radius;
            break;
        }
        case ParticleSystemShapeType::Box:
            at = Vector3(random_.Range(-0.5f, 0.5f) * boxSize.x, random_.Range(-0.5f, 0.5f) * boxSize.y,
                         random_.Range(-0.5f, 0.5f) * boxSize.z);
            break;
        case ParticleSystemShapeType::Circle: {
            Vector2 d = random_.insideUnitCircle();
            at = Vector3(d.x, d.y, 0) * radius;
            const float m = d.magnitude();
            towards = m > 1e-6f ? Vector3(d.x / m, d.y / m, 0) : Vector3(1, 0, 0);
            break;
        }
        case ParticleSystemShapeType::Edge:
            at = Vector3(random_.Range(-1.0f, 1.0f) * radius, 0, 0);
            towards = Vector3(0, 1, 0);
            break;
        }
    }
    const float r = random_.value();
    const float speed = startSpeed.Evaluate(share, r);
    p.position = at;
    p.velocity = towards * speed;
    // World particles are placed once, at birth, and no longer follow the object. Normalising the
    // direction keeps the object's scale out of the speed.
    if (simulationSpace == ParticleSystemSimulationSpace::World && Owner()) {
        const Matrix4x4& m = Owner()->RawTransform()->localToWorldMatrix();
        p.position = m.MultiplyPoint(at);
        p.velocity = m.MultiplyVector(towards).normalized() * speed;
    }
    p.lifetime = startLifetime.Evaluate(share, random_.value());
    // NaN becomes 0, so Spawn discards the particle; infinity becomes 1e9.
    if (!(p.lifetime < 1e9f)) p.lifetime = p.lifetime > 0 ? 1e9f : 0;
    p.size = startSize.Evaluate(share, random_.value());
    p.rotation = startRotation.Evaluate(share, random_.value());
    p.angularVelocity = 0;
    p.color = startColor.Evaluate(share, random_.value());
    p.random = random_.value();
    p.age = 0;
}

void ParticleSystem::Age(float dt) {
    if (count_ == 0 || dt == 0) return;
    Vector3 pull{0, -9.81f * gravityModifier * dt, 0};
    // Gravity points down in the world, so a rotated object needs it in its own axes.
    if (simulationSpace == ParticleSystemSimulationSpace::Local && Owner())
        pull = Owner()->RawTransform()->worldToLocalMatrix().MultiplyVector(pull);
    CpuParticle* ps = pool_.data();
    for (int i = 0; i < count_;) {
        CpuParticle& p = ps[i];
        p.age += dt;
        if (!(p.age < p.lifetime)) {
            // The last living particle fills the gap and i stays put, so the moved one is aged in
            // this same step.
            p = ps[--count_];
            continue;
        }
        const float t = p.age / p.lifetime;
        p.velocity = p.velocity + pull;
        // The over-life velocity goes into this copy only; stored in p.velocity it would add up
        // step after step.
        Vector3 v = p.velocity;
        if (velocityOverLifetimeEnabled)
            v = v + Vector3(velocityX.Evaluate(t, p.random), velocityY.Evaluate(t, p.random),
                            velocityZ.Evaluate(t, p.random));
        p.position = p.position + v * dt;
        p.rotation += (rotationOverLifetimeEnabled ? rotationOverLifetime.Evaluate(t, p.random) : 0) * dt;
        ++i;
    }
}

Color ParticleSystem::ColorOf(const CpuParticle& p) const {
    if (!colorOverLifetimeEnabled) return p.color;
    return p.color * colorOverLifetime.Evaluate(Share(p.age, p.lifetime), p.random);
}

float ParticleSystem::SizeOf(const CpuParticle& p) const {
    if (!sizeOverLifetimeEnabled) return p.size;
    return p.size * sizeOverLifetime.Evaluate(Share(p.age, p.lifetime), p.random);
}

int ParticleSystem::FrameOf(const CpuParticle& p) const {
    if (!textureSheetAnimationEnabled) return 0;
    const int frames = std::clamp(tilesX, 1, 1024) * std::clamp(tilesY, 1, 1024);
    float share =
        frameOverTime.Evaluate(Share(p.age, p.lifetime), p.random) * static_cast<float>(sheetCycles);
    if (!std::isfinite(share)) return 0;
    // Only the fraction picks the frame: with 16 frames and 2 sheet cycles, a curve value of 0.75
    // gives 1.5, then 0.5, then frame 8.
    share -= std::floor(share);
    return std::clamp(ToCount(share * static_cast<float>(frames), frames), 0, frames - 1);
}

} // namespace Engine

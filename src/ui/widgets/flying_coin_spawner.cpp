/*
 * Keeps a pool of hidden coin objects, each paired with a path, and sends them off together. Play
 * starts Burst, which waits out the delay, adjusts the paths and the pool, and hands every usable
 * coin to Fly. Fly starts one tween for the path and one for the scale, and the path tween's
 * completion leads to Land, which hides the coin again. Two pieces of state block a second burst:
 * c while the delay runs and tweenCount_ while coins are in the air. Each way a flight can end
 * goes through Land, so the count stays in step with the flying flags.
 */
#include "ui/widgets/flying_coin_spawner.h"

#include "engine/math/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/shortcuts.h"

#include <cmath>

using namespace Engine;

float FlyingCoinSpawner::RandomFloat::GetValue() const {
    return Random::Range(MinValue, MaxValue);
}

std::vector<Ref<SceneObject>> FlyingCoinSpawner::coins() const {
    std::vector<Ref<SceneObject>> out;
    out.reserve(list.size());
    for (const Coin& e : list) out.push_back(e.coin);
    return out;
}

FlyingCoinSpawner::PathDescriber FlyingCoinSpawner::PathOf(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw IndexError("FlyingCoinSpawner.PathOf: no coin " + std::to_string(index));
    return list[static_cast<std::size_t>(index)].path;
}

void FlyingCoinSpawner::OnStart() {
    _lastPos = transform()->position();
    SetAmount(Amount);
}

// Moves the coin to the spawner's origin as a side effect, so call it on parked coins. The
// direction is one unit sideways and tan(angle) up, then normalised: at 30 degrees and distance 2
// the point lies about 1.73 to one side and 1 above.
Vector3 FlyingCoinSpawner::BurstPoint(const Ref<SceneObject>& coin) {
    const float side = Random::Range(0, 2) == 0 ? -1.0f : 1.0f;
    coin->transform()->localPosition({0, 0, 0});
    const Vector3 origin = coin->transform()->position();
    const float a = SpreadAngle.GetValue() * 3.1415927f / 180.0f;
    Vector2 dir{side, std::tan(a)};
    dir = dir * (1.0f / std::sqrt(dir.x * dir.x + dir.y * dir.y));
    const float distance = SpreadDistance.GetValue();
    return {origin.x + dir.x * distance, origin.y + dir.y * distance, 0};
}

// Without a coin or a target the path comes back with no points, which Burst takes as the sign to
// try again later.
FlyingCoinSpawner::PathDescriber FlyingCoinSpawner::MakePath(const Ref<SceneObject>& coin) {
    PathDescriber p;
    if (!coin || !_target) return p;
    const Vector3 end = _target->position();
    p.wayPoints.push_back(BurstPoint(coin));
    p.wayPoints.push_back(end + Vector3{Random::Range(-0.2f, 0.2f), 0, 0});
    p.wayPoints.push_back(end + Vector3{Random::Range(-0.05f, 0.05f), Random::Range(-0.05f, 0.05f), 0});
    p.duration = FlyTime.GetValue();
    p.easeType = EaseType;
    p.originalScale = _originalScale;
    return p;
}

// Shrinking drops from the front, so the remaining coins move down: going from 8 to 5 removes
// indices 0 to 2, and PathOf(0) then describes the former coin 3. Amount is stored even when there
// is no prefab, so the next burst can still fill the pool.
void FlyingCoinSpawner::SetAmount(std::int32_t m) {
    if (m < 0) m = 0;
    Amount = m;
    const auto want = static_cast<std::size_t>(m);
    if (want < list.size()) {
        const std::size_t drop = list.size() - want;
        for (std::size_t i = 0; i < drop; ++i) {
            // Landing comes before Destroy so that the tweens are killed and the flight is
            // uncounted while the entry still exists.
            Land(list[i], false); // a coin taken away in flight has landed
            if (list[i].coin) SceneObject::Destroy(list[i].coin);
        }
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
        return;
    }
    if (!prefab) return;
    while (list.size() < want) {
        Ref<SceneObject> coin = prefab->Instantiate();
        coin->transform()->SetParent(transform(), true);
        coin->transform()->localPosition({0, 0, 0});
        coin->transform()->localRotation(Quaternion::identity());
        // Read before MakePath, which copies it into the path as the size each flight starts from.
        _originalScale = coin->transform()->localScale().x;
        coin->SetActive(false);
        Coin entry;
        entry.coin = coin;
        entry.path = MakePath(coin);
        list.push_back(std::move(entry));
    }
}

void FlyingCoinSpawner::SetTarget(Ref<SceneObject> go) {
    if (!go || go->transform() == _target) return;
    _target = go->transform();
    _init = true;
}

void FlyingCoinSpawner::Play() {
    // A burst still waiting shows only in c, as tweenCount_ stays 0 until the first coin takes
    // off.
    if (!_target || tweenCount_ >= 1 || !isActiveAndEnabled() || c) return;
    c = StartSequence(Burst(Ref<FlyingCoinSpawner>(this), Delay.GetValue()));
}

Sequence FlyingCoinSpawner::Burst(Ref<FlyingCoinSpawner> self, float delay) {
    co_await Seconds(delay);
    // The spawner may have gone during the wait, so self is tested before anything is touched.
    if (!self) co_return;
    self->RefreshPaths();
    self->SetAmount(self->Amount);
    for (std::size_t i = 0; i < self->list.size(); ++i) {
        Coin& entry = self->list[i];
        if (!entry.coin) continue;
        // Made before a target existed: its path is made now.
        if (entry.path.wayPoints.empty()) entry.path = self->MakePath(entry.coin);
        if (entry.path.wayPoints.empty()) continue;
        entry.coin->SetActive(true);
        self->Fly(entry);
    }
    self->c = nullptr;
}

// Paths hold world positions, so a spawner that has moved needs new burst points; the other two
// points depend on the target and stay. Moves shorter than 0.00001 units are ignored.
void FlyingCoinSpawner::RefreshPaths() {
    const Vector3 now = transform()->position();
    const Vector3 d = now - _lastPos;
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
    for (Coin& e : list)
        if (e.coin && !e.path.wayPoints.empty()) e.path.wayPoints[0] = BurstPoint(e.coin);
    _lastPos = now;
}

void FlyingCoinSpawner::Fly(Coin& entry) {
    Ref<Transform> t = entry.coin->transform();
    // A reused coin still has the place and shrunken size of its last flight, so both are reset
    // before the tweens start. A scale of 0.9 shrinks to 0.6 on the way.
    t->localPosition({0, 0, 0});
    const float s = entry.path.originalScale;
    t->localScale({s, s, s});
    entry.scale = ShortcutExtensions::DOScale(t, Vector3{s, s, s} * (1 / 1.5f), entry.path.duration);
    entry.move = ShortcutExtensions::DOPath(t, entry.path.wayPoints, entry.path.duration)
                     ->SetEase(entry.path.easeType);
    entry.flying = true;
    ++tweenCount_;
    Ref<FlyingCoinSpawner> self(this);
    Ref<SceneObject> coin = entry.coin;
    // Looks the coin up by object, since SetAmount can shift or reallocate the list during the
    // flight and leave a captured entry reference dangling.
    entry.move->OnComplete([self, coin] {
        if (!self) return;
        for (Coin& e : self->list)
            if (e.coin == coin) self->Land(e, true);
    });
}

void FlyingCoinSpawner::Land(Coin& entry, bool hide) {
    // Makes a second call for the same flight harmless: the count drops once per takeoff.
    if (!entry.flying) return;
    entry.flying = false;
    --tweenCount_;
    if (entry.move) entry.move->Kill();
    if (entry.scale) entry.scale->Kill();
    entry.move = entry.scale = nullptr;
    if (hide && entry.coin) entry.coin->SetActive(false);
}

void FlyingCoinSpawner::OnUpdate() {
    // A coin that vanished without being landed would hold the count above 0 and make Play refuse.
    if (tweenCount_ <= 0) return;
    for (Coin& e : list)
        if (e.flying && !e.coin) Land(e, false); // destroyed in flight: it has landed
}

void FlyingCoinSpawner::OnDisable() {
    if (c) StopSequence(c);
    c = nullptr;
    for (Coin& e : list) Land(e, true);
    tweenCount_ = 0;
}

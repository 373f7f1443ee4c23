/*
 * Turns pointer input and physics contacts into names, forces and callbacks for scripts. The tap
 * and cast parts build a ray from a camera and hand back the name of what it hits, while the
 * jumper drives a rigid body found at start and reports collisions through one static callback.
 * Cameras and bodies may be absent: the casts then give an empty answer, whereas the jumper
 * throws.
 */
#include "scenes/minigame/minigame_parts.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/physics/collider.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "render/settings/render_pipeline_setting_manager.h"

using namespace Engine;

namespace {

// The primary pointer is the first finger (the mouse plays finger 0).
const Touch* Primary() {
    const auto& touches = Input::Touches();
    return touches.empty() ? nullptr : &touches.front();
}

} // namespace

namespace Game::MoleGame {

void MoleClickRay::OnUpdate() {
    const Touch* t = Primary();
    // The Began phase lasts one frame, so a tap is reported once however long the finger stays
    // down.
    if (!t || t->phase != TouchPhase::Began) return;
    auto cam = Camera::main();
    if (!cam) return;
    const Vector2 p = t->position;
    const Engine::Ray ray = cam->ScreenPointToRay({p.x, p.y, 0});
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit) || !hit.collider) return;
    if (moleClickFunc) moleClickFunc(hit.collider->sceneObject()->name());
}

} // namespace Game::MoleGame

// ---- JumpPlayer ----

void JumpPlayer::OnStart() {
    Body = transform();
    rigidbody_ = GetComponent<Rigidbody>();
    if (rigidbody_) rigidbody_->centerOfMass({0, 0, 0});
}

// The reference found at start can outlast the body itself, hence the IsAlive test on each use.
// Jump and ResetVelocity also throw when called before OnStart.
Rigidbody* JumpPlayer::Body_() const {
    if (!rigidbody_ || !rigidbody_->IsAlive())
        throw StateError("JumpPlayer on '" + name() + "': the object has no rigid body");
    return rigidbody_.Get();
}

void JumpPlayer::Jump(Vector3 dir, float interval) {
    const float m = dir.magnitude();
    // A direction of almost no length counts as zero, which avoids a division by zero and leaves a
    // jump straight up. Otherwise, with dir (3, 0, 4), interval 0.8, Factor 2 and the default
    // UPForce, the unit vector is (0.6, 0, 0.8) and the change (0.96, 4, 1.28).
    const Vector3 unit = m > 1e-5f ? dir / m : Vector3{};
    Body_()->AddForce(UPForce + unit * interval * Factor, ForceMode::VelocityChange);
}

void JumpPlayer::ResetVelocity() {
    Rigidbody* body = Body_();
    body->velocity({0, 0, 0});
    body->angularVelocity({0, 0, 0});
}

void JumpPlayer::OnCollisionEnter(const Ref<Collision>& collision) {
    auto info = MakeRef<CollisionInfo>();
    info->Transform = collision->transform();
    const int n = collision->GetContacts(contacts_, 4);
    const Vector3 off = contacts_[0].normal - Vector3{0, 1, 0};
    // The squared difference allows the normal to be off by about 0.00001. A tilt of 0.01 gives
    // about 0.0001 and fails.
    info->TopOfCell = n == 1 && Vector3::Dot(off, off) < 9.99999944e-11f;
    if (OnCollisionEnterAction_) OnCollisionEnterAction_(info);
}

// ---- RayCastHelper ----

void RayCastHelper::OnEnable() {
    // The camera is looked up on enabling, so a later change of the manager's camera is seen after
    // the component is enabled again.
    auto manager = RPS::RenderPipelineSettingManager::Instance();
    camera_ = manager ? manager->managedCamera() : nullptr;
}

bool RayCastHelper::Ray(float x, float y, int layer, Engine::Ray& ray, float& length) const {
    // Checked before the camera, so a bad layer throws even when there is no camera. The range
    // also keeps the callers' 1 << layer within an int.
    if (layer < 0 || layer > 31)
        throw ArgumentError("RayCastHelper: layer " + std::to_string(layer) +
                            " is not a layer number (0 to 31)");
    if (!camera_ || !camera_->IsAlive()) return false;
    ray = camera_->ScreenPointToRay({x, y, 0});
    length = camera_->farClipPlane();
    return true;
}

std::string RayCastHelper::GetRayCastObj(float x, float y, int layer) {
    Engine::Ray ray;
    float length = 0;
    if (!Ray(x, y, layer, ray, length)) {
        Log::Plain("Raycast Camera is NULL!");
        return "None";
    }
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit, length, 1 << layer) || !hit.collider) return "None";
    return hit.collider->sceneObject()->name();
}

std::vector<std::string> RayCastHelper::GetRayCastAll(float x, float y, int layer) {
    Engine::Ray ray;
    float length = 0;
    if (!Ray(x, y, layer, ray, length)) {
        Util::DebugTools::DebugHelper::Log("Raycast Camera is NULL!");
        return {};
    }
    const int n = Physics::RaycastNonAlloc(ray.origin, ray.direction, hits_, 5, length, 1 << layer);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Hits without a live collider or owner are skipped, so there can be fewer names than
        // hits.
        if (Collider* c = hits_[i].collider.Get(); c && c->Owner()) names.push_back(c->Owner()->name());
        hits_[i].collider = nullptr; // the buffer holds no collider between casts
    }
    return names;
}

// ---- AndroidTouch ----

void AndroidTouch::OnUpdate() {
    const Touch* t = Primary();
    if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
    // With an axis value of 0.5, speed 10 and a frame of 0.02 s the object moves 0.1 units.
    transform()->Translate({Input::GetAxis("Mouse X") * m_Speed * Time::deltaTime(), 0, 0}, true);
}

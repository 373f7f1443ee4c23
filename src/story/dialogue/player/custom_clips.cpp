/*
 * Builds the custom clips' behaviours and steps them while the timeline plays. Each
 * CreateBehaviour copies its asset's fields into a new behaviour and hands it to GetTrack, which
 * stores it as the clip's m_track. For the moving and pinning clips, OnBehaviourPlay fixes the
 * start points or the bone, and PrepareFrame then places the object on each evaluated frame. Since
 * fields are copied when the behaviour is made, a later change to the asset waits for the next
 * one, while a change to m_track acts on the current one.
 */
#include "story/dialogue/player/custom_clips.h"

#include "engine/animation/animator.h"
#include "engine/math/quaternion.h"
#include "engine/math/random.h"

#include <algorithm>

namespace Util::TimelinePlayer {

using namespace Engine;

namespace {

// Lets an exposed reference name either a scene object or one of its components. A component
// without an owner gives none, like any other kind of object.
Ref<SceneObject> ObjectOf(const Ref<Object>& o) {
    if (auto so = Cast<SceneObject>(o)) return so;
    if (auto c = Cast<Component>(o); c && c->Owner()) return Ref<SceneObject>(c->Owner());
    return nullptr;
}

Ref<Transform> TransformOf(const Ref<Object>& o) {
    if (auto t = Cast<Transform>(o)) return t;
    if (auto so = ObjectOf(o)) return so->transform();
    return nullptr;
}

Ref<AnimationControl> ControlOf(const Ref<Object>& o) {
    if (auto a = Cast<AnimationControl>(o)) return a;
    if (auto so = ObjectOf(o)) return so->GetComponent<AnimationControl>();
    return nullptr;
}

/// The named bone of a character, or the character's own transform.
Ref<Transform> BoneOf(const Ref<AnimationControl>& c, const std::string& name) {
    if (!c) return nullptr;
    if (Ref<Transform> b = c->GetBone(name)) return b;
    return c->transform();
}

// Blanks inside the text stay: " Left Hand " becomes "Left Hand". Text of blanks alone becomes
// empty.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

} // namespace

// ---- move ----

void ObjectMoveTrack::OnBehaviourPlay(const Ref<Playable>&, const FrameData&) {
    if (!m_go) return;
    Ref<Transform> t = m_go->transform();
    // Read in the same space, local or world, that PrepareFrame writes; mixing the two would make
    // the object jump on its first frame.
    if (m_startWithCurPos) m_startPos = m_isLocal ? t->localPosition() : t->position();
    if (m_isLookAt) {
        // PrepareFrame carries the goal m_dis further along this unit vector: from (0,0,0) to
        // (4,0,0) with m_dis 1 and no offset, the goal is (5,0,0).
        m_dir = (m_endPos - m_startPos).normalized();
        const Vector3 v = m_endPos + m_offestPos - m_startPos;
        // The height difference is dropped, so the object turns towards its goal without tilting
        // up or down.
        t->LookAt(m_startPos + Vector3{v.x, 0, v.z});
    }
}

void ObjectMoveTrack::PrepareFrame(const Ref<Playable>& playable, const FrameData&) {
    // Written as a negated comparison so that a zero, negative or NaN m_time never reaches the
    // division below.
    if (!m_go || !(m_time > 0)) return;
    const float t = static_cast<float>(playable->time());
    const Vector3 goal = m_endPos + m_offestPos + m_dir * m_dis;
    // The clamp keeps an overshooting curve between start and goal. With a linear curve, m_time 2
    // and time 1, f is 0.5 and the object is halfway.
    const float f = std::clamp(m_curve.Evaluate(t / m_time), 0.0f, 1.0f);
    const Vector3 p = Vector3::Lerp(m_startPos, goal, f);
    if (m_isLocal)
        m_go->transform()->localPosition(p);
    else
        m_go->transform()->position(p);
}

Ref<PlayableBehaviour> ObjectMoveTrackAsset::CreateBehaviour(const Ref<PlayableDirector>& d) {
    auto b = MakeRef<ObjectMoveTrack>();
    b->m_go = ObjectOf(m_target.Resolve(d));
    if (!b->m_go) b->m_go = target;
    b->m_startWithCurPos = m_isStartWithCurPos;
    b->m_startPos = m_startPos;
    b->m_endPos = m_endPos;
    b->m_offestPos = m_offestPos;
    b->m_dis = m_dis;
    b->m_curve = m_curve;
    b->m_time = m_time;
    b->m_isLocal = m_isLocal;
    b->m_isLookAt = m_isLookAt;
    return GetTrack(d, b);
}

// ---- curve move ----

void ObjectCurveMoveTrack::OnBehaviourPlay(const Ref<Playable>&, const FrameData&) {
    // Both ends are sampled once here, so characters that move during the flight do not bend its
    // path.
    if (!m_startControl) return;
    m_startPos = BoneOf(m_startControl, m_startBoneName)->position();
    if (!m_endControl) return;
    m_endPos = BoneOf(m_endControl, m_endBoneName)->position();
    if (m_go) m_go->transform()->position(m_startPos);
    const float d = Vector3::Distance(m_startPos, m_endPos);
    const Vector3 n = (m_endPos - m_startPos).normalized();
    const float r = Random::value();
    // The control point lies 80% along the way and is raised by a fifth of the distance, with a
    // random shift in x. From (0,0,0) to (10,0,0) with r 0.7 it is (8,0,0) + (2,2,0) = (10,2,0).
    m_curvePos = m_startPos + n * d * 0.8f + Vector3{d * 0.4f * (r - 0.2f), d * 0.2f, 0};
}

void ObjectCurveMoveTrack::PrepareFrame(const Ref<Playable>& playable, const FrameData&) {
    if (!m_startControl || !m_endControl || !m_go || !(m_time > 0)) return;
    const float t = static_cast<float>(playable->time());
    const float u = m_curve.Evaluate(std::min(1.0f, t / m_time));
    // Two interpolations blended by a third give a quadratic Bezier curve: u 0 is the start, u 1
    // the end, and the control point only pulls the path.
    const Vector3 a = Vector3::Lerp(m_startPos, m_curvePos, u);
    const Vector3 b = Vector3::Lerp(m_curvePos, m_endPos, u);
    m_go->transform()->position(Vector3::Lerp(a, b, u));
}

Ref<PlayableBehaviour> ObjectCurveMoveTrackAsset::CreateBehaviour(const Ref<PlayableDirector>& d) {
    auto b = MakeRef<ObjectCurveMoveTrack>();
    b->m_go = ObjectOf(m_target.Resolve(d));
    if (!b->m_go) b->m_go = target;
    // Characters set by BindCurveMoveTrack are read here, so they must be set before the graph is
    // built.
    b->m_startControl = m_startTransform ? m_startTransform : ControlOf(m_moveStart.Resolve(d));
    b->m_endControl = m_endTransform ? m_endTransform : ControlOf(m_moveEnd.Resolve(d));
    b->m_startBoneName = Trim(m_startBone);
    b->m_endBoneName = Trim(m_endBone);
    b->m_curve = m_curve;
    b->m_time = m_time;
    b->m_isCurve = m_isCurve;
    return GetTrack(d, b);
}

// ---- pin to a bone ----

void ObjectSetPosTrack::OnBehaviourPlay(const Ref<Playable>&, const FrameData&) {
    if (!m_go) return;
    // A given transform wins over a character's bone. With neither, m_bone keeps what it had.
    if (m_targetTrans)
        m_bone = m_targetTrans;
    else if (m_target)
        m_bone = BoneOf(m_target, m_name);
    if (!m_bone) return;
    if (m_isParent) {
        // The local values are reset after the parent changes, since they are relative to it; the
        // object then sits exactly on the bone.
        m_go->SetParent(m_bone, false);
        m_go->localPosition(Vector3{});
        m_go->localRotation(Quaternion{});
        m_go->localScale(Vector3{1, 1, 1});
    } else {
        m_go->position(m_bone->position());
    }
}

void ObjectSetPosTrack::PrepareFrame(const Ref<Playable>&, const FrameData&) {
    // A parented object follows through the hierarchy and needs no work per frame. Otherwise
    // position and scale follow with m_isBind and rotation with m_isRot, independently of each
    // other.
    if (m_isParent || !m_go || !m_bone) return;
    if (m_isBind) {
        m_go->position(m_bone->position());
        m_go->localScale(m_bone->localScale());
    }
    if (m_isRot) m_go->rotation(m_bone->rotation());
}

Ref<PlayableBehaviour> ObjectSetPosTrackAsset::CreateBehaviour(const Ref<PlayableDirector>& d) {
    auto b = MakeRef<ObjectSetPosTrack>();
    b->m_isBind = m_isBind;
    b->m_isRot = m_isRot;
    b->m_isParent = m_isParent;
    b->m_go = TransformOf(m_go.Resolve(d));
    if (auto t = TransformOf(m_targetTrans.Resolve(d))) b->m_targetTrans = t;
    if (auto c = ControlOf(target.Resolve(d))) b->m_target = c;
    b->m_name = m_boneName;
    return GetTrack(d, b);
}

// ---- call-back and event ----

void TimeLineCallBackTrack::Run() {
    // Called from both the start and every frame; the flag lets only the first call through. It is
    // set even when no action is bound, so an action given to this behaviour later does not run.
    if (m_isAction) return;
    m_isAction = true; // once per graph, even when the action fails
    if (m_action) m_action();
}

void TimeLineCallBackTrack::OnBehaviourPlay(const Ref<Playable>&, const FrameData&) {
    Run();
}

void TimeLineCallBackTrack::PrepareFrame(const Ref<Playable>&, const FrameData&) {
    Run();
}

Ref<PlayableBehaviour> TimeLineCallBackAsset::CreateBehaviour(const Ref<PlayableDirector>& d) {
    auto b = MakeRef<TimeLineCallBackTrack>();
    b->m_action = m_action;
    return GetTrack(d, b);
}

Ref<PlayableBehaviour> TimeLineEventTrackAsset::CreateBehaviour(const Ref<PlayableDirector>& d) {
    auto b = MakeRef<TimeLineEventTrack>();
    b->m_arg1 = m_arg1;
    b->m_arg2 = m_arg2;
    return GetTrack(d, b);
}

} // namespace Util::TimelinePlayer

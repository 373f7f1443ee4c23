/*
 * Plays and queries a character's animations through its Animator, and keeps a name-to-clip table
 * for the controller in use. AnimationControl holds two such tables: the one built at creation and
 * the current one, which ChangeAnimator replaces and ResetAnimatorStroage puts back.
 * AnimatorStateMachine finds or adds the control and passes it state changes, which go on to the
 * current table. AnimatorListener_State instead passes them to callbacks on a listener component.
 * OnCreate has to run before the members that need an Animator, since those throw without one.
 */
#include "story/character/animation_control.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/scene/scene_object.h"

using namespace Engine;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

const char* StroageTypeName(AnimationStroageType t) {
    return t == AnimationStroageType::NormalStroage ? "NormalStroage" : "OverrideStroage";
}

} // namespace

// Searches the table in order. A miss is logged with the table's type and the object's name and
// gives a null reference, so callers must test the result.
Ref<AnimationClip> AnimationStroage::GetClip(const std::string& name) const {
    for (const auto& [n, clip] : m_dic)
        if (n == name) return clip;
    DebugHelper::Log(std::string(StroageTypeName(GetStroageType())) + " |  " +
                         (m_animator ? m_animator->sceneObject()->name() : std::string()) +
                         " | AnimationStroage : not find AnimationClip name = " + name,
                     DebugTypeEnum::Base);
    return {};
}

float AnimationStroage::GetClipTime(const std::string& name) const {
    auto clip = GetClip(name);
    // -1 marks an unknown clip, as 0 could be a real length. AnimationControl::GetClipTime gives 0
    // when there is no table at all.
    return clip ? clip->Duration() : -1.0f;
}

Ref<AnimationStroage> AnimationStroage::CreateStroage(const Ref<Animator>& animator) {
    auto s = MakeRef<NormalAnimationStroage>();
    // Both fields must be set before Create, which reads its clips from m_rac. Keeping the
    // controller also lets ResetAnimatorStroage restore it later.
    s->m_animator = animator;
    s->m_rac = animator ? animator->runtimeAnimatorController() : Ref<RuntimeAnimatorController>();
    s->Create(animator);
    return s;
}

bool NormalAnimationStroage::Create(const Ref<Animator>&) {
    // No controller is not an error: the table stays empty and lookups find nothing.
    if (!m_rac) return true;
    for (const auto& clip : m_rac->animationClips()) {
        if (!clip) continue;
        bool present = false;
        // A controller may list one clip several times. The first clip of a name is kept and later
        // ones are ignored.
        for (const auto& [n, c] : m_dic) present = present || n == clip->name();
        if (!present) m_dic.emplace_back(clip->name(), clip);
    }
    return true;
}

// Compares with clip names, so a state is known here only if it is named after its clip. Unlike
// GetClip, a miss is not logged.
bool NormalAnimationStroage::HaveState(const std::string& name) const {
    for (const auto& [n, c] : m_dic)
        if (n == name) return true;
    return false;
}

// State info is matched by name test, so each known name is tried in turn. A state that matches no
// clip name gives an empty string.
std::string NormalAnimationStroage::GetStateName(const AnimatorStateInfo& info) const {
    for (const auto& [n, c] : m_dic)
        if (info.IsName(n)) return n;
    return {};
}

// ---------------------------------------------------------------------------------------------

void AnimationControl::OnCreate() {
    // Without a running game nothing is set up: the animator stays null, and members that call
    // Need will throw.
    if (!GameStart::Instance()) return;
    m_animator = GetComponent<Animator>();
    // Keeps the animation running while the character is out of view, so its states go on
    // changing.
    if (m_animator) m_animator->cullingMode(AnimatorCullingMode::AlwaysAnimate);
    // Both start as the same object; they part when ChangeAnimator builds a new table.
    m_clipStroage = m_startStroage = AnimationStroage::CreateStroage(m_animator);
    // Collected once. Renderers added to the character later are not reached by SetEnableKey or
    // SetEnablePass.
    for (const auto& r : sceneObject()->GetComponentsInChildren<Renderer>()) m_renderer.push_back(r);
}

void AnimationControl::OnDestroy() {
    m_action = {};
    // While both references point to one table, it must be told only once, so the start table is
    // handled here only when it differs.
    if (m_startStroage && m_startStroage.Get() != m_clipStroage.Get()) m_startStroage->OnDestroy();
    if (m_clipStroage) m_clipStroage->OnDestroy();
    m_startStroage = {};
    m_clipStroage = {};
    // A held override controller keeps its bundle loaded until its handle goes.
    if (_hander) _hander->Release();
    _hander = {};
}

// For members that cannot do their work without an Animator: it throws an error naming the object.
// Members that test m_animator themselves skip quietly instead.
Animator& AnimationControl::Need() const {
    if (!m_animator) throw NullError("AnimationControl on " + sceneObject()->name() + " has no Animator");
    return *m_animator;
}

// Built on first use by GetBone or GetBones, and again after ReleaseBone; further calls do
// nothing.
void AnimationControl::CreateBoneControl() {
    if (m_boneControl) return;
    m_boneControl = MakeRef<BoneControl>();
    m_boneControl->Init(transform());
}

void AnimationControl::ReleaseBone() {
    if (!m_boneControl) return;
    m_boneControl->Release();
    m_boneControl = {};
}

// Swaps in the controller loaded under the given name. The start table is left alone, so
// ResetAnimatorStroage can undo the swap.
void AnimationControl::ChangeAnimator(const std::string& name) {
    Animator& a = Need();
    // One handle is held at a time, so the previous one must be given up before its reference is
    // overwritten.
    if (_hander) _hander->Release();
    _hander = Util::Resource::ResourceHelper::UnSafeLoadAOC(name);
    Ref<RuntimeAnimatorController> aoc;
    // If the load fails or the object is of another type, aoc stays null, and the animator is left
    // with no controller and an empty table.
    if (_hander)
        aoc = Ref<RuntimeAnimatorController>(dynamic_cast<RuntimeAnimatorController*>(_hander->obj.Get()));
    a.runtimeAnimatorController(aoc);
    // Must follow the assignment above, because CreateStroage reads the controller from the
    // animator.
    m_clipStroage = AnimationStroage::CreateStroage(m_animator);
}

// Puts back the controller and table from creation. The loaded handle is not released here; that
// waits for the next ChangeAnimator or OnDestroy.
void AnimationControl::ResetAnimatorStroage() {
    if (m_animator && m_startStroage) m_animator->runtimeAnimatorController(m_startStroage->m_rac);
    m_clipStroage = m_startStroage;
}

float AnimationControl::GetClipTime(const std::string& name) const {
    return m_clipStroage ? m_clipStroage->GetClipTime(name) : 0.0f;
}

Ref<AnimationClip> AnimationControl::GetClip(const std::string& name) const {
    return m_clipStroage ? m_clipStroage->GetClip(name) : Ref<AnimationClip>();
}

void AnimationControl::ChangePlaySpeed(float mult) {
    if (m_animator) m_animator->speed(mult);
}

Ref<Transform> AnimationControl::GetBone(const std::string& name) {
    CreateBoneControl();
    return m_boneControl->GetBone(name);
}

std::vector<Ref<Transform>> AnimationControl::GetBones(const std::vector<Ref<Transform>>& ts) {
    CreateBoneControl();
    return m_boneControl->GetBonesOf(ts);
}

void AnimationControl::SetTime(float t) {
    Need();
    playbackTime = t;
}

void AnimationControl::StopPlayback() {
    Need();
}

// Applies to the current table alone; a table made later by ChangeAnimator does not inherit the
// mode.
void AnimationControl::SetStroageMode(OverrideAnimationStroageWorkMode mode) {
    if (m_clipStroage) m_clipStroage->SetWorkMode(mode);
}

bool AnimationControl::IsState(const std::string& name) const {
    return m_animator && m_animator->GetCurrentAnimatorStateInfo(0).IsName(name);
}

void AnimationControl::Play(const std::string& name, float speed) {
    PlayAnimationAtTime(name, 0, speed);
}

void AnimationControl::PlayAnimationAtTime(const std::string& name, float time, float speed) {
    Animator& a = Need();
    // The speed belongs to the animator, not to this one state, so it stays in force until
    // something sets it again.
    a.speed(speed);
    a.Play(name, 0, time);
}

AnimationStateInfo AnimationControl::GetCurClipState() const {
    AnimationStateInfo out;
    // Without an animator the caller gets a default-made state rather than an exception.
    if (!m_animator) return out;
    auto info = m_animator->GetCurrentAnimatorStateInfo(0);
    out.m_clipName = m_clipStroage ? m_clipStroage->GetStateName(info) : std::string();
    // Normalised time, measured in clip lengths rather than seconds.
    out.m_time = info.normalizedTime;
    return out;
}

std::string AnimationControl::GetInfoStateName(const AnimatorStateInfo& info) const {
    return m_clipStroage ? m_clipStroage->GetStateName(info) : std::string();
}

void AnimationControl::CrossPlay(const std::string& name, float time, float speed) {
    // An unknown name is ignored without a log. The test comes before Need, so it leaves the
    // current speed and state untouched.
    if (!m_clipStroage || !m_clipStroage->HaveState(name)) return;
    Animator& a = Need();
    a.speed(speed);
    a.CrossFade(name, time, 0, 0);
}

// Switches a shader keyword on the materials of the collected renderers, skipping empty references
// to either.
void AnimationControl::SetEnableKey(const std::string& key, bool enable) {
    for (const auto& r : m_renderer) {
        if (!r) continue;
        for (const auto& m : r->materials()) {
            if (!m) continue;
            if (enable)
                m->EnableKeyword(key);
            else
                m->DisableKeyword(key);
        }
    }
}

void AnimationControl::SetEnablePass(const std::string& lightMode, bool enable) {
    for (const auto& r : m_renderer) {
        if (!r) continue;
        for (const auto& m : r->materials())
            if (m) m->SetShaderPassEnabled(lightMode, enable);
    }
}

void AnimationControl::SetInt(const std::string& name, int value) {
    if (m_animator) m_animator->SetInteger(name, value);
}
void AnimationControl::SetBool(const std::string& name, bool value) {
    if (m_animator) m_animator->SetBool(name, value);
}
void AnimationControl::SetTrigger(const std::string& name) {
    if (m_animator) m_animator->SetTrigger(name);
}
void AnimationControl::EnableAnimator(bool enabled) {
    Need().enabled(enabled);
}
void AnimationControl::ReBuildBone() {
    Need().Rebind();
}

void AnimationControl::OnStateEnter(const AnimatorStateInfo& info) {
    if (m_clipStroage) m_clipStroage->OnStateEnter(info);
}
void AnimationControl::OnStateExit(const AnimatorStateInfo& info) {
    if (m_clipStroage) m_clipStroage->OnStateExit(info);
}

void AnimationControl::OnAnimationEvent(std::string name) {
    // Events that arrive with no handler set, as after OnDestroy, are dropped.
    if (m_action) m_action(std::move(name));
}

// ---------------------------------------------------------------------------------------------

void AnimatorStateMachine::Init(const Ref<Animator>& animator) {
    // Binds to the first animator it gets; later calls return at once, so OnStateEnter can call
    // this each time.
    if (m_animator || !animator) return;
    m_animator = animator;
    m_controller = animator->GetComponent<AnimationControl>();
    // Adds the control if the object has none, so a state machine works without one placed
    // beforehand.
    if (!m_controller) m_controller = animator->sceneObject()->AddComponent<AnimationControl>();
    m_controller->SetStroageMode(m_mode);
}

void AnimatorStateMachine::OnStateEnter(const Ref<Animator>& animator, const AnimatorStateInfo& info, int) {
    Init(animator);
    // A repeated enter for the state already current is not passed on.
    if (info.shortNameHash == m_curStateID) return;
    m_curStateID = info.shortNameHash;
    if (m_controller) m_controller->OnStateEnter(info);
}

void AnimatorStateMachine::OnStateExit(const Ref<Animator>&, const AnimatorStateInfo& info, int) {
    // Only the exit of the current state counts. In a cross-fade that enters 11, then 22, and then
    // exits 11, the late exit is ignored and 22 stays current.
    if (!m_controller || info.shortNameHash != m_curStateID) return;
    // Zero stands for no current state, so entering the same state again is reported once more.
    m_curStateID = 0;
    m_controller->OnStateExit(info);
}

// Keeps no state of its own: the listener is looked up on each event, and without one, or without
// a callback set, the event is dropped.
void AnimatorListener_State::OnStateEnter(const Ref<Animator>& animator, const AnimatorStateInfo& info,
                                          int layer) {
    if (!animator) return;
    auto l = animator->GetComponent<AnimatorListener>();
    if (l && l->OnStateEnter) l->OnStateEnter(animator, info, layer);
}

void AnimatorListener_State::OnStateExit(const Ref<Animator>& animator, const AnimatorStateInfo& info,
                                         int layer) {
    if (!animator) return;
    auto l = animator->GetComponent<AnimatorListener>();
    if (l && l->OnStateExit) l->OnStateExit(animator, info, layer);
}

/*
 * Runs a layered state machine and writes the blended result to bones and blend shapes. UpdateAll,
 * hooked in after the frame's updates, calls Update on the enabled animators; Update steps the
 * layers in order (time, events, fades, transitions, behaviour notices), then Pose samples the
 * playing clips into shared bindings and writes those out. Build makes the per-layer data from the
 * controller and has to run before a layer is stepped, so Play, CrossFade and Update call it on
 * demand. Behaviours and events run in the middle of a step and may destroy or disable the
 * animator, hence the repeated IsAlive tests.
 */
#include "engine/animation/animator.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/reflect/type_info.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

namespace Engine {

namespace {

// The registered animators in no fixed order. Each one's registryIndex_ is its position here,
// which lets it leave without a search.
std::vector<Animator*>& Live() {
    static std::vector<Animator*> v;
    return v;
}

// Animators run after the updates and before the late updates.
void Hook() {
    // Each OnEnable comes through here; without the flag UpdateAll would be added again and
    // animators would advance several times a frame.
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    FrameLoop::AfterUpdate().Add([] { Animator::UpdateAll(); });
}

/// One animated value: a bone's position, rotation or scale, or a blend shape's weight.
struct Binding {
    // Null when the path or its skinned renderer was not found; such a binding stays in the list
    // and is passed over.
    Ref<Transform> bone;
    Ref<SkinnedMeshRenderer> skin; ///< blend shapes
    BoneProperty property = BoneProperty::Position;
    int shape = 0;
    std::string path;
    float bound[4] = {0, 0, 0, 1}; ///< the value when bound
    float value[4] = {0, 0, 0, 1}; ///< this frame's pose
    float acc[4] = {0, 0, 0, 0};   ///< a layer's weighted sum
    // Sum of the weights that went into acc for the layer at hand. Pose fills what it lacks to 1
    // with the bound value.
    float accW = 0;
    bool touched = false;
};

/// A playing state of one layer.
struct Playing {
    int state = -1;
    double time = 0; ///< seconds played (unwrapped)
    Ref<AnimationClip> clip;
    // Indices into Impl::bindings, filled when the clip is first sampled and refilled when the
    // count differs from the clip's bone curves.
    std::vector<int> curveBinding; ///< binding of each bone curve of clip
};

// While fading, current is the state being left and next the one being entered; otherwise next is
// empty.
struct LayerRun {
    Playing current, next;
    /// The behaviours of the current state were told that it was entered.
    bool entered = false;
    bool fading = false;
    double fadeLength = 0, fadeTime = 0;
    float weight = 1;
};

// A state without a clip has length 0, so callers test the result before dividing by it.
float Length(const Ref<AnimationClip>& c) {
    return c ? c->Duration() : 0;
}

} // namespace

struct Animator::Impl {
    std::vector<Binding> bindings;
    std::map<std::pair<std::string, int>, int> bindingAt; ///< (path, property or 4 + shape)
    std::vector<LayerRun> layers;
    // Behaviour instances: per layer, per state.
    std::vector<std::vector<std::vector<Ref<StateMachineBehaviour>>>> behaviours;
    std::vector<std::string> warned;
    bool built = false;
};

// Both the bare state name and the one qualified by its layer match.
bool AnimatorStateInfo::IsName(const std::string& name) const noexcept {
    const std::int32_t h = Internal::NameHash(name);
    return h == shortNameHash || h == fullPathHash;
}

bool AnimatorStateInfo::IsTag(const std::string& tag) const noexcept {
    return Internal::NameHash(tag) == tagHash;
}

Animator::Animator()
    : impl_(std::make_unique<Impl>()) {}

Animator::~Animator() {
    if (registryIndex_ >= 0) {
        auto& v = Live();
        // The last entry moves into the freed slot and learns its new index: with A, B, C
        // registered, removing A leaves C, B and gives C index 0.
        v[static_cast<std::size_t>(registryIndex_)] = v.back();
        v.back()->registryIndex_ = registryIndex_;
        v.pop_back();
    }
}

std::int32_t Animator::StringToHash(const std::string& name) noexcept {
    return Internal::NameHash(name);
}

// A controller without layers does not count as initialized.
bool Animator::isInitialized() const noexcept {
    const AnimatorController* m = controller_ ? controller_->Machine() : nullptr;
    return m && !m->layers.empty();
}

void Animator::runtimeAnimatorController(const Ref<RuntimeAnimatorController>& c) {
    // Values survive a swap where the new controller declares the same name and type.
    std::vector<Param> old = std::move(params_);
    controller_ = c;
    params_.clear();
    const AnimatorController* m = c ? c->Machine() : nullptr;
    if (m)
        for (const auto& d : m->parameters) {
            // The declared defaults come first and an old value replaces them only when name and
            // type both agree: an Int of 3 is not carried into a Float of the same name.
            Param p{d, d.defaultFloat, d.defaultInt, d.defaultBool};
            for (const Param& o : old)
                if (o.decl.name == d.name && o.decl.type == d.type) p.f = o.f, p.i = o.i, p.b = o.b;
            params_.push_back(p);
        }
    // An inactive animator stays unbuilt here; OnEnable, Update, or the first Play or CrossFade
    // builds it later.
    impl_->built = false;
    if (isActiveAndEnabled()) Build();
}

// ---- building ----

void Animator::Build() {
    Impl& im = *impl_;
    // Earlier bones go back to where they were bound before the new machine takes them.
    for (Binding& b : im.bindings)
        if (b.bone && b.bone->IsAlive()) {
            if (b.property == BoneProperty::Position)
                b.bone->localPosition({b.bound[0], b.bound[1], b.bound[2]});
            if (b.property == BoneProperty::Rotation)
                b.bone->localRotation(Quaternion(b.bound[0], b.bound[1], b.bound[2], b.bound[3]));
            if (b.property == BoneProperty::Scale) b.bone->localScale({b.bound[0], b.bound[1], b.bound[2]});
        }
    im.bindings.clear();
    im.bindingAt.clear();
    im.layers.clear();
    im.behaviours.clear();
    // Set even when there is no machine, so that Update does not come back here every frame.
    // Assigning a controller clears it.
    im.built = true;
    const AnimatorController* m = controller_ ? controller_->Machine() : nullptr;
    if (!m) return;
    im.layers.resize(m->layers.size());
    im.behaviours.resize(m->layers.size());
    for (std::size_t l = 0; l < m->layers.size(); ++l) {
        const auto& layer = m->layers[l];
        im.layers[l].weight = l == 0 ? 1 : layer.defaultWeight;
        im.behaviours[l].resize(layer.states.size());
        for (std::size_t s = 0; s < layer.states.size(); ++s)
            for (const std::string& name : layer.states[s].behaviours) {
                const Reflect::TypeInfo* t = Reflect::Registry::Find(name);
                if (!t || !t->create || !t->IsA(Reflect::TypeOf<StateMachineBehaviour>())) {
                    // The null keeps this list parallel to the state's behaviour names: Notify
                    // uses one index for both when it sends the message.
                    im.behaviours[l][s].push_back(nullptr); // told to the components by message
                    continue;
                }
                im.behaviours[l][s].push_back(
                    Ref<StateMachineBehaviour>(static_cast<StateMachineBehaviour*>(t->create())));
            }
    }
    RestartLayers();
}

int Animator::BindingFor(const BoneCurve& c, const AnimationClip& clip) {
    Impl& im = *impl_;
    Transform* root = Owner()->RawTransform();
    // Position, Rotation and Scale take the keys 0 to 2 and blend shapes start at 4, so shape 2
    // becomes 6 and cannot meet a transform property of the same path.
    const int key = c.property == BoneProperty::BlendShape ? 4 + c.shape : static_cast<int>(c.property);
    auto found = im.bindingAt.find({c.path, key});
    // Clips and layers that move the same value share one binding, which is what lets Pose blend
    // them.
    if (found != im.bindingAt.end()) return found->second;
    Binding b;
    b.path = c.path;
    b.property = c.property;
    b.shape = c.shape;
    Ref<Transform> bone = c.path.empty() ? Ref<Transform>(root->Owner()->transform()) : root->Find(c.path);
    if (bone && c.property == BoneProperty::BlendShape) {
        b.skin = bone->Owner()->GetComponent<SkinnedMeshRenderer>();
        // Clearing bone marks the whole binding as missing, so the code below and Pose need to
        // test only that one handle.
        if (!b.skin) bone = nullptr;
    }
    b.bone = bone;
    if (bone) {
        // Read before this binding has written anything: bound is the value that is restored on
        // disable and that partial weights blend towards.
        const Vector3 p = bone->localPosition(), s = bone->localScale();
        const Quaternion q = bone->localRotation();
        switch (c.property) {
        case BoneProperty::Position:
            b.bound[0] = p.x, b.bound[1] = p.y, b.bound[2] = p.z;
            break;
        case BoneProperty::Rotation:
            b.bound[0] = q.x, b.bound[1] = q.y, b.bound[2] = q.z, b.bound[3] = q.w;
            break;
        case BoneProperty::Scale:
            b.bound[0] = s.x, b.bound[1] = s.y, b.bound[2] = s.z;
            break;
        case BoneProperty::BlendShape:
            b.bound[0] = b.skin->GetBlendShapeWeight(c.shape);
            break;
        }
    }
    // The failed binding is stored as well, so the search and this warning happen once for a path
    // and property, not each frame.
    if (!bone)
        Log::Warning(
            fmt::format("Animator on '{}': clip '{}' moves the missing {} '{}'", Owner()->name(), clip.name(),
                        c.property == BoneProperty::BlendShape ? "skinned renderer" : "bone", c.path));
    const int at = static_cast<int>(im.bindings.size());
    im.bindings.push_back(std::move(b));
    im.bindingAt[{c.path, key}] = at;
    return at;
}

void Animator::ResetState() {
    for (Param& p : params_) p.f = p.decl.defaultFloat, p.i = p.decl.defaultInt, p.b = p.decl.defaultBool;
    RestartLayers();
}

void Animator::RestartLayers() {
    Impl& im = *impl_;
    const AnimatorController* m = controller_ ? controller_->Machine() : nullptr;
    if (!m || !Owner()) return;
    for (std::size_t l = 0; l < im.layers.size() && l < m->layers.size(); ++l) {
        const auto& layer = m->layers[l];
        // State 0 is the fallback when defaultState names none of the layer's states.
        int s = 0;
        for (std::size_t k = 0; k < layer.states.size(); ++k)
            if (layer.states[k].name == layer.defaultState) s = static_cast<int>(k);
        LayerRun& run = im.layers[l];
        // The fresh LayerRun has no clip and entered is false: the first Step resolves the clip
        // and tells the behaviours that the state was entered.
        run = LayerRun{};
        run.weight = l == 0 ? 1 : layer.defaultWeight;
        run.current.state = s;
    }
    for (Binding& b : im.bindings) std::copy_n(b.bound, 4, b.value);
}

void Animator::Rebind() {
    Impl& im = *impl_;
    // Keep what plays; only the bones are found again and their places taken as bound.
    std::vector<LayerRun> keep = im.layers;
    for (Binding& b : im.bindings) b.bone = nullptr; // nothing is put back: the present pose is the bound one
    im.bindings.clear();
    im.bindingAt.clear();
    for (LayerRun& r : keep) r.current.clip = nullptr, r.next.clip = nullptr;
    im.layers = std::move(keep);
}

// ---- parameters ----

const Animator::Param* Animator::FindParam(const std::string& name) const noexcept {
    for (const Param& p : params_)
        if (p.decl.name == name) return &p;
    return nullptr;
}

Animator::Param* Animator::FindParam(const std::string& name, const char* what,
                                     AnimatorControllerParameterType type) {
    for (Param& p : params_)
        if (p.decl.name == name) {
            // A wrong type only warns; the parameter is still returned and the caller writes its
            // own field of it. Setting a Trigger through SetBool is accepted without a warning,
            // since both live in b.
            if (p.decl.type != type && !(type == AnimatorControllerParameterType::Bool &&
                                         p.decl.type == AnimatorControllerParameterType::Trigger))
                Log::Warning(fmt::format("Animator on '{}': parameter '{}' is not used by {}",
                                         Owner() ? Owner()->name() : "", name, what));
            return &p;
        }
    Log::Warning(
        fmt::format("Animator on '{}': parameter '{}' does not exist", Owner() ? Owner()->name() : "", name));
    return nullptr;
}

std::vector<AnimatorControllerParameter> Animator::parameters() const {
    std::vector<AnimatorControllerParameter> out;
    for (const Param& p : params_) out.push_back(p.decl);
    return out;
}

float Animator::GetFloat(const std::string& name) const {
    const Param* p = FindParam(name);
    // An Int parameter is converted when read as a float; an unknown name gives 0 without a
    // warning, unlike the setters.
    return p ? (p->decl.type == AnimatorControllerParameterType::Int ? static_cast<float>(p->i) : p->f)
             : 0.0f;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (Param* p = FindParam(name, "SetFloat", AnimatorControllerParameterType::Float)) p->f = value;
}
int Animator::GetInteger(const std::string& name) const {
    const Param* p = FindParam(name);
    // The conversion drops the fraction, so a Float of 2.9 reads as 2.
    return p ? (p->decl.type == AnimatorControllerParameterType::Float ? static_cast<int>(p->f) : p->i) : 0;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (Param* p = FindParam(name, "SetInteger", AnimatorControllerParameterType::Int)) p->i = value;
}
bool Animator::GetBool(const std::string& name) const {
    const Param* p = FindParam(name);
    return p && p->b;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (Param* p = FindParam(name, "SetBool", AnimatorControllerParameterType::Bool)) p->b = value;
}
void Animator::SetTrigger(const std::string& name) {
    if (Param* p = FindParam(name, "SetTrigger", AnimatorControllerParameterType::Trigger)) p->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Param* p = FindParam(name, "ResetTrigger", AnimatorControllerParameterType::Trigger)) p->b = false;
}

// ---- layers and states ----

int Animator::layerCount() const noexcept {
    const AnimatorController* m = controller_ ? controller_->Machine() : nullptr;
    return m ? static_cast<int>(m->layers.size()) : 0;
}

namespace {
const AnimatorController* MachineOf(const Ref<RuntimeAnimatorController>& c) {
    return c && c->IsAlive() ? c->Machine() : nullptr;
}
} // namespace

std::string Animator::GetLayerName(int layer) const {
    const AnimatorController* m = MachineOf(controller_);
    if (!m || layer < 0 || layer >= layerCount()) {
        Log::Warning(fmt::format("Animator: there is no layer {}", layer));
        return {};
    }
    return m->layers[static_cast<std::size_t>(layer)].name;
}

int Animator::GetLayerIndex(const std::string& name) const {
    const AnimatorController* m = MachineOf(controller_);
    if (m)
        for (std::size_t l = 0; l < m->layers.size(); ++l)
            if (m->layers[l].name == name) return static_cast<int>(l);
    Log::Warning(fmt::format("Animator: there is no layer '{}'", name));
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= impl_->layers.size()) {
        Log::Warning(fmt::format("Animator: there is no layer {}", layer));
        return 0;
    }
    return impl_->layers[static_cast<std::size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || static_cast<std::size_t>(layer) >= impl_->layers.size()) {
        Log::Warning(fmt::format("Animator: there is no layer {}", layer));
        return;
    }
    // A weight that is not finite is ignored and the old one stays; others are clamped, so 1.5 is
    // stored as 1.
    if (std::isfinite(weight))
        impl_->layers[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

namespace {

struct Found {
    int layer = -1, state = -1;
};

// A negative layer searches all layers and the first match in layer order wins. The hash may be of
// the state's name alone or of layer and state together; without a match both indices stay -1.
Found FindState(const AnimatorController* m, std::int32_t hash, int layer) {
    if (!m) return {};
    for (std::size_t l = 0; l < m->layers.size(); ++l) {
        if (layer >= 0 && static_cast<std::size_t>(layer) != l) continue;
        const auto& L = m->layers[l];
        for (std::size_t s = 0; s < L.states.size(); ++s)
            if (Internal::NameHash(L.states[s].name) == hash ||
                Internal::NameHash(L.name, L.states[s].name) == hash)
                return {static_cast<int>(l), static_cast<int>(s)};
    }
    return {};
}

} // namespace

bool Animator::HasState(int layer, std::int32_t stateHash) const {
    return FindState(MachineOf(controller_), stateHash, layer).state >= 0;
}

namespace {

AnimatorStateInfo InfoOf(const AnimatorController* m, int layer, const Playing& p,
                         const RuntimeAnimatorController& rc) {
    AnimatorStateInfo info;
    // A missing machine, layer or state gives the default info, so callers need not check first.
    if (!m || p.state < 0 || layer < 0 || static_cast<std::size_t>(layer) >= m->layers.size()) return info;
    const auto& L = m->layers[static_cast<std::size_t>(layer)];
    if (static_cast<std::size_t>(p.state) >= L.states.size()) return info;
    const AnimatorState& s = L.states[static_cast<std::size_t>(p.state)];
    info.shortNameHash = Internal::NameHash(s.name);
    info.fullPathHash = Internal::NameHash(L.name, s.name);
    info.tagHash = Internal::NameHash(s.tag);
    Ref<AnimationClip> clip = rc.Resolve(s.clip);
    info.length = Length(clip);
    info.speed = s.speed;
    info.loop = clip && clip->loop;
    // Not wrapped: 5 seconds played of a 2 second clip give 2.5, two full rounds and half of the
    // third.
    info.normalizedTime = info.length > 0 ? static_cast<float>(p.time / info.length) : 0;
    return info;
}

} // namespace

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= impl_->layers.size()) {
        Log::Warning(fmt::format("Animator: there is no layer {}", layer));
        return {};
    }
    return InfoOf(MachineOf(controller_), layer, impl_->layers[static_cast<std::size_t>(layer)].current,
                  *controller_);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= impl_->layers.size()) {
        Log::Warning(fmt::format("Animator: there is no layer {}", layer));
        return {};
    }
    const LayerRun& r = impl_->layers[static_cast<std::size_t>(layer)];
    // Outside a fade there is no next state, and the default info is returned.
    return r.fading ? InfoOf(MachineOf(controller_), layer, r.next, *controller_) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && static_cast<std::size_t>(layer) < impl_->layers.size() &&
           impl_->layers[static_cast<std::size_t>(layer)].fading;
}

Ref<AnimationClip> Animator::GetCurrentClip(int layer) const {
    const AnimatorController* m = MachineOf(controller_);
    if (!m || layer < 0 || static_cast<std::size_t>(layer) >= impl_->layers.size()) return nullptr;
    const int s = impl_->layers[static_cast<std::size_t>(layer)].current.state;
    if (s < 0) return nullptr;
    // Resolved from the state and not read from the layer, whose own clip may still be null before
    // its first step.
    return controller_->Resolve(
        m->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(s)].clip);
}

// Tells the behaviours of one state about a stage: 0 entered, 1 updated, 2 left. Those with an
// instance are called directly; null entries become messages to the owner's components, for
// entering and leaving only. An exception is logged for the one behaviour and the rest are still
// told.
void Animator::Notify(int layer, int state, const AnimatorStateInfo& info, int stage) {
    const AnimatorController* m = MachineOf(controller_);
    if (!m || layer < 0 || state < 0) return;
    const AnimatorState& st =
        m->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
    const auto& own = impl_->behaviours[static_cast<std::size_t>(layer)][static_cast<std::size_t>(state)];
    if (own.empty()) return;
    bool messages = false;
    // A null entry stands for a behaviour that is told by message.
    for (const auto& b : own) messages |= !b;
    if (stage == 1 && !messages && own.size() == 1) {
        // The common case each frame, without copies: one behaviour that is told of updates.
        Ref<StateMachineBehaviour> b = own[0];
        try {
            b->OnStateUpdate(Ref<Animator>(this), info, layer);
        } catch (...) {
            Log::CurrentException();
        }
        return;
    }
    // Copied: a behaviour may swap the controller, which remakes the list.
    const std::vector<Ref<StateMachineBehaviour>> list = own;
    const std::vector<std::string> names = st.behaviours;
    const std::string stateName = st.name;
    Ref<Animator> self(this);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Ref<StateMachineBehaviour>& b = list[i];
        try {
            if (b) {
                if (stage == 0) b->OnStateEnter(self, info, layer);
                if (stage == 1) b->OnStateUpdate(self, info, layer);
                if (stage == 2) b->OnStateExit(self, info, layer);
            } else if (stage != 1 && Owner() && i < names.size()) {
                Owner()->SendMessage(stage == 0 ? "OnStateEnter" : "OnStateExit",
                                     {Value(names[i]), Value(stateName), Value(layer)});
            }
        } catch (...) {
            Log::CurrentException();
        }
        // A behaviour may have destroyed this animator; the remaining ones are then not called.
        if (!IsAlive()) return;
    }
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    const Found f = FindState(MachineOf(controller_), Internal::NameHash(stateName), layer);
    if (f.state < 0) {
        Log::Warning(fmt::format("Animator on '{}': there is no state '{}'", Owner() ? Owner()->name() : "",
                                 stateName));
        return;
    }
    // The layer that was found is passed on, so a search over all layers ends on the same one in
    // the overload below.
    Play(Internal::NameHash(stateName), f.layer, normalizedTime);
}

void Animator::Play(std::int32_t stateHash, int layer, float normalizedTime) {
    if (!impl_->built) Build();
    const AnimatorController* m = MachineOf(controller_);
    const Found f = FindState(m, stateHash, layer);
    if (f.state < 0) {
        Log::Warning(fmt::format("Animator on '{}': there is no state {} on layer {}",
                                 Owner() ? Owner()->name() : "", stateHash, layer));
        return;
    }
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    LayerRun& run = impl_->layers[static_cast<std::size_t>(f.layer)];
    const auto& L = m->layers[static_cast<std::size_t>(f.layer)];
    // A state is left only once it was entered (a layer's first state is entered on its first step).
    if (run.current.state >= 0 && run.current.state != f.state && run.entered) {
        // Told before run changes, so the info still describes the state being left and its time.
        Notify(f.layer, run.current.state, InfoOf(m, f.layer, run.current, *controller_), 2);
    }
    const bool entering = run.current.state != f.state;
    run.fading = false;
    // Playing cuts a running fade short: its target is dropped and the new state shows at full
    // weight.
    run.next = Playing{};
    run.current.state = f.state;
    run.current.clip = controller_->Resolve(L.states[static_cast<std::size_t>(f.state)].clip);
    // Must be emptied with the clip: Pose compares only counts, so a new clip with as many bone
    // curves as the old one would move the old one's bones.
    run.current.curveBinding.clear();
    // The time may pass the length: 1.25 on a 2 second clip is 2.5 seconds, which a looping clip
    // shows at 0.5.
    run.current.time = normalizedTime * Length(run.current.clip);
    const bool told = run.entered;
    run.entered = true;
    // Playing the current state again only moves its time; the behaviours hear of an entry when
    // the state changes or was never announced.
    if (entering || !told) Notify(f.layer, f.state, InfoOf(m, f.layer, run.current, *controller_), 0);
}

void Animator::CrossFade(const std::string& stateName, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    const Found f = FindState(MachineOf(controller_), Internal::NameHash(stateName), layer);
    if (f.state < 0) {
        Log::Warning(fmt::format("Animator on '{}': there is no state '{}'", Owner() ? Owner()->name() : "",
                                 stateName));
        return;
    }
    CrossFade(Internal::NameHash(stateName), normalizedDuration, f.layer, normalizedTimeOffset);
}

void Animator::CrossFade(std::int32_t stateHash, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    if (!impl_->built) Build();
    const AnimatorController* m = MachineOf(controller_);
    const Found f = FindState(m, stateHash, layer);
    if (f.state < 0) {
        Log::Warning(fmt::format("Animator on '{}': there is no state {} on layer {}",
                                 Owner() ? Owner()->name() : "", stateHash, layer));
        return;
    }
    // A duration or offset that is not finite counts as 0.
    StartFade(f.layer, f.state, std::isfinite(normalizedDuration) ? normalizedDuration : 0,
              std::isfinite(normalizedTimeOffset) ? normalizedTimeOffset : 0);
}

void Animator::StartFade(int layer, int to, float duration, float offset) {
    Impl& im = *impl_;
    const AnimatorController* m = MachineOf(controller_);
    LayerRun& run = im.layers[static_cast<std::size_t>(layer)];
    const auto& L = m->layers[static_cast<std::size_t>(layer)];
    if (run.fading) EndFade(layer); // a new fade starts from the running one's target
    if (!IsAlive()) return;
    // A fade may start before the layer's first step. The state being left is announced first, so
    // that its exit later on has a matching entry.
    if (!run.entered) {
        run.entered = true;
        Notify(layer, run.current.state, InfoOf(m, layer, run.current, *controller_), 0);
        if (!IsAlive()) return;
    }
    const double sourceLength = Length(run.current.clip);
    run.next = Playing{};
    run.next.state = to;
    run.next.clip = controller_->Resolve(L.states[static_cast<std::size_t>(to)].clip);
    // The offset is a fraction of the target clip: 0.5 on a 2 second clip starts it at 1 second.
    run.next.time = offset * Length(run.next.clip);
    // The duration is a fraction of the clip being left: 0.25 of a 2 second clip fades for 0.5
    // seconds. A source without a clip gives 0, a fade that is complete at once.
    run.fadeLength = std::max(0.0, static_cast<double>(duration) * sourceLength);
    run.fadeTime = 0;
    run.fading = true;
    // The target hears of its entry when the fade starts; the source hears of its exit only when
    // EndFade runs.
    Notify(layer, to, InfoOf(m, layer, run.next, *controller_), 0);
}

void Animator::EndFade(int layer) {
    LayerRun& run = impl_->layers[static_cast<std::size_t>(layer)];
    if (!run.fading) return;
    // Taken before the swap below, after which current is already the new state.
    const AnimatorStateInfo info = InfoOf(MachineOf(controller_), layer, run.current, *controller_);
    const int leaving = run.current.state;
    run.current = std::move(run.next);
    // A moved-from Playing keeps its state number, so next is reset explicitly.
    run.next = Playing{};
    run.fading = false;
    // Told last, when the layer already stands in the new state. A fade from a state to itself
    // reports no exit.
    if (leaving != run.current.state) Notify(layer, leaving, info, 2);
}

bool Animator::Holds(const AnimatorCondition& c) const noexcept {
    const Param* p = FindParam(c.parameter);
    // A condition on an unknown parameter fails in every mode, IfNot included.
    if (!p) return false;
    const bool number = p->decl.type == AnimatorControllerParameterType::Float;
    // Comparisons are made in float; anything but a Float parameter supplies its integer.
    const float v = number ? p->f : static_cast<float>(p->i);
    switch (c.mode) {
    case AnimatorConditionMode::If:
        return p->b;
    case AnimatorConditionMode::IfNot:
        return !p->b;
    case AnimatorConditionMode::Greater:
        return v > c.threshold;
    case AnimatorConditionMode::Less:
        return v < c.threshold;
    case AnimatorConditionMode::Equals:
        return v == c.threshold;
    case AnimatorConditionMode::NotEqual:
        return v != c.threshold;
    }
    return false;
}

// ---- running ----

void Animator::OnEnable() {
    Hook();
    // The test keeps an animator from being registered twice, which would update it twice a frame.
    if (registryIndex_ < 0) {
        registryIndex_ = static_cast<int>(Live().size());
        Live().push_back(this);
    }
    if (!impl_->built) Build();
}

void Animator::OnDisable() {
    if (registryIndex_ >= 0) {
        auto& v = Live();
        v[static_cast<std::size_t>(registryIndex_)] = v.back();
        v.back()->registryIndex_ = registryIndex_;
        v.pop_back();
        // Cleared after the swap: when this animator is itself the last entry, the line that
        // renumbers the moved one has just written the old index back.
        registryIndex_ = -1;
    }
    // Disabling resets: the bones go back to where they were bound, the machine to its start.
    ResetState();
    // ResetState has dropped the playing clips, so Pose finds nothing to sample and writes the
    // bound values back to the bones.
    if (Owner()) Pose();
}

void Animator::OnDestroy() {
    impl_->behaviours.clear();
}

void Animator::InstallHook() {
    Hook();
}

void Animator::UpdateAll() {
    // Animators may be destroyed or disabled by the events they raise: walk handles.
    static std::vector<Ref<Animator>> list; // kept: a frame of unchanged animators allocates nothing
    // Copied first because enabling and disabling animators during the walk reorders Live(). One
    // that is enabled meanwhile waits for the next frame.
    for (Animator* a : Live()) list.emplace_back(a);
    const float dt = Time::deltaTime();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Ref<Animator> a = list[i];
        // Asked again for each one, since an animator updated earlier in this loop may have
        // disabled or destroyed it.
        if (a && a->isActiveAndEnabled()) {
            try {
                a->Update(dt * a->speed());
            } catch (...) {
                Log::CurrentException();
            }
        }
    }
    list.clear();
}

void Animator::Update(float seconds) {
    Impl& im = *impl_;
    if (!impl_->built) Build();
    const AnimatorController* m = MachineOf(controller_);
    SceneObject* owner = Owner();
    if (!owner) return;
    // A negative step, as a negative speed gives, only poses: no time passes and no event or
    // transition happens. NaN and positive infinity run the layers with a step of 0.
    const bool resetOnly = seconds < 0;
    if (!std::isfinite(seconds) || resetOnly) seconds = 0;

    if (m && !resetOnly) {
        // With nothing visible this mode stops everything: time stands still and no events are
        // sent. An owner with no renderer on or below it counts as not visible.
        if (culling_ == AnimatorCullingMode::CullCompletely) {
            bool seen = false;
            for (const auto& r : owner->GetComponentsInChildren(Reflect::TypeOf<Renderer>()))
                seen |= static_cast<Renderer*>(r.Get())->isVisible();
            if (!seen) return;
        }
        for (std::size_t l = 0; l < im.layers.size() && l < m->layers.size(); ++l) {
            Step(static_cast<int>(l), seconds);
            // Callbacks within the step may have ended or disabled this animator; the other layers
            // and the pose are then left out.
            if (!IsAlive() || !isActiveAndEnabled()) return;
        }
        // This mode, tested after the steps, keeps time, events and transitions going and saves
        // only the writing of the pose.
        if (culling_ == AnimatorCullingMode::CullUpdateTransforms) {
            bool seen = false;
            for (const auto& r : owner->GetComponentsInChildren(Reflect::TypeOf<Renderer>()))
                seen |= static_cast<Renderer*>(r.Get())->isVisible();
            if (!seen) return;
        }
    }
    Pose();
}

void Animator::Step(int l, float seconds) {
    Impl& im = *impl_;
    const AnimatorController* m = MachineOf(controller_);
    const auto& L = m->layers[static_cast<std::size_t>(l)];
    LayerRun& run = im.layers[static_cast<std::size_t>(l)];
    // Also covers a layer without states, where RestartLayers still puts 0 as the current one.
    if (run.current.state < 0 || static_cast<std::size_t>(run.current.state) >= L.states.size()) return;
    // Clips are resolved on first use, since RestartLayers sets only the state number.
    auto resolve = [&](Playing& p) {
        if (p.state >= 0 && !p.clip)
            p.clip = controller_->Resolve(L.states[static_cast<std::size_t>(p.state)].clip);
    };
    resolve(run.current);
    resolve(run.next);
    if (!run.entered) {
        // The state a layer starts in is entered like any other: its behaviours hear so on the
        // first step.
        run.entered = true;
        Notify(l, run.current.state, InfoOf(m, l, run.current, *controller_), 0);
        if (!IsAlive() || !isActiveAndEnabled()) return;
    }
    SceneObject* owner = Owner();
    // The time is never wrapped, so a loop's rounds can be told apart by FireEvents and the exit
    // test below.
    const double before = run.current.time;
    run.current.time +=
        static_cast<double>(seconds) * L.states[static_cast<std::size_t>(run.current.state)].speed;
    if (run.current.clip) Internal::FireEvents(*run.current.clip, owner, before, run.current.time);
    if (!IsAlive() || !isActiveAndEnabled()) return;
    if (run.fading) {
        const double nextBefore = run.next.time;
        run.next.time +=
            static_cast<double>(seconds) * L.states[static_cast<std::size_t>(run.next.state)].speed;
        // Both states of a fade send their events, whatever their weight.
        if (run.next.clip) Internal::FireEvents(*run.next.clip, owner, nextBefore, run.next.time);
        if (!IsAlive() || !isActiveAndEnabled()) return;
        // The fade runs on the animator's seconds; the speeds of the two states do not change how
        // long it takes.
        run.fadeTime += seconds;
        if (run.fadeTime >= run.fadeLength) EndFade(l);
        if (!IsAlive()) return;
    } else {
        const std::string& here = L.states[static_cast<std::size_t>(run.current.state)].name;
        const double length = Length(run.current.clip);
        for (const AnimatorStateTransition& t : L.transitions) {
            // An empty from stands for any state except the target itself, which would otherwise
            // be entered again and again.
            if (t.from.empty() ? t.to == here : t.from != here) continue;
            if (t.hasExitTime) {
                // The exit time is passed during this step (once each round for a loop below 1).
                if (length <= 0) continue;
                const double e = t.exitTime, a = before / length, b = run.current.time / length;
                // With an exit time of 0.75 and a step from 0.5 to 1, the floors are -1 and 0, so
                // it was passed. Starting exactly at 0.75 gives 0 on both sides, so the same pass
                // does not count twice.
                if (!(std::floor(a - e) < std::floor(b - e))) continue;
            }
            bool all = true;
            for (const AnimatorCondition& c : t.conditions) all = all && Holds(c);
            if (!all) continue;
            // Triggers are used up only when the exit time and every condition hold; until then a
            // set trigger stays waiting.
            for (const AnimatorCondition& c : t.conditions)
                for (Param& p : params_)
                    if (p.decl.name == c.parameter && p.decl.type == AnimatorControllerParameterType::Trigger)
                        p.b = false;
            int to = -1;
            for (std::size_t k = 0; k < L.states.size(); ++k)
                if (L.states[k].name == t.to) to = static_cast<int>(k);
            if (to < 0) {
                Log::Warning(fmt::format("Animator on '{}': a transition leads to the missing state '{}'",
                                         owner->name(), t.to));
                continue;
            }
            StartFade(l, to, t.duration, t.offset);
            if (!IsAlive()) return;
            // A fade of no length ends in the same step, so the pose of this frame already shows
            // the new state alone.
            if (run.fadeLength <= 0) EndFade(l);
            // The first transition that holds wins, so the order of the list is its priority, and
            // a layer starts at most one in a step.
            break;
        }
    }
    if (!IsAlive()) return;
    // Only the current state hears updates. During a fade that is the one being left; after a fade
    // that ended above it is the new one.
    Notify(l, run.current.state, InfoOf(m, l, run.current, *controller_), 1);
}

namespace {

// Turns the unwrapped time into a place in the clip. At length 2 a looping clip at 5 gives 1 and
// one at -0.5 gives 1.5; a clip that does not loop is clamped into 0 to 2.
float SampleTime(const Playing& p) {
    const double len = Length(p.clip);
    if (len <= 0) return 0;
    if (p.clip->loop) return static_cast<float>(p.time - std::floor(p.time / len) * len);
    return static_cast<float>(std::clamp(p.time, 0.0, len));
}

} // namespace

void Animator::Pose() {
    Impl& im = *impl_;
    const AnimatorController* m = MachineOf(controller_);
    // Layers build on value, so it starts from bound and not from the last frame's result; an
    // additive layer would otherwise add its offset again each frame.
    for (Binding& b : im.bindings) std::copy_n(b.bound, 4, b.value);
    if (m)
        for (std::size_t l = 0; l < im.layers.size() && l < m->layers.size(); ++l) {
            LayerRun& run = im.layers[l];
            const auto& L = m->layers[l];
            // The base layer has full weight whatever SetLayerWeight stored for it.
            const float layerWeight = l == 0 ? 1.0f : run.weight;
            if (layerWeight <= 0 || run.current.state < 0) continue;
            // The sums belong to one layer only; value carries the result from layer to layer.
            for (Binding& b : im.bindings) b.touched = false, b.accW = 0, std::fill_n(b.acc, 4, 0.0f);
            // Share of the next state, from 0 to 1: 0.1 seconds into a fade of 0.4 gives 0.25, and
            // the current state keeps 0.75. A fade without length counts as complete.
            const float fade =
                run.fading ? (run.fadeLength > 0
                                  ? static_cast<float>(std::clamp(run.fadeTime / run.fadeLength, 0.0, 1.0))
                                  : 1.0f)
                           : 0.0f;
            auto sample = [&](Playing& p, float w) {
                if (!p.clip || w <= 0) return;
                const AnimationClip& c = *p.clip;
                // All curves are bound before any reference into im.bindings is taken, because
                // BindingFor may grow that vector and move its elements.
                if (p.curveBinding.size() != c.bones.size()) {
                    p.curveBinding.resize(c.bones.size());
                    for (std::size_t i = 0; i < c.bones.size(); ++i)
                        p.curveBinding[i] = BindingFor(c.bones[i], c);
                }
                const float t = SampleTime(p);
                for (std::size_t i = 0; i < c.bones.size(); ++i) {
                    Binding& b = im.bindings[static_cast<std::size_t>(p.curveBinding[i])];
                    // Missing bones and those outside the layer's mask stay untouched, so the
                    // layers below show through.
                    if (!b.bone || (L.avatarMask && !L.avatarMask->Includes(b.path))) continue;
                    float v[4] = {0, 0, 0, 1};
                    c.bones[i].Sample(t, v);
                    // q and -q are the same rotation, but summing them would cancel out. The sign
                    // is turned to agree with what is already in acc; the first sample has nothing
                    // to compare with.
                    if (b.property == BoneProperty::Rotation && b.accW > 0 &&
                        v[0] * b.acc[0] + v[1] * b.acc[1] + v[2] * b.acc[2] + v[3] * b.acc[3] < 0)
                        for (float& x : v) x = -x; // the nearer of the two equal rotations
                    for (int k = 0; k < 4; ++k) b.acc[k] += v[k] * w;
                    b.accW += w;
                    b.touched = true;
                }
            };
            sample(run.current, 1 - fade);
            if (run.fading) sample(run.next, fade);
            for (Binding& b : im.bindings) {
                if (!b.touched) continue;
                float v[4];
                // What one state animates and the other does not blends with the bound value.
                const float rest = std::max(0.0f, 1 - b.accW);
                float bound[4];
                std::copy_n(b.bound, 4, bound);
                // The bound rotation needs the same change of sign before it is mixed into the
                // sum.
                if (b.property == BoneProperty::Rotation &&
                    bound[0] * b.acc[0] + bound[1] * b.acc[1] + bound[2] * b.acc[2] + bound[3] * b.acc[3] < 0)
                    for (float& x : bound) x = -x;
                for (int k = 0; k < 4; ++k) v[k] = b.acc[k] + bound[k] * rest;
                const bool additive = l > 0 && L.blendingMode == AnimatorLayerBlendingMode::Additive;
                if (b.property == BoneProperty::Rotation) {
                    // A weighted sum of unit quaternions is generally shorter than 1, so it is
                    // normalized before use as a rotation.
                    Quaternion layerQ = Quaternion(v[0], v[1], v[2], v[3]).normalized();
                    Quaternion base(b.value[0], b.value[1], b.value[2], b.value[3]);
                    Quaternion out;
                    // Additive: the turn from the bound pose to this layer's is put on top of
                    // base, and the weight decides how far to go there.
                    if (additive)
                        out = Quaternion::Slerp(base,
                                                base * (Quaternion::Inverse(Quaternion(
                                                            b.bound[0], b.bound[1], b.bound[2], b.bound[3])) *
                                                        layerQ),
                                                layerWeight);
                    else
                        out = l == 0 ? layerQ : Quaternion::Slerp(base, layerQ, layerWeight);
                    b.value[0] = out.x, b.value[1] = out.y, b.value[2] = out.z, b.value[3] = out.w;
                } else {
                    // With value 5, sampled 3, bound 2 and weight 0.5, an additive layer gives 5 +
                    // 1 * 0.5 = 5.5 and an overriding one 5 - 2 * 0.5 = 4.
                    for (int k = 0; k < 4; ++k)
                        b.value[k] = additive ? b.value[k] + (v[k] - b.bound[k]) * layerWeight
                                              : b.value[k] + (v[k] - b.value[k]) * layerWeight;
                }
            }
            // Stored fields are set, not blended: they follow the base layer's current clip alone,
            // so during a fade the target's fields begin once it has become current.
            if (l == 0 && run.current.clip && !run.current.clip->curves.empty())
                Internal::ApplyFieldCurves(*run.current.clip, Owner(), SampleTime(run.current), im.warned);
        }
    for (Binding& b : im.bindings) {
        // A bone may have been destroyed since it was bound; the binding remains and is skipped.
        if (!b.bone || !b.bone->IsAlive()) continue;
        switch (b.property) {
        case BoneProperty::Position:
            b.bone->localPosition({b.value[0], b.value[1], b.value[2]});
            break;
        case BoneProperty::Rotation:
            b.bone->localRotation(Quaternion(b.value[0], b.value[1], b.value[2], b.value[3]));
            break;
        case BoneProperty::Scale:
            b.bone->localScale({b.value[0], b.value[1], b.value[2]});
            break;
        case BoneProperty::BlendShape:
            // The mesh may have been changed since binding, so the shape index is checked against
            // the present one on every write.
            if (b.skin && b.skin->IsAlive() && b.skin->sharedMesh() &&
                b.shape < b.skin->sharedMesh()->blendShapeCount())
                b.skin->SetBlendShapeWeight(b.shape, b.value[0]);
            break;
        }
    }
}

} // namespace Engine

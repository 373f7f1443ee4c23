/*
 * Assembles a character from a base skeleton and exchangeable parts, binding each part's skin to
 * shared bones by name. OnCreate registers the base bones first, because parts and face look their
 * bones up in that map. AddPart brings in the part's extra bone, rebinds its renderers and aligns
 * the animators; RemovePart undoes this and binds the remaining parts again. Next to the bone map,
 * lists of animators and animation controls are kept in step with the bones, and the playback and
 * parameter calls go out through them.
 */
#include "story/character/assembled_character.h"

#include "core/log/debug_helper.h"
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"

#include <algorithm>

using namespace Engine;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;
using BoneMap = std::map<std::string, Ref<Transform>>;

namespace {

// Walks the subtree depth first, parent before children. Since emplace keeps an existing entry,
// the first transform met under a name wins and later namesakes are ignored.
void Register(BoneMap& dic, const Ref<Transform>& t) {
    dic.emplace(t->name(), t);
    for (const auto& c : t->Children()) Register(dic, c);
}

void SetLayerDeep(const Ref<Transform>& t, int layer) {
    t->sceneObject()->layer(layer);
    for (const auto& c : t->Children()) SetLayerDeep(c, layer);
}

template <class T>
void Drop(std::vector<Ref<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<T>& r) { return r.Get() == item; }),
               list.end());
}

} // namespace

// The renderer list is taken once, so renderers added below the part afterwards are not seen by
// SetBlendShapes or SkinPart.
void BodyPart::OnInit() {
    if (_init) return;
    smr = sceneObject()->GetComponentsInChildren<SkinnedMeshRenderer>();
    _init = true;
}

void BodyPart::SetBlendShapes(int index, float val) {
    if (!_init || index < 0) return;
    // Meshes of one part may have different numbers of blend shapes: index 3 is applied only where
    // there are at least four, and the other renderers are passed over.
    for (const auto& r : smr)
        if (r && r->sharedMesh() && r->sharedMesh()->blendShapeCount() > index)
            r->SetBlendShapeWeight(index, val);
}

void BodyFace::OnInit() {
    if (_init) return;
    smr = sceneObject()->GetComponentsInChildren<SkinnedMeshRenderer>();
    _init = true;
}

// Moves only the bones named in Exceptionals over to the character's skeleton; the others stay on
// the face's own transforms. A listed bone that cannot be found is logged and also keeps its own
// transform, unlike in SkinPart, where such a slot ends up empty.
void BodyFace::SkinFace(const BoneMap& all) {
    OnInit();
    for (const auto& r : smr) {
        if (!r) continue;
        std::vector<Ref<Transform>> bones = r->bones();
        for (std::size_t i = 0; i < bones.size(); ++i) {
            const Ref<Transform> b = bones[i];
            if (!b) {
                DebugHelper::Log("Face Bone Missing! " + name() + ":" + std::to_string(i),
                                 DebugTypeEnum::Base);
                bones[i] = {};
                continue;
            }
            const std::string n = b->name();
            if (std::find(Exceptionals.begin(), Exceptionals.end(), n) == Exceptionals.end()) continue;
            auto it = all.find(n);
            if (it == all.end())
                DebugHelper::Log("Face Skin Error! " + name() + ":" + n, DebugTypeEnum::Base);
            else if (!it->second)
                DebugHelper::Log("SkinPart Error! " + n + " is null!", DebugTypeEnum::Base);
            else
                bones[i] = it->second;
        }
        r->bones(bones);
        // Skinned renderers here update off screen too: their bounds follow the bones.
    }
}

// ---------------------------------------------------------------------------------------------

void AssembledCharacter::OnCreate() {
    // NameToLayer gives a negative number for an unknown layer, so the clamp falls back to layer
    // 0.
    _DefaultBodyLayer = std::max(0, Layers::NameToLayer("Role"));
    _t = transform();
    if (baseBoneRoot)
        for (const auto& bb : baseBoneRoot->sceneObject()->GetComponentsInChildren<BodyBone>(true)) {
            // The face's own skeleton can lie under the base root and must not be registered as
            // part of the body. AddBone has not yet run OnInit on this bone, so boneRoot may be
            // unset and the bone's own transform is compared instead.
            if (Face) {
                const Ref<Transform> root = bb->boneRoot ? bb->boneRoot : bb->transform();
                if (root.Get() == Face->transform().Get()) continue;
            }
            AddBone(bb, true);
        }
    // A copy of the child list, because AddPart sets parents and may destroy a child while the
    // loop is running.
    const std::vector<Ref<Transform>> children = _t->Children();
    for (const auto& c : children) {
        if (baseBoneRoot && c->name() == baseBoneRoot->name()) continue;
        if (extraBoneRoot && c->name() == extraBoneRoot->name()) continue;
        auto part = c->GetComponent<BodyPart>();
        if (part && !part->isSkinned) AddPart(part, false);
    }
    // Staff animators join animatorList only. They therefore follow SyncAnimators and SetIdleType,
    // but not SetInt, SetBool or the other calls that go through the control lists.
    if (StaffRoot)
        for (const auto& a : StaffRoot->sceneObject()->GetComponentsInChildren<Animator>())
            animatorList.push_back(a);
    if (LeftHandIK) LeftHandIK->enabled(false);
    if (RightHandIK) RightHandIK->enabled(false);
    if (Face && HeadRoot) {
        // The face's renderers are listed while it is still where it was made: moved into the
        // character while the character wakes, they would not yet count as active.
        Face->OnInit();
        Face->transform()->SetParent(HeadRoot, true);
        Face->SkinFace(allboneDic);
    }
}

// Puts back the values last kept by SetLayerWeight and SetIdleType. The second also fires the
// "Stop" trigger, so each enabling sends the animators that trigger again.
void AssembledCharacter::OnEnable() {
    SetLayerWeight(1, _armWeight);
    SetIdleType(_idleType);
}

// Waiting calls are dropped, not postponed: they do not run after the character is enabled again.
void AssembledCharacter::OnDisable() {
    delayed_.clear();
}

void AssembledCharacter::OnUpdate() {
    // Due calls are moved out before any of them runs, because a callback may call DelayCall and
    // so change delayed_ during the walk. A call added that way starts counting at the next
    // update.
    std::vector<Delayed> due;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (--it->left <= 0) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : due)
        if (d.fun) d.fun();
}

// A base bone is used as it stands and feeds the shared bone map. An extra bone is a clone of the
// template src, at most one per name; asking for a name that exists returns the earlier clone and
// ignores the controller passed in. Callers must go on with the returned bone, not with src.
Ref<BodyBone> AssembledCharacter::AddBone(const Ref<BodyBone>& src, bool isBase,
                                          const Ref<RuntimeAnimatorController>& controller) {
    if (!src) return {};
    Ref<BodyBone> bb = src;
    if (!isBase) {
        auto it = extraBones.find(src->name());
        if (it != extraBones.end()) {
            DebugHelper::Log("Bone " + src->name() + " already Exists. Skipped and deleted",
                             DebugTypeEnum::Base);
            return it->second;
        }
        auto copy = Template::Clone(src->sceneObject(), nullptr);
        // The clone must carry the template's exact name, because the lookup above and RemoveBone
        // both find it in extraBones by that name.
        copy->name(src->name());
        bb = copy->GetComponent<BodyBone>();
    }
    bb->OnInit(isBase);
    bb->transform()->SetParent(isBase ? baseBoneRoot : extraBoneRoot, false);
    Ref<Animator> animator = bb->boneRoot->GetComponent<Animator>();
    if (!animator) animator = bb->boneRoot->sceneObject()->AddComponent<Animator>();
    // Removed at once, so that a control already on the bone does not exist beside the one added
    // below.
    if (auto old = bb->GetComponent<AnimationControl>()) SceneObject::DestroyImmediate(old);
    if (!isBase) {
        extraBones[bb->name()] = bb;
        extraBoneAnimators.push_back(animator);
        animatorList.push_back(animator);
        // Without a controller the extra bone has an animator but no AnimationControl, so calls
        // that go through the control lists pass it by. With one, the controller is assigned
        // before the control is added, so it is already there when the control wakes.
        if (controller) {
            animator->runtimeAnimatorController(controller);
            auto ac = animator->sceneObject()->AddComponent<AnimationControl>();
            extraBoneACList.push_back(ac);
            AnimationControlList.push_back(ac);
        }
        return bb;
    }
    // The key n may differ from the transform's own name, so the bone is entered under n first and
    // Register then adds it and its subtree under their own names. If n is already known, the
    // whole entry is skipped.
    for (const auto& [n, item] : bb->sub_bones)
        if (!allboneDic.count(n) && item.BoneTransform) {
            allboneDic.emplace(n, item.BoneTransform);
            Register(allboneDic, item.BoneTransform);
        }
    baseBones[bb->name()] = bb;
    baseBoneAnimators.push_back(animator);
    animatorList.push_back(animator);
    auto ac = bb->sceneObject()->AddComponent<AnimationControl>();
    baseBoneACList.push_back(ac);
    AnimationControlList.push_back(ac);
    return bb;
}

// Part names are unique. A second object with a known name is destroyed and the registered part
// returned, so the caller must use the result. The order matters: the extra bone has to exist and
// be processed before SkinPart looks for its transforms, and SyncAnimators comes after the new
// animator has joined the list.
Ref<BodyPart> AssembledCharacter::AddPart(const Ref<BodyPart>& go, bool merge) {
    if (!go) return {};
    if (auto it = allPartsDic.find(go->name()); it != allPartsDic.end()) {
        if (it->second.Get() != go.Get()) SceneObject::Destroy(go->sceneObject());
        return it->second;
    }
    // Parts whose templates share a name get the same extra bone, which is why RemovePart asks
    // BoneInUse before removing it.
    go->bone = go->boneTemplate ? AddBone(go->boneTemplate, false, go->animationGroup) : Ref<BodyBone>();
    go->OnInit();
    go->transform()->SetParent(_t, false);
    allPartsDic[go->name()] = go;
    if (go->bone) {
        go->bone->ProcessConstraints(allboneDic);
        if (merge || go->Merge) go->bone->MergeBone(allboneDic);
    }
    SkinPart(go);
    SyncAnimators();
    for (const auto& [n, b] : extraBones)
        if (b) b->SetPhysicsActive(true);
    return go;
}

// Binds the part's renderers by bone name, looking in the shared map first and then in the part's
// own extra bone. It also runs on parts that are already bound, since RemovePart calls it for
// those that remain.
Ref<BodyPart> AssembledCharacter::SkinPart(const Ref<BodyPart>& p) {
    if (!p) return p;
    for (const auto& r : p->smr) {
        if (!r) continue;
        // Makes the renderer a direct child of the part. The cleanup at the end destroys each
        // direct child without a skinned renderer, and a renderer left deeper down would go with
        // it.
        r->transform()->SetParent(p->transform(), false);
        const std::vector<Ref<Transform>>& old = r->bones();
        // Starts with empty slots, one for each old bone. A bone that is not found leaves its slot
        // empty instead of shortening the list, because the mesh's skin weights refer to bones by
        // index.
        std::vector<Ref<Transform>> bones(old.size());
        for (std::size_t i = 0; i < old.size(); ++i) {
            const Ref<Transform>& b = old[i];
            if (!b) {
                DebugHelper::Log("Bone Missing! " + p->name() + ":" + std::to_string(i), DebugTypeEnum::Base);
                continue;
            }
            const std::string n = b->name();
            const Ref<Transform>* found = nullptr;
            if (auto it = allboneDic.find(n); it != allboneDic.end())
                found = &it->second;
            else if (p->bone)
                if (auto jt = p->bone->boneDic.find(n); jt != p->bone->boneDic.end()) found = &jt->second;
            if (!found)
                DebugHelper::Log("SkinPart Error! " + p->name() + ":" + n, DebugTypeEnum::Base);
            else if (!*found)
                DebugHelper::Log("SkinPart Error! " + n + " is null!", DebugTypeEnum::Base);
            else
                bones[i] = *found;
        }
        const Ref<Transform> oldRoot = r->rootBone();
        r->bones(std::move(bones));
        // The test is case-sensitive and matches anywhere in the name: "longhair" is rooted at the
        // part itself, "Hair" is not. Other renderers take the shared bone with their old root's
        // name, or keep their root when the map has none.
        if (r->name().find("hair") != std::string::npos)
            r->rootBone(p->transform());
        else if (oldRoot)
            if (auto it = allboneDic.find(oldRoot->name()); it != allboneDic.end()) r->rootBone(it->second);
        // Skinned renderers here update off screen too: their bounds follow the bones.
        r->sceneObject()->layer(_DefaultBodyLayer);
        for (const auto& c : r->transform()->Children()) c->sceneObject()->layer(_DefaultBodyLayer);
    }
    // What is left of the part's own copy of the skeleton, and anything else without a skin.
    std::vector<Ref<Transform>> gone;
    const auto& children = p->transform()->Children();
    // The children are collected first and destroyed afterwards, so the list is not changed while
    // it is being walked.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!(*it)->GetComponent<SkinnedMeshRenderer>()) gone.push_back(*it);
    for (const auto& t : gone) SceneObject::Destroy(t->sceneObject());
    return p;
}

void AssembledCharacter::RemovePart(const Ref<BodyPart>& go) {
    if (!go) return;
    if (auto it = allPartsDic.find(go->name()); it != allPartsDic.end()) {
        Ref<BodyPart> registered = it->second;
        // Erased before BoneInUse is asked, or the part's own entry would count as a user and its
        // bone would never be removed.
        allPartsDic.erase(it);
        if (registered && registered->bone && !BoneInUse(registered->bone)) {
            // A merged bone is reset while its objects still exist, since RemoveBone destroys
            // them.
            if (registered->bone->isMerged) registered->bone->ResetBone();
            RemoveBone(registered->bone);
        }
        // The registered part goes too when another object of its name was given: its bones
        // are gone, so it must not stay drawn.
        if (registered && registered.Get() != go.Get()) {
            registered->sceneObject()->SetActive(false);
            SceneObject::Destroy(registered->sceneObject());
        }
    }
    // Hidden first, so the part disappears at once even if the destruction takes effect later.
    go->sceneObject()->SetActive(false);
    SceneObject::Destroy(go->sceneObject());
    // RemoveBone may have rebuilt the bone map, so the remaining parts are bound to it again by
    // name.
    for (const auto& [n, p] : allPartsDic)
        if (p) SkinPart(p);
}

bool AssembledCharacter::BoneInUse(const Ref<BodyBone>& b) const {
    if (!b) return false;
    for (const auto& [n, p] : allPartsDic)
        if (p && p->bone.Get() == b.Get()) return true;
    return false;
}

// Only extra bones can be removed: a bone whose name is not in extraBones, such as a base bone, is
// left alone.
void AssembledCharacter::RemoveBone(const Ref<BodyBone>& bt) {
    if (!bt) return;
    auto it = extraBones.find(bt->name());
    if (it == extraBones.end()) return;
    extraBones.erase(it);
    // AddBone put both the animator and the control on the boneRoot object, so both are looked up
    // there. They must leave all four lists before the object is destroyed.
    if (bt->boneRoot) {
        if (auto a = bt->boneRoot->GetComponent<Animator>()) {
            Drop(extraBoneAnimators, a.Get());
            Drop(animatorList, a.Get());
        }
        if (auto ac = bt->boneRoot->GetComponent<AnimationControl>()) {
            Drop(AnimationControlList, ac.Get());
            Drop(extraBoneACList, ac.Get());
        }
    }
    bt->sceneObject()->SetActive(false);
    SceneObject::Destroy(bt->sceneObject());
    // Keeps the transforms whose objects are alive, each keyed by its own current name. If two
    // share a name, the one met first in the old key order stays.
    BoneMap rebuilt;
    for (const auto& [n, t] : allboneDic)
        if (t && t->sceneObject()->IsAlive()) rebuilt.emplace(t->name(), t);
    allboneDic = std::move(rebuilt);
}

// The first base animator leads: its layer 0 state and normalized time are played on every
// animator that has a controller. Normalized time is a share of the clip, so a body at 0.4 puts
// the others at 0.4 of theirs, even when the lengths differ.
void AssembledCharacter::SyncAnimators() {
    if (baseBoneAnimators.empty() || !baseBoneAnimators.front()) {
        Log::Error("身体没有Animator。这不正常！");
        return;
    }
    const auto info = baseBoneAnimators.front()->GetCurrentAnimatorStateInfo(0);
    for (const auto& a : animatorList)
        if (a && a->runtimeAnimatorController()) a->Play(info.fullPathHash, 0, info.normalizedTime);
}

void AssembledCharacter::SetIdleType(int typeId) {
    _idleType = typeId;
    for (const auto& a : animatorList) {
        if (!a) continue;
        // The type is set before the trigger, so a transition started by "Stop" already sees the
        // new value.
        a->SetInteger("IdleType", typeId);
        a->SetTrigger("Stop");
    }
}

// An empty name means the authored controller for that group: "Hero_Club" with an empty second
// name swaps the body and resets the extra bones. The sync comes last, so all animators go on from
// the body's state under their new controllers.
void AssembledCharacter::SetAnimationGroup(const std::string& baseAni, const std::string& extraAni) {
    for (const auto& ac : baseBoneACList)
        if (ac) baseAni.empty() ? ac->ResetAnimatorStroage() : ac->ChangeAnimator(baseAni);
    for (const auto& ac : extraBoneACList)
        if (ac) extraAni.empty() ? ac->ResetAnimatorStroage() : ac->ChangeAnimator(extraAni);
    SyncAnimators();
}

void AssembledCharacter::ResetAnimationGroup() {
    for (const auto& ac : AnimationControlList)
        if (ac) ac->ResetAnimatorStroage();
    SyncAnimators();
}

Ref<Transform> AssembledCharacter::GetBone(const std::string& n) const {
    auto it = allboneDic.find(n);
    return it == allboneDic.end() ? Ref<Transform>() : it->second;
}

// Needs at least one base bone, as at(0) throws std::out_of_range on an empty list.
bool AssembledCharacter::IsPlayingTag(const std::string& tagName) const {
    return baseBoneAnimators.at(0)->GetCurrentAnimatorStateInfo(0).IsTag(tagName);
}

void AssembledCharacter::SetLayerWeight(int layer, float weight) {
    _armWeight = weight;
    if (!baseBoneAnimators.empty() && baseBoneAnimators.front())
        baseBoneAnimators.front()->SetLayerWeight(layer, weight);
}

void AssembledCharacter::EnablePhysics(bool enable) {
    for (const auto& [n, b] : extraBones)
        if (b) b->SetPhysicsActive(enable);
}

void AssembledCharacter::RemoveAllPhysics() {
    for (const auto& [n, b] : extraBones)
        if (b) b->RemoveAllPhysics();
}

void AssembledCharacter::ChangeLayer(const Ref<Transform>& trans, const std::string& targetLayer) {
    const int layer = Layers::NameToLayer(targetLayer);
    if (layer < 0) {
        DebugHelper::LogError("Layer中不存在,请手动添加LayerName", DebugTypeEnum::Base);
        return;
    }
    if (trans) SetLayerDeep(trans, layer);
}

// Reaches the object and its direct children only, whereas ChangeLayer goes through the whole
// subtree.
void AssembledCharacter::ChangeLayerByIndex(const Ref<SceneObject>& go, int index) {
    if (index < 0 || index > 31) {
        DebugHelper::LogError("Layer index只能是0~31", DebugTypeEnum::Base);
        return;
    }
    if (!go) return;
    go->layer(index);
    for (const auto& c : go->transform()->Children()) c->sceneObject()->layer(index);
}

// A count of 1 runs at the next OnUpdate and 2 at the one after; zero or less runs before this
// method returns.
void AssembledCharacter::DelayCall(int framecount, Callback<void()> fun) {
    if (framecount <= 0) {
        if (fun) fun();
        return;
    }
    delayed_.push_back({framecount, std::move(fun)});
}

void AssembledCharacter::SwitchFace(bool useOriginalFace) {
    if (originalFace) originalFace->SetActive(useOriginalFace);
    if (Face) Face->sceneObject()->SetActive(!useOriginalFace);
}

void AssembledCharacter::SetBaseBoneAnimatorEnable(bool e) {
    for (const auto& a : baseBoneAnimators)
        if (a) a->enabled(e);
}

void AssembledCharacter::SetRenderEnableKey(const std::string& n, bool isEnable) {
    for (const auto& ac : AnimationControlList)
        if (ac) ac->SetEnableKey(n, isEnable);
}

// Goes through the controls, so it reaches base bones and extra bones with a controller, but not
// the staff animators.
void AssembledCharacter::SetInt(const std::string& n, int r) {
    for (const auto& ac : AnimationControlList)
        if (ac && ac->m_animator) ac->m_animator->SetInteger(n, r);
}

void AssembledCharacter::SetBool(const std::string& n, bool r) {
    for (const auto& ac : AnimationControlList)
        if (ac && ac->m_animator) ac->m_animator->SetBool(n, r);
}

// Only the body's controls are told to play; the extra bones' animators are not moved by this
// call.
void AssembledCharacter::Play(const std::string& n, float speed) {
    for (const auto& ac : baseBoneACList)
        if (ac) ac->Play(n, speed);
}

void AssembledCharacter::PlayAnimationAtTime(const std::string& n, float time, float speed) {
    for (const auto& ac : baseBoneACList)
        if (ac) ac->PlayAnimationAtTime(n, time, speed);
}

void AssembledCharacter::CrossPlay(const std::string& n, float time, float speed) {
    for (const auto& ac : baseBoneACList)
        if (ac) ac->CrossPlay(n, time, speed);
}

// The first control belongs to a base bone whenever there is one, because OnCreate adds base bones
// before parts. An empty list makes at(0) throw.
AnimationStateInfo AssembledCharacter::GetAnimationStatus() const {
    return AnimationControlList.at(0)->GetCurClipState();
}

// Gives -1 when there are no controls and 0 when the first control is empty or has no clip store.
// Otherwise the store answers, with -1 for an unknown clip, so callers should treat zero and below
// as no length.
float AssembledCharacter::GetClipLength(const std::string& n) const {
    if (AnimationControlList.empty()) {
        DebugHelper::LogError("AnimationControlList 长度为0", DebugTypeEnum::Base);
        return -1;
    }
    const auto& ac = AnimationControlList.front();
    return ac && ac->m_clipStroage ? ac->m_clipStroage->GetClipTime(n) : 0.0f;
}

// Searched afresh on each call, so the result follows changes under StaffRoot.
std::vector<Ref<AnimationControl>> AssembledCharacter::StaffAnimationControl() const {
    if (!StaffRoot) return {};
    return StaffRoot->sceneObject()->GetComponentsInChildren<AnimationControl>();
}

/*
 * Indexes the top-level bones under a root, moves them into another skeleton by name and can bring
 * them back. OnInit has to come first: it fills sub_bones, which merging, resetting and sleeve
 * mounting walk, and gathers the constraints and cloth. The caller passes in the skeleton's name
 * dictionary, from which ProcessConstraints takes new constraint sources and MergeBone new
 * parents.
 */
#include "story/character/body_bone.h"

#include "core/log/debug_helper.h"
#include "engine/animation/animator.h"
#include "engine/base/error.h"
#include "engine/scene/scene_object.h"
#include "story/character/late_update_constrain.h"

#include <algorithm>

using namespace Engine;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

void Register(std::map<std::string, Ref<Transform>>& dic, const Ref<Transform>& t) {
    dic.emplace(t->name(), t); // the first node of a name wins
    for (const auto& c : t->Children()) Register(dic, c);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// A node without a parent gets an empty ParentName, which MergeBone reads as a bone to leave where
// it is.
BoneMergeData::BoneEntry BoneMergeData::Entry(const Ref<Transform>& t) {
    BoneEntry e;
    e.name = t->name();
    e.Position = t->localPosition();
    e.Scale = t->localScale();
    e.EulerAngles = t->localEulerAngles();
    if (auto p = t->parent()) e.ParentName = p->name();
    return e;
}

// The stored local values are written after the parent changes, because they are relative to p;
// the bone's earlier world pose has no influence on where it ends up.
void BodyBone::BoneItem::Relocate(const Ref<Transform>& p) {
    if (!BoneTransform) return;
    BoneTransform->SetParent(p, false);
    BoneTransform->localPosition(origenalPosition);
    BoneTransform->localScale(origenalScale);
    BoneTransform->localEulerAngles(origenalEulerAngles);
}

void BodyBone::OnInit(bool isBaseBone) {
    if (_init) return;
    sub_bones.clear();
    constraints.clear();
    if (!boneRoot) boneRoot = transform();
    if (mergeData)
        for (const auto& e : mergeData->Data)
            if (!boneMergeDataDic.emplace(e.name, e).second)
                throw ArgumentError("An item with the same key has already been added. Key: " + e.name);
    for (const auto& child : boneRoot->Children()) {
        // An extra set passes over a direct child named "root" in any casing, such as "Root", with
        // everything below it; a base set keeps it.
        if (!isBaseBone && Lower(child->name()) == "root") continue;
        BoneItem item;
        item.BoneTransform = child;
        item.name = child->name();
        if (auto s = child->GetComponent<ScaleConstraint>()) item.constraints.push_back(s);
        if (auto p = child->GetComponent<ParentConstraint>()) item.constraints.push_back(p);
        // An entry in the merge data overrides the child's current local pose and supplies the
        // parent to move to. Without one, parentName stays empty and MergeBone will not move the
        // bone.
        auto data = boneMergeDataDic.find(child->name());
        if (data != boneMergeDataDic.end()) {
            item.origenalPosition = data->second.Position;
            item.origenalScale = data->second.Scale;
            item.origenalEulerAngles = data->second.EulerAngles;
            item._migratable = true;
            item.parentName = data->second.ParentName;
        } else {
            item.origenalPosition = child->localPosition();
            item.origenalScale = child->localScale();
            item.origenalEulerAngles = child->localEulerAngles();
        }
        for (const auto& c : item.constraints) constraints.push_back(c);
        for (const auto& [n, it] : sub_bones)
            if (n == item.name)
                throw ArgumentError("An item with the same key has already been added. Key: " + n);
        // The pair copies item.name into its first member before the item is moved into the
        // second, so the key stays intact.
        sub_bones.emplace_back(item.name, std::move(item));
    }
    WriteDic();
    ClothComponents = sceneObject()->GetComponentsInChildren<Cloth>(true);
    _init = true;
}

void BodyBone::WriteDic() {
    boneDic.clear();
    // If an earlier bone's subtree already holds this name, the bone is passed over with its whole
    // subtree, so names found only below it do not enter boneDic.
    for (const auto& [n, item] : sub_bones)
        if (!boneDic.count(n) && item.BoneTransform) Register(boneDic, item.BoneTransform);
}

// Rewrites the sources on the components themselves, which the bone items list too, so a later
// MountSleeves copies the redirected transform. A source with no namesake in the dictionary keeps
// the transform it has.
void BodyBone::ProcessConstraints(const std::map<std::string, Ref<Transform>>& all) {
    if (_constraintsProcessed || constraints.empty()) return;
    auto retarget = [&](std::vector<ConstraintSource>& sources) {
        for (auto& s : sources) {
            if (!s.sourceTransform) continue;
            auto it = all.find(s.sourceTransform->name());
            if (it != all.end()) s.sourceTransform = it->second;
        }
    };
    for (const auto& c : constraints) {
        if (!c) continue;
        if (auto* p = dynamic_cast<ParentConstraint*>(c.Get())) retarget(p->sources);
        if (auto* s = dynamic_cast<ScaleConstraint*>(c.Get())) retarget(s->sources);
    }
    _constraintsProcessed = true;
}

void BodyBone::MergeBone(const std::map<std::string, Ref<Transform>>& all) {
    if (isMerged) return;
    // Returning before isMerged is set leaves a later call free to merge once mergeData is
    // assigned.
    if (!mergeData) {
        DebugHelper::Log(name() + "上的BoneMergeData未找到！骨骼拼接失败！请检查资源！", DebugTypeEnum::Base);
        return;
    }
    isMerged = true;
    if (boneRoot)
        if (auto a = boneRoot->GetComponent<Animator>()) a->enabled(false);
    // An item whose parentName is "Hips" goes under all["Hips"]; if that entry is absent or null,
    // the bone stays under its present parent.
    for (auto& [n, item] : sub_bones) {
        if (item.parentName.empty()) continue;
        auto it = all.find(item.parentName);
        if (it != all.end() && it->second) item.Relocate(it->second);
    }
}

void BodyBone::ResetBone() {
    if (!isMerged) return;
    for (auto& [n, item] : sub_bones) {
        if (!item.BoneTransform) continue;
        // Unlike Relocate, this keeps the world pose on the way back. With boneRoot gone there is
        // no parent to return to, so the bone's object is destroyed.
        if (boneRoot)
            item.BoneTransform->SetParent(boneRoot, true);
        else
            SceneObject::Destroy(item.BoneTransform->sceneObject());
    }
}

void BodyBone::SetPhysicsActive(bool isEnable) {
    if (!_init) return;
    for (const auto& c : ClothComponents) {
        if (!c) continue;
        c->enabled(isEnable);
        c->ResetCloth();
    }
}

void BodyBone::RemoveAllPhysics() {
    if (!_init) return;
    for (const auto& c : ClothComponents)
        if (c) SceneObject::Destroy(c);
    ClothComponents.clear();
}

void BodyBone::MountSleeves(HandHoldProp::Hand hand) {
    if (hand == HandHoldProp::Hand::None) return;
    for (auto& [n, item] : sub_bones) {
        const bool sleeve = std::any_of(SLEEVE_NAME.begin(), SLEEVE_NAME.end(),
                                        [&](const std::string& s) { return n.find(s) != std::string::npos; });
        if (!sleeve) continue;
        for (const auto& c : item.constraints) {
            auto* p = dynamic_cast<ParentConstraint*>(c.Get());
            if (!p || !c || c->GetComponent<LateUpdateConstrain>()) continue;
            auto follow = c->sceneObject()->AddComponent<LateUpdateConstrain>();
            // Just the first offset and source are taken; where a list is empty, the follower
            // keeps its own initial value.
            if (!p->translationOffsets.empty()) follow->positionOffset = p->translationOffsets.front();
            if (!p->rotationOffsets.empty()) follow->rotationOffset = p->rotationOffsets.front();
            if (!p->sources.empty()) follow->source = p->sources.front().sourceTransform;
        }
    }
}

std::vector<std::string> BodyBone::SubBoneNames() const {
    std::vector<std::string> out;
    for (const auto& [n, item] : sub_bones) out.push_back(n);
    return out;
}

// The pointer leads into sub_bones and holds only until that vector changes; an unknown name gives
// null.
const BodyBone::BoneItem* BodyBone::SubBone(const std::string& n) const {
    for (const auto& [k, item] : sub_bones)
        if (k == n) return &item;
    return nullptr;
}

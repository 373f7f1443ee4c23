/*
 * Collects bones by name and maps outfit bones to the skeleton bones they hang from. Table answers
 * from outfit bone to skeleton bone and childDic the other way, so a new outfit bone has to be
 * entered in both. RebindBone uses the first direction to choose a new parent for a whole outfit
 * object.
 */
#include "story/character/bones_helper.h"

#include "engine/animation/animator.h"
#include "engine/base/error.h"
#include "engine/graphics/renderer.h"

using namespace Engine;
using BoneMap = std::map<std::string, Ref<Transform>>;

namespace {

const std::string kHead = "Role_001_Junior_dress_002 Head";
const std::string kPelvis = "Role_001_Junior_dress_002 Pelvis";
const std::string kThigh = "Role_001_Junior_dress_002 R Thigh";
const std::string kSpine = "Role_001_Junior_dress_002 Spine2";
const std::string kLeftArm = "Role_001_Junior_dress_002 L UpperArm";
const std::string kRightArm = "Role_001_Junior_dress_002 R UpperArm";

const char* const kHair[] = {"Role_001_Junior_dress_002_hair_Bone01", "Role_001_Junior_dress_002_hair_Bone05",
                             "Role_001_Junior_dress_002_hair_Bone10", "Role_001_Junior_dress_002_hair_Bone12",
                             "Role_001_Junior_dress_002_hair_Bone14", "Role_001_Junior_dress_002_hair_Bone16",
                             "Role_001_Junior_dress_002_hair_Bone18", "Role_001_Junior_dress_002_hair_Bone21",
                             "Role_001_Junior_dress_002_hair_Bone25"};

/// Outfit bone -> skeleton bone.
const std::map<std::string, std::string>& Table() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (const char* n : {"toupiaodai_Bone01", "toupiaodai_Bone11", "toupiaodai_Bone20",
                              "toupiaodai_Bone23", "toupiaodai_Bone24"})
            t[n] = kHead;
        for (const char* n : kHair) t[n] = kHead;
        for (const char* n : {"qunzi_Bone01", "qunzi_Bone07", "qunzi_Bone14", "qunzi_Bone15"}) t[n] = kPelvis;
        for (const char* n : {"tuipiaodai_Bone01", "tuipiaodai_Bone09", "tuipiaodai_Bone17",
                              "tuipiaodai_Bone21", "tuipiaodai_Bone22"})
            t[n] = kThigh;
        for (const char* n :
             {"lingjie_Bone01", "lingjie_Bone02", "lingjie_Bone11", "lingjie_Bone12", "pijian_Bo01"})
            t[n] = kSpine;
        t["pijian_Bo05"] = kLeftArm;
        t["pijian_Bo06"] = kRightArm;
        return t;
    }();
    return table;
}

// Unlike FindBones, which keeps the first of two equal keys, a repeated bone name here throws and
// the caller gets no map at all.
void Add(BoneMap& dic, const Ref<Transform>& t) {
    if (!dic.emplace(t->name(), t).second)
        throw ArgumentError("An item with the same key has already been added. Key: " + t->name());
}

// An inactive node ends the walk for its whole subtree, whereas an active node with a renderer or
// animator is merely left out itself and its children are still visited.
void AddAll(BoneMap& dic, const Ref<Transform>& t) {
    if (!t->sceneObject()->activeInHierarchy()) return;
    if (BonesHelper::IsBone(t)) Add(dic, t);
    for (const auto& c : t->Children()) AddAll(dic, c);
}

} // namespace

// Built from the name constants above, which must stay defined earlier in this file because its
// globals are initialized from top to bottom. The head's list also contains the head bone itself,
// which Table has no entry for.
const std::map<std::string, std::vector<std::string>> BonesHelper::childDic = {
    {kPelvis, {"qunzi_Bone15", "qunzi_Bone07", "qunzi_Bone14", "qunzi_Bone01"}},
    {kSpine, {"lingjie_Bone12", "lingjie_Bone11", "lingjie_Bone02", "lingjie_Bone01", "pijian_Bo01"}},
    {kThigh,
     {"tuipiaodai_Bone22", "tuipiaodai_Bone21", "tuipiaodai_Bone17", "tuipiaodai_Bone09",
      "tuipiaodai_Bone01"}},
    {kHead,
     {"toupiaodai_Bone23", "toupiaodai_Bone24", "toupiaodai_Bone20", "toupiaodai_Bone01", "toupiaodai_Bone11",
      kHair[0], kHair[3], kHair[4], kHair[5], kHair[2], kHair[6], kHair[7], kHair[1], kHair[8], kHead}},
    {kLeftArm, {"pijian_Bo05"}},
    {kRightArm, {"pijian_Bo06"}},
};

bool BonesHelper::IsBone(const Ref<Transform>& t) {
    return t && !t->GetComponent<Animator>() && !t->GetComponent<Renderer>();
}

BoneMap BonesHelper::GetAllBone(const Ref<Transform>& t) {
    BoneMap dic;
    if (t) AddAll(dic, t);
    return dic;
}

// Activity is not checked here, so an inactive direct child can appear in this map while
// GetAllBone omits it.
BoneMap BonesHelper::GetChildBone(const Ref<Transform>& t) {
    BoneMap dic;
    if (!t) return dic;
    for (const auto& c : t->Children())
        if (IsBone(c)) Add(dic, c);
    return dic;
}

std::string BonesHelper::FindBindBoneName(const std::string& boneName) {
    auto it = Table().find(boneName);
    return it == Table().end() ? std::string() : it->second;
}

// The keys are skeleton bones and the values the outfit bones passed in. Both "qunzi_Bone01" and
// "qunzi_Bone07" lead to the pelvis, so of those two the one that comes first in bones is kept.
BoneMap BonesHelper::FindBones(const std::vector<Ref<Transform>>& bones) {
    BoneMap out;
    for (const auto& b : bones)
        if (b) out.emplace(FindBindBoneName(b->name()), b);
    return out;
}

std::optional<std::vector<std::string>> BonesHelper::GetChildBoneNameList(const std::string& name) {
    auto it = childDic.find(name);
    if (it == childDic.end()) return std::nullopt;
    return it->second;
}

// The first direct child that is a bone listed in Table decides for the whole object, and go
// itself is moved, not the child. With "qunzi_Bone01" first, the target becomes the pelvis, then
// the thigh, and go is hung there with its world pose kept; a "lingjie_Bone01" after it is not
// looked at. If bones lacks the target, go stays where it is.
void BonesHelper::RebindBone(const BoneMap& bones, const Ref<SceneObject>& go) {
    if (!go) return;
    for (const auto& c : go->transform()->Children()) {
        if (!IsBone(c)) continue;
        std::string target = FindBindBoneName(c->name());
        if (target.empty()) continue;
        // The skirt hangs from the thigh, as the leg ribbons do, when it is rebound.
        if (target == kPelvis) target = kThigh;
        if (auto it = bones.find(target); it != bones.end() && it->second)
            go->transform()->SetParent(it->second, true);
        return;
    }
}

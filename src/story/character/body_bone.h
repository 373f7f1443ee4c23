// BodyBone: a group of bone nodes under one bone root. A character's skeleton is made of base bone
// sets; a part such as a skirt or a cape brings an extra set with its own animator and cloth. A
// set indexes its bones by name, can be merged into the skeleton (its top-level bones move under
// the skeleton bones its BoneMergeData names) and retargets its constraints' sources to the
// skeleton's bones of the same names. A set merges once: isMerged never clears.
#pragma once
#include "engine/animation/cloth.h"
#include "engine/animation/constraints.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/scene/transform.h"
#include "story/character/hand_hold_prop.h"

#include <map>
#include <string>
#include <vector>

/// Where each top-level bone of a set goes when it is merged.
class SCRIPT() BoneMergeData final : public Engine::BundleAsset {
public:
    struct SCRIPT() BoneEntry {
        std::string name;
        Engine::Vector3 Position, Scale{1, 1, 1}, EulerAngles;
        std::string ParentName;
    };
    STORED() std::vector<BoneEntry> Data;
    /// An entry for t under its present parent.
    static BoneEntry Entry(const Engine::Ref<Engine::Transform>& t);
};

class SCRIPT() BodyBone final : public Engine::Component {
public:
    /// One top-level bone of the set.
    struct SCRIPT() BoneItem {
        Engine::Ref<Engine::Transform> BoneTransform;
        Engine::Vector3 origenalPosition, origenalScale{1, 1, 1}, origenalEulerAngles;
        bool _migratable = false;
        std::string name, parentName;
        std::vector<Engine::Ref<Engine::Component>> constraints;
        /// The local placement under p.
        void Relocate(const Engine::Ref<Engine::Transform>& p);
        bool Migratable() const { return _migratable; }
    };

    static inline std::vector<std::string> SLEEVE_NAME = {"elbow_locator", "wrist_locator"};
    STORED() Engine::Ref<Engine::Transform> boneRoot;
    STORED() Engine::Ref<BoneMergeData> mergeData;
    STORED() std::vector<std::string> OriginKeyword = { "head_bone" };
    STORED() std::vector<std::string> DestinationName = { "XX Head" };
    std::vector<Engine::Ref<Engine::Cloth>> ClothComponents;
    bool isMerged = false;
    NOSCRIPT std::vector<std::pair<std::string, BoneItem>> sub_bones;
    NOSCRIPT std::map<std::string, BoneMergeData::BoneEntry> boneMergeDataDic;
    std::map<std::string, Engine::Ref<Engine::Transform>> boneDic;
    std::vector<Engine::Ref<Engine::Component>> constraints;
    bool _init = false;
    bool _constraintsProcessed = false;

    void OnInit(bool isBaseBone);
    void WriteDic();
    void MergeBone(const std::map<std::string, Engine::Ref<Engine::Transform>>& allboneDic);
    void ProcessConstraints(const std::map<std::string, Engine::Ref<Engine::Transform>>& allboneDic);
    void ResetBone();
    void SetPhysicsActive(bool isEnable);
    void RemoveAllPhysics();
    /// While a prop is held (any hand but None), each sleeve bone (named after one of SLEEVE_NAME)
    /// follows its parent constraint's first source and offsets after the late updates; a
    /// constraint's object gets one follower however often this runs.
    void MountSleeves(HandHoldProp::Hand hand);
    /// The names of the top-level bones, in order.
    std::vector<std::string> SubBoneNames() const;
    NOSCRIPT const BoneItem* SubBone(const std::string& name) const;
};

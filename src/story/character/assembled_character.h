// AssembledCharacter: a story character put together at run time from bone sets (BodyBone) and
// parts (BodyPart: clothes, hair, accessories), re-bound to the skeleton by bone name through one
// dictionary, allboneDic. Lua drives every public member:
//
//     local c = hero:GetComponent(Native.AssembledCharacter)
//     local skirt = RH.LoadGameObject("Skirt", nil, false):GetComponent(Native.BodyPart)
//     c:AddPart(skirt, false)               -- its bone set joins, its renderers take our bones
//     c:SetAnimationGroup("Hero_Club", "")  -- override controllers by name, then in step
//     c:RemovePart(skirt)                   -- its object goes, the others are skinned again
//
// Removing a part or bone set destroys its objects at the end of the frame; the dictionaries and
// lists drop them at once. Missing bones leave their slots empty and log; they never tear a skin.
#pragma once
#include "engine/animation/hand_poser.h"
#include "engine/animation/limb_ik.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/scene/scene_object.h"
#include "story/character/animation_control.h"
#include "story/character/body_bone.h"

#include <map>
#include <string>
#include <vector>

class SCRIPT() BodyPart final : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::SkinnedMeshRenderer>> smr;
    STORED() Engine::Ref<BodyBone> boneTemplate;
    Engine::Ref<BodyBone> bone;
    STORED() Engine::Ref<Engine::RuntimeAnimatorController> animationGroup;
    STORED() bool isSkinned = false;
    bool _init = false;
    STORED() bool Merge = false;

    void OnInit();
    void SetBlendShapes(int index, float val);
};

class SCRIPT() BodyFace final : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::SkinnedMeshRenderer>> smr;
    bool _init = false;
    STORED() std::vector<std::string> Exceptionals;

    void OnInit();
    void SkinFace(const std::map<std::string, Engine::Ref<Engine::Transform>>& allboneDic);
};

class SCRIPT() AssembledCharacter final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Transform> baseBoneRoot;
    STORED() Engine::Ref<Engine::Transform> extraBoneRoot;
    STORED() Engine::Ref<Engine::Transform> HeadRoot;
    STORED() Engine::Ref<Engine::SceneObject> originalFace;
    STORED() Engine::Ref<Engine::Transform> StaffRoot;
    STORED() Engine::Ref<Engine::Transform> RightHandBRoot;
    STORED() Engine::Ref<Engine::Transform> CardRoot;
    STORED() Engine::Ref<Engine::Transform> BackpackRoot;
    STORED() Engine::Ref<BodyFace> Face;
    STORED() Engine::Ref<Engine::HandPoser> LeftHand;
    STORED() Engine::Ref<Engine::HandPoser> RightHand;
    STORED() Engine::Ref<Engine::LimbIK> LeftHandIK;
    STORED() Engine::Ref<Engine::LimbIK> RightHandIK;
    std::map<std::string, Engine::Ref<BodyBone>> baseBones;
    std::map<std::string, Engine::Ref<BodyBone>> extraBones;
    std::map<std::string, Engine::Ref<Engine::Transform>> allboneDic;
    std::map<std::string, Engine::Ref<BodyPart>> allPartsDic;
    std::vector<Engine::Ref<Engine::Animator>> animatorList;
    std::vector<Engine::Ref<Engine::Animator>> baseBoneAnimators;
    std::vector<Engine::Ref<Engine::Animator>> extraBoneAnimators;
    std::vector<Engine::Ref<AnimationControl>> AnimationControlList;
    std::vector<Engine::Ref<AnimationControl>> baseBoneACList;
    std::vector<Engine::Ref<AnimationControl>> extraBoneACList;
    STORED() std::vector<Engine::Ref<Engine::SceneObject>> CardObj;
    STORED() std::vector<Engine::Ref<Engine::SceneObject>> StaffObj;
    NOSCRIPT Engine::Ref<Engine::Transform> _t;
    NOSCRIPT float _armWeight = 0;
    NOSCRIPT static inline int _DefaultBodyLayer = 0;
    NOSCRIPT int _idleType = 2;
    /// Colliders of the base bone sets' cloth; nothing here reads them.
    NOSCRIPT std::vector<Engine::ClothSphereCollider> baseBoneCollider;

    Engine::Ref<BodyBone> AddBone(const Engine::Ref<BodyBone>& bb, bool isBaseBone = false,
                                  const Engine::Ref<Engine::RuntimeAnimatorController>& controller = nullptr);
    Engine::Ref<BodyPart> AddPart(const Engine::Ref<BodyPart>& go, bool merge = false);
    Engine::Ref<BodyPart> SkinPart(const Engine::Ref<BodyPart>& p);
    void RemovePart(const Engine::Ref<BodyPart>& go);
    bool BoneInUse(const Engine::Ref<BodyBone>& b) const;
    void RemoveBone(const Engine::Ref<BodyBone>& bt);
    void SyncAnimators();
    void SetIdleType(int typeId);
    void SetAnimationGroup(const std::string& baseAni, const std::string& extraAni);
    void ResetAnimationGroup();
    Engine::Ref<Engine::Transform> GetBone(const std::string& name) const;
    bool IsPlayingTag(const std::string& tagName) const;
    void SetLayerWeight(int layer, float weight);
    void EnablePhysics(bool enable);
    void RemoveAllPhysics();
    void ChangeLayer(const Engine::Ref<Engine::Transform>& trans, const std::string& targetLayer);
    void ChangeLayerByIndex(const Engine::Ref<Engine::SceneObject>& go, int index);
    static void SetShadow(const Engine::Ref<Engine::SceneObject>& go, Engine::Color color,
                          Engine::Vector4 dir) {}
    static void SetShadowPreset(const Engine::Ref<Engine::SceneObject>& go, int index) {}
    /// Runs fun framecount frames later (at once for 0 or less); deactivation drops it.
    void DelayCall(int framecount, Engine::Callback<void()> fun);
    void SwitchFace(bool useOriginalFace);
    void SetBaseBoneAnimatorEnable(bool e);
    void SetRenderEnableKey(const std::string& name, bool isEnable);
    void SetInt(const std::string& name, int r);
    void SetBool(const std::string& name, bool r);
    static bool isNull(const Engine::Ref<Engine::Object>& obj) { return obj.IsNull(); }
    void Play(const std::string& name, float speed = 1);
    void PlayAnimationAtTime(const std::string& name, float time, float speed = 1);
    void CrossPlay(const std::string& name, float time, float speed = 1);
    AnimationStateInfo GetAnimationStatus() const;
    float GetClipLength(const std::string& name) const;
    std::string GetCurClipStateName() const { return GetAnimationStatus().m_clipName; }
    PROPERTY std::vector<Engine::Ref<AnimationControl>> StaffAnimationControl() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    struct Delayed {
        int left;
        Engine::Callback<void()> fun;
    };
    std::vector<Delayed> delayed_;
};

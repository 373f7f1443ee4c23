// What the role objects of the dialogue scenes carry, so that the Lua dialogue player can fade a
// whole role, let it blush, and swap its small-model face and head pictures:
//
//   DialogueRoleControl  (a role's root) the role's step data and references for the scripts
//   DialogueFaceControl  (a face part) blush renderers, timed fades, the small-model pictures
//   DialogueRoleMatCtrl  (a role's root) every skinned renderer's "GlobalAlpha" through a
//                        property block, faded by a tween
//
//     role:GetComponent(Native.DialogueFaceControl):PlayShyAnim(1, 0.5, 0.3, 2, 0.4)
//     local fade = role:GetComponent(Native.DialogueRoleMatCtrl)
//     fade:SetAlphaDuration(0.5)
//     fade:PlayFadeIn(function() print("shown") end)
//
// A blush fades the shared material of its renderer, so every renderer that shares it fades
// with it. The timer tasks, tweens and texture loads all run on the main thread.
#pragma once
#include "core/time/time_task.h"
#include "engine/graphics/material.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/tween/tween.h"
#include "story/character/animation_control.h"
#include "story/character/assembled_character.h"
#include "story/dialogue/dialogue_data.h"

#include <string>
#include <vector>

class DialogueFaceControl;

class SCRIPT(Lua) DialogueRoleControl final : public Engine::Component {
public:
    RoleData mRoleData;
    Engine::Ref<AssembledCharacter> roleAnim;
    Engine::Ref<DialogueFaceControl> bodyFaceCtrl;
    Engine::Ref<DialogueFaceControl> addFaceCtrl;
    std::vector<Engine::Ref<Engine::SceneObject>> headObjList;
    PROPERTY std::vector<Engine::Ref<Engine::SceneObject>> HeadObj() const { return headObjList; }
};

class SCRIPT(Lua) DialogueFaceControl final : public Engine::Component {
public:
    /// The additional face: its own object shows and hides with it.
    STORED() bool isAddFace = false;
    Engine::Ref<AnimationControl> faceAnim;
    /// One renderer a blush type.
    STORED() std::vector<Engine::Ref<Engine::Renderer>> LookShy;
    STORED() Engine::Ref<Engine::Renderer> Q_Face;
    STORED() Engine::Ref<Engine::Renderer> Q_Head;
    STORED() Engine::Ref<Engine::SceneObject> norFace;
    /// A blush is showing.
    bool isOnShow = false;
    /// The blush type showing; -1 for none.
    std::int32_t LookShyType = -1;
    /// Seconds the blush stays; -1: until hidden.
    float StayTime = 0;
    float HideTime = 0;
    Engine::Ref<Util::TimeTask> delayTask;
    Engine::Ref<Util::TimeTask> stayTask;

    void ChangeShowState(bool isShow);
    /// After delayTime, fades blush type in over changeTime, keeps it stayTime (-1: until
    /// hidden) and fades it out over hideTime.
    void PlayShyAnim(int type, float delayTime, float changeTime, float stayTime, float hideTime);
    void HideShy();
    /// Shows the small-model face and head pictures named (loaded when they differ).
    void PlayQModel(const std::string& Qface, const std::string& Qhead);
    void ResetQModel();
    NOSCRIPT void PlayFadeIn(float changeTime);
    NOSCRIPT void PlayStay();
    NOSCRIPT void PlayFadeOut();

private:
    Engine::Ref<Engine::Renderer> Shy() const;
    void Show(const Engine::Ref<Engine::Renderer>& r, bool on) const;
};

class SCRIPT(Lua) DialogueRoleMatCtrl final : public Engine::Component {
public:
    /// Stored for the scripts; no step applies a grey value.
    std::string grayName = "GlobaGrizzle";
    /// The shader value that carries the role's opacity.
    std::string alphaName = "GlobalAlpha";
    float m_alpha = 1;
    float m_lastUpdateAlpha = 1;
    float m_grayLerp = 0;
    float m_lastUpdateGrayLerp = 0;
    std::vector<Engine::Ref<Engine::Material>> m_MatList;
    std::vector<Engine::Ref<Engine::SkinnedMeshRenderer>> m_renderList;
    float duration = 0;
    Engine::Ref<Engine::Tween> tweener;
    Engine::Ref<Engine::Tween> grayTweener;
    float grayChangeTime = 0.2f;

    /// Collects the skinned renderers under roleTrans, inactive ones too (added again each call).
    void InitMat(const Engine::Ref<Engine::Transform>& roleTrans);
    /// Stops the fades without completing them; fully transparent until a fade in.
    void RelesePlayCtrl();
    void SetAlphaDuration(float dur) { duration = dur; }
    /// 0 to 1 over duration, then action; during a fade, completes that fade instead.
    void PlayFadeIn(Engine::Callback<void()> action);
    void PlayFadeOut(Engine::Callback<void()> action);
    /// Invokes action at once.
    void PlayFadeGray(bool fadeIn, Engine::Callback<void()> action);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Apply();
    void Fade(float from, float to, Engine::Callback<void()> action);
    Engine::Ref<Engine::MaterialPropertyBlock> block_;
};

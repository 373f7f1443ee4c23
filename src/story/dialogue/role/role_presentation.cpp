/*
 * Drives a dialogue role's blush, its small-model pictures and its fade. A blush runs from
 * PlayShyAnim through PlayFadeIn and PlayStay to PlayFadeOut, one step starting the next directly,
 * by a timer or at a tween's end. LookShyType picks the renderer along the way, so it must stay
 * set until the fade-out ends or HideShy resets it. In the role's fade the tween changes just
 * m_alpha; OnUpdate sees that it differs from the last applied value and has Apply write it to the
 * collected renderers.
 */
#include "story/dialogue/role/role_presentation.h"

#include "core/log/debug_helper.h"
#include "core/time/time_task_manager.h"
#include "engine/graphics/texture.h"
#include "engine/scene/scene_object.h"
#include "resources/asset/resource_manager.h"

#include <algorithm>

using namespace Engine;
using Util::DebugTools::DebugHelper;

// ---- blush and faces ----

Ref<Renderer> DialogueFaceControl::Shy() const {
    // The sign is tested before the cast, since -1 would become a huge index. A type past the end,
    // such as 2 with two renderers, also gives null, which callers treat as no blush.
    if (LookShyType < 0 || static_cast<std::size_t>(LookShyType) >= LookShy.size()) return nullptr;
    return LookShy[static_cast<std::size_t>(LookShyType)];
}

// Switches the renderer's whole object, children included, and accepts null so that optional
// renderers may stay unset.
void DialogueFaceControl::Show(const Ref<Renderer>& r, bool on) const {
    if (r && r->Owner()) r->Owner()->SetActive(on);
}

void DialogueFaceControl::ChangeShowState(bool isShow) {
    if (isOnShow == isShow) return;
    if (isShow) {
        if (isAddFace && Owner()) Owner()->SetActive(true);
        if (norFace) norFace->SetActive(true);
        for (const auto& r : LookShy) Show(r, false);
        Show(Q_Face, false);
        Show(Q_Head, false);
        return;
    }
    if (isAddFace) {
        if (Owner()) Owner()->SetActive(false);
        return;
    }
    if (norFace) norFace->SetActive(false);
    for (const auto& r : LookShy) Show(r, false);
    Show(Q_Face, false);
    Show(Q_Head, false);
}

void DialogueFaceControl::PlayShyAnim(int type, float delayTime, float changeTime, float stayTime,
                                      float hideTime) {
    if (LookShy.empty()) {
        DebugHelper::LogError("LookShy.Length <= 0 ，不存在红晕不应该配置");
        return;
    }
    if (delayTime <= 0 && changeTime < 0 && StayTime == -1) return;
    // Must come before the new type is stored: HideShy finds the old blush's renderer and material
    // through LookShyType.
    HideShy();
    LookShyType = type;
    StayTime = stayTime;
    HideTime = hideTime;
    if (delayTime > 0) {
        // The timer holds just this reference and changeTime; the type, stay and hide times are
        // read from the fields when their step runs.
        const Ref<DialogueFaceControl> self(this);
        delayTask = Util::TimeTaskManager::Instance()->AddTask(
            [self, changeTime] {
                if (self) self->PlayFadeIn(changeTime);
            },
            delayTime);
    } else {
        PlayFadeIn(changeTime);
    }
}

void DialogueFaceControl::PlayFadeIn(float changeTime) {
    isOnShow = true;
    if (changeTime < 0) {
        PlayStay();
        return;
    }
    for (const auto& r : LookShy) Show(r, false);
    Ref<Renderer> shy = Shy();
    Ref<Material> m = shy ? shy->sharedMaterial() : nullptr;
    if (!m) return; // nothing to show: the blush never ends by itself
    Show(shy, true);
    // The tween takes its start value from the getter, so alpha has to be 0 before it begins.
    Color c = m->color();
    c.a = 0;
    m->color(c);
    const Ref<DialogueFaceControl> self(this);
    DOTween::To([m] { return m->color().a; },
                [m](float a) {
                    // Reads the colour afresh at each step, so that a change made to red, green or
                    // blue during the fade survives.
                    Color k = m->color();
                    k.a = a;
                    m->color(k);
                },
                1, changeTime)
        ->SetTarget(m)
        ->OnComplete([self] {
            if (self) self->PlayStay();
        });
}

// Chooses by StayTime: 2 starts a two-second timer, 0 fades out at once, and -1 does neither,
// leaving the blush up until HideShy.
void DialogueFaceControl::PlayStay() {
    if (StayTime > 0) {
        const Ref<DialogueFaceControl> self(this);
        stayTask = Util::TimeTaskManager::Instance()->AddTask(
            [self] {
                if (self) self->PlayFadeOut();
            },
            StayTime);
    } else if (StayTime != -1) {
        PlayFadeOut();
    }
}

void DialogueFaceControl::PlayFadeOut() {
    Ref<Renderer> shy = Shy();
    Ref<Material> m = shy ? shy->sharedMaterial() : nullptr;
    if (!m) return;
    const Ref<DialogueFaceControl> self(this);
    DOTween::To([m] { return m->color().a; },
                [m](float a) {
                    Color k = m->color();
                    k.a = a;
                    m->color(k);
                },
                0, HideTime)
        ->SetTarget(m)
        ->OnComplete([self, shy] {
            // Ends the blush in the same state HideShy leaves: renderer hidden, type -1, isOnShow
            // false. A later HideShy then has nothing to undo.
            if (!self) return;
            self->Show(shy, false);
            self->LookShyType = -1;
            self->isOnShow = false;
        });
}

void DialogueFaceControl::HideShy() {
    if (LookShyType >= 0) {
        Ref<Renderer> shy = Shy();
        Show(shy, false);
        if (delayTask) Util::TimeTaskManager::Instance()->RemoveTask(delayTask);
        if (stayTask) Util::TimeTaskManager::Instance()->RemoveTask(stayTask);
        // The fades set the material as their target, which is how they are found here. Passing
        // false stops them without completing, so the killed fade does not go on to PlayStay or
        // reset the state of a following blush. Fades of other faces that share this material stop
        // as well.
        if (shy && shy->sharedMaterial()) DOTween::Kill(Ref<Object>(shy->sharedMaterial()), false);
        LookShyType = -1;
    }
    isOnShow = false;
}

void DialogueFaceControl::PlayQModel(const std::string& Qface, const std::string& Qhead) {
    const Ref<DialogueFaceControl> self(this);
    // Handles one renderer. The picture is shown, and for the face norFace hidden, once the right
    // texture is in place; until then, or if the load fails, the renderer stays as it was.
    auto put = [self](const Ref<Renderer>& r, const std::string& name, bool face) {
        if (!r) return;
        Ref<Material> m = r->material();
        Ref<Texture> now = m ? m->mainTexture() : nullptr;
        auto shown = [self, r, face] {
            self->Show(r, true);
            if (face && self->norFace) self->norFace->SetActive(false);
        };
        // The wanted texture is already on the material, so it is shown at once without a load.
        if (now && now->name() == name) {
            shown();
            return;
        }
        Util::Resource::ResourceManager::Instance()->LoadResourceAsync<Texture>(
            name, [self, r, shown](Ref<Texture> t) {
                // The load may finish after the component or the renderer is gone.
                if (!self || !r) return;
                if (!t) {
                    DebugHelper::LogError("texture is null , name is = " +
                                          (self->Owner() ? self->Owner()->name() : std::string()));
                    return;
                }
                r->material()->mainTexture(t);
                shown();
            });
    };
    put(Q_Face, Qface, true);
    put(Q_Head, Qhead, false);
}

void DialogueFaceControl::ResetQModel() {
    // An inactive face picture means norFace was not replaced, so there is nothing to put back.
    // Both pictures must exist, or the call does nothing.
    if (!Q_Face || !Q_Head || !Q_Face->Owner() || !Q_Face->Owner()->activeSelf()) return;
    Show(Q_Face, false);
    Show(Q_Head, false);
    if (norFace) norFace->SetActive(true);
}

// ---- the role's fade ----

void DialogueRoleMatCtrl::InitMat(const Ref<Transform>& roleTrans) {
    m_MatList.clear();
    if (!roleTrans || !roleTrans->Owner()) return;
    for (const auto& r : roleTrans->Owner()->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
        for (const auto& m : r->sharedMaterials()) m_MatList.push_back(m);
        m_renderList.push_back(r); // not cleared: each call adds them again
    }
}

void DialogueRoleMatCtrl::Apply() {
    if (!block_) block_ = MakeRef<MaterialPropertyBlock>();
    for (const auto& r : m_renderList) {
        if (!r) continue;
        // Reads the renderer's current block first, because setting a block replaces the old one
        // and would drop its other values. This also lets one block serve all the renderers in
        // turn.
        r->GetPropertyBlock(block_);
        block_->SetFloat(alphaName, m_alpha);
        r->SetPropertyBlock(block_);
    }
    m_lastUpdateAlpha = m_alpha;
    m_lastUpdateGrayLerp = m_grayLerp;
}

void DialogueRoleMatCtrl::OnEnable() {
    InitMat(transform());
    Apply();
}

void DialogueRoleMatCtrl::OnUpdate() {
    if (m_alpha != m_lastUpdateAlpha || m_grayLerp != m_lastUpdateGrayLerp) Apply();
}

void DialogueRoleMatCtrl::Fade(float from, float to, Callback<void()> action) {
    // A set tweener marks a running fade, so it must be cleared wherever a fade ends, or the next
    // call would not start one.
    if (!tweener) {
        m_alpha = from;
        const Ref<DialogueRoleMatCtrl> self(this);
        tweener = DOTween::To([self] { return self ? self->m_alpha : 0.0f; },
                              [self](float a) {
                                  if (self) self->m_alpha = a;
                              },
                              to, duration)
                      ->SetEase(Ease::Linear)
                      ->OnComplete([self, action] {
                          // Cleared before the action runs, so that an action calling PlayFadeOut
                          // starts a new fade instead of landing in the branch for a running one.
                          if (self) self->tweener = nullptr;
                          if (action) action();
                      });
        return;
    }
    // A fade is running: it ends now (its own action runs); this call starts nothing.
    m_alpha = to;
    // Taken out of the field before Complete, which runs the old fade's OnComplete and with it
    // that fade's action.
    Ref<Tween> running = std::move(tweener);
    tweener = nullptr;
    if (running && !running->IsComplete() && running->IsPlaying()) {
        running->Complete();
        running->Kill();
    }
    tweener = nullptr;
}

void DialogueRoleMatCtrl::PlayFadeIn(Callback<void()> action) {
    Fade(0, 1, std::move(action));
}

void DialogueRoleMatCtrl::PlayFadeOut(Callback<void()> action) {
    Fade(1, 0, std::move(action));
}

void DialogueRoleMatCtrl::PlayFadeGray(bool, Callback<void()> action) {
    if (action) action();
}

void DialogueRoleMatCtrl::RelesePlayCtrl() {
    for (Ref<Tween>* t : {&tweener, &grayTweener}) {
        // Killed without completing, so the action given to the interrupted fade does not run.
        if (*t && !(*t)->IsComplete() && (*t)->IsPlaying()) (*t)->Kill(false);
        *t = nullptr;
    }
    // Changes the field alone; the renderers receive 0 at the next Apply. After a disable that is
    // the one in OnEnable, so the role comes back transparent.
    m_alpha = 0;
    m_grayLerp = 0;
}

void DialogueRoleMatCtrl::OnDisable() {
    RelesePlayCtrl();
}

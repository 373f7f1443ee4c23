/*
 * Pops windows in by scale, fades objects by alpha and feeds a number to a material. A pop hides
 * the except objects, builds one tween or sequence in Run, and shows them again from its
 * completion callback; the handles stay in _dictCurrentTweens so that OnDestroy can kill what
 * still runs. A fade keeps its handle in a component attached to the faded object, which is how
 * the next fade finds it.
 */
#include "ui/anim/zw_scale_anim.h"

#include "engine/tween/shortcuts.h"
#include "ui/anim/do_tween_utils.h"

#include <memory>

using namespace Engine;

namespace Yarlo {

void ZWScaleAnim::InitUIRoot(Ref<Transform> panel, Vector3 size) {
    defaultPanel = std::move(panel);
    defaultCanvasSize = size;
}

void ZWScaleAnim::OnStart() {
    Start();
}

void ZWScaleAnim::Start() {
    Hide();
    Run(static_cast<int>(ChoseAnimationType));
}

void ZWScaleAnim::Play(AnimationTypeWithCode kind) {
    Hide();
    Run(static_cast<int>(kind));
}

void ZWScaleAnim::Hide() {
    if (exceptGos.empty()) return;
    // Objects still hidden by an earlier pop keep the flags saved then.
    if (hidden_) {
        for (auto& o : exceptGos)
            if (o) o->SetActive(false);
        return;
    }
    // Flags are saved afresh for each pop, before hiding, so an object that was already inactive
    // stays inactive after Restore.
    _exceptGoBeginStatus.clear();
    for (auto& o : exceptGos) {
        if (!o) continue;
        _exceptGoBeginStatus[o.Get()] = o->activeSelf();
        o->SetActive(false);
    }
    hidden_ = true;
}

void ZWScaleAnim::Restore() {
    if (exceptGos.empty()) return;
    for (auto& o : exceptGos) {
        if (!o) continue;
        auto it = _exceptGoBeginStatus.find(o.Get());
        // An object with no saved flag, such as one listed after Hide ran, is shown.
        if (it == _exceptGoBeginStatus.end() || it->second) o->SetActive(true);
    }
    hidden_ = false;
}

void ZWScaleAnim::Run(int kind) {
    if (kind < 1 || kind > 4) return;
    Ref<Transform> t = transform();
    Ref<ZWScaleAnim> self(this);
    float k = TimeScale;
    // This fallback serves kinds 1 to 3. Kind 4 uses EndScale as it stands, so 0 there shrinks the
    // window to nothing.
    float end = EndScale > 0 ? EndScale : 1;
    auto uniform = [](float f) { return Vector3{f, f, f}; };
    Ref<Tween> tween;
    float finalScale = end;
    if (kind == 4) {
        if (ScaleTime == 0) ScaleTime = 0.1f;
        t->localScale(uniform(BeginScale));
        finalScale = EndScale;
        tween = ShortcutExtensions::DOScale(t, uniform(EndScale), ScaleTime * k);
        if (auto curve = GetComponent<ZWDotweenCurve>())
            tween->SetEase(curve->_curve);
        else
            tween->SetEase(Ease::Linear);
    } else {
        struct Step {
            float scale, seconds; // scale < 0: a rest
        };
        std::vector<Step> steps;
        float start = BeginScale > 0 ? BeginScale : (kind == 3 ? 0.0f : 0.6f);
        // Kind 1 with defaults goes 0.6 to 1.1 to 0.97, rests, then settles at 1, in 0.528 s
        // altogether. Only the last step follows EndScale; the overshoot values are absolute.
        if (kind == 1) steps = {{1.1f, 0.164f}, {0.97f, 0.121f}, {-1, 0.091f}, {end, 0.152f}};
        if (kind == 2) steps = {{1.1f, 0.136f}, {0.97f, 0.121f}, {1.01f, 0.109f}, {end, 0.152f}};
        if (kind == 3) steps = {{1, 0.091f}, {1.05f, 0.0455f}, {-1, 0.0455f}, {end, 0.0727f}};
        t->localScale(uniform(start));
        auto seq = DOTween::Sequence();
        // TimeScale stretches the delay too: 0.5 s at TimeScale 2 waits 1 s, with the window
        // already at its start scale.
        if (Delay > 0) seq->AppendInterval(Delay * k);
        for (const Step& s : steps) {
            if (s.scale < 0)
                seq->AppendInterval(s.seconds * k);
            else
                seq->Append(ShortcutExtensions::DOScale(t, uniform(s.scale), s.seconds * k));
        }
        // Filed under the transform, the whole chain can be reached by calls that act on the
        // transform's tweens.
        seq->SetTarget(Ref<Object>(t));
        tween = seq;
    }
    // Restore is called only from here, so a pop killed without completing leaves the except
    // objects hidden.
    tween->OnComplete([self, t, finalScale, uniform] {
        if (!self) return;
        if (t) t->localScale(uniform(finalScale));
        self->Restore();
    });
    // The id is both the map key and the tween's tag, which lets OnDestroy check that a stored
    // handle still carries it.
    std::string id = DOTweenUtils::GetTweenStringID();
    tween->SetId(id);
    _dictCurrentTweens[id] = tween;
}

void ZWScaleAnim::OnDestroy() {
    // Only this component's own tweens: an id may have been handed out again since.
    for (auto& [id, tween] : _dictCurrentTweens) {
        if (tween && tween->IsActive() && tween->id() == id) {
            tween->Kill(false);
            tween->SetId(std::string());
        }
    }
    _dictCurrentTweens.clear();
}

} // namespace Yarlo

void ZWAnimFade::ShowFadeIn(Ref<SceneObject> go, Callback<void()> done, float duration, int ease) {
    Fade(go, 1, std::move(done), duration, ease);
}
void ZWAnimFade::ShowFadeOut(Ref<SceneObject> go, Callback<void()> done, float duration, int ease) {
    Fade(go, 0, std::move(done), duration, ease);
}

void ZWAnimFade::Fade(const Ref<SceneObject>& go, float alpha, Callback<void()> done, float duration,
                      int ease) {
    SceneObject& o = *go;
    Ref<CanvasGroup> group = o.GetComponent<CanvasGroup>();
    if (!group) group = o.AddComponent<CanvasGroup>();
    Ref<ZWAnimFadeAttach> attach = o.GetComponent<ZWAnimFadeAttach>();
    if (!attach) attach = o.AddComponent<ZWAnimFadeAttach>();
    if (attach->currentTweener && attach->currentTweener->IsActive()) {
        Ref<Tween> running = attach->currentTweener;
        // The handle is cleared before the completing kill, because that kill runs the old fade's
        // callback, which must not find the finished fade as the current one.
        attach->currentTweener = nullptr;
        running->Kill(true);
    }
    if (!go || !group) return; // the completed fade's callback may have destroyed the object
    // This comes after the kill, or the old fade would overwrite the alpha set here.
    if (duration == 0) {
        group->alpha(alpha);
        return;
    }
    Ref<Tween> t = ShortcutExtensions::DOFade(group, alpha, duration);
    // Independent update keeps the fade moving while game time is slowed or stopped.
    t->SetUpdate(true)->SetEaseNumber(ease);
    if (done) {
        // Copies of the lambda share this one callback, and it is emptied before the call, so a
        // restarted tween finds nothing to run.
        auto held = std::make_shared<Callback<void()>>(std::move(done));
        t->OnComplete([held] {
            Callback<void()> f = std::move(*held);
            *held = nullptr;
            if (f) f();
        });
    }
    attach->currentTweener = t;
}

void UIImageMaterialAnimation::OnStart() {
    if (!image) image = GetComponent<RawImage>();
    // The material is fetched once, so one assigned to the image later is not followed. With no
    // image it stays null and OnUpdate does nothing.
    if (image) material = image->material();
}

void UIImageMaterialAnimation::OnUpdate() {
    if (material) material->SetFloat("_TransitionValue", transition);
}

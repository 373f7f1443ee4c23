/*
 * Runs a screen wipe by tweening the _Factor of two materials owned by the instance and writing
 * circle centres to them as screen fractions. A run readies the materials, sets the start values,
 * then starts a tween whose completion takes the next step: opening, following targets, or ending.
 * Following happens in OnLateUpdate and is switched by two flags, which completions raise and End
 * clears. Completions hold a reference to the component and test it before use, since the object
 * can be destroyed while a tween or a caller's callback runs.
 */
#include "ui/anim/zw_transition_anim.h"

#include "engine/base/error.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"

#include <memory>

using namespace Engine;

namespace Yarlo {

namespace {

// On-screen fractions run from 0 to 1, so a centre at 20 on both axes puts an unused circle far
// off the visible area.
constexpr float kOutside = 20;

// The graphic's own material copied, or a fresh one of the stock wipe shader when it draws with
// the default UI material.
Ref<Material> OwnCopy(const Ref<RawImage>& image, const char* shader) {
    Ref<Material> current = image->material();
    Ref<Material> copy;
    if (!current || current == Graphic::defaultGraphicMaterial())
        copy = MakeRef<Material>(Shader::Find(shader));
    else
        copy = MakeRef<Material>(*current);
    image->material(copy);
    return copy;
}

// The lower bound of 1 avoids a division by zero when the screen has no size. On a 1920 by 1080
// screen, (960, 270) gives (0.5, 0.25); positions off the screen are not clamped and fall outside
// 0 to 1.
Vector2 Fractions(Vector2 pixels) {
    const float w = static_cast<float>(std::max(Screen::width(), 1));
    const float h = static_cast<float>(std::max(Screen::height(), 1));
    return {pixels.x / w, pixels.y / h};
}

} // namespace

void ZWTransitionAnim::OnCreate() {
    if (bg && bg2) Prime();
}

// Templates set the backgrounds before the object is created; scripts that add the component
// set them afterwards, so the first run primes the materials too.
void ZWTransitionAnim::Prime() {
    // Copies are made once, so a running tween keeps driving the material its image draws with.
    // The screen size written below is therefore the one at the first call.
    if (primed_) return;
    bg.Checked();
    bg2.Checked();
    _mat1 = OwnCopy(bg, "Kalvet/UI-CircleWipe");
    _mat2 = OwnCopy(bg2, "Kalvet/UI-CircleWipe5");
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    for (const Ref<Material>& m : {_mat1, _mat2}) {
        m->SetFloat("_ScreenWidth", w);
        m->SetFloat("_ScreenHeight", h);
    }
    _mat1->SetFloat("_Factor", HIDE);
    primed_ = true;
}

void ZWTransitionAnim::Show(bool first, float bgAlpha) {
    Prime();
    bg->sceneObject()->SetActive(first);
    bg2->sceneObject()->SetActive(!first);
    bg->material(_mat1);
    bg2->material(_mat2);
    (first ? bg : bg2)->color(Color{0, 0, 0, bgAlpha});
}

// Starts from the current _Factor, so callers set that first. The same tween also opens the
// circle: TransitionOut passes HIDE as the target.
Ref<Tween> ZWTransitionAnim::Close(const Ref<Material>& m, float to, float duration) {
    return ShortcutExtensions::DOFloat(m, to, "_Factor", duration);
}

void ZWTransitionAnim::End() {
    _needFollowTarget = false;
    _needFollowTarget_array = false;
    if (SceneObject* o = sceneObject().Get()) SceneObject::Destroy(Ref<SceneObject>(o));
}

Vector2 ZWTransitionAnim::GetUIScreenPosition(GameObject ui) {
    SceneObject& o = *ui.Checked();
    Vector3 world = o.transform()->position();
    Ref<Canvas> canvas = o.GetComponentInParent<Canvas>(true);
    if (canvas) return GetUIScreenPositionByPos(canvas, world);
    return Fractions({world.x, world.y});
}

Vector2 ZWTransitionAnim::GetUIScreenPositionByPos(Ref<Canvas> canvas, Vector3 position) {
    Canvas& c = *canvas.Checked();
    Ref<Canvas> root = c.rootCanvas();
    // A nested canvas is drawn by its root, so the root's render mode and camera decide how the
    // position is read.
    Canvas& drawn = root ? *root : c;
    Ref<Camera> cam = drawn.worldCamera();
    const bool project = (drawn.renderMode() == RenderMode::ScreenSpaceCamera && cam) ||
                         drawn.renderMode() == RenderMode::WorldSpace;
    // An overlay canvas, or a camera canvas with no camera set, already holds its positions in
    // screen pixels, so they need no projection.
    if (!project) return Fractions({position.x, position.y});
    return Fractions(RectTransformUtility::WorldToScreenPoint(cam.Get(), position));
}

// With duration 0.5, waitToZoom 1 and outDuration 0, the circle closes by 0.5 s, stays closed
// until 1.5 s and is open at 2 s.
void ZWTransitionAnim::TransitionIn(GameObject beginGo, GameObject endGo, float duration, Done event1,
                                    Done event2, float waitToZoom, float circle, float bgAlpha,
                                    float outDuration) {
    _needFollowTarget = false;
    if (outDuration == 0) outDuration = duration;
    Prime();
    bg->sceneObject()->SetActive(true);
    bg2->sceneObject()->SetActive(false);
    // A missing target fails here, with only the backgrounds' visibility changed.
    const Vector2 start = GetUIScreenPosition(beginGo);
    // Read before the close starts, so the opening keeps this centre even if endGo moves or goes
    // in the meantime.
    const Vector2 end = GetUIScreenPosition(endGo);
    _mat1->SetFloat("_Factor", HIDE);
    _mat1->SetFloat("_CenterX", start.x);
    _mat1->SetFloat("_CenterY", start.y);
    Show(true, bgAlpha);
    Self self(this);
    Close(_mat1, circle, duration)->OnComplete([self, end, outDuration, event1, event2, waitToZoom, circle] {
        if (!self) return;
        // Comes before event1: with no wait, the opening tween has already started when event1
        // runs.
        self->WaitAndOpen(end, outDuration, event2, waitToZoom, circle);
        if (event1) event1(self);
    });
}

void ZWTransitionAnim::WaitAndOpen(Vector2 end, float duration, Done finish, float wait, float circle) {
    Self self(this);
    auto open = [self, end, duration, finish, circle] {
        if (!self) return;
        self->TransitionOut(end, duration, Done([finish](Self s) {
                                if (finish) finish(s);
                            }),
                            circle);
    };
    if (wait == 0) {
        open();
        return;
    }
    DOTween::Wait(wait)->SetTarget(Ref<Object>(self))->OnComplete(open);
}

// Does not call Show, so bg must already be active and coloured, as TransitionIn leaves it. From
// SHOW the factor runs from -0.02 to 1.6.
void ZWTransitionAnim::TransitionOut(Vector2 clickPos, float duration, Done finish, float circle) {
    _needFollowTarget = false;
    Prime();
    _mat1->SetFloat("_Factor", circle);
    _mat1->SetFloat("_CenterX", clickPos.x);
    _mat1->SetFloat("_CenterY", clickPos.y);
    Self self(this);
    Close(_mat1, HIDE, duration)->OnComplete([self, finish] {
        if (!self) return;
        if (finish) finish(self);
        // finish may have destroyed the object, so the reference is tested again.
        if (self) self->End();
    });
}

void ZWTransitionAnim::TransitionInAndMove(GameObject beginGo, float focusDuration, float circle,
                                           float bgAlpha, Done event1, Done event2) {
    _needFollowTarget = false;
    Show(true, bgAlpha);
    const Vector2 at = GetUIScreenPosition(beginGo);
    _mat1->SetFloat("_Factor", HIDE);
    _mat1->SetFloat("_CenterX", at.x);
    _mat1->SetFloat("_CenterY", at.y);
    Self self(this);
    Close(_mat1, circle, focusDuration)->OnComplete([self, beginGo, event1, event2] {
        if (!self) return;
        self->_finishFollowTarget = event2;
        // The target can go while the circle closes; then there is nothing to follow and the run
        // ends here. Until this point the circle keeps the centre read at the start.
        if (beginGo) {
            self->_followedTarget = beginGo;
            self->_needFollowTarget = true;
        } else {
            self->End();
        }
        if (event1) event1(self);
    });
}

void ZWTransitionAnim::TransitionInAndMove_Array(std::vector<GameObject> beginGos, float focusDuration,
                                                 float circle, float bgAlpha,
                                                 Callback<void(GameObject)> event1,
                                                 Callback<void(std::int32_t)> event2) {
    _needFollowTarget = false;
    Show(false, bgAlpha);
    // Slot k holds element k; elements beyond the slots take no part (they could never be
    // followed to their end, and the screen would stay covered).
    std::vector<float> xs(_maxCircle, kOutside), ys(_maxCircle, kOutside);
    std::vector<GameObject> slotted;
    for (std::size_t k = 0; k < beginGos.size() && k < static_cast<std::size_t>(_maxCircle); ++k) {
        slotted.push_back(beginGos[k]);
        // A null target keeps its slot, left at kOutside, while the circles close. The completion
        // below drops it: targets A, null, C close in slots 0 and 2, then are followed as 0 and 1,
        // and those are the indexes event2 receives.
        if (!beginGos[k]) continue;
        const Vector2 p = GetUIScreenPosition(beginGos[k]);
        xs[k] = p.x;
        ys[k] = p.y;
    }
    _mat2->SetFloat("_Factor", HIDE);
    SetCentres(xs, ys);
    Self self(this);
    Close(_mat2, circle, focusDuration)->OnComplete([self, slotted, event1, event2] {
        if (!self) return;
        self->_finishFollowTarget_array = event2;
        self->hasFinishCallBackIndexList.clear();
        self->_followedTarget_array.clear();
        for (const GameObject& g : slotted)
            if (g) self->_followedTarget_array.push_back(g);
        if (self->_followedTarget_array.empty()) {
            self->_finishFollowTarget_array = nullptr;
            self->End();
        } else {
            self->_needFollowTarget_array = true;
        }
        if (event1) {
            // A copy, because event1 may change the followed list or destroy the component.
            const auto followed = self->_followedTarget_array;
            for (const GameObject& g : followed)
                if (g) event1(g);
        }
    });
}

void ZWTransitionAnim::SetCentres(const std::vector<float>& xs, const std::vector<float>& ys) {
    _mat2->SetFloatArray("_CenterX", xs);
    _mat2->SetFloatArray("_CenterY", ys);
}

void ZWTransitionAnim::OnLateUpdate() {
    if (_needFollowTarget) FollowOne();
    if (_needFollowTarget_array) FollowMany();
}

void ZWTransitionAnim::FollowOne() {
    if (!_followedTarget) {
        // The callback is taken out and the flag lowered before the call, so it runs once and
        // finds the follow already over.
        Done f = std::move(_finishFollowTarget);
        _finishFollowTarget = nullptr;
        _followedTarget = nullptr;
        _needFollowTarget = false;
        Self self(this);
        if (f) f(self);
        if (self) End();
        return;
    }
    const Vector2 at = GetUIScreenPosition(_followedTarget);
    _mat1->SetFloat("_CenterX", at.x);
    _mat1->SetFloat("_CenterY", at.y);
}

void ZWTransitionAnim::FollowMany() {
    std::vector<float> xs(_maxCircle, kOutside), ys(_maxCircle, kOutside);
    const auto list = _followedTarget_array;
    Self self(this);
    for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(_maxCircle); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (!list[i]) {
            if (std::find(hasFinishCallBackIndexList.begin(), hasFinishCallBackIndexList.end(), index) ==
                hasFinishCallBackIndexList.end()) {
                // Recorded before the call, so a target is reported once, even if the callback
                // leads back here.
                hasFinishCallBackIndexList.push_back(index);
                if (_finishFollowTarget_array) _finishFollowTarget_array(index);
                if (!self || !_needFollowTarget_array) return; // the callback ended the run
            }
            continue;
        }
        const Vector2 p = GetUIScreenPosition(list[i]);
        xs[i] = p.x;
        ys[i] = p.y;
    }
    // Each index enters the list at most once, so its size tells when all have gone: two targets
    // end the run once 0 and 1 are in it.
    if (hasFinishCallBackIndexList.size() >= list.size()) {
        _needFollowTarget_array = false;
        _followedTarget_array.clear();
        _finishFollowTarget_array = nullptr;
        End();
        return;
    }
    SetCentres(xs, ys);
}

} // namespace Yarlo

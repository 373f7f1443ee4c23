// Ready-made tweens of the engine's objects. Each is filed under its object as target (so
// DOTween::Kill(object) and the DO* controls find it) and ends quietly when that object is
// destroyed. In scripts they are methods of their first argument: transform:DOMove(v, 1).
#pragma once
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Engine {

class SCRIPT() ShortcutExtensions {
public:
    EXTENSION static Ref<Tween> DOMove(Ref<Transform> t, Vector3 endValue, float duration,
                                       bool snapping = false);
    EXTENSION static Ref<Tween> DOMoveX(Ref<Transform> t, float endValue, float duration,
                                        bool snapping = false);
    EXTENSION static Ref<Tween> DOMoveY(Ref<Transform> t, float endValue, float duration,
                                        bool snapping = false);
    EXTENSION static Ref<Tween> DOMoveZ(Ref<Transform> t, float endValue, float duration,
                                        bool snapping = false);
    EXTENSION static Ref<Tween> DOLocalMove(Ref<Transform> t, Vector3 endValue, float duration,
                                            bool snapping = false);
    EXTENSION static Ref<Tween> DOLocalMoveX(Ref<Transform> t, float endValue, float duration,
                                             bool snapping = false);
    EXTENSION static Ref<Tween> DOLocalMoveY(Ref<Transform> t, float endValue, float duration,
                                             bool snapping = false);
    EXTENSION static Ref<Tween> DOLocalMoveZ(Ref<Transform> t, float endValue, float duration,
                                             bool snapping = false);
    /// Fast turns the shortest way (never more than 360 degrees); FastBeyond360 turns through
    /// the Euler angles as given (360 is a full turn).
    EXTENSION static Ref<Tween> DORotate(Ref<Transform> t, Vector3 endValue, float duration,
                                         RotateMode mode = RotateMode::Fast);
    EXTENSION static Ref<Tween> DORotateQuaternion(Ref<Transform> t, Quaternion endValue, float duration);
    EXTENSION static Ref<Tween> DOLocalRotate(Ref<Transform> t, Vector3 endValue, float duration,
                                              RotateMode mode = RotateMode::Fast);
    EXTENSION static Ref<Tween> DOLocalRotateQuaternion(Ref<Transform> t, Quaternion endValue,
                                                        float duration);
    /// Turns until the object faces the world point.
    EXTENSION static Ref<Tween> DOLookAt(Ref<Transform> t, Vector3 towards, float duration,
                                         Vector3 up = Vector3::up());
    EXTENSION static Ref<Tween> DOScale(Ref<Transform> t, Vector3 endValue, float duration);
    EXTENSION static Ref<Tween> DOScaleUniform(Ref<Transform> t, float endValue, float duration);
    EXTENSION static Ref<Tween> DOScaleX(Ref<Transform> t, float endValue, float duration);
    EXTENSION static Ref<Tween> DOScaleY(Ref<Transform> t, float endValue, float duration);
    EXTENSION static Ref<Tween> DOScaleZ(Ref<Transform> t, float endValue, float duration);
    /// Towards start + punch and back, vibrato times, overshooting back by elasticity (0..1).
    EXTENSION static Ref<Tween> DOPunchPosition(Ref<Transform> t, Vector3 punch, float duration,
                                                int vibrato = 10, float elasticity = 1,
                                                bool snapping = false);
    EXTENSION static Ref<Tween> DOPunchRotation(Ref<Transform> t, Vector3 punch, float duration,
                                                int vibrato = 10, float elasticity = 1);
    EXTENSION static Ref<Tween> DOPunchScale(Ref<Transform> t, Vector3 punch, float duration,
                                             int vibrato = 10, float elasticity = 1);
    /// Random moves within strength, vibrato per second, randomness in degrees, fading out.
    EXTENSION static Ref<Tween> DOShakePosition(Ref<Transform> t, float duration, Vector3 strength,
                                                int vibrato = 10, float randomness = 90,
                                                bool snapping = false, bool fadeOut = true);
    EXTENSION static Ref<Tween> DOShakeRotation(Ref<Transform> t, float duration, Vector3 strength,
                                                int vibrato = 10, float randomness = 90, bool fadeOut = true);
    EXTENSION static Ref<Tween> DOShakeScale(Ref<Transform> t, float duration, Vector3 strength,
                                             int vibrato = 10, float randomness = 90, bool fadeOut = true);
    /// Jumps numJumps times while moving to endValue.
    EXTENSION static Ref<Tween> DOJump(Ref<Transform> t, Vector3 endValue, float jumpPower, int numJumps,
                                       float duration, bool snapping = false);
    /// Through the points along a Catmull-Rom curve (from the current position).
    EXTENSION static Ref<Tween> DOPath(Ref<Transform> t, std::vector<Vector3> path, float duration);
    EXTENSION static Ref<Tween> DOLocalPath(Ref<Transform> t, std::vector<Vector3> path, float duration);

    EXTENSION static Ref<Tween> DOAnchorPos(Ref<RectTransform> t, Vector2 endValue, float duration,
                                            bool snapping = false);
    EXTENSION static Ref<Tween> DOAnchorPosX(Ref<RectTransform> t, float endValue, float duration,
                                             bool snapping = false);
    EXTENSION static Ref<Tween> DOAnchorPosY(Ref<RectTransform> t, float endValue, float duration,
                                             bool snapping = false);
    EXTENSION static Ref<Tween> DOSizeDelta(Ref<RectTransform> t, Vector2 endValue, float duration,
                                            bool snapping = false);

    EXTENSION static Ref<Tween> DOFade(Ref<CanvasGroup> group, float endValue, float duration);
    /// The graphic's colour alpha.
    EXTENSION static Ref<Tween> DOFadeGraphic(Ref<Graphic> graphic, float endValue, float duration);
    EXTENSION static Ref<Tween> DOColor(Ref<Graphic> graphic, Color endValue, float duration);
    /// Writes text into the Text unit by unit over duration; tags come out whole (richText).
    EXTENSION static Ref<Tween> DOText(Ref<Text> text, std::string endValue, float duration,
                                       bool richText = true);
    EXTENSION static Ref<Tween> DOValue(Ref<Slider> slider, float endValue, float duration,
                                        bool snapping = false);
    EXTENSION static Ref<Tween> DOFloat(Ref<Material> material, float endValue, std::string property,
                                        float duration);

    // Control by target: every tween filed under it.
    EXTENSION static int DOKill(Ref<Component> target, bool complete = false);
    EXTENSION static int DOComplete(Ref<Component> target);
    EXTENSION static int DOPause(Ref<Component> target);
    EXTENSION static int DOPlay(Ref<Component> target);
    EXTENSION static int DOTogglePause(Ref<Component> target);
    EXTENSION static int DORestart(Ref<Component> target, bool includeDelay = true);
    EXTENSION static int DORewind(Ref<Component> target, bool includeDelay = true);
    EXTENSION static int DOSmoothRewind(Ref<Component> target);
    EXTENSION static int DOFlip(Ref<Component> target);
    EXTENSION static int DOPlayBackwards(Ref<Component> target);
    EXTENSION static int DOPlayForward(Ref<Component> target);
    EXTENSION static int DOGoto(Ref<Component> target, float to, bool andPlay = false);
};

} // namespace Engine

// DOTweenUtils: one-call animations for scripts, and the tween ids that the animation
// components tag their tweens with. Every member starts a tween (or a short chain) and, where
// it says so, returns its handle; the class keeps no tween. Callbacks that run once are dropped
// after running, so a restarted tween does not run them again. Main thread only.
//
//     DOTweenUtils::DOScale(panel->transform(), {1, 1, 1}, 0.2f, [] { ... });
//     std::string id = DOTweenUtils::GetTweenStringID();   // "1000", "1001", ... "1999", "1000"
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/image.h"

#include <string>
#include <vector>

class SCRIPT() DOTweenUtils {
public:
    /// How a panel opens (OpenTween).
    enum class SCRIPT() OpenMode { SCALE = 0, TOP = 1, BOTTOM = 2, LEFT = 3, RIGHT = 4 };

    static constexpr std::int32_t ORIGIN_TWEEN_ID = 1000;
    static inline std::int32_t TWEEN_ID_MAX_COUNT = 1000;
    /// The next id to hand out.
    static inline std::int32_t USED_COUNT = 1000;
    /// The next tween id as decimal text: 1000 up to 1999 (with the initial values), then again.
    static std::string GetTweenStringID();
    NOSCRIPT static std::int32_t GetTweenID();

    using Handle = Engine::Ref<Engine::Tween>;
    using Done = Engine::Callback<void()>;
    using TransformRef = Engine::Ref<Engine::Transform>;
    using Vector2 = Engine::Vector2;
    using Vector3 = Engine::Vector3;

    static Handle DOMove(TransformRef transform, Vector3 pos, float dur_time, Done endFun);
    static Handle DOMoveX(TransformRef transform, float x_value, float dur_time, Done endFun);
    static Handle DOMoveY(TransformRef transform, float y_value, float dur_time, Done endFun);
    static Handle DOLocalMove(TransformRef transform, Vector3 pos, float dur_time, Done endFun = nullptr);
    static Handle DOLocalMoveX(TransformRef transform, float x_value, float dur_time, Done endFun);
    static Handle DOLocalMoveY(TransformRef transform, float y_value, float dur_time, Done endFun);
    static Handle DORectTransformAnchorPos(Engine::Ref<Engine::RectTransform> rectTransform, Vector2 endValue,
                                           float duration, Done onComplete = nullptr);
    static Handle DORotate(TransformRef transform, Vector3 pos, float dur_time, Done endFun);
    static Handle DORotateQuaternion(TransformRef transform, Engine::Quaternion quaternion, float dur_time,
                                     Done endFun);
    static Handle DOLocalRotate(TransformRef transform, Vector3 pos, float dur_time, Done endFun);
    static Handle DOLocalRotateQuaternion(TransformRef transform, Engine::Quaternion quaternion,
                                          float dur_time, Done endFun);
    static Handle DOLookAt(TransformRef transform, Vector3 pos, float dur_time, Done endFun);
    static Handle DOScale(TransformRef transform, Vector3 scale, float dur_time, Done endFun);
    static Handle DOScaleX(TransformRef transform, float x_value, float dur_time, Done endFun);
    static Handle DOScaleY(TransformRef transform, float y_value, float dur_time, Done endFun);

    static void DOPunchPosition(TransformRef transform, Vector3 punch, float dur_time, std::int32_t vibrato,
                                float elascity);
    static Handle DOPunchRotation(TransformRef transform, Vector3 punch, float dur_time, std::int32_t vibrato,
                                  float elascity, std::int32_t loopTimes = 1);
    static void DOPunchScale(TransformRef transform, Vector3 punch, float dur_time, std::int32_t vibrato,
                             float elascity);

    /// Alpha to 0 at once, then 0 to 1 and back forever, `time` seconds each way.
    static Handle DOTextFade(Engine::Ref<Engine::Text> text, float time);
    /// Alpha to 1 in `times` back-and-forth legs (-1: endless).
    static Handle DOImageFade(Engine::Ref<Engine::Image> text, float duration, std::int32_t times = 1,
                              Done onComplete = nullptr);
    /// Types desc out over `time`, tags whole.
    static void DOTextInput(Engine::Ref<Engine::Text> text, std::string desc, float time);
    static Handle DOFade(Engine::Ref<Engine::CanvasGroup> canvas, float endValue, float time, Done fun);
    /// Kills every tween filed under the group, without completing it.
    static void StopCanvasDotween(Engine::Ref<Engine::CanvasGroup> canvas);
    static Handle DotweenTo(float startValue, float endValue, float time,
                            Engine::Callback<void(float)> fun1 = nullptr, Done fun2 = nullptr,
                            bool isIndependentUpdate = false);
    static Handle DotweenVector2To(Vector2 startValue, Vector2 endValue, float time,
                                   Engine::Callback<void(Vector2)> onUpdate = nullptr,
                                   Done onComplete = nullptr, bool isIndependentUpdate = false);
    /// Kills the slider's tweens first (without completing them).
    static void DOSlider(Engine::Ref<Engine::Slider> target, float endValue, float duration,
                         std::int32_t easeType = 1, bool snapping = false, Done complete = nullptr);

    // Control of every tween filed under transform.
    static void DOPause(TransformRef transform);
    static void DOPlay(TransformRef transform);
    static void DOTogglePause(TransformRef transform);
    static void DORestart(TransformRef transform);
    static void DORewind(TransformRef transform);
    static void DOSmoothRewind(TransformRef transform);
    static void DOKill(TransformRef transform);
    static void DOFlip(TransformRef transform);
    static void DOPlayBackwards(TransformRef transform);
    static void DOPlayForward(TransformRef transform);
    static void DOGoto(TransformRef transform, float dump_time, bool isContinue);
    static void DOPauseAll();
    static std::vector<Handle> GetPauseTweens();
    static std::vector<Handle> GetPlayingTweens();
    static bool IsTweening(TransformRef transform);
    static std::int32_t GetPlayingTween();

    using GameObject = Engine::Ref<Engine::SceneObject>;
    static Handle DOShock(GameObject obj, float rate, float time, Done done = nullptr);
    static Handle DOShakePosition(GameObject obj, float duration, Vector3 strength, std::int32_t vibrato,
                                  Done onComplete = nullptr);
    static Handle DOLoopShock(GameObject go, float rate, float dur_time);
    static Handle DOPeriodicLoopLocalRotate(TransformRef transform, float deltaAngle, float duration,
                                            std::int32_t loopTimesInPeriod, float interval = 0,
                                            Done stepComplete = nullptr);
    static Handle DOPingPong(GameObject go, float difference, float dur_time);
    static Handle DOPingPongLoopScale(GameObject go, float difference, float dur_time);
    static Handle DOPingPongLoopScaleX(GameObject go, float originalScale, float difference, float dur_time);
    static Handle DOPingPongLoopScaleY(GameObject go, float originalScale, float difference, float dur_time);
    static Handle DOPingPongLoopMoveY(GameObject go, float difference, float dur_time);
    static Handle DOPingPongLoopLocalMoveY(GameObject go, float difference, float dur_time);
    static Handle DOLocalLoopRotate(GameObject go, Vector3 pos, float dur_time);
    static Handle DOBezier(TransformRef transform, Vector3 p0, Vector3 p1, Vector3 p2, float duration,
                           Engine::Callback<void(GameObject)> onComplete = nullptr);
    static Handle DOBezierPos(TransformRef transform, Vector3 p0, Vector3 p1, Vector3 p2, float duration,
                              Engine::Callback<void(GameObject)> onComplete = nullptr);
    /// The quadratic Bezier point (1 - t)^2 p0 + 2t(1 - t) p1 + t^2 p2.
    static Vector3 GetBezierPos(float t, Vector3 p0, Vector3 p1, Vector3 p2);
    /// Opens a panel: scales to 1 (SCALE) or slides in from a side, in 0.15 s; finish runs once.
    static void OpenTween(TransformRef t, std::int32_t mode, Done finish);
};

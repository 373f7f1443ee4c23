// ZWUIAnimation: an entrance, an exit or an idle loop of one UI element, built from tweens.
//
// The kind is chosen in the template (ChoseAnimationType, played when the element is enabled)
// or passed by a script to Play. The component saves the element's placement when it is created
// and puts it back before every play and when it is disabled, so that repeated plays start from
// the same state. Each tween it starts is tagged with an id of DOTweenUtils and kept in a table;
// the component kills exactly its own tweens, by handle (an id comes back after 1000 others, and
// may then tag another component's tween).
//
//     const anim = button.AddComponent(Native.Yarlo.ZWUIAnimation);
//     anim.AnimationDuration = 0.3;
//     anim.Play(Native.Yarlo.ZWUIAnimation.AnimationTypeWithCode.PopIn, () => console.log("in"));
//
// Entrances and exits with IsOutOfScreen measure the screen edge in the UI root given to
// InitUIRoot; without that root such a play throws NullReferenceException after the placement is
// restored. Belongs to its object; main thread only.
#pragma once
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"

#include <map>
#include <string>

namespace Yarlo {

class SCRIPT(JS) ZWUIAnimation : public Engine::Component {
public:
    /// The kinds as templates name them (entrances and loops only).
    enum class SCRIPT(JS) AnimationType {
        无 = -1,
        缩放进入 = 1,
        淡入 = 2,
        从左进入 = 3,
        从右进入 = 4,
        从上进入 = 5,
        从下进入 = 6,
        摇晃 = 7,
        弹跳 = 8,
        呼吸缩放 = 9,
        上下浮动 = 10,
        从左到右浮动 = 11,
        从右到左浮动 = 12,
        移动 = 13,
        旋转 = 14,
        闪烁 = 15,
        待机 = 16,
        待机2 = 17
    };
    /// All 23 kinds, for Play.
    enum class SCRIPT(JS) AnimationTypeWithCode {
        PopIn = 1,
        FadeIn = 2,
        LeftIn = 3,
        RightIn = 4,
        TopIn = 5,
        DownIn = 6,
        PopOut = 7,
        FadeOut = 8,
        LeftOut = 9,
        RightOut = 10,
        TopOut = 11,
        DownOut = 12,
        Shake = 13,
        Jump = 14,
        BreathScale = 15,
        Floating = 16,
        FloatingLeftRight = 17,
        FloatingRightLeft = 18,
        Move = 19,
        Rotate = 20,
        Flash = 21,
        Idle = 22,
        Idle2 = 23
    };

    /// Played by PlayAnimation (and when enabled, with IsAutoPlay).
    STORED() AnimationType ChoseAnimationType = AnimationType::无;
    /// The easing when IsUseDoTweenEase is off.
    STORED() Engine::AnimationCurve Curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    /// An ease number (7: in-out quad), used when IsUseDoTweenEase is on.
    STORED() std::int32_t DoTweenEase = 7;
    STORED() bool IsUseDoTweenEase = true;
    /// Move and Rotate: TargetValue is absolute instead of relative.
    STORED() bool IsSnapping = false;
    /// The parameters of Move, Rotate, Idle and Idle2.
    STORED() Engine::Vector3 TargetValue {};
    /// A decoration cloned under the element (behind its children) by the loop kinds.
    STORED() Engine::Ref<Engine::SceneObject> Effect;
    STORED() float AnimationDuration = 0.5f;
    /// Rest between the loops of Shake and Jump.
    STORED() float LoopInterval = 1;
    /// Start delay of PopIn, FadeIn, the entrances, Move and Rotate.
    STORED() float Delay = 0;
    /// Entrances move in world space (else local).
    STORED() bool IsWordSpace = true;
    /// Entrances and exits start or end beyond the screen edge.
    STORED() bool IsOutOfScreen = false;
    /// Played tweens run on real time.
    STORED() bool IgnoreTimeScale = false;
    /// Disabling restores the placement and kills the tweens.
    STORED() bool AutoKillOnDisable = true;
    /// Jump, Idle and Idle2 loop forever.
    STORED() bool IsLoop = true;
    STORED() bool IsAutoPlay = true;
    /// The element takes clicks (through its ZWImage) only after the entrance of PlayAnimation ends.
    STORED() bool CanClickAfterAnim = false;
    /// Restoring puts back the world position instead of the local one.
    STORED() bool isRevertToWorldPos = false;

    /// The UI root's size (width, height) in its own units, as InitUIRoot set it.
    static inline Engine::Vector3 defaultCanvasSize{};
    /// The UI root in which screen-edge distances are measured, for all instances.
    static void InitUIRoot(Engine::Ref<Engine::Transform> in_defaultPanel,
                           Engine::Vector3 in_defaultCanvasSize);

    /// Restores, kills this component's tweens and plays the kind; callBack runs when the played
    /// tween completes (endless loops never do). A number outside 1 to 23 only restores.
    void Play(AnimationTypeWithCode animationTypeWithCode, Engine::Callback<void()> callBack = nullptr);
    /// The same for ChoseAnimationType.
    void PlayAnimation();
    /// Kills this component's tweens and restores the saved placement (scale, position, size,
    /// rotation; alpha and the effect stay).
    void RevertPropertys();

    /// Tweens registered now (the played one, and the scale pulse of Idle).
    NOSCRIPT std::size_t RunningTweens() const noexcept { return _dictCurrentTweens.size(); }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    /// releaseClicks: PlayAnimation's run, which gives the element its clicks back at the end.
    void Run(int kind, Engine::Callback<void()> callBack, bool releaseClicks = false);
    /// Turns the ZWImage's clicks on or off; a missing image is logged with `whenMissing`.
    void TakeClicks(bool on, const char* whenMissing);
    Engine::Ref<Engine::Tween> Build(int kind, Engine::Ref<Engine::Tween>& extra);
    Engine::Ref<Engine::Tween> Eased(Engine::Ref<Engine::Tween> t) const;
    Engine::Ref<Engine::Tween> Delayed(Engine::Ref<Engine::Tween> t) const;
    Engine::Ref<Engine::Tween> Entrance(int kind);
    Engine::Ref<Engine::Tween> Exit(int kind);
    /// The distance from the element's edge to the screen's, on the side of `side` (0 left,
    /// 1 right, 2 top, 3 bottom); 0 unless IsOutOfScreen.
    float EdgeDistance(int side, Engine::Vector2 size) const;
    Engine::Vector2 BoundsSize() const;
    void MakeEffect();
    std::string Register(const Engine::Ref<Engine::Tween>& t);
    void Unregister(const std::string& id);
    void KillRegistered();

    Engine::Vector3 _originalScale{1, 1, 1};
    Engine::Vector3 _originalLocalPos{};
    Engine::Vector3 _globalPos{};
    Engine::Vector2 _originalSizeDelta{};
    Engine::Ref<Engine::RectTransform> _rectTrans;
    Engine::Vector3 myLocalScale{1, 1, 1};
    Engine::Ref<Engine::SceneObject> _currentEff;
    std::map<std::string, Engine::Ref<Engine::Tween>> _dictCurrentTweens;
    static inline Engine::Ref<Engine::Transform> defaultPanel;
};

} // namespace Yarlo

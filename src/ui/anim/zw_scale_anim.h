// Pop and fade animations of windows and images.
//
// ZWScaleAnim pops its window in with one of four scale curves on its first frame (and on Play),
// hiding the listed exceptGos while the pop runs and restoring them at its end. ZWAnimFade fades
// an object in or out through a canvas group, one fade per object: a new fade completes the
// running one first. ZWDotweenCurve holds the curve of the fourth pop; UIImageMaterialAnimation
// copies an animated number into a raw image's material every frame. Components belong to their
// objects; main thread only.
#pragma once
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"

#include <map>
#include <string>
#include <vector>

namespace Yarlo {

class SCRIPT() ZWScaleAnim : public Engine::Component {
public:
    /// The kinds as the window templates name them.
    enum class SCRIPT() AnimationType { 弹窗动画1 = 1, 弹窗动画2 = 2, 弹窗动画3 = 3, 弹窗动画4 = 4 };
    /// The same kinds, for code.
    enum class SCRIPT() AnimationTypeWithCode { Frame1 = 1, Frame2 = 2, Frame3 = 3, Frame4 = 4 };

    /// Multiplies every step length.
    STORED() float TimeScale = 1;
    /// Start delay of Frame1 to Frame3, in seconds.
    STORED() float Delay = 0;
    /// The kind played on the first frame.
    STORED() AnimationType ChoseAnimationType = AnimationType::弹窗动画1;
    /// Start scale factor; 0 means the kind's own start.
    STORED() float BeginScale = 0;
    /// Final scale factor; 0 means 1 for Frame1 to Frame3.
    STORED() float EndScale = 0;
    /// Length of Frame4; 0 becomes 0.1 when Frame4 first runs.
    STORED() float ScaleTime = 0;
    /// Objects hidden while the pop runs.
    STORED() std::vector<Engine::Ref<Engine::SceneObject>> exceptGos;

    static inline Engine::Vector3 defaultCanvasSize{};
    static void InitUIRoot(Engine::Ref<Engine::Transform> in_defaultPanel,
                           Engine::Vector3 in_defaultCanvasSize);

    /// Hides the except objects, then plays the kind; a number outside 1 to 4 only hides them.
    void Play(AnimationTypeWithCode animationTypeWithCode);
    /// The first-frame step: hides the except objects and plays ChoseAnimationType.
    void Start();

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void Hide();
    void Restore();
    void Run(int kind);
    std::map<Engine::SceneObject*, bool> _exceptGoBeginStatus;
    std::map<std::string, Engine::Ref<Engine::Tween>> _dictCurrentTweens;
    bool hidden_ = false;
    static inline Engine::Ref<Engine::Transform> defaultPanel;
};

/// Holds the curve that Frame4 of ZWScaleAnim eases by.
class SCRIPT() ZWDotweenCurve : public Engine::Component {
public:
    STORED() Engine::AnimationCurve _curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
};

} // namespace Yarlo

/// The object's running fade.
class SCRIPT() ZWAnimFadeAttach : public Engine::Component {
public:
    Engine::Ref<Engine::Tween> currentTweener;
};

class SCRIPT() ZWAnimFade {
public:
    /// Fades the object's canvas group to 1 (in) or 0 (out) in duration seconds of real time with
    /// ease number `ease`, and runs finishCallBack at the end. A running fade of the object is
    /// completed first (its callback runs now). With duration 0 the alpha is set at once and the
    /// callback does not run.
    static void ShowFadeIn(Engine::Ref<Engine::SceneObject> go,
                           Engine::Callback<void()> finishCallBack = nullptr, float duration = 0.5f,
                           int ease = 0);
    static void ShowFadeOut(Engine::Ref<Engine::SceneObject> go,
                            Engine::Callback<void()> finishCallBack = nullptr, float duration = 0.5f,
                            int ease = 0);

private:
    static void Fade(const Engine::Ref<Engine::SceneObject>& go, float alpha, Engine::Callback<void()> done,
                     float duration, int ease);
};

/// Copies `transition` into the float "_TransitionValue" of the raw image's material every frame.
class SCRIPT() UIImageMaterialAnimation : public Engine::Component {
public:
    STORED() float transition = 0;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::RawImage> image;
    Engine::Ref<Engine::Material> material;
};

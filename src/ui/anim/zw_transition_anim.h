// ZWTransitionAnim: darkens the hub's screen except for a circular hole, and moves or grows the
// hole: a wipe that closes around one element and opens around another (TransitionIn), an
// opening (TransitionOut), a focus that closes around an element and follows it until it goes
// (TransitionInAndMove), and the same for up to five elements at once (TransitionInAndMove_Array).
//
// `bg` and `bg2` are two full-screen raw images: `bg` draws with Kalvet/UI-CircleWipe, `bg2` with
// Kalvet/UI-CircleWipe5 (either gets that stock shader when it has no material of its own). Each
// instance draws with copies of their materials, so two transitions never share a circle. The
// component drives the materials' _Factor (1.6 open, -0.02 closed), _CenterX/_CenterY (screen
// fractions; arrays of five on bg2, 20 for an empty slot) and _ScreenWidth/_ScreenHeight.
//
//     const t = Native.Engine.Template.Clone(wipeTemplate).GetComponent(Native.Yarlo.ZWTransitionAnim);
//     t.TransitionIn(fromButton, toButton, 0.5, (a) => console.log("covered"), (a) => console.log("open"));
//
// Every run ends by destroying the component's own object, so an instance serves one transition.
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/material.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

#include <vector>

namespace Yarlo {

class SCRIPT(JS) ZWTransitionAnim : public Engine::Component {
public:
    using Self = Engine::Ref<ZWTransitionAnim>;
    using Done = Engine::Callback<void(Self)>;
    using GameObject = Engine::Ref<Engine::SceneObject>;

    /// The circle opened wider than any screen.
    static constexpr float HIDE = 1.6f;
    /// The circle closed: the background covers the screen.
    static constexpr float SHOW = -0.02f;
    static constexpr std::int32_t _maxCircle = 5;

    /// The one-circle background and the five-circle one.
    STORED() Engine::Ref<Engine::RawImage> bg;
    STORED() Engine::Ref<Engine::RawImage> bg2;

    /// Closes the circle around beginGo in `duration`, waits waitToZoom seconds, then opens it
    /// around endGo in transitionOutDuration (0: duration). finishPlayEvent1 runs when closed,
    /// finishPlayEvent2 when open, just before the object is destroyed.
    void TransitionIn(GameObject beginGo, GameObject endGo, float duration, Done finishPlayEvent1 = nullptr,
                      Done finishPlayEvent2 = nullptr, float waitToZoom = 0, float circle = SHOW,
                      float bgAlpha = 1, float transitionOutDuration = 0);
    /// Opens the circle from `circle` to HIDE around clickPos (screen fractions), then runs
    /// finishPlayEvent and destroys the object.
    void TransitionOut(Engine::Vector2 clickPos, float duration, Done finishPlayEvent = nullptr,
                       float circle = HIDE);
    /// Closes to `circle` around beginGo, then follows it each frame until it is destroyed.
    /// finishPlayEvent1 runs when closed, finishPlayEvent2 when the target has gone.
    void TransitionInAndMove(GameObject beginGo, float focusDuration, float circle = SHOW, float bgAlpha = 1,
                             Done finishPlayEvent1 = nullptr, Done finishPlayEvent2 = nullptr);
    /// One circle for each of the first five targets, closed to `circle` in focusDuration, then
    /// followed. finishPlayEvent1 runs for each followed target when closed; finishPlayEvent2
    /// with a target's index among the followed ones when it has gone; when all have gone the
    /// object is destroyed.
    void TransitionInAndMove_Array(std::vector<GameObject> beginGos, float focusDuration, float circle,
                                   float bgAlpha = 1,
                                   Engine::Callback<void(GameObject)> finishPlayEvent1 = nullptr,
                                   Engine::Callback<void(std::int32_t)> finishPlayEvent2 = nullptr);

    /// The element's position as fractions of the screen (0 to 1 from the lower left).
    static Engine::Vector2 GetUIScreenPosition(GameObject ui);
    /// A world position on the canvas as fractions of the screen.
    static Engine::Vector2 GetUIScreenPositionByPos(Engine::Ref<Engine::Canvas> canvas,
                                                    Engine::Vector3 position);

    /// The materials this instance draws with (copies of the backgrounds').
    PROPERTY Engine::Ref<Engine::Material> circleMaterial() const noexcept { return _mat1; }
    PROPERTY Engine::Ref<Engine::Material> circlesMaterial() const noexcept { return _mat2; }
    /// Targets followed now (one-target and several).
    PROPERTY bool following() const noexcept { return _needFollowTarget || _needFollowTarget_array; }

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    void Prime();
    void Show(bool first, float bgAlpha);
    Engine::Ref<Engine::Tween> Close(const Engine::Ref<Engine::Material>& m, float to, float duration);
    void End();
    void WaitAndOpen(Engine::Vector2 end, float duration, Done finish, float wait, float circle);
    void FollowOne();
    void FollowMany();
    void SetCentres(const std::vector<float>& xs, const std::vector<float>& ys);

    Engine::Ref<Engine::Material> _mat1, _mat2;
    bool primed_ = false;
    bool _needFollowTarget = false;
    GameObject _followedTarget;
    Done _finishFollowTarget;
    bool _needFollowTarget_array = false;
    std::vector<GameObject> _followedTarget_array;
    Engine::Callback<void(std::int32_t)> _finishFollowTarget_array;
    std::vector<std::int32_t> hasFinishCallBackIndexList;
};

} // namespace Yarlo

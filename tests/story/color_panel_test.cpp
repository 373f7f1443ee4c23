// The colour panel's handle follows the finger in its area's space through the main camera, and
// stays put when the finger's ray misses the area's plane.
#include "story/character/dress_paint.h"

#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(DragColorPanel, TheHandleFollowsTheFingerInItsAreasSpace) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.1f);
    SceneManager::CreateScene("Panel");
    auto eye = SceneObject::Create("Eye");
    eye->tag("MainCamera");
    eye->transform()->position({0, 0, -10});
    auto cam = eye->AddComponent<Camera>();

    auto area = SceneObject::Create("Area");
    auto areaRect = area->AddComponent<RectTransform>();
    areaRect->sizeDelta({4, 4});
    auto handle = SceneObject::Create("Handle");
    handle->transform()->SetParent(area->transform(), false);
    auto handleRect = handle->AddComponent<RectTransform>();
    auto panel = SceneObject::Create("Panel");
    panel->transform()->SetParent(area->transform(), false);
    panel->AddComponent<RectTransform>()->anchoredPosition({0.5f, 0.25f});
    auto drag = panel->AddComponent<DragColorPanel>();
    drag->rectMove = handleRect;
    drag->rectParent = areaRect;
    FrameLoop::Step();
    ASSERT_TRUE(drag->myRect);

    auto e = MakeRef<PointerEventData>();
    const Vector3 at = cam->WorldToScreenPoint({1, 1, 0});
    e->position = {at.x, at.y};
    drag->OnDrag(e);
    EXPECT_NEAR(handleRect->anchoredPosition().x, 0.5f, 1e-3f)
        << "the finger's point less the panel's own place";
    EXPECT_NEAR(handleRect->anchoredPosition().y, 0.75f, 1e-3f);

    // Turned edge-on to the camera, the area's plane is out of the finger's reach.
    area->transform()->eulerAngles({0, 90, 0});
    const Vector2 before = handleRect->anchoredPosition();
    e->position = {at.x + 5, at.y};
    drag->OnDrag(e);
    EXPECT_EQ(handleRect->anchoredPosition(), before);
    FrameLoop::Shutdown();
}

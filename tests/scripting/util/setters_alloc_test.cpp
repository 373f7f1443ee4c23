// The setters of plain numbers allocate nothing.
#include "engine/base/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "scripting/util/unity_util.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <functional>

using Util::UnityUtil;

TEST(SettersAllocate, Nothing) {
    if (!Testing::CountsAllocations()) GTEST_SKIP() << "allocations are not counted in this build";
    Engine::Log::SetTerminal(false);
    Engine::SceneManager::CreateScene("Alloc");
    auto canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    auto rt = Engine::UI::CreateObject("Box", canvas->transform());
    auto image = rt->sceneObject()->AddComponent<Engine::Image>();
    // Two handles to the same Box, converted once here, outside the counted loop.
    Engine::Ref<Engine::Transform> t = rt;
    Engine::Ref<Engine::RectTransform> r = rt;
    struct Case {
        const char* name;
        // Storing a lambda in a std::function may allocate, but that happens while the table is
        // built, before any counting. The lambdas capture by reference, so t, r and image must
        // outlive the table.
        std::function<void(float)> set;
    } cases[] = {
        {"SetPosition", [&](float f) { UnityUtil::SetPosition(t, f, 1, 2); }},
        {"SetLocalPosition", [&](float f) { UnityUtil::SetLocalPosition(t, f, 1, 2); }},
        {"SetRotation", [&](float f) { UnityUtil::SetRotation(t, f, 1, 2); }},
        {"SetLocalRotation", [&](float f) { UnityUtil::SetLocalRotation(t, f, 1, 2); }},
        {"SetEulerAngles", [&](float f) { UnityUtil::SetEulerAngles(t, f, 1, 2); }},
        {"SetLocalEulerAngles", [&](float f) { UnityUtil::SetLocalEulerAngles(t, f, 1, 2); }},
        {"SetLocalScale", [&](float f) { UnityUtil::SetLocalScale(t, f, 1, 2); }},
        {"SetOffsetMax", [&](float f) { UnityUtil::SetOffsetMax(r, f, 1); }},
        {"SetOffsetMin", [&](float f) { UnityUtil::SetOffsetMin(r, f, 1); }},
        {"SetAnchoredPosition", [&](float f) { UnityUtil::SetAnchoredPosition(r, f, 1); }},
        {"SetAnchorMax", [&](float f) { UnityUtil::SetAnchorMax(r, 1, f / 100); }},
        {"SetAnchorMin", [&](float f) { UnityUtil::SetAnchorMin(r, 0, f / 200); }},
        {"SetPivot", [&](float f) { UnityUtil::SetPivot(r, f / 100, 0.5f); }},
        {"SetSizeDelta", [&](float f) { UnityUtil::SetSizeDelta(r, f, 10); }},
        {"SetSizeWithCurrentAnchors", [&](float f) { UnityUtil::SetSizeWithCurrentAnchors(r, 1, f); }},
        {"SetColor", [&](float f) { UnityUtil::SetColor(image, 1, f / 100, 0, 1); }},
    };
    for (auto& c : cases) {
        c.set(0.5f); // a first change may fill a list of pending rebuilds once
        // Read after the warm-up call, so one-time growth is not charged to the setter.
        const long before = Testing::Allocations();
        // The value differs on every call, so a setter that skips equal values still has work to
        // do. Dividing by 100 or 200 keeps anchors, pivot and colour between 0 and 1.
        for (int i = 0; i < 100; ++i) c.set(static_cast<float>(i));
        // The bound is zero over a hundred calls, so even one rare allocation fails the case, and
        // the name tells which setter it was.
        EXPECT_EQ(Testing::Allocations() - before, 0) << c.name;
    }
    // No frame runs in this test, so the canvas is removed at once rather than left for a later
    // one.
    Engine::SceneObject::DestroyImmediate(canvas);
    Engine::Log::SetTerminal(true);
}

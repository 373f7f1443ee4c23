// The camera follower's limits and smoothing, and the shake that puts the viewport back.
#include "controls_fixture.h"
#include "hub/controls/zw_camera_fllow.h"

#include <gtest/gtest.h>

namespace ControlsTest {

class CameraFollow : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        hubCamera->transform()->position({0, 0, -10});
        hubCamera->orthographicSize(10.0f * 1600 / 720 / 2); // a view 10 units wide
    }
    /// A world-space map of the given width and height whose lower-left corner is at (0, 0), and
    /// the figure under a sibling of it, so that the follower finds the map.
    Ref<ZWCameraFllow> Follower(Vector2 mapSize, Vector3 figureAt, bool withMap = true) {
        auto scene = SceneObject::Create("Map");
        if (withMap) {
            auto m = SceneObject::Create("followRect");
            m->transform()->SetParent(scene->transform(), false);
            auto rect = m->AddComponent<RectTransform>();
            rect->sizeDelta(mapSize);
            rect->pivot({0, 0});
            rect->position({0, 0, 0});
        }
        auto layer = SceneObject::Create("Figures");
        layer->transform()->SetParent(scene->transform(), false);
        auto hero = SceneObject::Create("Hero");
        hero->transform()->SetParent(layer->transform(), false);
        hero->transform()->position(figureAt);
        return hero->AddComponent<ZWCameraFllow>();
    }
    Vector3 CamAt() const { return hubCamera->transform()->position(); }
};

TEST_F(CameraFollow, LimitsStopTheCameraAtTheMapsEdges) {
    auto f = Follower({20, 40}, {3, 20, 0});
    EXPECT_NEAR(f->disX, 5, 1e-3f);
    EXPECT_NEAR(f->leftEdgeValue, 5, 1e-3f);
    EXPECT_NEAR(f->rightEdgeValue, 15, 1e-3f);
    f->ResetCameraPos();
    EXPECT_NEAR(CamAt().x, 5, 1e-3f); // the figure at 3 is past the left limit
    EXPECT_NEAR(CamAt().y, 20, 1e-3f);
    EXPECT_FLOAT_EQ(CamAt().z, -10);
    // At 8 the camera follows, a fifth of the way per step of 0.02 seconds.
    Time::fixedDeltaTime(0.02f);
    Time::UseSteppedClock(0.02f);
    f->player->position({8, 20, 0});
    Frames(2); // the first step only reads the clock
    EXPECT_NEAR(CamAt().x, 5 + 3 * 0.2f, 1e-3f);
    Frames(300);
    EXPECT_NEAR(CamAt().x, 8, 1e-3f);
    // Past the right edge it halts where it last followed.
    f->player->position({14, 20, 0});
    Frames(300);
    f->player->position({19, 20, 0});
    Frames(50);
    EXPECT_NEAR(CamAt().x, 14, 1e-3f);
}

TEST_F(CameraFollow, AMapNarrowerThanTheViewKeepsTheCameraCentred) {
    auto f = Follower({6, 40}, {1, 20, 0});
    for (float x : {0.5f, 3.0f, 5.5f}) {
        f->player->position({x, 20, 0});
        f->ResetMap(f->map);
        EXPECT_NEAR(CamAt().x, 3, 1e-3f) << x;
        Frames(5);
        EXPECT_NEAR(CamAt().x, 3, 1e-3f) << x;
    }
}

TEST_F(CameraFollow, WithoutFollowRectItSaysSoOnceAndWaitsForResetMap) {
    LogCapture log;
    auto f = Follower({20, 40}, {8, 20, 0}, false);
    Frames(10);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("followRect"), std::string::npos);
    EXPECT_EQ(CamAt(), Vector3(0, 0, -10));
    EXPECT_THROW(f->ResetMap(nullptr), ArgumentNullError);
}

class ScreenShake : public Controls {};

TEST_F(ScreenShake, AShakeEndsWithTheViewportWholeAlsoWhenRestarted) {
    auto other = SceneObject::Create("Other")->AddComponent<Camera>();
    auto shake = SceneObject::Create("Shake")->AddComponent<ZWScreenShake>();
    Time::UseSteppedClock(1.0f / 60);
    shake->BeginShake(0.5f, 0.05f, 0, nullptr);
    Frames(10);
    EXPECT_NE(hubCamera->rect(), Rect(0, 0, 1, 1));
    EXPECT_LE(std::fabs(hubCamera->rect().x), 0.05f);
    Frames(25);
    EXPECT_EQ(hubCamera->rect(), Rect(0, 0, 1, 1));
    // Restarted on another camera, or with no time, the first camera is put back at once.
    shake->BeginShake(1, 0.05f, 0, nullptr);
    Frames(10);
    shake->BeginShake(1, 0.05f, 0, other);
    EXPECT_EQ(hubCamera->rect(), Rect(0, 0, 1, 1));
    Frames(10);
    shake->BeginShake(0, 0.05f, 0, nullptr);
    EXPECT_EQ(other->rect(), Rect(0, 0, 1, 1));
    Frames(10);
    EXPECT_EQ(hubCamera->rect(), Rect(0, 0, 1, 1));
}

} // namespace ControlsTest

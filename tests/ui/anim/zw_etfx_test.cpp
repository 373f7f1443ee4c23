// The looping effect tweens on the stepped clock: bob, pulse, swing and spin, pausing and
// resuming the same tween, and numbers that would make no motion or a broken one.
#include "ui/anim/zw_etfx.h"

#include "anim_fixture.h"
#include "engine/math/random.h"
#include "engine/scene/scene_object.h"

#include <cmath>

using namespace Engine;
using namespace Yarlo;

TEST_F(AnimTest, EffectsBobPulseSwingAndSpinAndResumeTheirOwnTween) {
    Random::InitState(7);
    // Bob: rises curDiffY over curDurTime, back and forth.
    auto bobObj = SceneObject::Create("Bob");
    bobObj->SetActive(false);
    auto bob = bobObj->AddComponent<ZWETFXMoveY>();
    bob->randomAnim = false;
    bob->diffY = 10;
    bob->durTime = 1;
    bobObj->SetActive(true); // created now, with these settings
    Wait(0.5f);
    EXPECT_NEAR(bobObj->transform()->localPosition().y, 5, 0.05f);
    Wait(1);
    EXPECT_NEAR(bobObj->transform()->localPosition().y, 5, 0.05f) << "on its way back";
    auto first = bob->tween();
    bobObj->SetActive(false);
    const float y = bobObj->transform()->localPosition().y;
    Wait(0.3f);
    bobObj->SetActive(true);
    EXPECT_EQ(bob->tween(), first) << "the same tween resumes";
    EXPECT_EQ(bobObj->transform()->localPosition().y, y);

    // No rise: it rests and makes no tween.
    auto restObj = SceneObject::Create("Rest");
    restObj->SetActive(false);
    auto rest = restObj->AddComponent<ZWETFXMoveY>();
    rest->randomAnim = false;
    rest->diffY = 0;
    restObj->SetActive(true);
    EXPECT_FALSE(rest->tween());

    // Pulse: without randomAnim always 1.2 over 2 s.
    auto pulseObj = SceneObject::Create("Pulse");
    auto pulse = pulseObj->AddComponent<ZWETFXPingPong>();
    Wait(1);
    EXPECT_NEAR(pulseObj->transform()->localScale().x, 1.1f, 0.01f);
    pulse->RevertAndStop(true);
    EXPECT_FALSE(pulse->tween());
    EXPECT_EQ(pulseObj->transform()->localScale(), Vector3(1, 1, 1));

    // Swing between -diffAngle and +diffAngle.
    auto swingObj = SceneObject::Create("Swing");
    swingObj->SetActive(false);
    auto swing = swingObj->AddComponent<ZWETFXPeriodRotationZ>();
    swing->diffAngle = 20;
    swingObj->SetActive(true);
    auto z = [&] {
        float a = swingObj->transform()->localEulerAngles().z;
        return a > 180 ? a - 360 : a;
    };
    EXPECT_NEAR(z(), -20, 0.01f);
    Wait(0.5f);
    EXPECT_NEAR(z(), 0, 0.5f);
    Wait(0.5f);
    EXPECT_NEAR(z(), 20, 0.5f);
    EXPECT_TRUE(swing->swing());

    // Spin: 90 degrees a second about z; a zero time stands still rather than turning by NaN.
    auto spinObj = SceneObject::Create("Spin");
    spinObj->SetActive(false);
    auto spin = spinObj->AddComponent<ZWETFXRotation>();
    spin->rotateVector = {0, 0, 90};
    spinObj->SetActive(true);
    Wait(0.5f);
    EXPECT_NEAR(spinObj->transform()->localEulerAngles().z, 45, 0.01f);
    auto stillObj = SceneObject::Create("Still");
    stillObj->SetActive(false);
    auto still = stillObj->AddComponent<ZWETFXRotation>();
    still->rotateVector = {0, 0, 90};
    still->rotateTime = 0;
    stillObj->SetActive(true);
    Wait(0.2f);
    EXPECT_EQ(stillObj->transform()->localRotation(), Quaternion::identity());
}

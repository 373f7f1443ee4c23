// Game.Other.Util: texts, time stamps, layers and culling masks, and shader switches on models.
#include "engine/graphics/material.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/shader.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "scripting/util/util.h"

#include <gtest/gtest.h>

using Game::Other::BLKey;
using Game::Other::Util;

TEST(GameUtil, TextsAndTimeStamps) {
    // Letters, digits and Chinese characters are no signs. A space, a full-width comma and an
    // accented letter are, and an empty text has none.
    struct Case {
        const char* text;
        bool sign;
    } texts[] = {{"abcXYZ019", false}, {"中文", false},  {"", false},
                 {"a b", true},        {"甲，乙", true}, {"café", true}};
    for (auto c : texts) EXPECT_EQ(Util::CheckStrHaveSign(c.text), c.sign) << c.text;
    // The number of digits picks the unit: ten are seconds, thirteen are milliseconds, so both
    // texts name the same instant.
    EXPECT_EQ(Util::ConvertToDateTime("1700000000").Ticks(),
              Util::ConvertToDateTime("1700000000000").Ticks());
    // Twelve digits fit neither unit and give the minimum date, whereas letters in a text of ten
    // characters throw.
    EXPECT_EQ(Util::ConvertToDateTime("170000000000").Ticks(), Engine::DateTime::MinValue().Ticks());
    // The stamp is 22:13:20 UTC on that day; a zone two hours ahead would already show the 15th.
    EXPECT_EQ(Util::GetTimeStr("1700000000"), "2023/11/14");
    EXPECT_THROW(Util::ConvertToDateTime("17000000xx"), Engine::Error);
    const auto now = Util::GetTimeStamp();
    // The default is seconds and false asks for milliseconds. The tolerance covers the clock
    // moving between the two calls.
    EXPECT_NEAR(static_cast<double>(Util::GetTimeStamp(false)) / 1000.0, static_cast<double>(now), 2.0);
}

TEST(GameUtil, LayersMasksAndShaderSwitches) {
    Engine::SceneManager::CreateScene("Util");
    auto cameraObject = Engine::SceneObject::Create("Camera");
    auto camera = cameraObject->AddComponent<Engine::Camera>();
    camera->cullingMask(0);
    // Layer numbers wrap at 32: 33 becomes bit 1, so the mask is 2.
    Util::AddCameraCullingMask(camera, 33);
    EXPECT_EQ(camera->cullingMask(), 2);
    Util::RemoveCameraCullingMask(camera, 4);
    EXPECT_EQ(camera->cullingMask(), 2) << "a clear bit stays clear";
    // The mask is replaced, not extended, so the earlier 2 is gone. An unknown name ends as bit
    // 31, the sign bit, hence the unsigned comparison.
    Util::ChangeCameraCullingMask(camera, {"no such layer"});
    EXPECT_EQ(static_cast<std::uint32_t>(camera->cullingMask()), 1u << 31);
    Util::ChangeCameraCullingMask(camera, {});
    EXPECT_EQ(static_cast<std::uint32_t>(camera->cullingMask()), 1u << 31) << "an empty list changes nothing";

    auto hero = Engine::SceneObject::Create("Hero");
    auto arm = Engine::SceneObject::Create("Arm");
    arm->transform()->SetParent(hero->transform());
    arm->SetActive(false);
    Util::ChangeLayer(hero->transform(), "UI");
    EXPECT_EQ(arm->layer(), Engine::Layers::NameToLayer("UI")) << "inactive children too";
    // Here an unknown name leaves the layers as they were.
    Util::ChangeLayer(hero->transform(), "Nowhere");
    EXPECT_EQ(hero->layer(), Engine::Layers::NameToLayer("UI"));

    auto shader = Engine::Shader::FromSource(R"(@shader Test/BL
@property _BL float 0
@property _AE float 0
@pass P
@vertex
void main() { gl_Position = vec4(0.0); }
@fragment
out vec4 c;
void main() { c = vec4(1.0); }
)",
                                             "test_bl.shader");
    auto material = Engine::MakeRef<Engine::Material>(shader);
    auto renderer = hero->AddComponent<Engine::MeshRenderer>();
    renderer->sharedMaterial(material);
    // Switched on beforehand, so that the next call can be seen to add its keyword without
    // clearing this one.
    material->EnableKeyword("_BL_ON");
    Util::SetShaderBL(hero, BLKey::Battle);
    EXPECT_TRUE(material->IsKeywordEnabled("_BL_BATTLE"));
    EXPECT_TRUE(material->IsKeywordEnabled("_BL_ON")) << "nothing is switched off";
    // The first flag drives _BL and the second _AE; false clears the keyword, true sets the
    // keyword and the property.
    Util::SetShader(hero, false, true);
    EXPECT_FALSE(material->IsKeywordEnabled("_BL_ON"));
    EXPECT_TRUE(material->IsKeywordEnabled("_AE_ON"));
    EXPECT_EQ(material->GetFloat("_AE"), 1.f);
    // There is no fixture to tear the scene down, so the test does it last.
    Engine::FrameLoop::Shutdown();
}

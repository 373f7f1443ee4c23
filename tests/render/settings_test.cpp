// Parameters, blocks, profiles, the manager's override stack and quality overrides, and what the
// executors do to the scene.
#include "render_fixture.h"

#include "render/device/game_render_settings.h"
#include "render/settings/rp_camera_setting.h"
#include "render/settings/rp_environment_setting.h"
#include "render/settings/rp_light_setting.h"
#include "render/settings/rp_pipeline_setting.h"
#include "render/settings/rp_post_processing_setting.h"
#include "render/settings/rp_projected_shadow_setting.h"
#include "render/settings/rp_ui_setting.h"

#include <algorithm>

namespace RenderTest {

using namespace RPS;

TEST(RPSParameter, InterpolatesByKind) {
    FloatParameter f;
    f.Interp(1.0f, 3.0f, 0.5f);
    EXPECT_FLOAT_EQ(f.value, 2);
    f.Interp(1.0f, 3.0f, 1.5f);
    EXPECT_FLOAT_EQ(f.value, 4) << "not clamped";
    IntParameter i;
    i.Interp(1, 4, 0.5f);
    EXPECT_EQ(i.value, 2) << "2.5 truncated";
    BoolParameter b;
    // A bool has no middle: a t of 0.001 already gives the target, while 0 keeps the starting
    // value.
    b.Interp(false, true, 0.0f);
    EXPECT_FALSE(b.value);
    b.Interp(false, true, 0.001f);
    EXPECT_TRUE(b.value);
    // Through the base interface, and across kinds of another value type.
    FloatParameter from(0), to(10), into;
    // Through the base reference the ends are parameters instead of raw values, and their value
    // type is checked at run time: 0 + 10 * 0.25 gives 2.5.
    static_cast<RPSParameter&>(into).Interp(from, to, 0.25f);
    EXPECT_FLOAT_EQ(into.value, 2.5f);
    // A bool parameter is refused with an exception, although plain C++ would turn a bool into a
    // float silently.
    EXPECT_THROW(static_cast<RPSParameter&>(into).Interp(b, b, 0.5f), ConversionError);
    EXPECT_THROW(static_cast<RPSParameter&>(into).SetValue(b), ConversionError);
    into.Override(7);
    EXPECT_TRUE(into.overrideState);
    EXPECT_FLOAT_EQ(static_cast<const float&>(into), 7);
}

TEST(RPSParameter, HashFoldsFlagAndValue) {
    // The flag weighs 23 and the value is added on: 5 gives 8998 without the flag and 9021 with
    // it.
    EXPECT_EQ(IntParameter(5, false).GetHash(), 8993 + 23 * 0 + 5);
    EXPECT_EQ(IntParameter(5, true).GetHash(), 8993 + 23 * 1 + 5);
    EXPECT_EQ(ColorParameter(Color::red()).GetHash(), ColorParameter(Color::red()).GetHash());
    RPCameraSetting a, b;
    EXPECT_EQ(a.GetHash(), b.GetHash());
    // The value stays as it was and just the flag changes, so comparing hashes also notices a
    // parameter that has started or stopped overriding.
    b.fieldOfView.overrideState = true;
    EXPECT_NE(a.GetHash(), b.GetHash());
}

TEST(RenderPipelineSettings, ParametersComeFromTheTypeTable) {
    auto cam = MakeRef<RPCameraSetting>();
    // The list holds pointers to the block's own fields, enabled first and then the camera's in
    // order, so the pointers are good for as long as the block lives.
    const auto& p = cam->parameters();
    ASSERT_EQ(p.size(), 19u) << "enabled and the camera's eighteen";
    EXPECT_EQ(p[0], &cam->enabled);
    EXPECT_EQ(p[1], &cam->localPosition);
    EXPECT_EQ(p.back(), &cam->antialiasingMode);
    EXPECT_EQ(MakeRef<RPProjectedShadowSetting>()->parameters().size(), 7u);
    // A copy has its own parameters.
    auto copy = cam->Copy();
    ASSERT_TRUE(copy);
    // The copy has to build its own list. Had the pointers been copied along, a merge into the
    // copy would write into the original block.
    EXPECT_NE(copy->parameters()[1], p[1]);
}

// A merge carries over the value and the flag of each parameter whose flag is raised and leaves
// the rest alone: the field of view stays 60 through both merges, while the background takes red
// and its flag. The two blocks must be of the same class.
TEST(RenderPipelineSettings, MergeTakesOnlyOverriddenParameters) {
    auto base = MakeRef<RPCameraSetting>();
    base->fieldOfView.value = 60;
    auto none = MakeRef<RPCameraSetting>();
    none->SetAllOverridesTo(false, false);
    base->MergeValue(none);
    EXPECT_FLOAT_EQ(base->fieldOfView.value, 60);
    EXPECT_FALSE(base->backgroundColor.overrideState);
    auto one = MakeRef<RPCameraSetting>();
    one->SetAllOverridesTo(false, false);
    one->backgroundColor.Override(Color::red());
    base->MergeValue(one);
    EXPECT_EQ(base->backgroundColor.value, Color::red());
    EXPECT_TRUE(base->backgroundColor.overrideState);
    EXPECT_FLOAT_EQ(base->fieldOfView.value, 60);
    EXPECT_THROW(base->MergeValue(MakeRef<RPLightSetting>()), ArgumentError);
    // The enabled flag is kept when asked.
    auto c = MakeRef<RPCameraSetting>();
    c->SetAllOverridesTo(false, true);
    EXPECT_TRUE(c->enabled.overrideState);
    EXPECT_FALSE(c->fieldOfView.overrideState);
}

TEST(RPSRuntimeUtils, BlockClassesAndFallbacks) {
    // The set holds the concrete block classes, found by reflection. A class that is no block,
    // such as Camera, has no executor to name, so asking for its attribute throws instead of
    // giving an empty answer.
    const auto& types = RPSRuntimeUtils::settingsTypes();
    EXPECT_EQ(types.size(), 7u);
    EXPECT_TRUE(types.contains(Reflect::TypeOf<RPCameraSetting>()));
    EXPECT_FALSE(types.contains(Reflect::TypeOf<RenderPipelineSettings>())) << "abstract";
    EXPECT_EQ(RPSRuntimeUtils::GetAttribute(Reflect::TypeOf<RPLightSetting>()).excuterType,
              Reflect::TypeOf<RPLightSetting::RPLightSettingExcuter>());
    EXPECT_THROW(RPSRuntimeUtils::GetAttribute(Reflect::TypeOf<Camera>()), ArgumentError);
    EXPECT_EQ(RPSRuntimeUtils::GetFieldPath(&RPCameraSetting::fieldOfView, &FloatParameter::value),
              "fieldOfView.value");
    auto white = RPSRuntimeUtils::whiteTexture();
    EXPECT_EQ(white, RPSRuntimeUtils::whiteTexture());
    EXPECT_EQ(white->name(), "White Texture");
    EXPECT_EQ(RPSRuntimeUtils::blackTexture()->GetPixel(0, 0), Color(0, 0, 0, 1));
    EXPECT_EQ(RPSRuntimeUtils::transparentTexture()->GetPixel(0, 0), Color(0, 0, 0, 0));
    // The texture is cached between calls, as the equal pointers above show. A Ref tests false
    // once its object is destroyed, which is how the cache can tell that it has to make a new one.
    white->Destroy();
    EXPECT_TRUE(RPSRuntimeUtils::whiteTexture()) << "made again";
}

TEST(RenderPipelineSettingProfile, AddFindRemoveAndMerge) {
    auto p = MakeRef<RenderPipelineSettingProfile>();
    auto cam = p->AddSettings<RPCameraSetting>();
    ASSERT_TRUE(cam);
    // A profile holds at most one block of a class. The try block, with FAIL for the case that
    // nothing is thrown, lets the message text be compared as well as the exception type.
    try {
        p->AddSettings(MakeRef<RPCameraSetting>());
        FAIL();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.Message().c_str(), "档案中已存在此种设置");
    }
    EXPECT_TRUE(p->HasSettings<RPCameraSetting>());
    Ref<RPLightSetting> light;
    EXPECT_FALSE(p->TryGetSettings(light));
    try {
        p->RemoveSettings<RPLightSetting>();
        FAIL();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.Message().c_str(), "档案中未找到在此种设置");
    }
    // Merge: copies of the base's blocks, the target's enabled overrides merged in, its other
    // classes appended, its inactive and disabled blocks passed over.
    auto target = MakeRef<RenderPipelineSettingProfile>();
    auto over = target->AddSettings<RPCameraSetting>();
    over->enabled.value = true;
    over->fieldOfView.Override(33);
    auto extra = target->AddSettings<RPLightSetting>();
    extra->enabled.value = true;
    auto inactive = target->AddSettings<RPUISetting>();
    inactive->enabled.value = true;
    // Enabled but not active: both conditions must hold for a block to be merged, so the result
    // has the camera and light blocks and no third one.
    inactive->active = false;
    auto merged = p->Merge(target);
    ASSERT_EQ(merged->settings.size(), 2u);
    EXPECT_NE(merged->settings[0], cam);
    EXPECT_FLOAT_EQ(Cast<RPCameraSetting>(merged->settings[0])->fieldOfView.value, 33);
    EXPECT_FLOAT_EQ(cam->fieldOfView.value, 0) << "the stored block never changes";
    // An appended block is the target's own object and not a copy, unlike the camera block at
    // index 0. Writing to it through the merged profile would change the target.
    EXPECT_EQ(merged->settings[1], extra);
    over->enabled.value = false;
    EXPECT_FLOAT_EQ(Cast<RPCameraSetting>(p->Merge(target)->settings[0])->fieldOfView.value, 0);
}

class ManagerTest : public RenderTest {
protected:
    /// A base profile with a camera block that clears to colour c.
    static Ref<RenderPipelineSettingProfile> Profile(Color c, bool enabled = true) {
        auto p = MakeRef<RenderPipelineSettingProfile>();
        auto cam = p->AddSettings<RPCameraSetting>();
        cam->enabled.value = enabled;
        // Lowers the flags of the camera's parameters and keeps the one on enabled; the next line
        // raises the background's. When such a profile is pushed, just its colour is merged. The
        // field of view, clip planes and mask below count when it serves as the base, where a
        // field of view left at its default of 0 would be useless.
        cam->SetAllOverridesTo(false, true);
        cam->backgroundColor.Override(c);
        cam->fieldOfView.value = 60;
        cam->nearClipPlane.value = 0.3f;
        cam->farClipPlane.value = 100;
        cam->cullingMask.value = -1;
        return p;
    }
};

TEST_F(ManagerTest, StackPushesAndPopsByTicket) {
    auto camera = MakeCamera();
    auto manager = MakeManager(Profile(Color::black()), camera);
    ASSERT_EQ(RenderPipelineSettingManager::Instance(), manager);
    EXPECT_EQ(camera->backgroundColor(), Color::black());
    // Each push returns a ticket and merges over the entry below it. Popping b brings back the red
    // entry and its ticket; popping a empties the stack, and the base's black and an empty ticket
    // return.
    std::string a = manager->ChangeProfile(Profile(Color::red()));
    std::string b = manager->ChangeProfile(Profile(Color::green()));
    EXPECT_EQ(camera->backgroundColor(), Color::green());
    EXPECT_EQ(manager->runtimeTicket, b);
    manager->ResetToDefaultProfile(b);
    EXPECT_EQ(camera->backgroundColor(), Color::red());
    EXPECT_EQ(manager->runtimeTicket, a);
    manager->ResetToDefaultProfile(a);
    EXPECT_EQ(camera->backgroundColor(), Color::black());
    EXPECT_EQ(manager->runtimeTicket, "");
    // Popping below the top re-applies nothing: the top keeps what it merged.
    a = manager->ChangeProfile(Profile(Color::red()));
    auto blueOnly = Profile(Color::blue());
    // With the flag lowered, the block's blue is never merged. The new entry is therefore A's
    // result with one change: red, and a field of view of 45.
    Cast<RPCameraSetting>(blueOnly->settings[0])->backgroundColor.overrideState = false;
    Cast<RPCameraSetting>(blueOnly->settings[0])->fieldOfView.Override(45);
    b = manager->ChangeProfile(blueOnly);
    EXPECT_EQ(camera->backgroundColor(), Color::red()) << "B merged over A";
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 45);
    // Entry a lies under b. Removing it shortens the stack without touching the camera, because b
    // already holds the red it merged from a. Tickets that are used up, unknown or empty are then
    // ignored.
    manager->ResetToDefaultProfile(a);
    EXPECT_EQ(camera->backgroundColor(), Color::red());
    EXPECT_EQ(manager->runtimeStack.size(), 1u);
    for (const std::string& t : {a, std::string("nonsense"), std::string()})
        manager->ResetToDefaultProfile(t);
    EXPECT_EQ(manager->runtimeStack.size(), 1u);
    manager->ResetToDefaultProfile(b);
    EXPECT_EQ(camera->backgroundColor(), Color::black());
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 60);
    // A disabled block is not merged; a class the base lacks is appended and applied.
    auto disabled = Profile(Color::red(), false);
    // The light block is enabled inside a profile whose camera block is not, so the two are judged
    // one by one: the red is passed over and the intensity of 0.25 still reaches the sun.
    auto light = disabled->AddSettings<RPLightSetting>();
    light->enabled.value = true;
    light->intensity.Override(0.25f);
    auto sun = SceneObject::Create("Sun")->AddComponent<Light>();
    manager->_managedLight = sun;
    std::string c = manager->ChangeProfile(disabled);
    EXPECT_EQ(camera->backgroundColor(), Color::black());
    EXPECT_FLOAT_EQ(sun->intensity(), 0.25f);
    manager->ResetToDefaultProfile(c);
}

TEST_F(ManagerTest, MergedCopiesEndWithTheirEntry) {
    auto camera = MakeCamera();
    auto manager = MakeManager(Profile(Color::black()), camera);
    auto pushed = Profile(Color::red());
    pushed->AddSettings<RPProjectedShadowSetting>()->enabled.value = true;
    std::string t = manager->ChangeProfile(pushed);
    auto merged = manager->runtimeStack[0].Profile;
    ASSERT_EQ(merged->settings.size(), 2u);
    // The pushed profile has a camera block, which the base has too, and a shadow block, which it
    // lacks. The first becomes a copy owned by the stack entry, the second is the pushed profile's
    // own object, so the pop has to destroy one and spare the other.
    Ref<RenderPipelineSettings> copy = merged->settings[0], appended = merged->settings[1];
    Ref<RenderPipelineSettings> working = manager->profile()->settings[0];
    manager->ResetToDefaultProfile(t);
    // This test still holds a Ref, so a true result here would mean the object was merely dropped
    // and not destroyed.
    EXPECT_FALSE(copy) << "the merge's copy is destroyed";
    EXPECT_TRUE(appended) << "the pushed profile's block is left alone";
    EXPECT_TRUE(working) << "the working copy's block is left alone";
    EXPECT_TRUE(pushed->settings[0]);
}

TEST_F(ManagerTest, OverriderPushesWhileEnabled) {
    auto camera = MakeCamera();
    auto manager = MakeManager(Profile(Color::black()), camera);
    auto o = SceneObject::Create("Fight");
    o->SetActive(false);
    auto overrider = o->AddComponent<RPSettingOverrider>();
    overrider->overrideProfile = Profile(Color::red());
    o->SetActive(true);
    EXPECT_EQ(camera->backgroundColor(), Color::red());
    // Twice while enabled: the held entry comes off first, so one entry remains.
    overrider->ResetRPSetting();
    // Each call pops the ticket it holds and pushes again, so the ticket changes while the stack
    // keeps one entry. Disabling the object then pops the latest ticket and leaves the stack
    // empty.
    overrider->ResetRPSetting();
    EXPECT_EQ(manager->runtimeStack.size(), 1u);
    EXPECT_EQ(manager->runtimeTicket, overrider->ticket);
    o->SetActive(false);
    EXPECT_TRUE(manager->runtimeStack.empty());
    EXPECT_EQ(camera->backgroundColor(), Color::black());
    // SSRP switch: on while enabled, the opposite when disabled.
    auto change = SceneObject::Create("Change")->AddComponent<RPSettingOverriderChange>();
    EXPECT_TRUE(camera->pipelineData().requiresSSRPTexture);
    change->enabled(false);
    EXPECT_FALSE(camera->pipelineData().requiresSSRPTexture);
}

TEST_F(ManagerTest, QualityOverrideLoadsOncePerChangeAndCaps) {
    std::vector<std::string> loads;
    auto caps = [](AntialiasingMode aa) {
        auto q = MakeRef<RenderPipelineQualityOverride>();
        q->maxAntialiasingMode = aa;
        q->useGlow = true;
        return q;
    };
    std::map<std::string, Ref<Object>> assets = {
        {"RPSettingQuality_2", caps(AntialiasingMode::FastApproximate)},
        {"RPSettingQuality_3", caps(AntialiasingMode::Temporal)}};
    // Records each name asked for, so the test can count loads. A name outside the table, such as
    // quality 1, returns null, and the manager then has no override to apply.
    RenderHost::loadAsset = [&](std::string name) -> Ref<Object> {
        loads.push_back(name);
        return assets.contains(name) ? assets[name] : nullptr;
    };
    int released = 0;
    RenderHost::releaseAsset = [&](Ref<Object>) { ++released; };
    SetQuality(2);
    auto camera = MakeCamera();
    auto base = Profile(Color::black());
    Cast<RPCameraSetting>(base->settings[0])->antialiasingMode.value =
        AntialiasingMode::SubpixelMorphological;
    auto env = base->AddSettings<RPEnvironmentSetting>();
    auto manager = MakeManager(base, camera);
    EXPECT_EQ(loads, std::vector<std::string>{"RPSettingQuality_2"});
    EXPECT_EQ(camera->pipelineData().antialiasing, AntialiasingMode::FastApproximate) << "3 capped at 2";
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 0.9999f) << "before the first frame";
    FrameLoop::Step();
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 1);
    SetQuality(3);
    // Both values are spoiled by hand, so finding them right again after the change shows that the
    // profile and the caps were applied anew and not simply left standing.
    camera->pipelineData().useGlow = false;
    RenderSettings::ambientIntensity(0.5f);
    FrameLoop::Step();
    FrameLoop::Step();
    // Two frames passed at quality 3 and one load was made: the manager loads on a change of
    // level, not per frame. The asset of level 2 was released once in exchange.
    EXPECT_EQ(loads, (std::vector<std::string>{"RPSettingQuality_2", "RPSettingQuality_3"}));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(camera->pipelineData().antialiasing, AntialiasingMode::SubpixelMorphological);
    EXPECT_TRUE(camera->pipelineData().useGlow) << "the caps re-applied";
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 1);
    // Without an override asset the camera's mode is left as it is.
    SetQuality(1);
    camera->pipelineData().antialiasing = AntialiasingMode::None;
    FrameLoop::Step();
    EXPECT_EQ(manager->qualityOverride, nullptr);
    // The base profile still asks for SubpixelMorphological, but with no override loaded the mode
    // set by hand stays.
    EXPECT_EQ(camera->pipelineData().antialiasing, AntialiasingMode::None);
}

TEST_F(ManagerTest, LateStepLeavesTheFirstExcuteToNewExecutors) {
    auto camera = MakeCamera();
    auto base = Profile(Color::black());
    base->AddSettings<RPEnvironmentSetting>();
    auto manager = MakeManager(base, camera);
    GameRenderSettings::RPSettingRunLateUpdate = true;
    FrameLoop::Step();
    // Rebuilt after this frame's per-frame step: the late step runs on the new executors, and
    // their first Excute still comes on the next frame.
    std::string t = manager->ChangeProfile(Profile(Color::red()));
    // 0.9999 is what a new environment executor sets at first, and its first Excute makes it 1, so
    // the value tells which of the two ran last.
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 0.9999f);
    FrameLoop::Step();
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 1);
    // The flag is static and the fixture's TearDown does not reset it, so it is put back here for
    // the tests that follow.
    GameRenderSettings::RPSettingRunLateUpdate = false;
    manager->ResetToDefaultProfile(t);
}

TEST_F(ManagerTest, ExecutorsApplyTheirBlocks) {
    auto camera = MakeCamera();
    auto sunObject = SceneObject::Create("Sun");
    auto sun = sunObject->AddComponent<Light>();
    auto base = Profile(Color::black());
    auto light = base->AddSettings<RPLightSetting>();
    light->shadowType.value = LightShadows::Soft;
    light->localEulerAngles.value = {50, 30, 0};
    auto shadow = base->AddSettings<RPProjectedShadowSetting>();
    shadow->mapSize.value = 700;
    auto env = base->AddSettings<RPEnvironmentSetting>();
    env->ambientMode.value = AmbientMode::Flat;
    env->ambientLight.value = Color(0.2f, 0.3f, 0.4f, 1);
    MakeManager(base, camera, sun);
    // The vector has length 1. The direct call below shows the scaling: its result matches (0, 1,
    // 0.5, 0.5) divided by that vector's length, the root of 1.5 or 1.2247, which gives 0.8165 for
    // y and 0.4082 for z and w.
    Vector4 dir = Shader::GetGlobalVector("_PlanarShadowDir");
    EXPECT_NEAR(dir.x, -0.5f, 1e-4f);
    EXPECT_NEAR(dir.y, 0.7071f, 1e-4f);
    EXPECT_NEAR(dir.z, 0.5f, 1e-4f);
    EXPECT_NEAR(dir.w, 0, 1e-4f);
    Vector4 other = RPLightSetting::RPLightSettingExcuter::PlanarShadowDirection(0, 0.5f, 0.5f);
    EXPECT_NEAR(other.y, 0.8165f, 1e-4f);
    EXPECT_NEAR(other.z, 0.4082f, 1e-4f);
    EXPECT_NEAR(other.w, 0.4082f, 1e-4f);
    // The test set just the light's shadow type and angles, so the colour, the falloff and the
    // intensity of 0.6 checked here come from the blocks' defaults.
    EXPECT_EQ(Shader::GetGlobalColor("_DarkAreasColor"), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_planarShadowFalloff"), 0.8f);
    EXPECT_EQ(sun->shadows(), LightShadows::Soft);
    EXPECT_FLOAT_EQ(sun->intensity(), 0.6f);
    EXPECT_EQ(FightSceneShadowRenderAdapter::GetRenderTextureSize(), 512) << "nearest power of two to 700";
    EXPECT_EQ(FightSceneShadowRenderAdapter::GetShadowParams(), Vector3(5, 0.5f, 5));
    EXPECT_EQ(RenderSettings::ambientMode(), AmbientMode::Flat);
    EXPECT_EQ(RenderSettings::sun(), sun);
    // Defaults that would divide by zero draw without a fault.
    Cast<RPCameraSetting>(base->settings[0])->fieldOfView.value = 0;
    Cast<RPCameraSetting>(base->settings[0])->farClipPlane.value = 0.3f;
    auto t = RenderPipelineSettingManager::Instance()->ChangeProfile(MakeRef<RenderPipelineSettingProfile>());
    Frame();
    RenderPipelineSettingManager::Instance()->ResetToDefaultProfile(t);
    // 700 is 188 from 512 and 324 from 1024, so it goes down; 768 is exactly between the two and
    // goes up. A power of two stays itself, and 0 gives 1, so the size is never zero.
    for (auto [n, want] : {std::pair{700, 512}, {768, 1024}, {128, 128}, {1000, 1024}, {0, 1}})
        EXPECT_EQ(RPProjectedShadowSetting::RPProjectedShadowSettingExcuter::NearestPowerOfTwo(n), want) << n;
}

TEST_F(ManagerTest, PipelineCopiesAreCappedAndReplaced) {
    RenderHost::hostExists = [] { return true; };
    float uiW = 0, uiH = 0;
    RenderHost::adaptUIScale = [&](float w, float h) { uiW = w, uiH = h; };
    auto q = MakeRef<RenderPipelineQualityOverride>();
    q->supportsHDR = true;
    q->maxMSAASampleCount = 4;
    q->maxColorGradingLutSize = 20;
    q->targetFrameRate = 45;
    RenderHost::loadAsset = [&](std::string) -> Ref<Object> { return q; };
    // The hooks and the quality override are in place before Init and the manager run, since what
    // they deliver is checked only afterwards.
    GameRenderSettings::Init(kWidth, kHeight);
    auto source = MakeRef<RenderPipelineAsset>();
    source->supportsHDR = false;
    source->msaaSampleCount = 4;
    auto base = Profile(Color::black());
    base->AddSettings<RPPipelineSetting>()->urpAsset.value = source;
    auto manager = MakeManager(base, MakeCamera());
    auto installed = GraphicsSettings::renderPipelineAsset();
    ASSERT_TRUE(installed);
    EXPECT_NE(installed, source);
    // A cap can take a feature away but not add it: the override allows HDR, the asset has it off,
    // and off wins. The installed asset is a copy, so the caps never alter the source.
    EXPECT_FALSE(installed->supportsHDR) << "the asset's own flag is off";
    EXPECT_EQ(installed->msaaSampleCount, SystemInfo::MaxSamples(RenderTextureFormat::Default) >= 2 ? 2 : 4);
    EXPECT_EQ(installed->colorGradingLutSize(), 20);
    EXPECT_EQ(Time::targetFrameRate(), 45);
    EXPECT_EQ(uiW, kWidth);
    EXPECT_EQ(uiH, kHeight);
    // The copy already installed does not follow this edit. The next install copies the source
    // afresh, and the count of 1 is seen there.
    source->msaaSampleCount = 1;
    // A new install destroys the copy before it, once the new one is in.
    std::string t = manager->ChangeProfile(MakeRef<RenderPipelineSettingProfile>());
    EXPECT_FALSE(installed);
    auto second = GraphicsSettings::renderPipelineAsset();
    EXPECT_TRUE(second);
    EXPECT_EQ(second->msaaSampleCount, 1);
    // No source asset: logged, and the pipeline stays as it was.
    Cast<RPPipelineSetting>(manager->profile()->settings[1])->urpAsset.value = nullptr;
    manager->sharedProfile = nullptr;
    manager->ResetToDefaultProfile(t);
    // The pop applied the working profile, whose pipeline block, at index 1 after the camera's,
    // now has no asset. As there is no new copy to put in, the one in use must not be destroyed,
    // and the frame at the end draws with it.
    EXPECT_EQ(GraphicsSettings::renderPipelineAsset(), second);
    EXPECT_TRUE(second);
    EXPECT_TRUE(std::count(logged.begin(), logged.end(), "Error: URP Asset is null"));
    Frame();
}

TEST_F(ManagerTest, PostProcessingAndUIBlocks) {
    auto camera = MakeCamera();
    auto uiCamera = SceneObject::Create("UICamera")->AddComponent<Camera>();
    RenderHost::cameraMain = [&] { return uiCamera; };
    float planeSet = 0;
    RenderHost::setCanvasPlaneDistance = [&](float d) { return planeSet = d; };
    auto base = Profile(Color::black());
    auto pp = base->AddSettings<RPPostProcessingSetting>();
    pp->volumeProfile.value = MakeRef<VolumeProfile>();
    base->AddSettings<RPUISetting>();
    auto o = SceneObject::Create("RPSettingManager");
    o->SetActive(false);
    // Built by hand because MakeManager takes no volume, and the volume has to be set before the
    // object becomes active and the manager starts.
    auto m = o->AddComponent<RenderPipelineSettingManager>();
    m->sharedProfile = base;
    m->_managedCamera = camera;
    m->_managedVolume = o->AddComponent<Volume>();
    o->SetActive(true);
    EXPECT_EQ(m->UICamera(), uiCamera);
    EXPECT_FALSE(m->managedVolume()->profile()) << "set on the first frame, not in Init";
    FrameLoop::Step();
    EXPECT_EQ(m->managedVolume()->profile(), pp->volumeProfile.value);
    EXPECT_FLOAT_EQ(planeSet, 76);
    EXPECT_TRUE(uiCamera->orthographic());
    EXPECT_FLOAT_EQ(uiCamera->farClipPlane(), 101);
    // The camera sits 76 behind the origin and the canvas 76 in front of the camera, which puts
    // the canvas at z = 0. The far plane of 101 lies beyond it, so the canvas is not clipped.
    EXPECT_EQ(uiCamera->transform()->position(), Vector3(0, 0, -76));
    // Without a volume the step passes over quietly.
    m->_managedVolume = nullptr;
    std::string t = m->ChangeProfile(MakeRef<RenderPipelineSettingProfile>());
    FrameLoop::Step();
    m->ResetToDefaultProfile(t);
}

TEST_F(RenderTest, GameRenderSettingsProbesAndResolution) {
    GameRenderSettings::Init(kWidth, kHeight);
    EXPECT_EQ(GameRenderSettings::TargetScreenWidth(), kWidth);
    // The software driver has float targets and 4x multisampling.
    EXPECT_TRUE(GameRenderSettings::SupportHalfTexture);
    EXPECT_TRUE(GameRenderSettings::SupportMSAA4X);
    EXPECT_EQ(GameRenderSettings::SupportMSAA2X, Util::Resource::QualityProbe::SupportMSAA2X()());
    EXPECT_NE(GameRenderSettings::supportLog().find("=============support ARGBHalf============="),
              std::string::npos);
    struct Case {
        int w, h;
        float dpi;
        bool tablet;
    };
    // The diagonals are about 2632 pixels at 400 dpi, or 6.6 inches, and 3019 at 300 dpi, or 10.1
    // inches. The last case has a dpi of 0, where no size in inches can be worked out, and it has
    // to count as a tablet.
    for (const Case& c :
         {Case{1080, 2400, 400, false}, Case{1600, 2560, 300, true}, Case{100, 100, 0, true}}) {
        DeviceProfile p = DeviceProfile::Desktop();
        p.screenDpi = c.dpi;
        DeviceProfile::SetCurrent(p);
        Screen::SetResolution(c.w, c.h);
        EXPECT_EQ(GameRenderSettings::isTablet(), c.tablet) << c.w << "x" << c.h << " at " << c.dpi;
    }
    std::pair<int, int> notch;
    RenderHost::notchTargetResolution = [&](int x, int y) { notch = {x, y}; };
    float scale = 0;
    // Takes the smallest ratio to a 1080 by 1920 layout. At 810 by 1755 the width gives 0.75 and
    // the height 0.914, so the scale is 0.75; at 1080 by 2340 the width gives 1.
    RenderHost::adaptUIScale = [&](float w, float h) {
        scale = std::min({w / 1080, h / 1920, GameRenderSettings::maxUIScale});
    };
    GameRenderSettings::Init(1080, 2340);
    EXPECT_EQ(notch, std::pair(1080, 2340));
    GameRenderSettings::SetResolutionAspectRatio(0.75f);
    EXPECT_EQ(GameRenderSettings::TargetScreenWidth(), 810);
    EXPECT_EQ(GameRenderSettings::TargetScreenHeight(), 1755);
    EXPECT_EQ(Screen::width(), 810);
    EXPECT_FLOAT_EQ(scale, 0.75f);
    EXPECT_EQ(notch, std::pair(1080, 2340)) << "the screen size, not the target";
    // The ratio applies to the size given to Init, not to the current target: taken from 810 by
    // 1755, a ratio of 1 would leave the height at 1755 instead of 2340.
    GameRenderSettings::SetResolutionAspectRatio(1);
    EXPECT_EQ(Screen::height(), 2340);
    EXPECT_FLOAT_EQ(scale, 1);
}

} // namespace RenderTest

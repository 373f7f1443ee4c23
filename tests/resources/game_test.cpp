// The packed game played in-process: Lua loads through the asset service in the right language
// and folder, templates instantiate, copy and go, a protobuf schema loads; a random mix of loads
// and releases ends with every count at 0; resets leave nothing behind.
#include "game_fixture.h"

#include "engine/graphics/camera.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/platform/services/crash_reporter.h"
#include "render/settings/render_host.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "resources/asset/resource_manager.h"
#include "resources/files/file_path_operation.h"
#include "resources/observer/resource_observer.h"
#include "resources/scene/game_object_loader.h"

#include <malloc.h>

#include <random>

using namespace Util::Resource;
using Engine::Ref;

namespace {

// Writes to the config instance that the whole process shares, so each later lookup in the same
// test sees the change until it is set again.
void SetLanguage(int current) {
    ConfigManager::InstanceData()->m_languageConfig->LangType(current);
}

// Gives the title's text under the current language, or an empty string when the handle has no
// object, so a failed lookup shows as a mismatch in the caller's check. The text is copied out
// before the release, since the object may not outlive its handle.
std::string TitleFound() {
    auto h = ResourceManager::Instance()->LoadResource<Engine::TextAsset>("title");
    std::string text = h->_obj() ? h->_obj()->text() : "";
    h->Release();
    return text;
}

} // namespace

// The checks in C++ read what the script left in its results table. Values that the script fills
// in later, from asynchronous loads, get up to ten more frames before they are compared.
TEST_F(GameTest, LuaLoadsEveryKindOfAssetAndTheGameStarts) {
    Play();
    // The instance is tested first because StepUntil asks the question once before it has run a
    // single frame.
    ASSERT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
    EXPECT_EQ(LuaResult("title").AsString(), "title in simplified Chinese") << "the channel's language";
    EXPECT_EQ(LuaResult("instances").AsInt(), 2);
    EXPECT_TRUE(LuaResult("destroyed").AsBool());
    EXPECT_EQ(LuaResult("decoded").AsString(), "ann");
    EXPECT_EQ(LuaResult("helper").AsInt(), 42) << "a module name with a dot is a logical name";
    EXPECT_TRUE(LuaResult("missing").AsBool()) << "an unknown name answers none";
    // The outcome of the wait is not asserted: if ten frames are not enough, the comparison below
    // fails and shows the value that was found.
    StepUntil([] { return !LuaResult("async").IsNone(); }, 10);
    EXPECT_EQ(LuaResult("async").AsString(), "title in simplified Chinese");
    EXPECT_EQ(ResourceHelper::AllAssetbundleGoHashSet.size(), 4u) << "the start's three panels and one kept";
    // One letter a check: three for the direct loads and four for the observer's make the seven
    // expected here.
    EXPECT_EQ(LuaResult("kinds").AsString(), "yyyyyyy") << "sprite, texture, no material; by the observer: "
                                                           "sprite, texture, clip, no material";
    StepUntil([] { return LuaResult("pending").AsInt() == 4; }, 10);
    EXPECT_EQ(LuaResult("pending").AsInt(), 4) << "the asynchronous typed loads";
}

// Pack makes no first scene, so no root runs here. The playing flag and the asset list, which the
// lookups rely on, are therefore set up by hand.
TEST_F(GameTest, TheLanguageLookupTriesTheCurrentThenTheDefaultThenThePlainName) {
    Pack();
    GameStart::_IsApplicationPlaying = true;
    ResourceManager::Instance()->InitAssetsInfo();
    struct Case {
        int current;
        const char* expected;
    } cases[] = {
        {3, "title in English"}, {4, "title in simplified Chinese"}, {1, "title in simplified Chinese"}};
    // Three language numbers meet the two languages that the list below reports, so 4 and 1 cannot
    // both be direct hits although both expect the simplified Chinese title: at least one of them
    // gets it through the default.
    for (auto& c : cases) {
        SetLanguage(c.current);
        EXPECT_EQ(TitleFound(), c.expected) << "language " << c.current;
    }
    auto storage = AssetInfoStorage::Instance();
    EXPECT_EQ(storage->FindAssetBundleInfo("alpha")->Name(), "alpha");
    EXPECT_EQ(storage->SupportLanguageList(),
              (std::vector<LanguageType>{LanguageType::ChineseSimplified, LanguageType::English}));
    EXPECT_EQ(storage->FindAssetBundleInfo("title")->FoldType(), ResourceFoldType::SteamFold);
    // A sprite of a sprite bundle entry: decoded from its picture and cached by name.
    EXPECT_EQ(storage->FindAssetBundleInfo("logo")->Type(), ResourceType::Sprite);
    auto logo = ResourceManager::Instance()->LoadResource<Engine::Sprite>("logo");
    ASSERT_TRUE(logo->_obj());
    EXPECT_EQ(logo->_obj()->rect().width, 2.f);
    logo->Release();
}

// Each load, copy or instance goes into one of two lists, and whatever is still listed after the
// mix is let go at the end. The counts must then be 0 whatever order the steps came in. The seed
// is fixed and the generator's sequence is set by the C++ standard, so a failure repeats on the
// next run.
TEST_F(GameTest, ASeededMixOfLoadsReleasesCopiesAndLanguageChangesEndsWithEveryCountAtZero) {
    Pack();
    GameStart::_IsApplicationPlaying = true;
    ResourceManager::Instance()->InitAssetsInfo();
    std::mt19937 rng(1234);
    std::vector<Ref<ResHander>> handles;
    std::vector<Ref<Engine::Object>> instances;
    const char* names[] = {"title", "alpha", "jump", "game", "Panel", "Badge"};
    for (int step = 0; step < 1000; ++step) {
        // Loads take three of the eight cases and releases one, so of 1000 steps about 375 add a
        // handle and at most about 125 drop one. Many bundles therefore stay in use, by several
        // handles at a time, right up to the cleanup.
        switch (rng() % 8) {
        case 0:
        case 1:
            handles.push_back(ResourceManager::Instance()->LoadResource<Engine::Object>(names[rng() % 6]));
            break;
        case 2:
            handles.push_back(
                ResourceManager::Instance()->LoadResourceAsync<Engine::Object>(names[rng() % 6], nullptr));
            break;
        case 3:
            if (!handles.empty()) {
                std::size_t i = rng() % handles.size();
                // An asynchronous handle may still be loading. It is then left in the list, so
                // that the final cleanup releases it after its load has ended.
                if (handles[i]->IsValid()) {
                    handles[i]->Release();
                    handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            break;
        case 4:
            instances.push_back(
                ResourceHelper::LoadGameObject(rng() % 2 ? "Panel" : "Badge", nullptr, false));
            break;
        case 5:
            // The copy joins the list as an instance of its own: it can be copied again, and it
            // must be destroyed separately from its source.
            if (!instances.empty())
                instances.push_back(ResourceHelper::CopyInstantiate(instances[rng() % instances.size()]));
            break;
        case 6:
            if (!instances.empty()) {
                std::size_t i = rng() % instances.size();
                ResourceHelper::DestroyGameObject(instances[i]);
                instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        case 7:
            // This is the only case that runs a frame. Between two such steps, about eight steps
            // apart on average, loads, releases and destroys pile up inside a single frame.
            SetLanguage(rng() % 2 ? 1 : 3);
            Engine::FrameLoop::Step();
            break;
        }
    }
    // Waits until no load is under way. A handle that is not valid holds up the wait only while it
    // has an m_loadedInfo; without one there is nothing to wait for.
    ASSERT_TRUE(StepUntil([&] {
        for (auto& h : handles)
            if (!h->IsValid() && h->m_loadedInfo) return false;
        return true;
    }));
    for (auto& h : handles) h->Release();
    for (auto& o : instances) ResourceHelper::DestroyGameObject(o);
    // The counts must be 0 at once, before another frame runs. The bundle handles themselves may
    // still be in the storage here; the wait below gives them up to 400 frames to leave it.
    for (auto& [path, h] : AssetBundleHandleStroage::Storage()) EXPECT_EQ(h->m_number, 0) << path;
    ASSERT_TRUE(StepUntil([] { return AssetBundleHandleStroage::Storage().empty(); }, 400));
    EXPECT_EQ(Engine::Bundle::LoadedCount(), 0u);
    EXPECT_TRUE(AssetStroage::All().empty());
    EXPECT_EQ(AssetHandleReleaseManager::Instance()->QueuedCount(), 0u);
}

// Compares the state after 100 resets with the state after 10. What is allocated once during the
// first resets belongs to the baseline, so only what grows over the 90 resets in between can fail
// the checks.
TEST_F(GameTest, AHundredResetsFromLuaLeaveNothingBehind) {
    // The setting is put in front of the script so that it is defined before the rest of it runs.
    // The old text is read as an argument, before Write replaces that same file, and all of this
    // has to come before Play, which packs the source.
    Write("assets/lua/LuaMain.lua",
          "resetEvery = 2\n" + Engine::ReadFile(work / "src" / "assets/lua/LuaMain.lua"));
    Play();
    std::size_t heapAt10 = 0, rootsAt10 = 0, handlesAt10 = 0;
    // The frame limit grows with the target, at 20 frames a reset: 200 frames for the first round
    // and 2000 for the second.
    for (int target : {10, 100}) {
        ASSERT_TRUE(StepUntil(
            [&] {
                // The count alone could be reached in the middle of a restart. Asking for the
                // started script as well takes both measurements at the same point of the cycle.
                return GameStart::Instance()->ResetCount() >= target && GameStart::Instance()->LuaStarted();
            },
            target * 20));
        Engine::FrameLoop::Step();
        if (target == 10) {
            heapAt10 = mallinfo2().uordblks;
            rootsAt10 = Engine::SceneManager::GetActiveScene()->rootCount();
            handlesAt10 = AssetBundleHandleStroage::Storage().size();
        }
    }
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->rootCount(), rootsAt10);
    EXPECT_EQ(AssetBundleHandleStroage::Storage().size(), handlesAt10);
    EXPECT_EQ(ResourceHelper::AllAssetbundleGoHashSet.size(), 3u)
        << "the restart shows no InitPanel (the third is the panel that the script keeps)";
    // Bytes in use from malloc. The sizes are unsigned, so the subtraction is made only when the
    // heap has grown; otherwise it would wrap to a huge number. The 512 KiB allowed over 90 resets
    // come to about 5.8 KB a reset.
    const std::size_t heap = mallinfo2().uordblks;
    if (heapAt10 > 0 && heap > heapAt10)
        EXPECT_LT(heap - heapAt10, 512u * 1024) << "the heap grows with resets";
}

// The damage is done after packing and before the asset list is read, so the loader meets it as it
// would meet a broken file on disk.
TEST_F(GameTest, ADamagedBundleOrListIsALoggedFailureAndTheStartGoesOn) {
    Pack();
    GameStart::_IsApplicationPlaying = true;
    // A cut content bundle: its assets give none, the rest loads.
    auto ui = work / "app" / "streaming" / "common.ab";
    std::string bytes = Engine::ReadFile(ui);
    // Keeps the first half of the bytes: the bundle exists and begins as it should, but ends too
    // soon.
    Engine::WriteFileAtomically(ui, bytes.substr(0, bytes.size() / 2));
    ResourceManager::Instance()->InitAssetsInfo();
    SetLanguage(1);
    // A failed load still returns a handle; its validity is what tells the caller. The title,
    // loaded next, shows that the failure stays with the assets of the cut bundle.
    auto h = ResourceManager::Instance()->LoadResource<Engine::TextAsset>("alpha");
    EXPECT_FALSE(h->IsValid());
    EXPECT_EQ(TitleFound(), "title in simplified Chinese");
    // A downloaded list that cannot be read counts as none: the packaged list is used.
    Engine::CreateFolders(ResourceConst::Resource_UpdatePath);
    Engine::WriteFileAtomically(ResourceConst::Resource_UpdatePath + "/resourceslist", "KVBN broken");
    // Reads the lists again, now with the broken one in the update folder. Finding "alpha" needs
    // only the packaged list, so it succeeds although the bundle that holds this asset is still
    // cut.
    AssetInfoStorage::Instance()->Init();
    EXPECT_TRUE(AssetInfoStorage::Instance()->FindAssetBundleInfo("alpha"));
}

TEST_F(GameTest, TheRootGivesTheRenderSettingsItsCameraCanvasScaleAndAssets) {
    Play();
    ASSERT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
    auto root = GameStart::Instance();
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->canvasRect);
    ASSERT_TRUE(root->canvasScaler);
    EXPECT_EQ(root->canvasScaler->uiScaleMode(), Engine::CanvasScaler::ScaleMode::ConstantPixelSize);

    // The two calls differ only in width. 720 gives two thirds, while 1440 gives 1 and not twice
    // that, 1.333, so the factor does not simply follow the width.
    root->AdaptUIScale(720, 1920);
    EXPECT_NEAR(root->canvasScaler->scaleFactor(), 0.6667f, 1e-4f) << "UIScale is the scaler's factor";
    EXPECT_FLOAT_EQ(root->UIScale(), root->canvasScaler->scaleFactor());
    // Goes through the render host's callback and is read back from the root, which shows that the
    // two are connected.
    RPS::RenderHost::adaptUIScale(1440, 1920);
    EXPECT_FLOAT_EQ(root->UIScale(), 1.f);

    using RPS::RenderHost;
    ASSERT_TRUE(RenderHost::HostExists());
    EXPECT_EQ(RenderHost::cameraMain(), AsSceneObject(root->cameraMain)->GetComponent<Engine::Camera>());
    EXPECT_FLOAT_EQ(RenderHost::setCanvasPlaneDistance(42.f), 42.f);
    EXPECT_FLOAT_EQ(AsSceneObject(root->canvasMain)->GetComponent<Engine::Canvas>()->planeDistance(), 42.f);
    EXPECT_FALSE(RenderHost::loadAsset("NoSuchQualityOverride"));

    // An asset the render settings load is counted on its bundle until they let go of it.
    auto counted = [] {
        // Sums the counts over all bundles, so the checks need not know which bundle holds the
        // title.
        int n = 0;
        for (auto& [path, h] : AssetBundleHandleStroage::Storage()) n += h->m_number;
        return n;
    };
    // The game has already loaded assets of its own by now, so the checks compare with this number
    // and not with 0.
    const int before = counted();
    auto asset = RenderHost::loadAsset("title");
    ASSERT_TRUE(asset);
    EXPECT_EQ(counted(), before + 1);
    RenderHost::releaseAsset(asset);
    RenderHost::releaseAsset(asset); // a second release of the same asset does nothing
    EXPECT_EQ(counted(), before);

    // The local reference outlives the scene object, so the host's callbacks have to go when the
    // object is destroyed and not when the last reference is dropped. The last line below tests
    // whether the callback is set; it does not call it.
    Engine::SceneObject::DestroyImmediate(root->sceneObject());
    EXPECT_FALSE(RenderHost::HostExists());
    EXPECT_FALSE(RenderHost::loadAsset) << "a root that goes takes its callbacks along";
}

TEST_F(GameTest, APackedQualityOverrideLoadsForItsGameQuality) {
    Write("assets/render/RPSettingQuality_2.asset.json",
          R"({"$type": "RPS.RenderPipelineQualityOverride", "targetFrameRate": 45, "castShadows": true,
              "maxMSAASampleCount": 4, "maxAntialiasingMode": "Temporal"})");
    Play();
    ASSERT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
    // Set before the manager is added, because no frame runs between adding it and the checks: it
    // must know the quality and have the override loaded by the time AddComponent returns.
    Util::Resource::ConfigManager::InstanceData()->m_gameConfig->GameQuality(2);
    auto manager =
        Engine::SceneObject::Create("RPSettingManager")->AddComponent<RPS::RenderPipelineSettingManager>();
    ASSERT_EQ(manager->currentRPSQuality, 2);
    auto caps = manager->qualityOverride;
    ASSERT_TRUE(caps) << "the packed asset RPSettingQuality_2 was not loaded";
    EXPECT_EQ(caps->targetFrameRate, 45);
    EXPECT_TRUE(caps->castShadows);
    EXPECT_EQ(caps->maxMSAASampleCount, 4);
    EXPECT_EQ(caps->maxAntialiasingMode, Engine::AntialiasingMode::Temporal);
    EXPECT_FALSE(caps->useGlow) << "a field the file leaves out keeps its default";
    // A quality without an asset applies uncapped.
    Util::Resource::ConfigManager::InstanceData()->m_gameConfig->GameQuality(1);
    // A change made while the manager exists is picked up during a frame, not inside the setter's
    // call, so one step is needed before the check.
    Engine::FrameLoop::Step();
    EXPECT_FALSE(manager->qualityOverride);
}

TEST_F(GameTest, ObserversLoadByKindAndSetMaterialValuesPerSlotThroughOneBlock) {
    Play();
    ASSERT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
    auto object = Engine::SceneObject::Create("wall");
    auto renderer = object->AddComponent<Engine::MeshRenderer>();
    // Both materials get an empty shader reference. That is enough here, because the test only
    // stores and reads values and compares no picture.
    auto red = Engine::MakeRef<Engine::Material>(Engine::Ref<Engine::Shader>()),
         blue = Engine::MakeRef<Engine::Material>(Engine::Ref<Engine::Shader>());
    red->SetColor("_Color", {1, 0, 0, 1});
    blue->SetColor("_Color", {0, 0, 1, 1});
    renderer->sharedMaterials({red, blue});
    auto observer = object->AddComponent<ResourceObserver>();

    EXPECT_TRUE(observer->LoadSprite("logo"));
    EXPECT_TRUE(observer->LoadTexture("wall"));
    EXPECT_FALSE(observer->LoadMat("wall")) << "a texture is no material";
    // Counted after the failed material load, so the one extra handle expected below can only come
    // from ChangeMatTexture.
    const std::size_t held = observer->Handles().size();

    // Slot 0 gets only a colour and slot 1 only a texture, so a value that turns up in the other
    // slot gives away a shared block.
    observer->ChangeMatColor(renderer, {0, 1, 0, 1}, "_Color", 0);
    observer->ChangeMatTexture(renderer, "wall", "_MainTex", 1);
    EXPECT_EQ(observer->Handles().size(), held + 1) << "the texture is loaded through the observer";
    auto block = Engine::MakeRef<Engine::MaterialPropertyBlock>();
    renderer->GetPropertyBlock(block, 0);
    EXPECT_EQ(block->GetColor("_Color"), Engine::Color(0, 1, 0, 1));
    // The same block object is filled a second time. Reading slot 1 must replace what slot 0 left
    // in it, or "_Color" would still be found below.
    renderer->GetPropertyBlock(block, 1);
    EXPECT_TRUE(block->GetTexture("_MainTex"));
    EXPECT_FALSE(block->HasProperty("_Color")) << "each slot keeps its own values";
    EXPECT_EQ(observer->TryGetMatPro(renderer), observer->TryGetMatPro(renderer));
    EXPECT_EQ(red->GetColor("_Color"), Engine::Color(1, 0, 0, 1)) << "the materials stay as they are";

    // Slot 1 has no colour of its own in its block, so the answer comes from its material, the
    // blue one.
    EXPECT_EQ(observer->GetMatColor(renderer, "_Color", 1), Engine::Color(0, 0, 1, 1));
    int warnings = 0;
    // Kept in a variable because the same callback is needed again to remove it. Each message that
    // contains either text adds 1, as the comparison's result is added to the count.
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> count =
        [&](const std::string& text, const std::string&, Engine::LogLevel) {
            warnings += text.find("GetMatColor failed wall shaderColorName = _Color  matIndex = 2") !=
                            std::string::npos ||
                        text.find("GetMatTexture failed wall shaderTexName = _MainTex  matIndex = -1") !=
                            std::string::npos;
        };
    Engine::Log::Notice().Add(count);
    // The renderer has slots 0 and 1, so 2 lies just past the end and -1 just before the start.
    // Each call must answer with a fallback, white or none, and log one warning, which makes two.
    EXPECT_EQ(observer->GetMatColor(renderer, "_Color", 2), Engine::Color(1, 1, 1, 1));
    EXPECT_FALSE(observer->GetMatTexture(renderer, "_MainTex", -1));
    Engine::Log::Notice().Remove(count);
    EXPECT_EQ(warnings, 2);
}

// The agent records the calls it gets, so the test can compare the whole start sequence, in order,
// as text. In the recorded Init line "(set)" stands where the id would be.
TEST_F(GameTest, TheCrashAgentStartsOnlyWhenTheSceneAsksAndNeverShowsTheAppId) {
    Play();
    auto agent = std::make_shared<Engine::DesktopCrashReporter>();
    Engine::CrashReporter::SetCurrent(agent);
    auto root = GameStart::Instance();
    root->StartCrashSight();
    EXPECT_TRUE(agent->calls.Calls().empty()) << "_StartCrashSight is off";
    root->_StartCrashSight = true;
    root->StartCrashSight();
    EXPECT_EQ(agent->calls.Lines(),
              (std::vector<std::string>{"SetDebugMode(false)", "ConfigCrashReporter(0, 1)",
                                        "SetServerUrl(" + root->_CrashUrl + ")", "Init((set))",
                                        "EnableExceptionHandler()"}));
    // The reporter is global, so it is cleared here and later tests in this process do not reach
    // this test's agent.
    Engine::CrashReporter::SetCurrent(nullptr);
}

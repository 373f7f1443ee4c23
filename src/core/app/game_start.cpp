/*
 * Takes the app from creation through its start, its resets and its quit. OnCreate publishes the
 * root object, connects the render and canvas hooks and settles the update cache; OnStart then
 * launches OnGameStart, a sequence that loads the asset information, shows the panels and ends by
 * starting Lua in prepareLogin. A reset, asked for or caused by a failed Lua start, stops the
 * running sequences, tears the services down and goes through OnGameStart again without the
 * first-start steps. While _IsApplicationPlaying is set, the frame methods drive timers, network,
 * asynchronous operations and Lua.
 */
#include "core/app/game_start.h"

#include "core/async/async_operation_manager.h"
#include "core/log/debug_helper.h"
#include "core/log/log_helper.h"
#include "core/seams/service_seams.h"
#include "core/threads/thread_pool_manager.h"
#include "core/time/time_task_manager.h"
#include "engine/animation/animation_clip.h"
#include "engine/assets/bundle/bundle.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/device.h"
#include "engine/platform/services/crash_reporter.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "render/device/game_render_settings.h"
#include "render/settings/render_host.h"
#include "resources/asset/asset_info.h"
#include "resources/asset/resource_const.h"
#include "resources/asset/version_file.h"
#include "resources/bundle/asset_bundle_handle.h"
#include "resources/bundle/asset_handle_release_manager.h"
#include "resources/files/file_path_operation.h"
#include "resources/scene/game_object_loader.h"
#include "scripting/lua/lua_manager.h"

#include <algorithm>

using Engine::Ref;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;
using Util::Lua::LuaManager;
using namespace Util::Resource;

namespace {

// Both CopyBuffer overloads work on this string alone, so copied text stays inside the process and
// is gone when it ends.
std::string g_clipboard;

float ScreenHeight() {
    return static_cast<float>(Engine::DeviceProfile::Current().screenHeight);
}

/// The main canvas's rectangle height; the screen height while there is no main canvas.
float CanvasHeight() {
    Ref<GameStart> root = GameStart::Instance();
    return root && root->canvasRect ? root->canvasRect->sizeDelta().y : ScreenHeight();
}

/// The assets that the render settings loaded through the root, by the asset they gave.
std::vector<Ref<ResHander>>& RenderAssets() {
    // Holds one entry per successful load: an asset loaded twice stands here twice and needs two
    // releases. What is left over is released in OnDestroy.
    static std::vector<Ref<ResHander>> held;
    return held;
}

/// What the render settings ask of the root and the asset service.
void ConnectRenderHost() {
    using RPS::RenderHost;
    // The hooks look the root up on each call instead of capturing it, so they can be called
    // before it exists or after it has gone and then give false, null or the unchanged input.
    RenderHost::hostExists = [] { return static_cast<bool>(GameStart::Instance()); };
    RenderHost::cameraMain = []() -> Ref<Engine::Camera> {
        Ref<GameStart> root = GameStart::Instance();
        Ref<Engine::SceneObject> camera = root ? AsSceneObject(root->cameraMain) : nullptr;
        return camera ? camera->GetComponent<Engine::Camera>() : nullptr;
    };
    RenderHost::setCanvasPlaneDistance = [](float distance) {
        Ref<GameStart> root = GameStart::Instance();
        Ref<Engine::SceneObject> object = root ? AsSceneObject(root->canvasMain) : nullptr;
        Ref<Engine::Canvas> canvas = object ? object->GetComponent<Engine::Canvas>() : nullptr;
        if (!canvas) return distance;
        canvas->planeDistance(distance);
        // Reads the distance back, so the caller learns what the canvas really holds; without a
        // canvas the requested value is returned as it came.
        return canvas->planeDistance();
    };
    RenderHost::adaptUIScale = [](float width, float height) {
        if (Ref<GameStart> root = GameStart::Instance()) root->AdaptUIScale(width, height);
    };
    RenderHost::loadAsset = [](std::string name) -> Ref<Engine::Object> {
        Ref<ResHander> h = ResourceManager::Instance()->LoadResource<Engine::Object>(name);
        // A failed load is not recorded, so there is nothing to release for it later.
        if (!h->IsValid()) return nullptr;
        RenderAssets().push_back(h);
        return h->obj;
    };
    RenderHost::releaseAsset = [](Ref<Engine::Object> asset) {
        auto& held = RenderAssets();
        auto it =
            std::find_if(held.begin(), held.end(), [&](const Ref<ResHander>& h) { return h->obj == asset; });
        // An asset that was not loaded through loadAsset, or was already released, is ignored.
        if (it == held.end()) return;
        // The copy keeps the handle alive, since erase destroys the list's own reference. Release
        // runs last, when the list no longer names the handle.
        Ref<ResHander> h = *it;
        held.erase(it);
        h->Release();
    };
}

/// The default deletion of the hot-update cache, until the hot update provides its own.
void DeleteCache(bool deleteAACache) {
    if (Util::Seams::HotUpdate::DeleteCache()) {
        Util::Seams::HotUpdate::DeleteCache()(deleteAACache);
        return;
    }
    FilePathOperation::ClearFolder(ResourceConst::Resource_UpdatePath);
    // The addressable folder goes only on request; operateCache passes false and so keeps it.
    if (deleteAACache) FilePathOperation::ClearFolder(ResourceConst::Resource_AddressablePath);
}

// Tells a waiting loop when to give up: false up to and including the limit, then a warning and
// true. The caller must leave its loop on true, or the warning would repeat each frame.
bool Waited(float since, const std::string& what) {
    if (Engine::Time::time() - since <= GameStart::s_panelWaitLimit) return false;
    DebugHelper::LogWarning(what + " did not end within " + std::to_string(GameStart::s_panelWaitLimit) +
                            " s; the start goes on");
    return true;
}

} // namespace

void AppConst::fringeHight(float v) {
    const float c = CanvasHeight();
    const float s = ScreenHeight();
    // Converts the notch from screen pixels to canvas units when the canvas is at least 5 units
    // taller than the screen: a notch of 60 on a screen of 1280 with a canvas of 1920 gives 60 *
    // 1920 / 1280 = 90. With a smaller difference, or a shorter canvas, the value stays as it is.
    // The test for s > 0 guards the division.
    fh = (c - s >= 5 && s > 0) ? v * c / s : v;
}

std::string GamePlatformFunction::CopyBuffer() {
    return g_clipboard;
}

void GamePlatformFunction::CopyBuffer(std::string text) {
    g_clipboard = std::move(text);
}

// ---- GameStart

GameStart::GameStart() {
    // Settings rather than built-in values: the crash-report service is the app's own.
    if (Engine::AppManifest::HasCurrent()) {
        // These values are the first choice only: operateConfig, called later from OnCreate,
        // replaces them where the channel description has its own.
        const auto& app = Engine::AppManifest::Current();
        _CrashUrl = app.GetString("crashReport.url", "https://android.crashsight.qq.com/rqd/pb/async");
        _CrashAppId = app.GetString("crashReport.appId", "d80e1c4a69");
    }
}

void GameStart::Log(const std::string& step) {
    Engine::Log::Plain("------------- GameStart ----- " + step);
}

void GameStart::OnCreate() {
    // Formats never follow the device's locale anywhere in the engine: nothing to set for the
    // culture. The screen never sleeps on the desktop.
    s_instance = Ref<GameStart>(this);
    Util::Seams::Ui::MainCanvas() = [] {
        auto game = Instance();
        return game && game->IsAlive() ? game->canvasMain : Engine::Ref<Engine::Object>();
    };
    if (Ref<Engine::SceneObject> canvas = AsSceneObject(canvasMain)) {
        canvasRect = Engine::Cast<Engine::RectTransform>(canvas->transform());
        canvasScaler = canvas->GetComponent<Engine::CanvasScaler>();
        // In this mode the scale is a fixed factor, which UIScale sets, and not one the scaler
        // works out from the screen.
        if (canvasScaler) canvasScaler->uiScaleMode(Engine::CanvasScaler::ScaleMode::ConstantPixelSize);
    }
    ConnectRenderHost();
    _IsApplicationPlaying = true;
    Engine::Time::targetFrameRate(60);
    // Comes before the next two calls, which use the paths and the channel description that
    // ResourceConst gives.
    ResourceConst::Init();
    operateCache();
    operateConfig();
}

void GameStart::operateCache() {
    try {
        Ref<VersionFile> root = VersionFile::GetRootVersion();
        Ref<VersionFile> current = VersionFile::GetCurrentVersion();
        bool deleted = false;
        if (root->MainVersion != current->MainVersion) {
            DeleteCache(false);
            deleted = true;
        } else if (root->MidVersion != current->MidVersion) {
            current->UpdateMidVersion(ResourceConst::Resource_UpdatePath, std::to_string(root->MidVersion));
        }
        // After a new main version has emptied the cache, writing the old record back would
        // make the next start believe the cache matches.
        if (!deleted && current->SmallVersion < root->SmallVersion) {
            current->UpdateSmallVersion(ResourceConst::Resource_UpdatePath,
                                        std::to_string(root->SmallVersion));
            DeleteCache(false);
        }
        // Runs after any clearing, so the files from the conflict folder end up in the update
        // folder. The source is emptied afterwards, so the next start does not copy them again.
        FilePathOperation::CopyFold(ResourceConst::Resource_ConflictPath, ResourceConst::Resource_UpdatePath,
                                    {}, false, true);
        FilePathOperation::ClearFolder(ResourceConst::Resource_ConflictPath);
    } catch (const std::exception& e) {
        Engine::Log::Error("doReset-----operateCache------ " + Engine::DescribeException(e));
    }
}

// Looks for crash-report settings under keys that end in the platform name. The two are
// independent: one that is missing or not a string leaves the earlier value in place. This must
// happen before StartCrashSight, which hands the values to the reporter.
void GameStart::operateConfig() {
    try {
        const Engine::Json& config = ResourceConst::ChannelInfoJsonObj()["Config"];
        if (!config.IsObject()) return;
        if (const Engine::Json* url = config.Find("CrashUrl_" + ResourceConst::PlatformName);
            url && url->IsString())
            _CrashUrl = url->AsString();
        if (const Engine::Json* id = config.Find("CrashAppId_" + ResourceConst::PlatformName);
            id && id->IsString())
            _CrashAppId = id->AsString();
    } catch (const std::exception& e) {
        DebugHelper::LogError("the channel description cannot be read: " + Engine::DescribeException(e));
    }
}

void GameStart::OnStart() {
    // Only an object without a parent is marked to outlive scene loads, and the camera is treated
    // the same way.
    if (!transform()->Parent()) sceneObject()->KeepAcrossLoads();
    if (auto camera = AsSceneObject(cameraMain); camera && !camera->transform()->Parent())
        camera->KeepAcrossLoads();
    const auto& device = Engine::DeviceProfile::Current();
    float notch = 0;
    try {
        // The SDK's answer, where one is connected, takes precedence over the device profile. If
        // it throws, the notch counts as 0.
        notch = Util::Seams::Sdk::FringeHeight() ? Util::Seams::Sdk::FringeHeight()() : device.notchHeight;
    } catch (const std::exception& e) {
        DebugHelper::LogError("获取刘海失败 " + Engine::DescribeException(e));
        notch = 0;
    }
    // Decided from the raw notch, before fringeHight converts it to canvas units.
    AppConst::isFringe = notch > 0;
    AppConst::fringeHight(notch);
    Engine::Log::Warning("Screen.height:" + std::to_string(device.screenHeight));
    Engine::Log::Warning("canvasRect.sizeDelta.y:" + std::to_string(CanvasHeight()));
    Engine::Log::Warning("AppConst.fringeHight:" + std::to_string(AppConst::fh));
    Engine::Log::Warning("手机设备型号为：" + (Util::Seams::Sdk::DeviceModel()
                                                   ? Util::Seams::Sdk::DeviceModel()()
                                                   : device.model));
    GameRenderSettings::Init(device.screenWidth, device.screenHeight);
    StartSequence(OnGameStart(Ref<GameStart>(this), true));
}

// Ends only when the unload is done, so a sequence that awaits it does not load new assets in the
// middle of it.
Engine::Sequence GameStart::UnloadUnusedAssets() {
    Ref<Engine::UnloadUnusedOperation> op = Engine::Bundle::UnloadUnusedAssets();
    co_await Engine::UntilDone<Engine::UnloadUnusedOperation>(op);
}

// Runs the start steps in order, for the first start and for each reset. The root comes in as a
// parameter held by value, which the sequence's frame keeps across its waits.
Engine::Sequence GameStart::OnGameStart(Ref<GameStart> self, bool firstStart) {
    self->m_luaStarted = false;
    Log("InitAssetsInfo");
    ResourceManager::Instance()->InitAssetsInfo();
    Log("RPSettingManager");
    // A missing template costs a warning only; the start does not depend on it.
    if (!ResourceHelper::LoadGameObject("RPSettingManager", nullptr, false))
        DebugHelper::LogWarning(
            "the render settings template RPSettingManager is missing; the start goes on");
    Log("UnloadUnusedAssets");
    co_await UnloadUnusedAssets();
    // After a reset this panel is skipped, while the pre-login panel is loaded each time.
    if (firstStart) co_await ShowInitPanel(self);
    co_await LoadPreload(self);
    self->prepareLogin(firstStart);
}

// Shows the first-start panel and waits until its animation ends. Each way out, be it a missing
// panel, a missing animation or the time limit, lets the start go on.
Engine::Sequence GameStart::ShowInitPanel(Ref<GameStart> self) {
    Log("InitPanel");
    Ref<Engine::SceneObject> panel =
        AsSceneObject(ResourceHelper::LoadGameObject("InitPanel", self->canvasMain, false));
    if (!panel) {
        DebugHelper::LogWarning("the first-start panel InitPanel is missing; the start goes on");
        co_return;
    }
    if (auto declare = panel->transform()->Find("$root/Login_DeclareItem")) {
        // Stays false when the area cannot be read, so the declaration item is then hidden; it
        // shows only for area "0".
        bool mainland = false;
        try {
            mainland = ResourceConst::Area() == "0";
        } catch (const std::exception&) {
        }
        declare->sceneObject()->SetActive(mainland);
    }
    panel->SetActive(true);
    Ref<Engine::Animation> anim = panel->GetComponentInChildren<Engine::Animation>(true);
    if (!anim) co_return;
    anim->Play("initPanelAnimation_jump");
    const float since = Engine::Time::time();
    // The reference is tested again after each frame, because the panel may be destroyed during
    // the wait.
    while (anim && anim->IsPlaying("initPanelAnimation_jump")) {
        if (Waited(since, "the animation initPanelAnimation_jump")) co_return;
        co_await Engine::NextFrame();
    }
}

// Loads the pre-login panel and polls its video once a frame until it is ready, fails or takes too
// long.
Engine::Sequence GameStart::LoadPreload(Ref<GameStart> self) {
    Log("loadPreload");
    Ref<Engine::SceneObject> panel =
        AsSceneObject(ResourceHelper::LoadGameObject("PreLoginPanel", self->canvasMain, false));
    if (!panel) {
        DebugHelper::LogWarning("the pre-login panel PreLoginPanel is missing; the start goes on");
        co_return;
    }
    auto& state = Util::Seams::Video::PlayerState();
    const float since = Engine::Time::time();
    for (;;) {
        // A negative state means that no video plays, 0 means keep waiting, and a positive one
        // ends the wait. With no player connected the state is -1, so the start goes on at once
        // instead of waiting for the limit.
        const int s = state ? state(panel) : -1;
        if (s < 0) {
            DebugHelper::LogWarning("the pre-login panel has no video that plays; the start goes on");
            co_return;
        }
        if (s > 0) break;
        if (Waited(since, "the pre-login video")) co_return;
        co_await Engine::NextFrame();
    }
    co_await Engine::NextFrame();
}

void GameStart::prepareLogin(bool firstStart) {
    Log("prepareLogin");
    try {
        DebugWindow();
        LuaManager::Instance()->Init();
        LuaManager::Instance()->Start();
        // Set only after both Init and Start have returned, so a failure in either leaves it
        // false, as OnGameStart set it.
        m_luaStarted = true;
    } catch (const std::exception& e) {
        DebugHelper::LogError("-------------prepareLogin " + Engine::DescribeException(e));
        // The hook goes in also when the first Lua start fails, so its later errors are reported.
        if (firstStart) LogHelper::Init();
        // Stops all sequences, including the one that called prepareLogin, so this call must stay
        // the last step of OnGameStart. The asset cache is deleted before the new attempt, but the
        // addressable one is kept.
        OnReset(true, false);
        return;
    }
    if (firstStart) LogHelper::Init();
}

// Sets up the debugging tools from two switches: "NoGM" in the channel description turns them off,
// and "debug.console" in the app manifest must turn them on.
void GameStart::DebugWindow() {
    bool noGM = false;
    try {
        // A description that cannot be read counts as having no "NoGM", so the manifest alone then
        // decides.
        noGM = ResourceConst::ChannelInfoJsonObj().Has("NoGM");
    } catch (const std::exception&) {
    }
    const bool wanted = !noGM && Engine::AppManifest::HasCurrent() &&
                        Engine::AppManifest::Current().GetBool("debug.console", false);
    DebugHelper::DebugWork(wanted);
    DebugHelper::ShowFPS(false);
    if (noGM) return;
    // Off by default; the panel adds the frame-rate read-out when this turns it on.
    if (wanted && Engine::AppManifest::Current().GetBool("debug.fps", false)) DebugHelper::ShowFPS(true);
    DebugHelper::ShowMemory(showMemory);
    if (!wanted) return;
    // An app that packs none of these gets the framework's own from the debug manager's start.
    for (const char* tool : {"DebugLogCanvas", "DebugPanel"})
        if (Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(tool))
            ResourceHelper::LoadGameObjectAsync(tool, nullptr, nullptr, nullptr, false);
    EnableNetMessageLog = true;
    if (Util::Seams::Debug::DebugManagerInit()) Util::Seams::Debug::DebugManagerInit()();
}

void GameStart::OnReset(bool deleteABCache, bool deleteAACache) {
    // Comes first, so that a half-finished start or an earlier reset cannot run on beside the new
    // one.
    StopAllSequences();
    ++m_resetCount;
    StartSequence(DoReset(Ref<GameStart>(this), deleteABCache, deleteAACache));
}

// Tears the services down in two halves and then starts again. Each half has its own try, so an
// error in the first is logged and the second still runs.
Engine::Sequence GameStart::DoReset(Ref<GameStart> self, bool deleteABCache, bool deleteAACache) {
    _IsResetting = true;
    self->m_luaStarted = false;
    try {
        // Lua is released here, before the game objects are destroyed, and disposed of only in the
        // second half, after the handles and the asset information.
        LuaManager::Instance()->Release();
        Util::AsyncOperationManager::Instance()->Release();
        if (Util::Seams::Release::Audio()) Util::Seams::Release::Audio()();
        Engine::GraphicsSettings::renderPipelineAsset(nullptr);
        ResourceHelper::DestroyAllGameObject();
    } catch (const std::exception& e) {
        Engine::Log::Error("doReset-----step 1------ " + Engine::DescribeException(e));
    }
    // Destroyed objects are freed at the end of a frame, so this wait lets them go before the
    // handles to their assets are released.
    co_await Engine::NextFrame();
    try {
        Log("AssetHandleReleaseManager Release");
        AssetHandleReleaseManager::Instance()->Release();
        Log("AssetBundleHandleStroage Release");
        AssetBundleHandleStroage::Release();
        // The records' counted dependencies name handles that are gone now.
        AssetStroage::OnReset();
        Log("AssetInfoStorage OnReset");
        AssetInfoStorage::Instance()->OnReset();
        Log("LuaManager Dispose");
        LuaManager::Instance()->Dispose();
    } catch (const std::exception& e) {
        Engine::Log::Error("doReset-----step 2------ " + Engine::DescribeException(e));
    }
    Log("UnloadUnusedAssets");
    co_await UnloadUnusedAssets();
    // Without deleteABCache the versions are compared as on a first start, and deleteAACache then
    // has no effect.
    if (deleteABCache) {
        Log("DeleteCache");
        DeleteCache(deleteAACache);
    } else {
        Log("operateCache");
        operateCache();
    }
    co_await Engine::NextFrame();
    // Cleared before the start sequence runs, so the flag covers the teardown and not the new
    // start.
    _IsResetting = false;
    Log("OnGameStart");
    co_await OnGameStart(self, false);
}

float GameStart::UIScale() const {
    // The scaler's own factor is the true one; m_uiScale answers only while there is no scaler.
    return canvasScaler ? canvasScaler->scaleFactor() : m_uiScale;
}

void GameStart::UIScale(float scale) {
    // Leaves early on an equal scale, so repeated calls neither fill the log nor touch the canvas.
    if (scale == UIScale()) return;
    DebugHelper::LogInfo("设置UIScale为:" + Engine::Json(scale).Dump());
    m_uiScale = scale;
    if (canvasScaler) canvasScaler->scaleFactor(scale);
}

void GameStart::AdaptUIScale(float screenWidth, float screenHeight) {
    // Takes the smaller ratio, so a layout of 1080 by 1920 fits on both axes, and caps it. A
    // screen of 1440 by 2400 gives 1.333 and 1.25, hence 1.25 unless maxUIScale is lower.
    UIScale(std::min({screenWidth / 1080.f, screenHeight / 1920.f, GameRenderSettings::maxUIScale}));
}

std::vector<Ref<Engine::Object>> GameStart::LayerMainArray() {
    // Collects up to six first children of the main canvas once and keeps them, so children added
    // or reordered later do not show up. While the list is empty, each call tries again.
    if (_layerMainArray.empty()) {
        if (auto canvas = AsSceneObject(canvasMain)) {
            auto t = canvas->transform();
            for (int i = 0; i < 6 && i < t->childCount(); ++i)
                _layerMainArray.push_back(t->GetChild(i)->sceneObject());
        }
    }
    return _layerMainArray;
}

void GameStart::StartCrashSight() {
    if (!_StartCrashSight) return;
    Engine::CrashReporter& agent = Engine::CrashReporter::Current();
    agent.SetDebugMode(false);
    agent.ConfigCrashReporter(0, 1);
    // The address and the options are set before Init; the exception handler is enabled after it.
    agent.SetServerUrl(_CrashUrl);
    agent.Init(_CrashAppId);
    agent.EnableExceptionHandler();
}

void GameStart::Quit() {
    Engine::FrameLoop::Quit();
}

void GameStart::OnApplicationQuit() {
    Util::ThreadPool::ThreadPoolManager::Instance()->OnReleaseAll();
    // From here on the update, late-update and fixed-update methods do nothing, so Lua gets no
    // more frame calls during the shutdown.
    _IsApplicationPlaying = false;
}

// Lua is updated after the timers, the network, the messages and the asynchronous operations, so
// its scripts see in the same frame what those have delivered.
void GameStart::OnUpdate() {
    if (!_IsApplicationPlaying) return;
    Util::TimeTaskManager::Instance()->Update();
    Util::Seams::Net::NetworkUpdate()();
    Util::Seams::Net::MessageUpdate()();
    Util::AsyncOperationManager::Instance()->Update();
    LuaManager::Instance()->Update();
    Util::Seams::Net::HttpSweep()();
    Util::Seams::Net::UgcUpdate()();
}

void GameStart::OnLateUpdate() {
    if (_IsApplicationPlaying) LuaManager::Instance()->LateUpdate();
}

void GameStart::OnFixedUpdate() {
    if (_IsApplicationPlaying) LuaManager::Instance()->FixedUpdate();
}

// Lua hears of going to the back when focus is lost while the app is already paused:
// OnPause(true), then OnFocus(false). The flag is updated first, as OnPause reads it.
void GameStart::OnFocus(bool focus) {
    m_applicationLostFocus = !focus;
    if (_IsApplicationPlaying && m_applicationIsPause && !focus) {
        DebugHelper::Log("OnApplicationGotoBack");
        LuaManager::Instance()->GotoBack();
    }
}

void GameStart::OnPause(bool pause) {
    m_applicationIsPause = pause;
    // The counterpart of OnFocus: the front is reported when the pause ends and focus is already
    // back, as in OnFocus(true), then OnPause(false).
    if (_IsApplicationPlaying && !pause && !m_applicationLostFocus) LuaManager::Instance()->GotoFront();
}

void GameStart::OnLowMemory() {
    // The handles go first, so that the unload below finds their assets unused. That unload is
    // started and not awaited.
    int n = AssetHandleReleaseManager::Instance()->ReleaseAllImmediately();
    DebugHelper::LogWarning("system low memory! releaseAsset = " + std::to_string(n));
    Engine::Bundle::UnloadUnusedAssets();
}

void GameStart::OnQuit() {
    OnApplicationQuit();
}

void GameStart::OnDestroy() {
    // OnCreate of a newer root replaces s_instance; an older one destroyed after that must not
    // take down the hooks and assets the newer one uses.
    if (s_instance.Get() != this) return;
    s_instance = nullptr;
    RPS::RenderHost::Reset();
    // The list is emptied before the first Release, so a call that comes back into RenderAssets
    // cannot change the list being walked.
    for (auto& h : std::exchange(RenderAssets(), {})) h->Release();
}

// ---- GameObjectUnit, GameObjectListener

void GameObjectUnit::OnCreate() {
    // Set before OnAwake, so that code there can already use m_transform.
    m_transform = transform();
    OnAwake();
}

void GameObjectUnit::OnDestroy() {
    // The handles are moved to a local list first, so a Release that reaches this unit finds an
    // empty member and not the list in the loop. The clear is needed because a moved-from vector
    // has no guaranteed content.
    auto list = std::move(m_resourceList);
    m_resourceList.clear();
    for (auto& h : list) h->Release();
}

// Replaces all four handlers at once; a handler set earlier is dropped without being called.
void GameObjectListener::Init(Engine::Callback<void()> enable, Engine::Callback<void()> disable,
                              Engine::Callback<void()> awake, Engine::Callback<void()> destory) {
    OnEnableHandler = std::move(enable);
    OnDisEnableHandler = std::move(disable);
    OnAwakeCallHander = std::move(awake);
    OnDestoryHandler = std::move(destory);
}

void GameObjectListener::UnInit() {
    // Also frees whatever the handlers had captured.
    OnEnableHandler = OnDisEnableHandler = OnAwakeCallHander = OnDestoryHandler = nullptr;
}

void GameObjectListener::Remove() {
    Engine::SceneObject::DestroyImmediate(Ref<Engine::Object>(this));
}

void GameObjectListener::OnDestroy() {
    // The destroy handler must run before UnInit, which clears it along with the others.
    OnDestoryHandler();
    UnInit();
}

// GameStart: the root component of the host game. It sits on an object of the first scene
// with the main canvas and camera, lives for the whole run, and is the one component that ticks
// the core services every frame.
//
// At creation it reconciles the hot-update cache with the packaged version and reads the
// crash-report settings; before its first frame it keeps itself and the camera across scene
// loads and runs the start sequence over several frames: the resource list, the render settings
// template "RPSettingManager", a release of unreferenced assets, on the first start the panels
// "InitPanel" (its animation "initPanelAnimation_jump" awaited) and "PreLoginPanel" (its video
// awaited), then the Lua host with "LuaMain" and the Lua "Start". A panel, template or video that
// is missing or never ends is logged and passed over, so a broken start never hangs before Lua
// can repair it. A failing Lua start is logged and answered with a reset.
//
// Every frame, while the application plays: timers, the network step, the message dispatcher,
// the polled operations, the Lua host, the HTTP time-out sweep and the content-transfer
// time-outs, in that order; the late and fixed steps call the Lua "LateUpdate" and
// "FixedUpdate". Scripts (or a failed Lua start) ask for a reset with OnReset: the Lua host, the
// operations and every instance go, then every bundle and the Lua environment, then the cache is
// deleted or reconciled, and the start sequence runs again without the first-start panels.
//
//     Native.GameStart.Instance:OnReset(false, false)     -- Lua: start the game again
//
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "resources/asset/resource_manager.h"

#include <string>
#include <vector>

/// The index into GameStart::LayerMainArray.
enum class SCRIPT() ECanvasLayer {
    ECL_Particle = 0,
    ECL_Base = 1,
    ECL_Window = 2,
    ECL_Top = 3,
    ECL_Guide = 4,
    ECL_Sys = 5,
    ECL_Max = 5,
};

/// Device constants for scripts.
class SCRIPT() AppConst {
public:
    static inline std::string CurrentDevice = "Android";
    static inline bool isFullScreen = false;
    static inline bool isFringe = false;
    static inline float fh = 0;
    /// The notch height in canvas units: a value in screen pixels is converted when the canvas is
    /// taller than the screen by 5 or more.
    PROPERTY static float fringeHight() { return fh; }
    PROPERTY static void fringeHight(float v);
};

class SCRIPT() GamePlatformFunction {
public:
    /// Puts the text on the clipboard (reading gives what was put there last).
    PROPERTY static std::string CopyBuffer();
    PROPERTY static void CopyBuffer(std::string text);
};

class SCRIPT() GameStart final : public Engine::Component {
public:
    /// The root, set at creation.
    PROPERTY static Engine::Ref<GameStart> Instance() { return s_instance; }
    /// True from creation until quit; while false nothing is ticked and releases are ignored.
    static inline bool _IsApplicationPlaying = false;
    /// True from the first stage of a reset until the start sequence runs again.
    static inline bool _IsResetting = false;

    STORED() bool _StartCrashSight = false;
    STORED() bool _StartBugly = false;
    STORED() bool _StartInjectFix = false;
    STORED() bool showFPS = true;
    STORED() bool showMemory = false;
    bool EnableNetMessageLog = false;
    /// While true the game's TCP connection neither connects, sends nor reads.
    bool BreakNetWork = false;
    /// The main canvas's object; its first six children are the UI layer roots.
    STORED() Engine::Ref<Engine::Object> canvasMain;
    /// The main camera's object, kept across scene loads.
    STORED() Engine::Ref<Engine::Object> cameraMain;
    STORED() Engine::Ref<Engine::Object> _sdkCallBackListener;
    /// canvasMain's rectangle and scaler, taken at creation; the scaler is switched to a constant
    /// pixel size, so that only UIScale scales the UI.
    Engine::Ref<Engine::RectTransform> canvasRect;
    Engine::Ref<Engine::CanvasScaler> canvasScaler;
    /// The crash-report server and app id: app.json "crashReport.url" and "crashReport.appId",
    /// replaced from the channel description.
    std::string _CrashUrl;
    std::string _CrashAppId;

    GameStart();

    PROPERTY Engine::Ref<Engine::Object> canvas() const { return canvasMain; }
    PROPERTY Engine::Ref<Engine::Object> CameraMain() const { return cameraMain; }
    PROPERTY float UIScale() const;
    /// Logs and applies a new scale; an equal one does nothing.
    PROPERTY void UIScale(float scale);
    /// The objects of the main canvas's first six children.
    PROPERTY std::vector<Engine::Ref<Engine::Object>> LayerMainArray();
    PROPERTY std::vector<float> safePaddingReserve() const { return s_safePaddingReserve; }

    /// Stops every sequence of the root and starts the reset.
    void OnReset(bool deleteABCache, bool deleteAACache);
    /// UIScale = min(width / 1080, height / 1920, the render settings' maximum).
    void AdaptUIScale(float screenWidth, float screenHeight);
    void StartCrashSight();
    static void Quit();
    /// Stops the worker threads and the main loop's steps.
    void OnApplicationQuit();

    /// "------------- GameStart ----- " and the step.
    NOSCRIPT static void Log(const std::string& step);
    /// The first-start flag of the running start sequence, for tests: whether the start sequence
    /// has reached the Lua "Start" since the last (re)start.
    NOSCRIPT bool LuaStarted() const noexcept { return m_luaStarted; }
    NOSCRIPT int ResetCount() const noexcept { return m_resetCount; }
    /// Longest wait for a splash animation or the pre-login video before it is passed over.
    NOSCRIPT static inline float s_panelWaitLimit = 10.f;
    NOSCRIPT static inline std::vector<float> s_safePaddingReserve;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnFixedUpdate() override;
    void OnFocus(bool focus) override;
    void OnPause(bool pause) override;
    void OnLowMemory() override;
    void OnQuit() override;
    void OnDestroy() override;
    int ExecutionOrder() const override { return -1000; }

private:
    static Engine::Sequence OnGameStart(Engine::Ref<GameStart> self, bool firstStart);
    static Engine::Sequence ShowInitPanel(Engine::Ref<GameStart> self);
    static Engine::Sequence LoadPreload(Engine::Ref<GameStart> self);
    static Engine::Sequence DoReset(Engine::Ref<GameStart> self, bool deleteABCache, bool deleteAACache);
    static Engine::Sequence UnloadUnusedAssets();
    static void operateCache();
    void operateConfig();
    void DebugWindow();
    void prepareLogin(bool firstStart);

    static inline Engine::Ref<GameStart>& s_instance = *new Engine::Ref<GameStart>();
    bool m_applicationIsPause = false;
    bool m_applicationLostFocus = false;
    bool m_luaStarted = false;
    int m_resetCount = 0;
    float m_uiScale = 1;
    std::vector<Engine::Ref<Engine::Object>> _layerMainArray;
};

/// A component base that owns the asset handles it loads: they are released, in order, when it
/// is destroyed.
class SCRIPT() GameObjectUnit : public Engine::Component {
public:
    /// Its own transform, cached at creation.
    Engine::Ref<Engine::Object> m_transform;

    template <class T>
    NOSCRIPT static Engine::Ref<T> CreateNewGameObject() {
        return Engine::SceneObject::Create(std::string())->AddComponent<T>();
    }
    template <class T>
    NOSCRIPT void LoadResource(const std::string& name, Engine::Callback<void(Engine::Ref<T>)> action) {
        auto h = Util::Resource::ResourceManager::Instance()->LoadResource<T>(name);
        m_resourceList.push_back(h);
        action(h->_obj());
    }
    template <class T>
    NOSCRIPT void LoadResourceAsync(const std::string& name, Engine::Callback<void(Engine::Ref<T>)> action) {
        m_resourceList.push_back(
            Util::Resource::ResourceManager::Instance()->LoadResourceAsync<T>(name, std::move(action)));
    }
    NOSCRIPT const std::vector<Engine::Ref<Util::Resource::ResHander>>& Handles() const noexcept {
        return m_resourceList;
    }

protected:
    /// The end of creation.
    virtual void OnAwake() {}
    void OnCreate() override;
    void OnDestroy() override;

    std::vector<Engine::Ref<Util::Resource::ResHander>> m_resourceList;
};

/// Relays its object's life-cycle events to script actions.
class SCRIPT() GameObjectListener final : public Engine::Component {
public:
    Engine::Callback<void()> OnEnableHandler;
    Engine::Callback<void()> OnAwakeCallHander;
    Engine::Callback<void()> OnDestoryHandler;
    Engine::Callback<void()> OnDisEnableHandler;

    void Init(Engine::Callback<void()> enable, Engine::Callback<void()> disable,
              Engine::Callback<void()> awake, Engine::Callback<void()> destory);
    void UnInit();
    /// Destroys this component now (its destruction relay runs).
    void Remove();

protected:
    void OnCreate() override { OnAwakeCallHander(); }
    void OnEnable() override { OnEnableHandler(); }
    void OnDisable() override { OnDisEnableHandler(); }
    void OnDestroy() override;
};

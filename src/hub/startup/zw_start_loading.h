// ZWStartLoading: the hub scene's loading screen and its start sequence.
//
// When the hub scene has loaded, the loading screen shows its bar, picks a build configuration
// (or lets a debug user pick one), asks the version server, handles maintenance, creates the
// hub's channel, gets the script code and starts the JavaScript host. It owns the bar and
// every failure box of that road; afterwards the scripts own the screen and move the bar from
// 0.2 to 1 through SetProgress.
//
//     ZWStartLoading::SetProgress(0.19f, fraction, "DOWNLOAD_RESOURCES", {}, false);
//
// The component lives and dies with the hub scene, and with it every sequence and request it
// started; inst finds it in the open scene and reads as none once that scene is gone.
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <string>
#include <vector>

namespace Yarlo {

class ZWVersionConfig;

class SCRIPT(JS) ZWStartLoading final : public Engine::Component {
public:
    /// The loading screen of the open hub scene. Throws the assertion error
    /// "没有加载Yarlo场景，无法获取场景中ZWStartLoading" when there is none.
    PROPERTY static Engine::Ref<ZWStartLoading> inst();
    /// The loading screen when the hub scene is open; none otherwise (never throws).
    NOSCRIPT static Engine::Ref<ZWStartLoading> Current();

    Engine::Ref<Engine::Slider> ProgressBar;
    Engine::Ref<Engine::Text> TextProgress;
    Engine::Ref<Engine::Text> TextNote;
    Engine::Ref<Engine::Text> TextVersion;
    Engine::Ref<Engine::RectTransform> SliderBg;
    Engine::Ref<Engine::SceneObject> ClearButton;
    Engine::Ref<Engine::Transform> ExitLoadButton;
    Engine::Ref<Engine::Text> NetSpeed;
    Engine::Ref<Engine::SceneObject> HealthAdvice;

    static constexpr float PROGRESS_REQ_HTTP = 0.1f;
    static constexpr float PROGRESS_CODE_BEGIN = 0.11f;
    static constexpr float PROGRESS_CODE_DOWNLOADING = 0.19f;
    static constexpr float PROGRESS_CODE_END = 0.2f;
    static inline const std::string loadComKey = "loading_components";

    /// Kept for the scripts.
    float abProgress = 0;
    /// The bar value last asked for.
    PROPERTY float progress() const noexcept { return _progress; }

    /// Moves the bar within the stage that ends at nextBaseProgress; the note becomes baseLog
    /// when given: the text of a built-in key ("CHECK_RESOURCES"), any other text as it stands.
    /// callBack runs when the bar arrives. Nothing when there is no active loading screen.
    static void SetProgress(float nextBaseProgress, float progress, std::string baseLog,
                            Engine::Callback<void()> callBack, bool isImmediately);
    /// Shows the download speed; nothing without a loading screen.
    static void SetNetSpeed(std::string speed);
    void SetAbProgress(float value) { abProgress = value; }
    void SetActive(bool isAct);
    /// "Version: " + data.
    void SetVersion(std::string data);
    /// "Version: " build version "." code version "." bundle version, "0" for each missing part.
    void UpdateVersion();
    /// Shows the downloaded background when there is one.
    void ShowLoadBg();
    /// Applies the server's layout of the loading screen's parts.
    void SetLoadingCom();
    void SetExitButtonActive(bool isActive);
    /// The version request's result; the start road goes on from here.
    void OnGetVersionCompleted(Engine::Value errmsg, Engine::Ref<ZWVersionConfig> versionCfg);

    std::string TypeName() const override { return "ZWStartLoading"; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Bind();
    void ChooseConfig();
    void RequestVersion();
    static Engine::Sequence StartRoutine(Engine::Ref<ZWStartLoading> self);
    void LoadHotCode(std::int32_t codeVersion, std::string md5, std::vector<std::string> urls,
                     Engine::Callback<void()> callback);
    void Fail(const std::string& text);
    void ShowBar(float value);
    void RunTweenEnd();

    static inline Engine::Ref<ZWStartLoading>& _inst = *new Engine::Ref<ZWStartLoading>();
    float _progress = 0;
    float _curBaseProgress = 0;
    float _lastSetBaseProgress = 0;
    float shown_ = 0;
    bool tweening_ = false;
    float tweenFrom_ = 0, tweenTo_ = 0, tweenTime_ = 0, tweenLength_ = 0;
    Engine::Callback<void()> tweenDone_;
};

} // namespace Yarlo

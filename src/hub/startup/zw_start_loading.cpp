#include "hub/startup/zw_start_loading.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "hub/channel/zw_net_channel.h"
#include "hub/channel/zw_net_channel_webgl.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/script_host/zw_puerts_version.h"
#include "hub/sdk/zw_charge.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/startup/hub_track.h"
#include "hub/startup/hub_values.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/startup/zw_version.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"
#include "text/localization/zw_language_builtin.h"
#include "ui/widgets/zw_alert.h"

#include <cstdio>
#include <filesystem>

namespace Yarlo {

namespace {

// The stage text: a built-in key shows its text in the current language; anything else (the
// scripts' own words) shows as it stands.
std::string NoteText(const std::string& baseLog) {
    try {
        return ZWLanguageBuiltin::Get(baseLog);
    } catch (const Engine::KeyError&) {
        return baseLog;
    }
}

template <class T>
Engine::Ref<T> ChildComponent(const Engine::Ref<Engine::Transform>& root, std::string_view path) {
    auto t = root->Find(path);
    return t ? t->sceneObject()->GetComponent<T>() : nullptr;
}

Engine::Ref<Engine::SceneObject> Child(const Engine::Ref<Engine::Transform>& root, std::string_view path) {
    auto t = root->Find(path);
    return t ? t->sceneObject() : nullptr;
}

std::string Percent(float v) {
    return Engine::ToText(static_cast<double>(v) * 100, "#0.00") + "%";
}

void LeaveHub() {
    if (ZWStartup::inst) ZWStartup::inst->Unload();
}

// "1.5,2,3" as numbers; none when one does not parse or there are too few.
std::optional<std::vector<float>> Numbers(const Engine::Value* v, std::size_t count) {
    if (!v) return std::nullopt;
    std::vector<float> out;
    const std::string text = ValueText(*v);
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(',', start);
        const std::string part = Trim(text.substr(start, end - start));
        char* stop = nullptr;
        const float f = std::strtof(part.c_str(), &stop);
        if (part.empty() || stop != part.c_str() + part.size()) return std::nullopt;
        out.push_back(f);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (out.size() < count) return std::nullopt;
    return out;
}

} // namespace

Engine::Ref<ZWStartLoading> ZWStartLoading::Current() {
    if (_inst) return _inst;
    auto object = Engine::SceneObject::Find("ZWStartLoading");
    if (!object) return nullptr;
    auto c = object->GetComponent<ZWStartLoading>();
    if (!c) c = object->AddComponent<ZWStartLoading>();
    return c;
}

Engine::Ref<ZWStartLoading> ZWStartLoading::inst() {
    auto c = Current();
    if (!c) ZWUtils::Assert(Engine::Value(), std::string("没有加载Yarlo场景，无法获取场景中ZWStartLoading"));
    return c;
}

void ZWStartLoading::OnCreate() {
    _inst = Engine::Ref<ZWStartLoading>(this);
    Bind();
}

void ZWStartLoading::Bind() {
    auto root = transform();
    ProgressBar = ChildComponent<Engine::Slider>(root, "Slider");
    TextProgress = ChildComponent<Engine::Text>(root, "Slider/TextProgress");
    TextNote = ChildComponent<Engine::Text>(root, "Note");
    TextVersion = ChildComponent<Engine::Text>(root, "TextVersion");
    SliderBg = ChildComponent<Engine::RectTransform>(root, "Slider/Fill Area/FillBg/bg");
    ClearButton = Child(root, "clearButton");
    if (auto exit = root->Find("exitLoadButton")) ExitLoadButton = exit;
    NetSpeed = ChildComponent<Engine::Text>(root, "NetSpeed");
    HealthAdvice = Child(root, "HealthAdvice");
    if (ClearButton) ClearButton->SetActive(false);
    if (HealthAdvice) HealthAdvice->SetActive(false);
    if (NetSpeed) NetSpeed->sceneObject()->SetActive(false);
}

void ZWStartLoading::OnDestroy() {
    if (_inst.Get() == this) _inst = nullptr;
}

void ZWStartLoading::OnUpdate() {
    if (!tweening_) return;
    tweenTime_ += Engine::Time::deltaTime();
    const float t = tweenLength_ <= 0 ? 1 : std::min(1.0f, tweenTime_ / tweenLength_);
    ShowBar(tweenFrom_ + (tweenTo_ - tweenFrom_) * t);
    if (t < 1) return;
    tweening_ = false;
    RunTweenEnd();
}

void ZWStartLoading::RunTweenEnd() {
    auto done = std::exchange(tweenDone_, {});
    try {
        done();
    } catch (const std::exception& e) {
        Engine::Log::Error("【Yarlo】Yarlo加载失败， 进度：" + std::to_string(shown_) +
                           "\n Error:" + e.what());
    }
}

void ZWStartLoading::ShowBar(float v) {
    shown_ = v;
    if (ProgressBar) ProgressBar->value(v);
    if (SliderBg) SliderBg->offsetMax({(v - 1) * 550, 4.6f});
    if (TextProgress) TextProgress->text(Percent(v));
}

void ZWStartLoading::SetProgress(float nextBaseProgress, float progress, std::string baseLog,
                                 Engine::Callback<void()> callBack, bool isImmediately) {
    auto self = Current();
    if (!self || !self->isActiveAndEnabled()) return;
    if (nextBaseProgress != self->_lastSetBaseProgress) {
        if (self->_curBaseProgress != self->_lastSetBaseProgress)
            self->_curBaseProgress = self->_lastSetBaseProgress;
        self->_lastSetBaseProgress = nextBaseProgress;
    }
    if (!baseLog.empty() && self->TextNote) self->TextNote->text(NoteText(baseLog));
    self->_progress = self->_curBaseProgress + (nextBaseProgress - self->_curBaseProgress) * progress;
    self->tweenFrom_ = self->shown_;
    self->tweenTo_ = self->_progress;
    self->tweenTime_ = 0;
    self->tweenLength_ = isImmediately ? 0 : 0.2f;
    self->tweenDone_ = std::move(callBack);
    if (isImmediately) {
        self->tweening_ = false;
        self->ShowBar(self->_progress);
        self->RunTweenEnd();
    } else {
        self->tweening_ = true;
    }
}

void ZWStartLoading::SetNetSpeed(std::string speed) {
    auto self = Current();
    if (!self || !self->NetSpeed) return;
    self->NetSpeed->sceneObject()->SetActive(true);
    self->NetSpeed->text(std::move(speed));
}

void ZWStartLoading::SetActive(bool isAct) {
    sceneObject()->SetActive(isAct);
}

void ZWStartLoading::SetVersion(std::string data) {
    if (!TextVersion) return;
    TextVersion->sceneObject()->SetActive(true);
    TextVersion->text("Version: " + data);
}

void ZWStartLoading::UpdateVersion() {
    try {
        auto part = [](std::string s) { return s.empty() ? std::string("0") : s; };
        const std::string build = ZWStartup::inst ? ZWStartup::inst->GetBulidConfig("version") : "";
        std::string bundle;
        const auto file =
            std::filesystem::path(ZWUtilPath::BundleDownloadDir()) / "main_bundle_version_v2.txt";
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) bundle = Trim(Engine::ReadFile(file));
        SetVersion(part(build) + "." + part(ZWPuertsVersion::GetLocalCodeVersion()) + "." + part(bundle));
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】更新版本号失败：") + e.what());
    }
}

void ZWStartLoading::ShowLoadBg() {
    std::string path;
    if (ZWStartup::inst && ZWStartup::inst->isImgDownLoad) {
        path = ZWStartup::inst->imgUrl;
    } else if (ZWPlayerPrefs::HasKey("zw_loading_img")) {
        path = ZWPlayerPrefs::GetString("zw_loading_img");
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            Engine::Log::Plain("【Yarlo】清存储空间后未清缓存，此次不加载本地图片");
            return;
        }
    } else {
        return;
    }
    auto special = ChildComponent<Engine::Image>(transform(), "specialBg");
    if (!special) return;
    try {
        auto texture = Engine::MakeRef<Engine::Texture2D>(2, 2);
        texture->LoadImage(Engine::ReadFile(path));
        special->sprite(Engine::Sprite::Create(
            texture, {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
            {0.5f, 0.5f}));
        special->sceneObject()->SetActive(true);
        if (auto bg = Child(transform(), "ImageBg")) bg->SetActive(false);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】Loading背景图片加载失败：") + e.what());
    }
}

void ZWStartLoading::SetExitButtonActive(bool isActive) {
    if (ExitLoadButton) ExitLoadButton->sceneObject()->SetActive(isActive);
}

void ZWStartLoading::SetLoadingCom() {
    if (ClearButton) {
        ClearButton->SetActive(false);
        if (auto button = ClearButton->GetComponent<Engine::Button>())
            button->onClick.Add([] {
                ZWPlayerPrefs::DeleteAll();
                ZWPlayerPrefs::Save();
                Engine::Log::Plain("【Yarlo】清除 缓存用户文件 完成！");
                ZWUtilFile::ResetDir(ZWUtilPath::GetDownloadDir());
                Engine::Log::Plain("【Yarlo】清除下载资源完成！");
            });
    }
    const std::string text = ZWStartup::inst ? ZWStartup::inst->GetHttpConfig(loadComKey) : "";
    if (text.empty()) return;
    const Engine::Value layout = ParseJsonObject(text);
    if (layout.IsNone()) return;
    for (const char* name : {"TextVersion", "Slider", "WelcomeNote"}) {
        const Engine::Value* entry = layout.Find(name);
        if (!entry) break;
        auto child = ChildComponent<Engine::RectTransform>(transform(), name);
        if (!child) {
            Engine::Log::Plain(std::string("【Yarlo】组件未找到：") + name);
            continue;
        }
        if (entry->GetKind() != Engine::Value::Kind::Map) {
            Engine::Log::Error(std::string("【Yarlo】布局格式错误：") + name);
            continue;
        }
        const auto anchors = Numbers(entry->Find("anchorsMinMax"), 4);
        const auto size = Numbers(entry->Find("sizeDelta"), 2);
        const auto position = Numbers(entry->Find("position"), 3);
        if (!anchors || !size || !position) {
            Engine::Log::Error(std::string("【Yarlo】布局格式错误：") + name);
            continue;
        }
        const auto& a = *anchors;
        child->anchorMin({a[0], a[1]});
        child->anchorMax({a[2], a[3]});
        child->sizeDelta({(*size)[0], (*size)[1]});
        child->localPosition({(*position)[0], (*position)[1], (*position)[2]});
    }
}

void ZWStartLoading::OnStart() {
    SetProgress(PROGRESS_REQ_HTTP, 0.3f, "CHECK_RESOURCES", {}, true);
    ShowLoadBg();
    if (ExitLoadButton) {
        if (auto label = ChildComponent<Engine::Text>(ExitLoadButton, "Text"))
            label->text(ZWLanguageBuiltin::Get("COME_BACK_LATER"));
        if (auto button = ExitLoadButton->sceneObject()->GetComponent<Engine::Button>()) {
            button->onClick.Clear();
            button->onClick.Add([] { LeaveHub(); });
        }
        const bool zodiac =
            ZWStartup::inst && ValueText(ZWStartup::inst->GetInitParams("game_id")) == "zodivozevur";
        SetExitButtonActive(!zodiac);
    }
    if (auto parent = transform()->parent())
        if (auto canvas = parent->sceneObject()->GetComponentInParent<Engine::Canvas>())
            ZWAlert::DefaultCanvas(canvas);
    SetProgress(PROGRESS_REQ_HTTP, 0.4f, "CHECK_RESOURCES", {}, false);
    ChooseConfig();
}

void ZWStartLoading::ChooseConfig() {
    auto startup = ZWStartup::inst;
    if (!startup) return;
    const auto configs = ZWBuildConfig::Load();
    SetProgress(PROGRESS_REQ_HTTP, 0.6f, "CHECK_RESOURCES", {}, false);
    const Engine::Value debug = startup->GetHostGameConfig("is_debug");
    const bool chooser =
        ZWStartup::IsServerSelectable() || (debug.GetKind() == Engine::Value::Kind::Bool && debug.AsBool());
    if (chooser && configs.size() >= 2) {
        auto list = transform()->Find("List");
        auto templ = transform()->Find("List/Button");
        if (!templ) {
            Engine::Log::Error("【Yarlo】配置文件格式错误");
            return;
        }
        list->sceneObject()->SetActive(true);
        Engine::Ref<ZWStartLoading> self(this);
        for (const auto& [name, cfg] : configs) {
            auto copy = Engine::Template::Clone(templ->sceneObject(), list);
            copy->SetActive(true);
            if (copy->transform()->childCount() > 0)
                if (auto label = copy->transform()->GetChild(0)->sceneObject()->GetComponent<Engine::Text>())
                    label->text(name);
            if (auto button = copy->GetComponent<Engine::Button>()) {
                button->onClick.Clear();
                button->onClick.Add([self, name = name, cfg = cfg, list] {
                    if (!self || !ZWStartup::inst) return;
                    ZWStartup::inst->configName = name;
                    ZWStartup::inst->buildConfig = Engine::MakeRef<ZWBuildConfig>(cfg);
                    list->sceneObject()->SetActive(false);
                    self->RequestVersion();
                });
            }
        }
        return;
    }
    const std::string serverType = ValueText(startup->GetHostGameConfig("server_type"));
    const std::pair<std::string, Engine::Value>* chosen = nullptr;
    if (chooser && configs.size() == 1) {
        chosen = &configs.front();
    } else if (!chooser || configs.size() > 1) {
        for (const auto& c : configs) {
            const Engine::Value* type = c.second.Find("serverType");
            if (type && ValueText(*type) == serverType) {
                chosen = &c;
                break;
            }
        }
    }
    if (!chosen) {
        Engine::Log::Error("【Yarlo】配置文件格式错误");
        return;
    }
    startup->configName = chosen->first;
    startup->buildConfig = Engine::MakeRef<ZWBuildConfig>(chosen->second);
    RequestVersion();
}

void ZWStartLoading::RequestVersion() {
    auto startup = ZWStartup::inst;
    if (!startup || !startup->zwVersion) return;
    StartSequence(startup->zwVersion->RequestVersionInfo(
        ZWVersion::Completed::Bind(Engine::Ref<ZWStartLoading>(this), &ZWStartLoading::OnGetVersionCompleted),
        false, true));
}

void ZWStartLoading::OnGetVersionCompleted(Engine::Value errmsg, Engine::Ref<ZWVersionConfig> versionCfg) {
    if (Current().Get() != this || !isActiveAndEnabled()) return;
    auto startup = ZWStartup::inst;
    if (!startup) return;
    startup->versionConfig = versionCfg;
    try {
        ZWTASDK::Instance()->Init(false);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】") + e.what());
    }
    SetProgress(PROGRESS_REQ_HTTP, 0.9f, "CHECK_RESOURCES", {}, false);
    const std::string error = ValueText(errmsg);
    if (!error.empty() || !versionCfg) {
        Engine::Log::Error("【Yarlo】版本信息获取失败，提示退出Yarlo");
        ZWAlert::ShowModalWithOnlyOk(error, [] { LeaveHub(); });
        return;
    }
    TrackInit("【Yarlo】网络版本信息处理完毕");
    startup->LoadingImg();
    if (versionCfg->Get("isMaintain") == "1") {
        Engine::Log::Plain("【Yarlo】维护提示");
        if (startup->currEntryType == EntryType::Service) ZW7FishService::OpenService();
        LeaveHub();
        return;
    }
    StartSequence(StartRoutine(Engine::Ref<ZWStartLoading>(this)));
}

Engine::Sequence ZWStartLoading::StartRoutine(Engine::Ref<ZWStartLoading> self) {
    co_await Engine::Until([] { return ZWStartup::inst && ZWStartup::inst->isIn; });
    auto startup = ZWStartup::inst;
    self->UpdateVersion();
    if (auto host = ZWPuertsManager::inst(); host && host->isDestroyWhenExit) {
        TrackInit("销毁已存在的ts实例");
        host->DestroySelf();
    }
    if (ZWUtils::IsWebgl())
        ZWNetChannelWebgl::Init();
    else
        ZWNetChannel::Init();

    // A reply without these keys runs the built-in code, as a build without a server does.
    auto value = [&](const char* key, const char* fallback) {
        return startup->versionConfig->Has(key) ? startup->GetHttpConfig(key) : std::string(fallback);
    };
    const std::string versionText = value("codeVersion", "0");
    const std::string md5 = value("codeMD5", "");
    const std::string urlsText = value("codeUrls", "");
    std::vector<std::string> urls;
    for (std::size_t start = 0; !urlsText.empty() && start <= urlsText.size();) {
        const auto end = urlsText.find(',', start);
        urls.push_back(urlsText.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    SetProgress(PROGRESS_REQ_HTTP, 1, "CHECK_RESOURCES", {}, false);

    std::int32_t codeVersion = 0;
    bool versionOk = !versionText.empty() && versionText.size() <= 9;
    for (char c : versionText) versionOk = versionOk && c >= '0' && c <= '9';
    if (versionOk) codeVersion = std::stoi(versionText);
    if (startup->buildConfig && startup->buildConfig->IsOpenHot()) {
        TrackInit("ts版本校验");
        if (!versionOk) {
            self->Fail("【Yarlo】ts初始化失败：codeVersion " + versionText);
            co_return;
        }
        self->LoadHotCode(codeVersion, md5, urls, [self, codeVersion] {
            if (!self) return;
            TrackInit("加载ts实例版本：" + std::to_string(codeVersion));
            try {
                ZWPuertsManager::Init(false);
            } catch (const std::exception& e) {
                self->Fail(std::string("【Yarlo】ts初始化失败：") + e.what());
            }
        });
    } else {
        TrackInit("初始化本地ts实例");
        ZWPuertsManager::Init(true);
    }
}

void ZWStartLoading::Fail(const std::string& text) {
    Engine::Log::Error(text);
    TrackInit(text);
    // Once the loading screen is gone the hub has been left: no box any more.
    if (Current().Get() != this) return;
    ZWAlert::ShowModalWithOnlyOk(ZWLanguageBuiltin::Get("INIT_FAIL"), [] { LeaveHub(); });
}

void ZWStartLoading::LoadHotCode(std::int32_t codeVersion, std::string md5, std::vector<std::string> urls,
                                 Engine::Callback<void()> callback) {
    auto startup = ZWStartup::inst;
    if (!startup || !startup->tsVersion) return;
    SetProgress(PROGRESS_CODE_BEGIN, progress(), "DOWNLOAD_RESOURCES", {}, false);
    TrackInit("开始检测热更代码下载...");
    Engine::Ref<ZWStartLoading> self(this);
    startup->tsVersion->Begin(
        codeVersion, md5, urls,
        [self, callback] {
            TrackInit("热更代码下载和加载完毕");
            if (self) SetProgress(PROGRESS_CODE_END, self->progress(), "DOWNLOAD_RESOURCES", {}, false);
            callback();
        },
        [self, codeVersion, md5, urls, callback](std::string err) {
            const std::string text = "【Yarlo】下载热更代码失败，此次错误信息：" + err;
            Engine::Log::Error(text);
            TrackInit(text);
            if (!self || Current().Get() != self.Get()) return;
            ZWAlert::ShowModal(
                ZWLanguageBuiltin::Get("RESOURCES_DOWNLOAD_FAIL"),
                [self, codeVersion, md5, urls, callback] {
                    if (self) self->LoadHotCode(codeVersion, md5, urls, callback);
                },
                [] { LeaveHub(); });
        },
        [](float p) { SetProgress(PROGRESS_CODE_DOWNLOADING, p, "DOWNLOAD_RESOURCES", {}, false); });
}

} // namespace Yarlo

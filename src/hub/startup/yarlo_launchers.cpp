#include "hub/startup/yarlo_launchers.h"

#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/scene/scene_object.h"
#include "hub/startup/api_v1.h"
#include "hub/startup/hub_track.h"

namespace Yarlo {

namespace {

std::string InitJson(bool app) {
    Engine::Json p = Engine::Json::Object();
    if (app) {
        p.Set("platform", "");
        p.Set("product_name", "Yarlo");
    }
    p.Set("is_debug", true);
    p.Set("server_type", "test");
    p.Set("pay_verify_url", "");
    p.Set("is_zwsdk_login", app);
    p.Set("account_id", "");
    p.Set("access_token", "");
    p.Set("game_channel", "官方");
    p.Set("zwsdk_game_id", "68");
    p.Set("game_id", app ? "zodivozevur" : "yarlo");
    return p.Dump();
}

std::string EntryJson(EntryType type, const std::string& roleId, const std::string* name) {
    Engine::Json p = Engine::Json::Object();
    p.Set("entry_id", static_cast<int>(type));
    p.Set("zw_live", "mink_live");
    p.Set("zone", "");
    p.Set("role_id", roleId);
    if (name) p.Set("name", *name);
    p.Set("bg_music_volume", 1.0);
    p.Set("effect_music_volume", 1.0);
    p.Set("bg_music_open", true);
    p.Set("effect_music_open", true);
    return p.Dump();
}

void Shown(const Engine::Ref<Engine::CanvasGroup>& group, bool shown) {
    if (!group) return;
    group->alpha(shown ? 1.0f : 0.0f);
    group->interactable(shown);
    group->blocksRaycasts(true);
}

template <class L>
void Bind(L* self, const std::string& btnName, EntryType entryId) {
    auto t = self->transform()->Find("Content/Grid/" + btnName);
    auto button = t ? t->sceneObject()->template GetComponent<Engine::Button>() : nullptr;
    if (!button) {
        Engine::Log::Error("【Yarlo】没有找到按钮：" + btnName);
        return;
    }
    Engine::Ref<L> ref(self);
    button->onClick.Add([ref, entryId] {
        if (ref) ref->Enter(entryId);
    });
}

} // namespace

void YarloAppStart::OnStart() {
    ApiV1::Init(InitJson(true));
    canvasGroup = GetComponent<Engine::CanvasGroup>();
    Enter(EntryType::SDKMainYarlo);
}

void YarloAppStart::Enter(EntryType entryType) {
    Engine::Log::Plain("【Yarlo】进入Yarlo, entryType：" + EntryTypeName(entryType));
    currEntryType = entryType;
    Engine::Ref<YarloAppStart> self(this);
    ApiV1::ListenLoaded([self] {
        if (!self) return;
        Shown(self->canvasGroup, false);
        TrackInit("进入Yarlo完毕");
    });
    ApiV1::ListenUnLoaded([self] {
        if (!self) return;
        Shown(self->canvasGroup, true);
        TrackInit("退出Yarlo完毕");
        // The app is the hub: however it was left, it opens again.
        if (self->currEntryType == EntryType::SDKMainYarlo) self->Enter(self->currEntryType);
    });
    ApiV1::Load(EntryJson(entryType, "", nullptr));
}

void YarloAppStart::ListenBtnClick(std::string btnName, EntryType entryId) {
    Bind(this, btnName, entryId);
}

void YarloDemoStart::OnStart() {
    ApiV1::Init(InitJson(false));
    ApiV1::ListenWorkOrder([](std::int32_t v) { Engine::Log::Plain("工单状态:" + std::to_string(v)); }, 60);
    canvasGroup = GetComponent<Engine::CanvasGroup>();
    const std::pair<const char*, EntryType> buttons[] = {
        {"Button1", EntryType::MainYarlo},    {"Button2", EntryType::Service},
        {"Button3", EntryType::MiniGame},     {"Button4", EntryType::Live},
        {"Button5", EntryType::ActivityRoom}, {"Button7", EntryType::FansClub}};
    for (const auto& [name, type] : buttons) ListenBtnClick(name, type);
}

void YarloDemoStart::Enter(EntryType entryType) {
    currEntryType = entryType;
    Engine::Ref<YarloDemoStart> self(this);
    ApiV1::ListenLoaded([self] {
        if (!self) return;
        Shown(self->canvasGroup, false);
        TrackInit("进入Yarlo完毕");
    });
    ApiV1::ListenUnLoaded([self] {
        if (!self) return;
        Shown(self->canvasGroup, true);
        TrackInit("退出Yarlo完毕");
    });
    ApiV1::Load(EntryJson(entryType, roleId, &roleName));
}

void YarloDemoStart::ListenBtnClick(std::string btnName, EntryType entryId) {
    Bind(this, btnName, entryId);
}

void YarloDemoStart::App2WX() {
    try {
        auto& java = Engine::JavaBridge::Current();
        auto cls = java.FindClass("com.tovand.zwuniwebview.WebEntrace");
        auto bridge = java.New(cls, {});
        java.Call(bridge, "App2WXGame",
                  {Engine::JavaValue(wxAppId), Engine::JavaValue(wxMiniProgramId), Engine::JavaValue()});
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】App2WX失败：") + e.what());
    }
}

void ZWBridge::AntiCuttingCode() {}

void ZWAntiCliping::Init() {
    if (_isInited) return;
    _isInited = true;
}

} // namespace Yarlo

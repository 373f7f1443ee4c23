/*
 * Fills the callback slots through which the connection, the SDK bridge and the root's loop reach
 * one another. The lambdas fetch their singletons when they are called, so no reference to the
 * root, the Lua host or a listener is kept here. The Java test and the crash report hookup, by
 * contrast, run at once, during the call itself.
 */
#include "net/host/net_services.h"

#include "core/app/game_start.h"
#include "core/seams/service_seams.h"
#include "engine/platform/java/java_bridge.h"
#include "net/host/host_links.h"
#include "net/host/message_processer.h"
#include "net/host/network_helper.h"
#include "net/sdk/notification_manager.h"
#include "net/sdk/sdk_call_back_listener.h"
#include "net/sdk/sdk_helper.h"
#include "net/ugc/ugc_manager.h"
#include "resources/asset/resource_manager.h"
#include "scripting/lua/lua_bridges.h"
#include "scripting/lua/lua_manager.h"

namespace Util::Network {

void ConnectNetServices() {
    using Game::SDKHelper;
    HostLinks::breakNetWork = [] {
        auto root = ::GameStart::Instance();
        // Without a root the switch counts as off, so the connection is free to work.
        return root && root->BreakNetWork;
    };
    HostLinks::onNetMessage = [](int id, const Engine::Bytes& message) {
        NetworkMessageToLua::Instance()->OnMessage(id, message);
    };
    HostLinks::luaEnv = [] { return Util::Lua::LuaManager::Instance()->Lua(); };
    // The root's listener is preferred; if there is no root, or its field is empty or holds
    // another type, the newest listener answers instead.
    SDKHelper::listenerSource = []() -> Engine::Ref<SDKCallBackListener> {
        auto root = ::GameStart::Instance();
        if (root)
            if (auto set = Engine::Cast<SDKCallBackListener>(root->_sdkCallBackListener)) return set;
        return SDKCallBackListener::Newest();
    };
    SDKHelper::ConnectCrashReports();
    // A missing template is logged by the resource service and leaves the facade without one.
    ::Notification::NotificationHelper::templateLoader = [](std::string name) {
        return Engine::Cast<Engine::SceneObject>(
            Util::Resource::ResourceHelper::LoadGameObject(name, nullptr, false));
    };

    Seams::Net::NetworkUpdate() = [] { NetworkHelper::Instance()->Update(); };
    Seams::Net::MessageUpdate() = [] { MessageProcesser::Instance()->Update(); };
    Seams::Net::UgcUpdate() = [] { UGCManager::Update(); };
    // Without a Java side these would only log failures; the root then asks the device profile.
    if (Engine::JavaBridge::Current().HasJava()) {
        // The Java test is made once, so a Java side that starts after this call leaves both slots
        // as they were.
        Seams::Sdk::Channel() = [] { return SDKHelper::GetChannel(); };
        Seams::Sdk::FringeHeight() = [] { return SDKHelper::GetFringeHeight(); };
    }
    Seams::Sdk::DeviceModel() = [] { return SDKHelper::GetDeviceModel(); };
    Seams::Sdk::BindLuaAnswers() = [] {
        // The listener is looked up again for each bind and release; with none present, the step
        // does nothing.
        if (auto listener = SDKHelper::CallbackListener()) listener->Init();
    };
    Seams::Sdk::ReleaseLuaAnswers() = [] {
        if (auto listener = SDKHelper::CallbackListener()) listener->ReleaseLuaFunc();
    };
}

} // namespace Util::Network

// ApiV1: the one surface through which a host game drives the hub.
//
// The host initialises the hub once with its parameters, then loads it whenever the player
// enters and unloads it to return. Everything forwards to the persistent ZWStartup, which
// exists from launch on.
//
//     local api = Native.Yarlo.ApiV1
//     api.Init(initJson)                       -- the nine init keys, as a JSON object
//     api.ListenUnLoaded(function() ... end)   -- takes effect at the next Load
//     api.Load(entryJson)                      -- entry keys; init keys are merged in
//     api.Unload()
//
// Main thread only. All state is static and lives for the process.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>

namespace Yarlo {

class SCRIPT() ApiV1 {
public:
    /// Checks and keeps the init parameters and picks the build configuration of their
    /// "server_type". A failed check is logged and leaves an earlier success in place.
    static void Init(std::string initParams);
    /// Enters the hub; refused (logged) before a successful Init.
    static void Load(std::string paramJson);
    /// Leaves the hub; allowed at any time.
    static void Unload();
    /// Replace the stored callback; a load already under way keeps the one it was given.
    static void ListenLoaded(Engine::Callback<void()> callback);
    static void ListenUnLoaded(Engine::Callback<void()> callback);
    /// The callback gets a WorkOrderTipType. An interval of more than 4 seconds overrides the
    /// server's; refused (logged) before a successful Init.
    static void ListenWorkOrder(Engine::Callback<void(std::int32_t)> callback);
    static void ListenWorkOrder(Engine::Callback<void(std::int32_t)> callback, std::int32_t intervalTime);
    /// The last order JSON the purchase bridge stored; empty when none.
    static std::string GetPurchaseParams();
    /// The server's notify address as the purchase bridge stored it; empty when none.
    static std::string GetNotifyUrl();

    /// For the host's scripts; the framework never reads it.
    static inline bool IsSupport = true;

    /// Whether an Init has succeeded in this process.
    NOSCRIPT static bool IsInited() noexcept { return _isInited; }

private:
    static inline bool _isInited = false;
    static inline Engine::Callback<void()>& loadedCb = *new Engine::Callback<void()>();
    static inline Engine::Callback<void()>& unLoadedCb = *new Engine::Callback<void()>();
};

} // namespace Yarlo

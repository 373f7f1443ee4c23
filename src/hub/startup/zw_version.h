// ZWVersion and ZWVersionConfig: the version request and the server configuration it brings.
//
// Before the hub's scripts start, the hub asks its version server whether it is in
// maintenance, which script code to run and where to find it, the loading screen's layout and
// background and everything else the scripts read. ZWVersion lives on the persistent
// "ZWGameObject" beside ZWStartup; every request made through it shares one attempt counter.
//
//     auto request = ZWStartup::inst->zwVersion->RequestVersionInfo(
//         [](Engine::Value err, Ref<ZWVersionConfig> cfg) { ... }, false, true);
//     component->StartSequence(std::move(request));
//
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

#include <cstdint>
#include <map>
#include <string>

namespace Yarlo {

enum class SCRIPT(JS) ZWBundleType : std::int32_t {
    None = 0,
    AssetDatabase = 1,
    Split = 2,
    Mini = 3,
    Webgl = 4
};

/// The server configuration of one version reply, as text values. Plain object.
class SCRIPT(JS) ZWVersionConfig final : public Engine::Object {
public:
    ZWVersionConfig() = default;

    /// The configuration, key to text.
    PROPERTY std::map<std::string, std::string> serverCfg() const { return _serverCfg; }
    PROPERTY void serverCfg(std::map<std::string, std::string> cfg) { _serverCfg = std::move(cfg); }
    ZWBundleType bundleType = ZWBundleType::None;

    /// Fills the map from a reply: the "android" entry of "hot_res" wins over top-level keys,
    /// "loading_img" and "loading_components" are kept as JSON text, a redirect is no key.
    void SetServerCfg(Engine::Value resDic);
    /// Adds the values that hold when no request is made, where a key is still absent.
    void InitNoHot();

    /// The value, or empty text.
    NOSCRIPT std::string Get(const std::string& key) const;
    NOSCRIPT bool Has(const std::string& key) const { return _serverCfg.contains(key); }

    std::string TypeName() const override { return "ZWVersionConfig"; }

private:
    std::map<std::string, std::string> _serverCfg;
};

/// The version-request component.
class SCRIPT(JS) ZWVersion final : public Engine::Component {
public:
    /// (failure text or none, configuration or none).
    using Completed = Engine::Callback<void(Engine::Value, Engine::Ref<ZWVersionConfig>)>;

    /// Attempts since the last success or give-up.
    std::int32_t countTry = 0;

    /// The request as a sequence for the caller to run. With needDelay each attempt waits half
    /// a second first; with showRetryTip a failed attempt asks the user, else it retries at once.
    /// After twice as many attempts as addresses the callback gets
    /// "VERSION_INFOMATION_REQUEST_FAILED".
    NOSCRIPT Engine::Sequence RequestVersionInfo(Completed callback, bool needDelay, bool showRetryTip);
    /// The same started on this component, for scripts.
    SCRIPT_NAME("RequestVersionInfo")
    Engine::Ref<Engine::SequenceRun> StartRequestVersionInfo(Completed callback, bool needDelay,
                                                             bool showRetryTip);

    /// Redirects that follow each other before one real answer; more give up.
    static inline std::int32_t maxRedirects = 5;

    std::string TypeName() const override { return "ZWVersion"; }

private:
    struct Attempt;
    static Engine::Sequence Request(Engine::Ref<ZWVersion> self, Completed callback, bool needDelay,
                                    bool showRetryTip);
    void RetryTip(std::string tipCode, Completed callback);
    void Retry(std::string tipCode, Completed callback, bool needDelay, bool showRetryTip);
    std::int32_t redirects_ = 0;
};

} // namespace Yarlo

#include "hub/startup/zw_version.h"

#include "engine/base/log.h"
#include "hub/startup/hub_values.h"

namespace Yarlo {

std::string ZWVersionConfig::Get(const std::string& key) const {
    auto it = _serverCfg.find(key);
    return it == _serverCfg.end() ? std::string() : it->second;
}

void ZWVersionConfig::SetServerCfg(Engine::Value resDic) {
    (void)resDic;
}
void ZWVersionConfig::InitNoHot() {}

Engine::Sequence ZWVersion::RequestVersionInfo(Completed callback, bool, bool) {
    callback(Engine::Value(), Engine::MakeRef<ZWVersionConfig>());
    co_return;
}

Engine::Ref<Engine::SequenceRun> ZWVersion::StartRequestVersionInfo(Completed callback, bool needDelay,
                                                                    bool showRetryTip) {
    return StartSequence(RequestVersionInfo(std::move(callback), needDelay, showRetryTip));
}

void ZWVersion::RetryTip(std::string, Completed, bool) {}
void ZWVersion::Retry(std::string, Completed, bool, bool) {}

} // namespace Yarlo

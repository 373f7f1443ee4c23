#include "hub/script_host/zw_puerts_version.h"

#include "engine/base/error.h"

void ZWPuertsVersion::Begin(int codeVersion, std::string MD5, std::vector<std::string> downloadUrls,
                            Engine::Callback<void()> callbackOk,
                            Engine::Callback<void(std::string)> callbackFail,
                            Engine::Callback<void(float)> callbackProgress) {
    _codeVersion = codeVersion;
    _MD5 = std::move(MD5);
    _downloadUrls = std::move(downloadUrls);
    _callbackOk = std::move(callbackOk);
    _callbackFail = std::move(callbackFail);
    _callbackProgress = std::move(callbackProgress);
    throw Engine::StateError("the hub's script bundle is not ready yet");
}
std::string ZWPuertsVersion::GetLocalCodeVersion() {
    return {};
}
std::string ZWPuertsVersion::SpeedText(float) {
    return {};
}

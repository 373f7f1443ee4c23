#include "hub/startup/hub_http.h"

#include "hub/sdk/zw_http_client.h"

namespace Yarlo::HubHttp {

void PostJson(const std::string& url, const std::string& json, Done done) {
    ZWHttpClient::inst()->wwwPostJson(
        url, json, [done](std::optional<std::string> err, std::optional<std::string> text) {
            done(std::move(err), std::move(text));
        });
}

void Download(const std::string& url, const std::string& localPath, Done done) {
    ZWHttpClient::inst()->wwwDownload(
        url, localPath,
        [done, localPath](std::optional<std::string> err, std::optional<Engine::Bytes>) {
            if (err)
                done(std::move(err), std::nullopt);
            else
                done(std::nullopt, localPath);
        },
        {});
}

} // namespace Yarlo::HubHttp

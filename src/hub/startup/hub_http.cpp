#include "hub/startup/hub_http.h"

#include "engine/io/http_client.h"

#include <memory>

namespace Yarlo::HubHttp {

namespace {

std::string Failure(const Engine::HttpResponse& r) {
    if (r.error == Engine::HttpError::ConnectTimeout || r.error == Engine::HttpError::ResponseTimeout ||
        r.error == Engine::HttpError::ReadTimeout)
        return "HTTP TIMEOUT";
    return "HTTP ERROR: " + r.Describe();
}

} // namespace

void PostJson(const std::string& url, const std::string& json, Done done) {
    Engine::HttpRequest request{.url = url, .method = Engine::HttpMethod::Post};
    request.body = json;
    request.contentType = "application/json";
    request.connectTimeout = 8;
    request.responseTimeout = 8;
    request.readTimeout = 8;
    Engine::HttpClient::Main().Send(std::move(request), [done](const Engine::Ref<Engine::HttpTransfer>& t) {
        const auto& r = t->Response();
        if (r.IsSuccess())
            done(std::nullopt, r.body);
        else
            done(Failure(r), std::nullopt);
    });
}

void Download(const std::string& url, const std::string& localPath, Done done) {
    Engine::HttpRequest request{.url = url};
    request.sink = std::make_shared<Engine::HttpFileSink>(localPath);
    Engine::HttpClient::Main().Send(std::move(request),
                                    [done, localPath](const Engine::Ref<Engine::HttpTransfer>& t) {
                                        const auto& r = t->Response();
                                        if (r.IsSuccess())
                                            done(std::nullopt, localPath);
                                        else
                                            done(Failure(r), std::nullopt);
                                    });
}

} // namespace Yarlo::HubHttp

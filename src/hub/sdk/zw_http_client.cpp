#include "hub/sdk/zw_http_client.h"

#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/graphics/texture.h"
#include "engine/io/certificate_check.h"
#include "engine/io/http_client.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/startup/hub_values.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"

#include <algorithm>
#include <cctype>
#include <regex>

using Yarlo::ValueText;

namespace {

void Record(const std::string& text) {
    ZWTASDK::Instance()->EventString(TA_EVENT::HTTP, text);
}

std::string Cut512(const std::string& s) {
    return ZWUtils::Trunc(s, 512);
}

bool SameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

Engine::Ref<Engine::HttpTransfer> Send(Engine::HttpRequest request) {
    return Engine::HttpClient::Main().Send(std::move(request));
}

} // namespace

// App ids never reach the log or the tracker, also inside a server's reply.
std::string ZWHttpClient::MaskSecrets(const std::string& text) {
    static const std::regex appId(R"rx(("ta_appid"\s*:\s*")[^"]*")rx");
    return std::regex_replace(text, appId, "$1***\"");
}

Engine::Ref<ZWHttpClient> ZWHttpClient::inst() {
    static Engine::Ref<ZWHttpClient>& instance = *new Engine::Ref<ZWHttpClient>();
    if (!instance) {
        auto object = Engine::SceneObject::Create("NXHttpClient");
        object->KeepAcrossLoads();
        instance = object->AddComponent<ZWHttpClient>();
    }
    return instance;
}

void ZWHttpClient::wwwGet(const std::string& url,
                          const std::optional<std::map<std::string, std::string>>& header,
                          OnFinishedDownloadText onFinishedDownload, bool needNetLog) {
    if (needNetLog) Record("get请求, url:" + url);
    Engine::HttpRequest request{.url = url};
    if (header)
        for (const auto& [k, v] : *header) request.headers.emplace_back(k, v);
    WaitForText(Send(std::move(request)), needNetLog ? "收到http响应消息，err：" : "", false,
                std::move(onFinishedDownload));
}

void ZWHttpClient::_wwwPost(const std::string& url, const std::optional<std::string>& msg,
                            const std::optional<std::map<std::string, std::string>>& headers,
                            OnFinishedDownloadText onFinished) {
    Record("发送post消息, url:" + url + ", msg:" + MaskSecrets(msg.value_or("")));
    Engine::HttpRequest request{.url = url};
    if (msg && !msg->empty()) {
        request.method = Engine::HttpMethod::Post;
        request.body = *msg;
        if (headers)
            for (const auto& [k, v] : *headers) {
                if (SameHeaderName(k, "Content-Type"))
                    request.contentType = v;
                else
                    request.headers.emplace_back(k, v);
            }
        else
            request.contentType = "application/json";
    }
    WaitForText(Send(std::move(request)), "收到post响应消息，err：", false, std::move(onFinished));
}

void ZWHttpClient::wwwPostJson(const std::string& url, const std::optional<std::string>& json,
                               OnFinishedDownloadText cb) {
    _wwwPost(url, json, std::nullopt, std::move(cb));
}
void ZWHttpClient::wwwPost(const std::string& url, const std::optional<std::string>& msg,
                           OnFinishedDownloadText cb) {
    _wwwPost(url, msg, std::nullopt, std::move(cb));
}

void ZWHttpClient::wwwPostForm(const std::string& url, const Engine::Value& dic,
                               OnFinishedDownloadText onFinishedDownload) {
    Engine::Json shown = Engine::Json::Object();
    std::string body;
    static const Engine::Value::Map none;
    for (const auto& [key, v] : dic.GetKind() == Engine::Value::Kind::Map ? dic.AsMap() : none) {
        std::string k = ValueText(key);
        shown.Set(k, ValueText(v));
        body += (body.empty() ? "" : "&") + Engine::FormEncode(k) + "=" + Engine::FormEncode(ValueText(v));
    }
    Record("发送post_form消息：url:" + url + ", msg:" + shown.Dump());
    Engine::HttpRequest request{.url = url, .method = Engine::HttpMethod::Post};
    request.body = body;
    request.contentType = "application/x-www-form-urlencoded";
    WaitForText(Send(std::move(request)), "收到post_form响应消息，err：", true,
                std::move(onFinishedDownload));
}

void ZWHttpClient::WaitForText(Engine::Ref<Engine::HttpTransfer> transfer, std::string logPrefix,
                               bool emptyIsError, OnFinishedDownloadText onFinished) {
    OnFinishedDownload done = [transfer, logPrefix, emptyIsError,
                               onFinished](std::optional<std::string> error) {
        const std::string body = error ? std::string() : transfer->Response().body;
        if (!logPrefix.empty()) Record(logPrefix + error.value_or("") + "，text：" + Cut512(body));
        if (!error && emptyIsError && body.empty()) error = "NETWORK_ERROR";
        if (error)
            onFinished(error, std::nullopt);
        else
            onFinished(std::nullopt, body);
    };
    StartSequence(Wait(transfer, kTextTimeout, std::move(done), nullptr));
}

void ZWHttpClient::wwwDownload(const std::string& url, const std::optional<std::string>& localPath,
                               OnFinishedDownloadBytes onFinishedDownload, OnDownloadProcess onProgress) {
    Record("开始下载, url:" + url);
    Engine::Ref<Engine::HttpTransfer> transfer = Send({.url = url});
    OnFinishedDownload done = [transfer, url, path = localPath.value_or(""),
                               onFinishedDownload](std::optional<std::string> error) {
        Record("下载完毕，err：" + error.value_or("") + "，url：" + url);
        Engine::Bytes bytes;
        if (!error) bytes.assign(transfer->Response().body.begin(), transfer->Response().body.end());
        if (!error && !path.empty() && !ZWUtilFile::IOWriteBytes(path, bytes))
            error = "WriteFile failed: " + path; // a file that is not there is no success
        if (error)
            onFinishedDownload(error, std::nullopt);
        else
            onFinishedDownload(std::nullopt, std::move(bytes));
    };
    StartSequence(Wait(transfer, 0, std::move(done), std::move(onProgress)));
}

void ZWHttpClient::DownLoadImage(const std::string& url, OnImageDownload finishCallBack) {
    StartSequence(DownTexture(url, std::move(finishCallBack)));
}

Engine::Sequence ZWHttpClient::DownTexture(std::string url, OnImageDownload finishCallBack) {
    Record("下载连接图片：url:" + url);
    Engine::Ref<Engine::HttpTransfer> transfer = Send({.url = url});
    while (!transfer->IsDone()) co_await Engine::NextFrame();
    if (!transfer->Response().IsSuccess()) {
        Engine::Log::Plain("图片下载失败");
        co_return;
    }
    try {
        auto texture = Engine::MakeRef<Engine::Texture2D>(2, 2);
        texture->LoadImage(transfer->Response().body);
        auto sprite = Engine::Sprite::Create(
            texture,
            Engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
            Engine::Vector2(0.5f, 0.5f));
        finishCallBack(sprite);
        Engine::Log::Plain("图片下载成功");
    } catch (const std::exception& e) {
        Engine::Log::Plain(std::string("图片下载失败") + e.what());
    }
}

Engine::Sequence ZWHttpClient::Wait(Engine::Ref<Engine::HttpTransfer> transfer, float timeout,
                                    OnFinishedDownload onFinished, OnDownloadProcess onProgress) {
    const int start = ZWUtils::Tick();
    for (;;) {
        if (timeout > 0 && static_cast<float>(ZWUtils::Tick() - start) >= timeout * 1000) {
            transfer->Abort(); // its later result is of no use to anyone
            onFinished(std::string("HTTP TIMEOUT"));
            co_return;
        }
        if (!transfer->IsDone()) {
            onProgress(transfer->DownloadProgress());
            co_await Engine::NextFrame();
            continue;
        }
        const Engine::HttpResponse& r = transfer->Response();
        if (r.IsSuccess()) {
            onFinished(std::nullopt);
            co_return;
        }
        const std::string why = r.Describe();
        Engine::Log::Plain("WWW请求失败！" + transfer->Request().url + ", error: " + why);
        onFinished("HTTP ERROR: " + why);
        co_return;
    }
}

bool ZWWebReqSkipCert::ValidateCertificate(const Engine::Bytes& certificateData) const {
    return Engine::CheckServerCertificate(certificateData, host_);
}

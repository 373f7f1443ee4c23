#include "hub/sdk/zw_http_client.h"

#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/graphics/texture.h"
#include "engine/io/http_client.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"

#include <regex>

namespace {

void Record(const std::string& text) {
    ZWTASDK::Instance()->EventString(TA_EVENT::HTTP, text);
}

std::string Cut512(const std::string& s) {
    return ZWUtils::Trunc(s, 512);
}

std::string ValueText(const Engine::Value& v) {
    switch (v.GetKind()) {
    case Engine::Value::Kind::None:
        return "";
    case Engine::Value::Kind::String:
        return v.AsString();
    case Engine::Value::Kind::Bool:
        return v.AsBool() ? "True" : "False";
    case Engine::Value::Kind::Int:
        return std::to_string(v.AsInt());
    case Engine::Value::Kind::Float:
        return Engine::Json(v.AsFloat()).Dump();
    default:
        return "";
    }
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
    StartSequence(Request(Engine::Ref<ZWHttpClient>(this), Send(std::move(request)), kTextTimeout, Kind::Text,
                          needNetLog ? "收到http响应消息，err：" : "", "", std::move(onFinishedDownload),
                          nullptr, nullptr, nullptr));
}

void ZWHttpClient::Post(const std::string& url, const std::optional<std::string>& msg,
                        OnFinishedDownloadText onFinished) {
    Record("发送post消息, url:" + url + ", msg:" + MaskSecrets(msg.value_or("")));
    Engine::HttpRequest request{.url = url};
    if (msg && !msg->empty()) {
        request.method = Engine::HttpMethod::Post;
        request.body = *msg;
        request.contentType = "application/json";
    }
    StartSequence(Request(Engine::Ref<ZWHttpClient>(this), Send(std::move(request)), kTextTimeout, Kind::Text,
                          "收到post响应消息，err：", "", std::move(onFinished), nullptr, nullptr, nullptr));
}

void ZWHttpClient::wwwPostJson(const std::string& url, const std::optional<std::string>& json,
                               OnFinishedDownloadText cb) {
    Post(url, json, std::move(cb));
}
void ZWHttpClient::wwwPost(const std::string& url, const std::optional<std::string>& msg,
                           OnFinishedDownloadText cb) {
    Post(url, msg, std::move(cb));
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
    StartSequence(Request(Engine::Ref<ZWHttpClient>(this), Send(std::move(request)), kTextTimeout, Kind::Form,
                          "收到post_form响应消息，err：", "", std::move(onFinishedDownload), nullptr, nullptr,
                          nullptr));
}

void ZWHttpClient::wwwDownload(const std::string& url, const std::optional<std::string>& localPath,
                               OnFinishedDownloadBytes onFinishedDownload, OnDownloadProcess onProgress) {
    Record("开始下载, url:" + url);
    StartSequence(Request(Engine::Ref<ZWHttpClient>(this), Send({.url = url}), 0, Kind::Bytes,
                          "下载完毕，err：", localPath.value_or(""), nullptr, std::move(onFinishedDownload),
                          std::move(onProgress), nullptr));
}

void ZWHttpClient::DownLoadImage(const std::string& url, OnImageDownload finishCallBack) {
    Record("下载连接图片：url:" + url);
    StartSequence(Request(Engine::Ref<ZWHttpClient>(this), Send({.url = url}), 0, Kind::Image, "", "",
                          nullptr, nullptr, nullptr, std::move(finishCallBack)));
}

Engine::Sequence ZWHttpClient::Request(Engine::Ref<ZWHttpClient> self,
                                       Engine::Ref<Engine::HttpTransfer> transfer, float timeout, Kind kind,
                                       std::string logPrefix, std::string localPath,
                                       OnFinishedDownloadText onText, OnFinishedDownloadBytes onBytes,
                                       OnDownloadProcess onProgress, OnImageDownload onImage) {
    const int start = ZWUtils::Tick();
    std::optional<std::string> error;
    for (;;) {
        if (timeout > 0 && static_cast<float>(ZWUtils::Tick() - start) >= timeout * 1000) {
            transfer->Abort(); // its later result is of no use to anyone
            error = "HTTP TIMEOUT";
            break;
        }
        if (!transfer->IsDone()) {
            onProgress(transfer->DownloadProgress());
            co_await Engine::NextFrame();
            continue;
        }
        const Engine::HttpResponse& r = transfer->Response();
        if (!r.IsSuccess()) {
            std::string why = r.Describe();
            Engine::Log::Plain("WWW请求失败！" + transfer->Request().url + ", error: " + why);
            error = "HTTP ERROR: " + why;
        }
        break;
    }
    const std::string url = transfer->Request().url;
    const std::string body = error ? std::string() : transfer->Response().body;
    switch (kind) {
    case Kind::Text:
    case Kind::Form: {
        if (!logPrefix.empty())
            Record(logPrefix + "，err：" + error.value_or("") + "，text：" + Cut512(body));
        if (!error && kind == Kind::Form && body.empty()) error = "NETWORK_ERROR";
        if (error)
            onText(error, std::nullopt);
        else
            onText(std::nullopt, body);
        break;
    }
    case Kind::Bytes: {
        Record(logPrefix + error.value_or("") + "，url：" + url);
        Engine::Bytes bytes(body.begin(), body.end());
        if (!error && !localPath.empty() && !ZWUtilFile::IOWriteBytes(localPath, bytes))
            error = "WriteFile failed: " + localPath; // a file that is not there is no success
        if (error)
            onBytes(error, std::nullopt);
        else
            onBytes(std::nullopt, std::move(bytes));
        break;
    }
    case Kind::Image: {
        if (error) {
            Engine::Log::Plain("图片下载失败");
            break;
        }
        try {
            auto texture = Engine::MakeRef<Engine::Texture2D>(2, 2);
            texture->LoadImage(body);
            auto sprite = Engine::Sprite::Create(texture,
                                                 Engine::Rect(0, 0, static_cast<float>(texture->width()),
                                                              static_cast<float>(texture->height())),
                                                 Engine::Vector2(0.5f, 0.5f));
            onImage(sprite);
            Engine::Log::Plain("图片下载成功");
        } catch (const std::exception& e) {
            Engine::Log::Plain(std::string("图片下载失败") + e.what());
        }
        break;
    }
    }
}

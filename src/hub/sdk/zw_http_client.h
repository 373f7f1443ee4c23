// ZWHttpClient: the hub's small HTTP client: text GET, JSON POST, form POST, file download with
// progress and image download. Each request is a sequence on the one kept component, recorded as
// "http" events of the tracker; every outcome reaches the callback as (error, data), exactly one
// of them set, never as a thrown error.
//
//     ZWHttpClient::inst()->wwwPostJson(url, json, [](std::optional<std::string> err,
//                                                     std::optional<std::string> text) { ... });
//
// Errors: "HTTP TIMEOUT" (8 s for texts; the late reply is dropped and its request aborted),
// "HTTP ERROR: " + the transport's text (an error status or a network failure), "NETWORK_ERROR"
// (a form POST answered with an empty body). Certificates are always checked. Main thread only.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

#include <map>
#include <optional>
#include <string>

namespace Engine {
class HttpTransfer;
}

class SCRIPT(JS) ZWHttpClient final : public Engine::Component {
public:
    using OnFinishedDownloadText =
        Engine::Callback<void(std::optional<std::string>, std::optional<std::string>)>;
    using OnFinishedDownloadBytes =
        Engine::Callback<void(std::optional<std::string>, std::optional<Engine::Bytes>)>;
    using OnDownloadProcess = Engine::Callback<void(float)>;
    using OnImageDownload = Engine::Callback<void(Engine::Ref<Engine::Sprite>)>;

    PROPERTY static Engine::Ref<ZWHttpClient> inst();

    void wwwGet(const std::string& url, const std::optional<std::map<std::string, std::string>>& header,
                OnFinishedDownloadText onFinishedDownload, bool needNetLog);
    void wwwPostJson(const std::string& url, const std::optional<std::string>& json,
                     OnFinishedDownloadText onFinishedDownload);
    void wwwPost(const std::string& url, const std::optional<std::string>& msg,
                 OnFinishedDownloadText onFinishedDownload);
    /// dic: a map; fields in its order, each value's text form (none: "").
    void wwwPostForm(const std::string& url, const Engine::Value& dic,
                     OnFinishedDownloadText onFinishedDownload);
    /// No time-out. A file that cannot be written is an error, and no bytes are handed back.
    void wwwDownload(const std::string& url, const std::optional<std::string>& localPath,
                     OnFinishedDownloadBytes onFinishedDownload, OnDownloadProcess onProgress);
    void DownLoadImage(const std::string& url, OnImageDownload finishCallBack);

    NOSCRIPT static constexpr float kTextTimeout = 8;
    /// The text as the tracker may record it: the value of every "ta_appid" member masked.
    NOSCRIPT static std::string MaskSecrets(const std::string& text);
    std::string TypeName() const override { return "ZWHttpClient"; }

private:
    enum class Kind { Text, Form, Bytes, Image };
    static Engine::Sequence Request(Engine::Ref<ZWHttpClient> self,
                                    Engine::Ref<Engine::HttpTransfer> transfer, float timeout, Kind kind,
                                    std::string logPrefix, std::string localPath,
                                    OnFinishedDownloadText onText, OnFinishedDownloadBytes onBytes,
                                    OnDownloadProcess onProgress, OnImageDownload onImage);
    void Post(const std::string& url, const std::optional<std::string>& msg,
              OnFinishedDownloadText onFinished);
};

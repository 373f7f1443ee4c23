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
// (a form POST answered with an empty body). Certificates are always checked (ZWWebReqSkipCert
// keeps its name, not what the name says). Main thread only.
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
    /// The end of a request as the client sees it: none, or the error text.
    using OnFinishedDownload = Engine::Callback<void(std::optional<std::string>)>;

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
    /// The image download as a sequence: a whole-texture sprite, pivot at the centre, to
    /// finishCallBack; a failure is only logged.
    NOSCRIPT static Engine::Sequence DownTexture(std::string url, OnImageDownload finishCallBack);

    NOSCRIPT static constexpr float kTextTimeout = 8;
    /// The text as the tracker may record it: the value of every "ta_appid" member masked.
    NOSCRIPT static std::string MaskSecrets(const std::string& text);
    std::string TypeName() const override { return "ZWHttpClient"; }

private:
    /// Waits for the transfer once a frame: "HTTP TIMEOUT" after timeout seconds (0: never; the
    /// transfer is aborted), "HTTP ERROR: ..." for a failure (logged), none for success.
    static Engine::Sequence Wait(Engine::Ref<Engine::HttpTransfer> transfer, float timeout,
                                 OnFinishedDownload onFinished, OnDownloadProcess onProgress);
    /// A text request's end: recorded under logPrefix (nothing when empty), then handed on.
    void WaitForText(Engine::Ref<Engine::HttpTransfer> transfer, std::string logPrefix, bool emptyIsError,
                     OnFinishedDownloadText onFinished);
    /// POSTs msg with headers (none: Content-Type "application/json"); an empty msg is a GET.
    void _wwwPost(const std::string& url, const std::optional<std::string>& msg,
                  const std::optional<std::map<std::string, std::string>>& headers,
                  OnFinishedDownloadText onFinished);
};

/// The certificate check that the hub's downloads carry. Whatever its name says, it skips
/// nothing: a certificate passes only when it chains to a trusted authority, is within its
/// validity and names the requested host. Transfers are checked so by the transport as well.
class SCRIPT(JS) ZWWebReqSkipCert final : public Engine::Object {
public:
    /// host: the host name that the certificate must name.
    explicit ZWWebReqSkipCert(std::string host)
        : host_(std::move(host)) {}
    /// certificateData: the server's certificate (DER), then any intermediate ones.
    bool ValidateCertificate(const Engine::Bytes& certificateData) const;
    std::string TypeName() const override { return "ZWWebReqSkipCert"; }

private:
    std::string host_;
};

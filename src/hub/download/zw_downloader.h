// ZWDownloader: the hub's HTTP GET downloader. One URL a call: the bytes (or their text) come back
// once through the callback, optionally saved to a file (optionally enciphered), with progress
// and speed while the body arrives. A download that sees no progress for timeoutSeconds ends with
// the error "HOT_DOWNLOAD_TIMEOUT" and its request is aborted.
//
//     ZWDownloader::inst()->WWWDownloadFile(url, 7, path, false,
//         [](std::optional<Engine::Bytes> data, std::string error) { ... },
//         [](float progress, float bytesPerMs) { ... });
//
// A component on the kept object "ZWDownloader"; each download is a sequence on it, stepped once
// a frame. Certificates are checked. Main thread only.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

#include <optional>
#include <string>

class SCRIPT(JS) ZWDownloader final : public Engine::Component {
public:
    /// (data, error): data and an empty error, or none and the error text.
    using OnCompleteBytes = Engine::Callback<void(std::optional<Engine::Bytes>, std::string)>;
    using OnCompleteText = Engine::Callback<void(std::optional<std::string>, std::string)>;
    /// (progress 0..1, average speed since the start in bytes per millisecond).
    using OnProgress = Engine::Callback<void(float, float)>;

    static inline const std::string TimeoutError = "HOT_DOWNLOAD_TIMEOUT";

    PROPERTY static Engine::Ref<ZWDownloader> inst();

    /// Saves to saveFullPath when it is not empty (DES-enciphered with needSaveEncrypt) and hands
    /// back the bytes as saved. A file that cannot be written ends with an error and no bytes.
    void WWWDownloadFile(const std::string& url, float timeoutSeconds,
                         const std::optional<std::string>& saveFullPath, bool needSaveEncrypt,
                         OnCompleteBytes onComplete, OnProgress onProgress);
    /// The same, handing back the UTF-8 text (plain also when the file is saved enciphered).
    void WWWDownloadText(const std::string& url, float timeoutSeconds,
                         const std::optional<std::string>& localFullPath, bool encrypt,
                         OnCompleteText onComplete, OnProgress onProgress);
    void WWWGetText(const std::string& url, float timeoutSeconds, OnCompleteText onComplete);

    std::string TypeName() const override { return "ZWDownloader"; }

private:
    static Engine::Sequence Download(Engine::Ref<ZWDownloader> self, std::string url, float timeoutSeconds,
                                     std::string saveFullPath, bool needSaveEncrypt, bool plainResult,
                                     OnCompleteBytes onComplete, OnProgress onProgress);
};

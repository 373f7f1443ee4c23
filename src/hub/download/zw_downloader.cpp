/*
 * Runs HTTP downloads as coroutines on one shared component. The public methods differ in the
 * flags and callback wrapper they pass to Download, which sends the request and then polls it once
 * a frame until it finishes, fails or goes quiet for too long. Saving comes before the completion
 * callback, and each way out of Download calls that callback just before it ends.
 */
#include "hub/download/zw_downloader.h"

#include "engine/base/log.h"
#include "engine/io/http_client.h"
#include "engine/io/stream.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/util/zw_util_encrypt.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"

Engine::Ref<ZWDownloader> ZWDownloader::inst() {
    // The reference is allocated and never freed, so no destructor runs for it at program exit.
    // The emptiness test below runs at every call.
    static Engine::Ref<ZWDownloader>& instance = *new Engine::Ref<ZWDownloader>();
    if (!instance) {
        auto object = Engine::SceneObject::Create("ZWDownloader");
        object->KeepAcrossLoads();
        instance = object->AddComponent<ZWDownloader>();
    }
    return instance;
}

void ZWDownloader::WWWDownloadFile(const std::string& url, float timeoutSeconds,
                                   const std::optional<std::string>& saveFullPath, bool needSaveEncrypt,
                                   OnCompleteBytes onComplete, OnProgress onProgress) {
    StartSequence(Download(Engine::Ref<ZWDownloader>(this), url, timeoutSeconds, saveFullPath.value_or(""),
                           needSaveEncrypt, false, std::move(onComplete), std::move(onProgress)));
}

namespace {
// Wraps a text callback as a byte callback: bytes are decoded when there is no error, and an unset
// callback is skipped.
ZWDownloader::OnCompleteBytes AsText(ZWDownloader::OnCompleteText onComplete) {
    return [onComplete](std::optional<Engine::Bytes> data, std::string error) {
        if (!onComplete) return;
        if (error.empty() && data)
            onComplete(Engine::TextEncoding::UTF8()->GetString(*data), error);
        else
            onComplete(std::nullopt, error);
    };
}
} // namespace

void ZWDownloader::WWWDownloadText(const std::string& url, float timeoutSeconds,
                                   const std::optional<std::string>& localFullPath, bool encrypt,
                                   OnCompleteText onComplete, OnProgress onProgress) {
    // The text goes back plain: only the saved file is enciphered.
    StartSequence(Download(Engine::Ref<ZWDownloader>(this), url, timeoutSeconds, localFullPath.value_or(""),
                           encrypt, true, AsText(std::move(onComplete)), std::move(onProgress)));
}

void ZWDownloader::WWWGetText(const std::string& url, float timeoutSeconds, OnCompleteText onComplete) {
    // The empty path means nothing is written to disk.
    StartSequence(Download(Engine::Ref<ZWDownloader>(this), url, timeoutSeconds, "", false, true,
                           AsText(std::move(onComplete)), nullptr));
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references to the caller's strings could dangle after the first suspension.
Engine::Sequence ZWDownloader::Download(Engine::Ref<ZWDownloader> self, std::string url, float timeoutSeconds,
                                        std::string saveFullPath, bool needSaveEncrypt, bool plainResult,
                                        OnCompleteBytes onComplete, OnProgress onProgress) {
    Engine::Ref<Engine::HttpTransfer> request;
    try {
        request = Engine::HttpClient::Main().Send({.url = url});
    } catch (const std::exception& e) {
        Engine::Log::Error("download failed, url: " + url + ", error: " + e.what());
        onComplete(std::nullopt, e.what());
        co_return;
    }
    // tick moves with each sign of progress, while speedTick stays at the start. With a 7 s limit,
    // data arriving at 5 s moves the deadline to 12 s.
    int tick = ZWUtils::Tick();
    const int speedTick = tick;
    float progress = 0;
    std::int64_t received = 0;
    for (;;) {
        // Tested before the timeout, so a response that finished during a long frame is still
        // accepted.
        if (request->IsDone()) {
            const Engine::HttpResponse& r = request->Response();
            if (!r.IsSuccess()) {
                std::string error = r.Describe();
                Engine::Log::Error("download failed, url: " + url + ", error: " + error);
                onComplete(std::nullopt, error);
                co_return;
            }
            Engine::Bytes bytes(r.body.begin(), r.body.end());
            // Without a path needSaveEncrypt has no effect and the plain bytes go back.
            Engine::Bytes saved =
                needSaveEncrypt && !saveFullPath.empty() ? ZWUtilEncrypt::DESEncrypt(bytes) : bytes;
            if (!saveFullPath.empty() && !ZWUtilFile::IOWriteBytes(saveFullPath, saved)) {
                // A file that could not be written is no success.
                onComplete(std::nullopt, "WriteFile failed: " + saveFullPath);
                co_return;
            }
            Engine::Log::Plain("download succuss from url: " + url);
            onComplete(plainResult ? bytes : saved, "");
            co_return;
        }
        int now = ZWUtils::Tick();
        // A limit of zero or less means no timeout.
        if (timeoutSeconds > 0 && static_cast<float>(now - tick) / 1000.0f > timeoutSeconds) {
            request->Abort();
            onComplete(std::nullopt, TimeoutError);
            co_return;
        }
        // With an unknown length the fraction stays 0 until the end; new bytes count as progress.
        Engine::HttpProgress p = request->Progress();
        float fraction = request->DownloadProgress();
        if (fraction != progress || p.received != received) {
            tick = now;
            progress = fraction;
            received = p.received;
            int elapsed = now - speedTick;
            // 300000 bytes after 1500 ms give 200; zero elapsed time gives 0 instead of a division
            // by zero.
            float speed = elapsed > 0 ? static_cast<float>(p.received) / static_cast<float>(elapsed) : 0.0f;
            onProgress(progress, speed);
        }
        // Yields the main thread; without it the loop would hold up the frame until the transfer
        // ended.
        co_await Engine::NextFrame();
    }
}

/*
 * Fetches an image over HTTP in a coroutine and hands it to a callback as a texture, while the
 * downloader is showing. It keeps the texture it delivered last in delivered_ and destroys it when
 * a new download starts or the state is set.
 */
#include "net/ugc/ugc_downloader.h"

#include "engine/graphics/texture.h"
#include "engine/io/http_client.h"

void UGCDownloader::DownloadImg(std::string url, TextureCallback onSuccess, Engine::Callback<void()> onFail) {
    if (!IsShowing) return;
    DropDelivered();
    StartSequence(IDownloadImg(std::move(url), std::move(onSuccess), std::move(onFail)));
}

Engine::Sequence UGCDownloader::IDownloadImg(std::string url, TextureCallback onSuccess,
                                             Engine::Callback<void()> onFail) {
    return Download(Engine::Ref<UGCDownloader>(this), std::move(url), std::move(onSuccess),
                    std::move(onFail));
}

void UGCDownloader::SetState(bool b) {
    IsShowing = b;
    DropDelivered();
}

void UGCDownloader::DropDelivered() {
    // Whoever received this texture must stop using it by the next DownloadImg or SetState;
    // SetState(true) destroys it as well.
    if (delivered_) delivered_->Destroy();
    delivered_ = nullptr;
}

Engine::Sequence UGCDownloader::Download(Engine::Ref<UGCDownloader> self, std::string url,
                                         TextureCallback onSuccess, Engine::Callback<void()> onFail) {
    Engine::HttpRequest request;
    request.url = std::move(url);
    Engine::Ref<Engine::HttpTransfer> transfer = Engine::HttpClient::Main().Send(std::move(request));
    co_await Engine::UntilDone<Engine::HttpTransfer>(transfer);
    // Tested again after the wait, since the state may have changed meanwhile; in that case
    // neither callback runs.
    if (!self || !self->IsShowing) co_return;
    const Engine::HttpResponse& answer = transfer->Response();
    if (!answer.IsSuccess()) {
        onFail();
        co_return;
    }
    auto texture = Engine::MakeRef<Engine::Texture2D>(2, 2);
    try {
        texture->LoadImage(answer.body);
    } catch (const std::exception&) {
        onFail();
        co_return;
    }
    // Stored before the callback, so a download started from within onSuccess finds this texture
    // and destroys it.
    self->delivered_ = texture;
    onSuccess(texture);
}

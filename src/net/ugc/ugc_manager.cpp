/*
 * Sends uploads and downloads along one shared path, and turns pictures, text and screen captures
 * into bytes. Start sends a request and then puts it on one of two process-wide lists; when the
 * transfer ends, its handler takes the entry off by id and passes the answer to the caller's
 * callbacks. Update ages what is still listed and aborts whatever is past _MaxTimeOut, so that
 * limit holds only while Update keeps being called. The picture and byte helpers use neither list.
 */
#include "net/ugc/ugc_manager.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/base/text.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture.h"
#include "engine/io/http_client.h"
#include "engine/io/http_status.h"
#include "engine/scene/time.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>

using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

// One request that the sweep watches.
struct TaskHttpWebRequest {
    // Finds the entry again when the transfer ends; its position in the list shifts as other
    // entries leave.
    std::uint64_t id;
    Engine::Ref<Engine::HttpTransfer> _httpWebRequest;
    // Game time in seconds at which the entry was listed; Sweep measures the age from here.
    float _requestTime;
    UGCManager::VoidCallback onTimeOut;
    std::string Url() const { return _httpWebRequest ? _httpWebRequest->Request().url : std::string(); }
};

// Created on first use and never freed, so no static destructor can end the list before a late
// user of it at process exit.
std::vector<TaskHttpWebRequest>& Uploads() {
    static auto* list = new std::vector<TaskHttpWebRequest>();
    return *list;
}
std::vector<TaskHttpWebRequest>& Downloads() {
    static auto* list = new std::vector<TaskHttpWebRequest>();
    return *list;
}
// Shared by both lists, so an upload and a download never carry the same id. The increment takes
// no lock and relies on all requests starting on one thread.
std::uint64_t g_nextId = 1;

// An id that is not listed is no error: Sweep removes an entry before aborting it, and the handler
// that runs afterwards finds nothing to erase.
void Forget(std::vector<TaskHttpWebRequest>& list, std::uint64_t id) {
    std::erase_if(list, [id](const TaskHttpWebRequest& t) { return t.id == id; });
}

void LogFailure(std::string_view text) {
    DebugHelper::LogError(text, DebugTypeEnum::Base);
}

// Both limits are cut down to whole milliseconds: 2.5 stays 2.5, 0.0015 becomes 0.001, and a
// positive value below 0.001 becomes 0.
Engine::HttpRequest MakeRequest(std::string url, float timeOut) {
    Engine::HttpRequest r;
    r.url = std::move(url);
    // Whole milliseconds, as the time-out is given.
    const double seconds = std::floor(static_cast<double>(timeOut) * 1000.0) / 1000.0;
    r.connectTimeout = seconds;
    r.readTimeout = seconds;
    r.responseTimeout = 0; // the sweep bounds the wait for the answer
    return r;
}

// Starts the transfer and lists it; the answer goes to done. A request that cannot even start
// fails at once.
void Start(std::vector<TaskHttpWebRequest>& (*list)(), Engine::HttpRequest request,
           UGCManager::VoidCallback onTimeOut, std::function<void(const Engine::HttpResponse&)> done,
           std::function<void(const std::string&)> failed) {
    // Taken before Send because the completion handler captures it, while the entry itself is
    // listed only after Send has returned.
    const std::uint64_t id = g_nextId++;
    // Copied here because request is moved into Send, and the catch block still needs the address
    // for its log line.
    const std::string url = request.url;
    try {
        auto transfer = Engine::HttpClient::Main().Send(
            std::move(request),
            [id, list, done = std::move(done)](const Engine::Ref<Engine::HttpTransfer>& t) {
                // The entry leaves the list before done runs, so a callback that counts pending
                // requests or starts another one no longer sees this one.
                Forget(list(), id);
                done(t->Response());
            });
        list().push_back({id, transfer, Engine::Time::time(), std::move(onTimeOut)});
    } catch (const std::exception& e) {
        // When Send throws, push_back is skipped and nothing stays listed. The caller's onFail
        // then runs inside the call that started the request, not in a later frame.
        const std::string text = Engine::DescribeException(e);
        LogFailure(Engine::Format("{0} {1}", url, text));
        failed(text);
    }
}

// Works in two passes: expired entries are first moved out to due, and only then aborted and
// reported. An onTimeOut that starts a new request appends to the same list, which would
// invalidate the iterator if it ran inside the first loop. The comparison is strict: a request
// listed at 10.0 stays at 25.0 and goes at 25.1.
void Sweep(std::vector<TaskHttpWebRequest>& list, float now) {
    std::vector<TaskHttpWebRequest> due;
    for (auto it = list.begin(); it != list.end();) {
        if (now - it->_requestTime > UGCManager::_MaxTimeOut) {
            due.push_back(std::move(*it));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (TaskHttpWebRequest& t : due) {
        t._httpWebRequest->Abort(); // the error path reports it in a later frame
        t.onTimeOut();
    }
}

// Copies by the view's length, not up to a terminator, so zero bytes inside PNG or JPEG data
// survive.
Engine::Bytes ToBytes(std::string_view s) {
    return Engine::Bytes(s.begin(), s.end());
}

} // namespace

void UGCManager::WebRequestUpLoad(std::string url, Engine::Bytes datas, StringCallback onSuccess,
                                  StringCallback onFail, VoidCallback ontimeOut, float timeOut) {
    Engine::HttpRequest r = MakeRequest(url, timeOut);
    r.method = Engine::HttpMethod::Post;
    r.contentType = "application/octet-stream";
    r.body.assign(datas.begin(), datas.end());
    // The handlers capture the address and callbacks by value, since they run after this function
    // has returned.
    Start(
        Uploads, std::move(r), std::move(ontimeOut),
        [url, onSuccess, onFail](const Engine::HttpResponse& answer) {
            // Tested before the status, which says something only when an answer arrived. An
            // aborted upload also comes through here, after its ontimeOut.
            if (!answer.Completed()) {
                LogFailure(Engine::Format("{0} {1}", url, answer.errorText));
                onFail(answer.errorText);
            } else if (answer.status == 200) {
                onSuccess(answer.body);
            } else {
                // Success is exactly 200, so other 2xx answers such as 201 or 204 land here too.
                LogFailure(Engine::Format("-----{0}  {1}", Engine::HttpStatusName(answer.status), url));
                onFail(Engine::Format("StatusCode = {0}, StatusDescription = {1}",
                                      Engine::HttpStatusName(answer.status), answer.reason));
            }
        },
        [onFail](const std::string& text) { onFail(text); });
}

// Differs from the upload in what the caller learns: onFail carries no reason, which goes only to
// the log, and there is no separate time-out callback.
void UGCManager::WebRequestDownload(std::string url, StringCallback onSuccess, VoidCallback onFail,
                                    float timeOut) {
    Start(
        Downloads, MakeRequest(url, timeOut), {},
        [url, onSuccess, onFail](const Engine::HttpResponse& answer) {
            if (!answer.Completed()) {
                LogFailure(Engine::Format("{0} {1}", url, answer.errorText));
                onFail();
            } else if (answer.status == 200) {
                onSuccess(answer.body);
            } else {
                LogFailure(Engine::Format("-----{0}  {1}", Engine::HttpStatusName(answer.status), url));
                onFail();
            }
        },
        [onFail](const std::string&) { onFail(); });
}

void UGCManager::Update() {
    // Read once, so both lists are judged against the same moment.
    const float now = Engine::Time::time();
    Sweep(Downloads(), now);
    Sweep(Uploads(), now);
}

// A swept request is no longer counted, even while its abort has yet to be reported.
std::size_t UGCManager::PendingUploads() {
    return Uploads().size();
}
std::size_t UGCManager::PendingDownloads() {
    return Downloads().size();
}

Engine::Bytes UGCManager::GetStringBytes(std::string str) {
    return ToBytes(str);
}

Engine::Bytes UGCManager::GetTexture2DBytes(Engine::Ref<Engine::Texture2D> texture) {
    return ToBytes(texture.Checked()->EncodeToPNG());
}

Engine::Bytes UGCManager::GetTexture2DBytes_JPG(Engine::Ref<Engine::Texture2D> texture) {
    return ToBytes(texture.Checked()->EncodeToJPG());
}

Engine::Ref<Engine::Texture2D> UGCManager::CullPicture(Engine::Ref<Engine::RectTransform> rectTransform,
                                                       Engine::Ref<Engine::RawImage> originalImage) {
    auto shown = Engine::Cast<Engine::Texture2D>(originalImage.Checked()->texture());
    if (!shown) throw Engine::ArgumentError("the image shows no readable texture");
    const Engine::Rect area = originalImage->rectTransform()->rect();
    // Image units per texel. A 200-texel texture shown 400 wide gives sx = 2, so a frame 100 wide
    // at x = 50 cuts 50 texels starting at texel 25.
    const float sx = area.width / static_cast<float>(shown->width());
    const float sy = area.height / static_cast<float>(shown->height());
    Engine::RectTransform& frame = *rectTransform.Checked();
    // Must come before rect and anchoredPosition are read: with anchors and pivot at the
    // lower-left corner, the position is the offset of the frame's own lower-left corner. The
    // frame keeps these settings afterwards.
    frame.anchorMin({0, 0});
    frame.anchorMax({0, 0});
    frame.pivot({0, 0});
    const Engine::Rect cut = frame.rect();
    const Engine::Vector2 at = frame.anchoredPosition();
    const int w = static_cast<int>(cut.width / sx), h = static_cast<int>(cut.height / sy);
    const int x0 = static_cast<int>(at.x / sx), y0 = static_cast<int>(at.y / sy);
    auto picture = Engine::MakeRef<Engine::Texture2D>(w, h);
    std::vector<Engine::Color> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Goes row by row from y0, left to right, so the colours line up with the w-wide rows that
    // SetPixels fills.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(shown->GetPixel(x0 + x, y0 + y));
    picture->SetPixels(pixels);
    picture->Apply();
    return picture;
}

std::string UGCManager::Savebytes(Engine::Bytes bytes, std::string path) {
    Engine::WriteFileAtomically(path,
                                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path;
}

std::string UGCManager::GetBytesMd5(Engine::Bytes bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Sets n to the digest's length, 16 bytes for MD5, although the buffer has room for the
    // longest digest.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr) != 1)
        throw Engine::Error("MD5 is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        // High half first: byte 0xA7 adds "a", then "7".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::int32_t UGCManager::HashCode(std::string value) {
    // Unsigned, so overflow wraps instead of being undefined; the cast at the end makes values
    // from 2^31 up negative. "ab" gives 31 * 97 + 98 = 3105.
    std::uint32_t h = 0;
    for (char16_t c : Engine::ToUtf16(value)) h = 31u * h + c;
    return static_cast<std::int32_t>(h);
}

std::optional<Engine::Bytes> UGCManager::CaptureBytes(std::int32_t quality) {
    auto capture = Engine::Cast<Engine::RenderTexture>(Engine::Shader::GetGlobalTexture("_CaptureTexture"));
    if (!capture || capture->width() < 1024 || capture->height() < 512) return std::nullopt;
    // ReadPixels reads from the active render texture, so the capture has to be active first.
    // Afterwards active is set to null, not back to what it was before.
    Engine::RenderTexture::active(capture);
    auto big = Engine::MakeRef<Engine::Texture2D>(1024, 512, Engine::TextureFormat::RGB24, false);
    // Centres the cut: a 1920 x 1080 capture is read from x = 960 - 512 = 448 and y = 540 - 256 =
    // 284. The size check above keeps both offsets from going negative.
    big->ReadPixels(Engine::Rect(static_cast<float>(capture->width() / 2 - 512),
                                 static_cast<float>(capture->height() / 2 - 256), 1024, 512),
                    0, 0);
    Engine::RenderTexture::active(nullptr);
    auto small = Engine::MakeRef<Engine::Texture2D>(512, 256, Engine::TextureFormat::RGB24, false);
    std::vector<Engine::Color> pixels;
    pixels.reserve(512 * 256);
    // Coordinates are fractions of the big texture, so each step of j or i moves two of its
    // texels; j = 256 samples at 0.5.
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 512; ++j) pixels.push_back(big->GetPixelBilinear(j / 512.0f, i / 256.0f));
    small->SetPixels(pixels);
    // Out-of-range qualities are pulled in, not refused: 0 becomes 1 and 250 becomes 100.
    Engine::Bytes bytes = ToBytes(small->EncodeToJPG(std::clamp(quality, 1, 100)));
    // Both textures are temporary and can go now, because the encoded bytes are a separate copy.
    big->Destroy();
    small->Destroy();
    return bytes;
}

Engine::Ref<Engine::Texture2D> UGCManager::LoadTextureStream(std::string url) {
    const std::string bytes = Engine::ReadFile(url);
    // 2 x 2 is only a starting size; LoadImage gives the texture the size of the decoded picture.
    auto texture = Engine::MakeRef<Engine::Texture2D>(2, 2);
    texture->LoadImage(bytes);
    return texture;
}

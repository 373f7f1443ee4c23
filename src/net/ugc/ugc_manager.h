// UGCManager: players' own pictures and templates, uploaded and downloaded over HTTP by the Lua
// scripts, and the picture and byte helpers that prepare them.
//
//     local UGC = Native.UGCManager
//     local shot = UGC.CaptureBytes(80)                      -- the capture texture as JPEG
//     UGC.WebRequestUpLoad(url, shot, function(answer) ... end, function(why) ... end,
//                          function() ... end, 5)            -- onSuccess, onFail, ontimeOut
//     UGC.WebRequestDownload(url, function(text) ... end, function() ... end)
//
// The scripts give every address; nothing is added to it. timeOut (seconds) bounds connecting,
// writing the body and each pause of the answer's body; the wait for the answer is bounded by
// the sweep (Update, once per frame from the root): a request older than 15 s of game time is
// cancelled, an upload's ontimeOut runs, and the cancellation then reaches onFail like any other
// failure. A request that has finished leaves the sweep's list. Failures never raise: each ends
// in onFail after one error line. Main thread only; the answers come in later frames.
//
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class HttpTransfer;
}

struct SCRIPT(Lua) UGCManager {
    enum class SCRIPT(Lua) ResType : std::int32_t { Img = 1, JsonData = 2 };
    using StringCallback = Engine::Callback<void(std::string)>;
    using VoidCallback = Engine::Callback<void()>;

    /// Seconds of game time after which the sweep cancels a request.
    static constexpr float _MaxTimeOut = 15.0f;

    /// POSTs datas as "application/octet-stream". Status 200 gives onSuccess the answer's text;
    /// any other status gives onFail "StatusCode = <name>, StatusDescription = <reason>"; a
    /// failure gives onFail its text.
    static void WebRequestUpLoad(std::string url, Engine::Bytes datas, StringCallback onSuccess,
                                 StringCallback onFail, VoidCallback ontimeOut, float timeOut = 3);
    /// GETs the text at url: onSuccess with it on status 200, else onFail().
    static void WebRequestDownload(std::string url, StringCallback onSuccess, VoidCallback onFail,
                                   float timeOut = 3);
    /// The sweep, once per frame: downloads first, then uploads.
    static void Update();

    /// The text's UTF-8 bytes, without a byte-order mark.
    static Engine::Bytes GetStringBytes(std::string str);
    /// A readable texture as PNG.
    static Engine::Bytes GetTexture2DBytes(Engine::Ref<Engine::Texture2D> texture);
    /// As JPEG at quality 75.
    static Engine::Bytes GetTexture2DBytes_JPG(Engine::Ref<Engine::Texture2D> texture);
    /// Writes the file (replacing it whole) and returns path; IOException when it cannot.
    static std::string Savebytes(Engine::Bytes bytes, std::string path);
    /// The part of originalImage's texture under the crop frame rectTransform, which is drawn over
    /// the image. The frame's anchors and pivot become (0, 0) first; the texture is scaled as the
    /// image stretches it, and sizes and offsets are cut to whole pixels toward zero.
    static Engine::Ref<Engine::Texture2D> CullPicture(Engine::Ref<Engine::RectTransform> rectTransform,
                                                      Engine::Ref<Engine::RawImage> originalImage);
    /// 32 lower-case hexadecimal digits.
    static std::string GetBytesMd5(Engine::Bytes bytes);
    /// h = 31 h + c over the text's UTF-16 units, wrapping at 32 bits.
    static std::int32_t HashCode(std::string value);
    /// The 1024 x 512 middle of the global render texture "_CaptureTexture", scaled to 512 x 256
    /// and encoded as JPEG; none without such a texture or when it is smaller than 1024 x 512.
    static std::optional<Engine::Bytes> CaptureBytes(std::int32_t quality = 75);
    /// A new texture from the PNG or JPEG file at the path url; IOException or FormatException.
    static Engine::Ref<Engine::Texture2D> LoadTextureStream(std::string url);

    // Kept for the scripts that call them: they do nothing and call nothing.
    static void DelUGCTemplate(std::string name, StringCallback callback = {}) {}
    static void DelUGCImg(std::string name, StringCallback callback = {}) {}
    static void SaveUGCTemplate(std::string name, std::string json, StringCallback callback = {}) {}
    static void SaveUGCImg(std::string name, Engine::Bytes bytes, StringCallback callback = {}) {}

    /// Requests that the sweep watches (tests).
    NOSCRIPT static std::size_t PendingUploads();
    NOSCRIPT static std::size_t PendingDownloads();
};

/*
 * Sends a text to a filtering service and reports the verdict through onCallBack.
 * FilterInvalidString starts request as a sequence on the singleton; request waits for the
 * transfer, reads the JSON reply and hands the outcome to Answer. UrlEncode stands apart as a
 * plain hash helper.
 */
#include "text/sensitive/mask_words_helper.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/json.h"
#include "engine/io/http_client.h"
#include "engine/scene/scene.h"

#include <openssl/evp.h>

namespace Util {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;

namespace {

// The text form of a JSON value as the service's numbers and texts read alike ("0" and 0).
std::string TextOf(const Engine::Json& value) {
    if (value.IsString()) return value.AsString();
    // request catches this and reports a failed check.
    if (value.IsNull()) throw Engine::KeyError("missing value");
    return value.Dump();
}

void Answer(const std::string& text, bool passed, const std::string& result) {
    // Calls a local copy, so that a handler can set onCallBack anew while it runs.
    auto callback = MaskWordsHelper::onCallBack;
    callback(text, passed, result);
}

} // namespace

void MaskWordsHelper::FilterInvalidString(const std::string& url, const std::string& orText) {
    Instance()->StartSequence(request(url, orText));
}

// Both strings are taken by value because the caller's may be gone once the coroutine has
// suspended.
Engine::Sequence MaskWordsHelper::request(std::string url, std::string orText) {
    struct Abort {
        Engine::Ref<Engine::HttpTransfer> transfer;
        // Also runs when the sequence is destroyed while it waits, with the transfer still open.
        ~Abort() {
            if (transfer && !transfer->IsDone()) transfer->Abort();
        }
    } held{Engine::HttpClient::Main().Send(Engine::HttpRequest{.url = url})};
    co_await Engine::UntilDone<Engine::HttpTransfer>(held.transfer);
    const Engine::HttpResponse& r = held.transfer->Response();
    if (!r.IsSuccess()) {
        DebugHelper::LogError("web请求超时 " + r.Describe(), DebugTypeEnum::Base);
        Answer(orText, false, "");
        co_return;
    }
    std::string result;
    bool accepted = false;
    try {
        const Engine::Json reply = Engine::Json::Parse(r.body);
        if (!reply.IsObject()) throw Engine::FormatError("the reply is no JSON object");
        accepted = TextOf(reply["errno"]) == "0";
        // The output is read only after errno 0, so a refusal without data does not count as a bad
        // reply.
        if (accepted) result = TextOf(reply["data"]["output"]);
    } catch (const std::exception& e) {
        DebugHelper::LogError("屏蔽字库 解析错误 " + Engine::DescribeException(e), DebugTypeEnum::Base);
        Answer(orText, false, "");
        co_return;
    }
    // Answered outside the try, so that an exception from the handler is not taken for a bad reply
    // and answered twice. A text passes only if it comes back unchanged: "abc" returned as "a*c"
    // fails.
    if (accepted)
        Answer(orText, result == orText, result);
    else
        Answer(orText, false, orText);
}

std::string MaskWordsHelper::UrlEncode(const std::string& str, bool bToUpper) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(str.data(), str.size(), digest, &length, EVP_md5(), nullptr);
    static const char lower[] = "0123456789abcdef", upper[] = "0123456789ABCDEF";
    const char* digits = bToUpper ? upper : lower;
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half goes first and small bytes keep their zero: 10 becomes "0a".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

} // namespace Util

// MaskWordsHelper: checks a text against the game's sensitive-word service. The framework keeps
// no word list: Lua builds the whole request address, the service answers
// {"errno": 0, "data": {"output": "<its version of the text>"}}, and onCallBack gets
// (submitted text, passed, result text) exactly once per request, on the main thread.
//
//     Native.Util.MaskWordsHelper.onCallBack = function(text, passed, result) ... end
//     Native.Util.MaskWordsHelper.FilterInvalidString(url .. "?sign=" .. sign, text)
//
// A component singleton on its own scene object; its requests run as its sequences, so they end
// with it. Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/sequence.h"

#include <string>

namespace Util {

class SCRIPT(Lua) MaskWordsHelper final : public SingleInstance::MonoSingleInstance<MaskWordsHelper> {
public:
    /// Starts a request on the singleton.
    static void FilterInvalidString(const std::string& url, const std::string& orText);
    /// The request: GET url, then the verdict (a failure passes nothing and gives "" as result;
    /// a refusal gives the submitted text).
    NOSCRIPT static Engine::Sequence request(std::string url, std::string orText);
    /// The MD5 digest of the text's UTF-8 bytes as 32 hexadecimal digits (it does no URL
    /// encoding, whatever its name says).
    static std::string UrlEncode(const std::string& str, bool bToUpper = false);

    /// (submitted text, passed, result text); results are dropped while it is unset.
    static inline Engine::Callback<void(std::string, bool, std::string)> onCallBack;
};

} // namespace Util

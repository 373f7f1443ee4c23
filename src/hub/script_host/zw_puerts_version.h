// ZWPuertsVersion: brings the hub's script bundle to the code version the version server names,
// and unpacks it into the script folder before the JavaScript host starts.
//
// It reuses the bundle an earlier run stored when version and digest match, else downloads it,
// trying the addresses in turn (every attempt of the component's life takes the next one), or
// copies the packaged bundle when the server names code version 0. A download whose digest
// differs from the server's is deleted and never unpacked.
//
//     ZWStartup::inst->tsVersion->Begin(codeVersion, md5, urls, onOk, onFail, onProgress);
//
// A component on the hub's root object, living for the whole run. An attempt belongs to the
// loading screen that was showing when it began: once that screen is gone it ends quietly.
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

#include <string>
#include <vector>

namespace Yarlo {
class ZWStartLoading;
}

class SCRIPT(JS) ZWPuertsVersion final : public Engine::Component {
public:
    /// Stores the arguments and starts the work; returns at once. MD5: the bundle's digest as
    /// hexadecimal (either case), empty to accept any bundle.
    void Begin(int codeVersion, std::string MD5, std::vector<std::string> downloadUrls,
               Engine::Callback<void()> callbackOk, Engine::Callback<void(std::string)> callbackFail,
               Engine::Callback<void(float)> callbackProgress);
    /// The code version of the last unpacked bundle; empty when none was stored.
    static std::string GetLocalCodeVersion();

    /// Download attempts made by this component; never reset.
    int countTry = 0;

    /// "1024.00KB/s" up to 1024 KB/s, "2.00MB/s" above.
    NOSCRIPT static std::string SpeedText(float kilobytesPerSecond);

    std::string TypeName() const override { return "ZWPuertsVersion"; }

private:
    static Engine::Sequence Attempt(Engine::Ref<ZWPuertsVersion> self, bool delay,
                                    Engine::Ref<Yarlo::ZWStartLoading> screen);
    void DownloadFailed(const std::string& error, Engine::Ref<Yarlo::ZWStartLoading> screen);
    void Unpack(int codeVersion, const std::string& path);

    int _codeVersion = -1;
    std::string _MD5;
    std::vector<std::string> _downloadUrls;
    Engine::Callback<void()> _callbackOk;
    Engine::Callback<void(std::string)> _callbackFail;
    Engine::Callback<void(float)> _callbackProgress;
};

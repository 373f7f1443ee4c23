// FileLoader: a file's bytes read directly, or an address's bytes fetched, for Lua.
//
//     local bytes = Native.Util.FileLoader.LoadFileByStream(path)        -- nil when missing
//     Native.Util.FileLoader.LoadAssetBundleByWebRequestAsync(url, function(bytes) ... end)
//
// Static. The blocking forms may run on any thread; the others run on the main thread and call
// back there, in a later frame.
#pragma once
#include "core/async/async_operation_manager.h"
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/io/http_client.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/sequence.h"

#include <optional>
#include <string>

namespace Util {

class SCRIPT(Lua) FileLoader {
public:
    /// The whole file; none when it is missing (logged) or cannot be read.
    static std::optional<Engine::Bytes> LoadFileByStream(const std::string& path);
    /// finish(bytes) in a later frame; finish(none) at once when the file cannot be read.
    static void LoadFileAsyncByStream(const std::string& path,
                                      Engine::Callback<void(std::optional<Engine::Bytes>)> finish);
    /// GET, waiting on the calling thread; none (logged) on failure.
    static std::optional<Engine::Bytes> LoadAssetBundleByWebRequest(const std::string& path);
    /// GET in the background; action(bytes) on success only.
    static void LoadAssetBundleByWebRequestAsync(const std::string& path,
                                                 Engine::Callback<void(Engine::Bytes)> action);
    /// Sends the request and waits; action(transfer) on success, nothing (logged) on failure.
    NOSCRIPT static Engine::Sequence
    LoadUnityWebRequest(Engine::HttpRequest request,
                        Engine::Callback<void(Engine::Ref<Engine::HttpTransfer>)> action);
    /// Waits until the operation has completed, then action(operation); nothing without action.
    NOSCRIPT static Engine::Sequence LoadAsync(Engine::Ref<IAsyncOperation> operation,
                                               Engine::Callback<void(Engine::Ref<IAsyncOperation>)> action);
};

} // namespace Util

/// Shows a path in the desktop's file browser. The program gets the path as one argument of its
/// own, never through a shell. On this platform Open does nothing.
class SCRIPT(Lua) OpenInFileBrowser {
public:
    static void Open(const std::string& path);
    static void OpenInWindows(const std::string& path, bool openInsideFolder);
    static void OpenInOSX(const std::string& path, bool openInsideFolder);
};

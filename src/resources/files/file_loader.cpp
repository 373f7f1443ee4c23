#include "resources/files/file_loader.h"

#include "core/async/coroutine_loader.h"
#include "core/log/debug_helper.h"
#include "engine/base/file.h"
#include "engine/scene/scene.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace Util {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;

namespace {

std::optional<Engine::Bytes> Read(const std::string& path) {
    try {
        const std::string bytes = Engine::ReadFile(path);
        return Engine::Bytes(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Engine::Sequence Deliver(Engine::Bytes bytes, Engine::Callback<void(std::optional<Engine::Bytes>)> finish) {
    co_await Engine::NextFrame();
    finish(std::move(bytes));
}

} // namespace

std::optional<Engine::Bytes> FileLoader::LoadFileByStream(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        DebugHelper::LogError("文件不存在" + path, DebugTypeEnum::Base);
        return std::nullopt;
    }
    return Read(path);
}

void FileLoader::LoadFileAsyncByStream(const std::string& path,
                                       Engine::Callback<void(std::optional<Engine::Bytes>)> finish) {
    auto bytes = Read(path);
    if (!bytes) {
        finish(std::nullopt);
        return;
    }
    CoroutineLoader::Instance()->Do(
        [b = std::move(*bytes), finish]() mutable { return Deliver(std::move(b), finish); });
}

std::optional<Engine::Bytes> FileLoader::LoadAssetBundleByWebRequest(const std::string& path) {
    const auto r = Engine::HttpClient::Fetch({.url = path});
    if (!r.IsSuccess()) {
        DebugHelper::LogError(r.Describe(), DebugTypeEnum::Base);
        return std::nullopt;
    }
    return Engine::Bytes(r.body.begin(), r.body.end());
}

void FileLoader::LoadAssetBundleByWebRequestAsync(const std::string& path,
                                                  Engine::Callback<void(Engine::Bytes)> action) {
    Engine::Callback<void(Engine::Ref<Engine::HttpTransfer>)> done =
        [action](Engine::Ref<Engine::HttpTransfer> t) {
            const auto& body = t->Response().body;
            action(Engine::Bytes(body.begin(), body.end()));
        };
    CoroutineLoader::Instance()->Do(
        [path, done] { return LoadUnityWebRequest(Engine::HttpRequest{.url = path}, done); });
}

Engine::Sequence
FileLoader::LoadUnityWebRequest(Engine::HttpRequest request,
                                Engine::Callback<void(Engine::Ref<Engine::HttpTransfer>)> action) {
    struct Abort {
        Engine::Ref<Engine::HttpTransfer> transfer;
        ~Abort() {
            if (transfer && !transfer->IsDone()) transfer->Abort();
        }
    } held{Engine::HttpClient::Main().Send(std::move(request))};
    co_await Engine::UntilDone<Engine::HttpTransfer>(held.transfer);
    if (!held.transfer->Response().IsSuccess()) {
        DebugHelper::LogError(held.transfer->Response().Describe(), DebugTypeEnum::Base);
        co_return;
    }
    action(held.transfer);
}

Engine::Sequence FileLoader::LoadAsync(Engine::Ref<IAsyncOperation> operation,
                                       Engine::Callback<void(Engine::Ref<IAsyncOperation>)> action) {
    if (!action || !operation) co_return;
    // The action gets a finished operation, however many frames that takes.
    while (!operation->Check()) co_await Engine::NextFrame();
    action(operation);
    co_await Engine::NextFrame();
}

} // namespace Util

namespace {

// Starts a program with its arguments as they are; a failure is swallowed.
void Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, nullptr, WNOHANG);
}

} // namespace

void OpenInFileBrowser::Open(const std::string&) {
    // Neither desktop browser exists on this platform.
}

void OpenInFileBrowser::OpenInWindows(const std::string& path, bool openInsideFolder) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '/', '\\');
    Spawn({"explorer.exe", (openInsideFolder ? "/root," : "/select,") + p});
}

void OpenInFileBrowser::OpenInOSX(const std::string& path, bool openInsideFolder) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    // One argument of its own: no quotes are needed, and none can break out.
    if (openInsideFolder)
        Spawn({"open", p});
    else
        Spawn({"open", "-R", p});
}

/*
 * Keeps a folder of downloaded bundles in step with a JSON catalogue that maps each key to a list
 * of names, sizes and MD5s. UpdateCatalogs fetches the remote catalogue and stores it when it
 * differs; the downloads read only that stored copy, so it has to be there first. PreDownloadAA
 * turns one key into a KeyDownload, which a polled operation steps until it ends, one transfer at
 * a time. The cache folder is the state they share: a bundle counts as present when its file
 * matches the catalogue entry.
 */
#include "resources/hot_update/addresables_manager.h"

#include "core/async/async_operation_manager.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/io/http_client.h"
#include "engine/io/staged_file.h"
#include "resources/asset/resource_const.h"
#include "resources/files/file_path_operation.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace Game::HotUpdate {

namespace {

const char* const CatalogueName = "catalog.json";

struct Bundle {
    std::string name;
    std::int64_t size = 0;
    // When empty, the size alone decides whether a file is accepted.
    std::string md5;
};

// Changes ASCII letters only, which is enough for hex digits; getMD5 answers in upper case while a
// catalogue may use either.
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

fs::path CacheFolder() {
    return ResourceConst::Resource_AddressablePath;
}

// A bundle name that stays inside the cache folder.
bool SafeName(const std::string& name) {
    const fs::path p(name);
    if (name.empty() || p.is_absolute()) return false;
    // Compares whole path steps, so "a/../b" is refused while "a..b" passes.
    for (const auto& step : p)
        if (step == ".." || step == ".") return false;
    return true;
}

// None means the key is absent or not a list, while an empty list is a valid key with nothing to
// fetch. One bad name throws and so rejects the whole key.
std::optional<std::vector<Bundle>> BundlesOf(const Engine::Json& catalogue, const std::string& key) {
    const Engine::Json* list = catalogue["keys"].Find(key);
    if (!list || !list->IsArray()) return std::nullopt;
    std::vector<Bundle> bundles;
    for (const auto& b : list->Elements()) {
        Bundle bundle{b["name"].AsString(""), b["size"].AsInt64(0), b["md5"].AsString("")};
        if (!SafeName(bundle.name)) throw Engine::FormatError("catalogue: bad bundle name " + bundle.name);
        bundles.push_back(std::move(bundle));
    }
    return bundles;
}

// The size is compared first because it is cheap; only a file of the right size is read through
// for its MD5.
bool Cached(const Bundle& b) {
    const fs::path path = CacheFolder() / b.name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || static_cast<std::int64_t>(fs::file_size(path, ec)) != b.size)
        return false;
    return b.md5.empty() || Lower(FilePathOperation::getMD5(path.string())) == Lower(b.md5);
}

// Fetches the missing bundles of one key one after another, reporting bytes as they arrive.
class KeyDownload final : public Engine::Object {
public:
    KeyDownload(std::vector<Bundle> bundles, Engine::Callback<void(bool)> done)
        : bundles_(std::move(bundles))
        , done_(std::move(done)) {
        // Cached bundles count too: with 300 bytes cached and 100 missing, Missing() gives 100,
        // but progress stands at 0.75 once Step has passed the cached one.
        for (const auto& b : bundles_) total_ += b.size;
    }
    std::int64_t Missing() const {
        std::int64_t sum = 0;
        for (const auto& b : bundles_)
            if (!Cached(b)) sum += b.size;
        return sum;
    }
    float Progress() const {
        // A key without bytes would otherwise divide by zero.
        if (total_ <= 0) return 1;
        std::int64_t now = done_bytes_ + (transfer_ ? transfer_->Progress().received : 0);
        // Capped because a server may send more bytes than the catalogue lists.
        return std::min(1.f, static_cast<float>(static_cast<double>(now) / static_cast<double>(total_)));
    }
    bool Finished() const { return finished_; }
    /// Moves on; true once every bundle has been dealt with.
    bool Step() {
        if (finished_) return true;
        if (transfer_) {
            if (!transfer_->IsDone()) return false;
            Land();
        }
        // Passes over cached bundles within one call, but returns as soon as a transfer starts, so
        // at most one is in flight. A failed bundle clears ok_ and ends the loop.
        while (next_ < bundles_.size() && ok_) {
            const Bundle& b = bundles_[next_];
            if (Cached(b)) {
                done_bytes_ += b.size;
                ++next_;
                continue;
            }
            Engine::CreateFolders((CacheFolder() / b.name).parent_path());
            // Beside its place, under the name that the leftover sweep knows.
            staged_path_ = (CacheFolder() / b.name).string() + std::string(Engine::StagedFile::Suffix);
            std::error_code ec;
            fs::remove(staged_path_, ec);
            Engine::HttpRequest get{.url = ResourceConst::CDNUrl_Addressables() + "/" + b.name,
                                    .connectTimeout = 10,
                                    .readTimeout = 30};
            get.sink = std::make_shared<Engine::HttpFileSink>(staged_path_);
            transfer_ = Engine::HttpClient::Main().Send(get);
            return false;
        }
        // Set before the callback, so a further Step returns early and the result is reported
        // once.
        finished_ = true;
        auto done = done_;
        done(ok_);
        return true;
    }

private:
    // Settles the ended transfer: next_ moves on only when the file is in place. There is no
    // retry; bundles fetched earlier stay cached for a later attempt.
    void Land() {
        const Bundle& b = bundles_[next_];
        const bool fetched = transfer_->Response().IsSuccess();
        // Dropped before done_bytes_ grows, or Progress would count these bytes twice.
        transfer_ = nullptr;
        if (fetched) {
            // The staged bytes are checked before they take the bundle's place.
            const fs::path target = CacheFolder() / b.name;
            std::error_code ec;
            const auto size = static_cast<std::int64_t>(fs::file_size(staged_path_, ec));
            const bool whole =
                !ec && size == b.size &&
                (b.md5.empty() || Lower(FilePathOperation::getMD5(staged_path_)) == Lower(b.md5));
            // Replaces an outdated file of the same name. A failed rename sets ec and falls
            // through to the failure path below.
            if (whole) fs::rename(staged_path_, target, ec);
            if (whole && !ec) {
                done_bytes_ += b.size;
                ++next_;
                return;
            }
        }
        std::error_code ec;
        fs::remove(staged_path_, ec);
        Engine::Log::Warning("addressable bundle failed: " + b.name);
        ok_ = false;
    }

    std::vector<Bundle> bundles_;
    Engine::Callback<void(bool)> done_;
    // Every bundle before this index was found or placed in the cache and is counted in
    // done_bytes_.
    std::size_t next_ = 0;
    std::int64_t total_ = 0, done_bytes_ = 0;
    bool ok_ = true, finished_ = false;
    Engine::Ref<Engine::HttpTransfer> transfer_;
    std::string staged_path_;
};

// The lambda's reference keeps the download alive between polls. Step calls the completion
// callback itself, so that runs before the last onProgress(1), which means ended, not succeeded.
void Poll(Engine::Ref<KeyDownload> d, Engine::Callback<void(float)> onProgress) {
    Engine::MakeRef<Util::BaseAsyncOperation>(
        [d, onProgress] {
            d->Step();
            const float p = d->Finished() ? 1.f : d->Progress();
            onProgress(p);
            return d->Finished();
        },
        Engine::Callback<void()>());
}

} // namespace

// A missing and an unreadable catalogue both give none, so UpdateCatalogs replaces a damaged one.
std::optional<Engine::Json> AddresablesManager::LocalCatalogue() {
    const fs::path file = CacheFolder() / CatalogueName;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    try {
        return Engine::Json::Parse(Engine::ReadFile(file));
    } catch (const std::exception& e) {
        Engine::Log::Warning("addressable catalogue unreadable: " + Engine::DescribeException(e));
        return std::nullopt;
    }
}

void AddresablesManager::PreDownloadAA(const std::string& name,
                                       Engine::Callback<void(std::int64_t)> onPrepare,
                                       Engine::Callback<void(float)> onProgress,
                                       Engine::Callback<void(bool)> onComplete) {
    std::optional<std::vector<Bundle>> bundles;
    try {
        // Read afresh on each call, so a catalogue stored by UpdateCatalogs applies to the next
        // download.
        if (auto catalogue = LocalCatalogue()) bundles = BundlesOf(*catalogue, name);
    } catch (const std::exception& e) {
        Engine::Log::Warning(Engine::DescribeException(e));
    }
    if (!bundles) {
        // Without a usable key the answer comes before this call returns, and onPrepare is not
        // called.
        onComplete(false);
        return;
    }
    auto download = Engine::MakeRef<KeyDownload>(std::move(*bundles), onComplete);
    onPrepare(download->Missing());
    Poll(download, onProgress);
}

void AddresablesManager::PreDownloadAA_All() {
    Engine::Log::Plain("开始更新资源");
    auto catalogue = LocalCatalogue();
    std::vector<std::string> keys;
    if (catalogue)
        for (const auto& m : (*catalogue)["keys"].IsObject() ? (*catalogue)["keys"].Members()
                                                             : std::vector<Engine::Json::Member>{})
            keys.push_back(m.first);
    // One key after another; each step starts the next when the last one ends.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [keys, next, self = Engine::Ref<AddresablesManager>(this)](std::size_t i) {
        // Also reached at once when there is no catalogue, as keys is then empty.
        if (i >= keys.size()) {
            Engine::Log::Plain("更新完成");
            *next = nullptr; // ends the chain's hold on itself
            return;
        }
        // The result is ignored, so a failed key does not stop the ones after it.
        self->PreDownloadAA(keys[i], {}, {}, [next, i](bool) {
            if (*next) (*next)(i + 1);
        });
    };
    (*next)(0);
}

// Hands onComplete the catalogue's name when a new one was stored; an empty list means either no
// change or a failure.
void AddresablesManager::UpdateCatalogs(Engine::Callback<void(std::vector<std::string>)> onComplete) {
    const std::string url = ResourceConst::CDNUrl_Addressables() + "/" + CatalogueName;
    Engine::HttpRequest get{.url = url, .connectTimeout = 10, .responseTimeout = 10, .readTimeout = 10};
    Engine::HttpClient::Main().Send(get, [onComplete](const Engine::Ref<Engine::HttpTransfer>& t) {
        std::vector<std::string> names;
        const auto& r = t->Response();
        try {
            if (!r.IsSuccess()) throw Engine::IoError(r.Describe());
            const Engine::Json remote = Engine::Json::Parse(r.body);
            if (!remote["keys"].IsObject()) throw Engine::FormatError("catalogue without keys");
            // Runs before anything is written, so a catalogue with a bad name leaves the stored
            // one untouched.
            for (const auto& m : remote["keys"].Members()) BundlesOf(remote, m.first); // checks the names
            auto local = LocalCatalogue();
            if (!local || !(*local == remote)) names.push_back(CatalogueName);
            Engine::Log::Warning(
                Engine::Format("Addressables.CheckForCatalogUpdates Completed Count = {0}", names.size()));
            if (names.empty()) {
                Engine::Log::Plain("latest version");
            } else {
                Engine::Log::Plain("need update");
                Engine::CreateFolders(CacheFolder());
                // Stored before onComplete runs, so the callback can start downloads from the new
                // catalogue.
                Engine::WriteFileAtomically(CacheFolder() / CatalogueName, r.body);
            }
        } catch (const std::exception& e) {
            Engine::Log::Error("addressable catalogue update failed: " + Engine::DescribeException(e));
            // The name was added before the write; a failed write must not report an update.
            names.clear();
        }
        onComplete(names);
    });
}

} // namespace Game::HotUpdate

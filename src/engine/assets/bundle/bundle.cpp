/*
 * Opens bundles from memory or a file and turns their entries into assets on demand. Opening
 * parses header and index into a BundleData, and Open enters the bundle into one shared list,
 * through which references to other bundles are resolved by name. A load picks entries by name and
 * type, checks the payload's checksum, runs the decoder of the entry's class and keeps the result
 * in loaded_; decoders may come back through AssetSource::Resolve for further assets. Requests
 * queue only the reading, parsing and checksums as jobs; opening and decoding happen when a caller
 * polls the request or asks for its result.
 */
#include "engine/assets/bundle/bundle.h"

#include "engine/assets/bundle/asset_decoders.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/assets/bundle/bundle_worker.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace Engine {

/// What a bundle is made of; plain data that background work may share.
struct BundleData {
    BundleIndex index;
    // Payload tests this pointer to choose between memory and file, so it stays null for a
    // file-backed bundle.
    std::shared_ptr<const Bytes> memory; // a memory-backed bundle
    std::string path;                    // a file-backed bundle
    // Where the bundle starts inside the file; the offsets of the index and the entries count from
    // here.
    std::uint64_t offset = 0;
};

namespace {

// The list is never deleted, so no bundle is destroyed by static cleanup at exit. Its references
// keep a bundle alive until Unload takes it out.
std::vector<Ref<Bundle>>& Loaded() {
    static auto* loaded = new std::vector<Ref<Bundle>>();
    return *loaded;
}

Bytes ReadRange(const std::string& path, std::uint64_t offset, std::uint64_t size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw IoError("cannot open '" + path + "'");
    Bytes out(static_cast<std::size_t>(size));
    // A short read counts as a failure, so callers get the full size or an exception. The result
    // is kept in ok so that the file is closed before the throw.
    bool ok = fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 &&
              (size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size());
    std::fclose(f);
    if (!ok)
        throw IoError("cannot read " + std::to_string(size) + " bytes at " + std::to_string(offset) +
                      " of '" + path + "'");
    return out;
}

std::shared_ptr<BundleData> ParseMemory(Bytes bytes) {
    auto data = std::make_shared<BundleData>();
    std::span<const std::uint8_t> all(bytes);
    BundleFormat::Header h =
        BundleFormat::ReadHeader(all.first(std::min(all.size(), BundleFormat::kHeaderSize)), all.size());
    data->index = BundleFormat::ReadIndex(h, all.subspan(h.indexOffset, h.indexSize));
    // The move comes after the index is read, because the span above views this buffer.
    data->memory = std::make_shared<const Bytes>(std::move(bytes));
    return data;
}

// Reads only header and index; payloads stay in the file until Payload fetches them. With offset
// 100 in a file of 1000 bytes, 900 are available, and an indexOffset of 500 is read at 600.
std::shared_ptr<BundleData> ParseFile(const std::string& path, std::uint64_t offset) {
    std::error_code ec;
    const std::uint64_t length = std::filesystem::file_size(path, ec);
    if (ec) throw IoError("cannot open '" + path + "': " + ec.message());
    // Must precede the subtraction, which is unsigned and would wrap to a huge length.
    if (offset > length) throw BundleFormatError("damaged bundle: '" + path + "' is shorter than its offset");
    const std::uint64_t available = length - offset;
    Bytes head = ReadRange(path, offset, std::min<std::uint64_t>(available, BundleFormat::kHeaderSize));
    BundleFormat::Header h = BundleFormat::ReadHeader(head, available);
    Bytes index = ReadRange(path, offset + h.indexOffset, h.indexSize);
    auto data = std::make_shared<BundleData>();
    data->index = BundleFormat::ReadIndex(h, index);
    data->path = path;
    data->offset = offset;
    return data;
}

/// The payload of an entry: a view into memory, or bytes read from the file into scratch.
std::span<const std::uint8_t> Payload(const BundleData& d, const BundleEntry& e, Bytes& scratch) {
    // The view is valid only while the bundle's memory lives; in the file case below, only while
    // the caller's scratch lives and is unchanged.
    if (d.memory) return std::span<const std::uint8_t>(*d.memory).subspan(e.offset, e.size);
    scratch = ReadRange(d.path, d.offset + e.offset, e.size);
    return scratch;
}

// Throws when the file cannot be read, so false means a checksum mismatch only. Both callers catch
// the exception.
bool PayloadIntact(const BundleData& d, const BundleEntry& e) {
    Bytes scratch;
    return BundleFormat::Checksum(Payload(d, e, scratch)) == e.checksum;
}

std::string Describe(const std::shared_ptr<BundleData>& d) {
    return d->path.empty() ? "bundle '" + d->index.name + "'"
                           : "bundle '" + d->index.name + "' (" + d->path + ")";
}

} // namespace

Ref<Object> AssetSource::Resolve(std::string_view name, const Reflect::TypeInfo* type) const {
    if (!entry) return nullptr;
    for (std::size_t i = 0; i < entry->references.size(); ++i)
        if (entry->references[i].asset == name) {
            // Several references can share a name, so one that gives nothing or an object of the
            // wrong class does not end the search.
            Ref<Object> found = Resolve(i, type);
            if (found && (!type || type->isInstance(found.Get()))) return found;
        }
    return nullptr;
}

Ref<Object> AssetSource::Resolve(std::size_t i, const Reflect::TypeInfo* type) const {
    if (!entry || i >= entry->references.size()) return nullptr;
    const BundleReference& r = entry->references[i];
    Ref<Bundle> target;
    // Bundle number 0 means the entry's own bundle, and higher numbers count the dependencies from
    // one: 2 is dependencies[1].
    if (r.bundle == 0) {
        target = Ref<Bundle>(const_cast<Bundle*>(bundle));
    } else {
        const std::string& dep =
            bundle->Entries().empty() || r.bundle > bundle->data_->index.dependencies.size()
                ? std::string()
                : bundle->data_->index.dependencies[r.bundle - 1];
        // A dependency is only looked up, not loaded on demand, so it has to be open before the
        // assets that refer to it are decoded.
        target = Bundle::FindLoaded(dep);
        if (!target) {
            Log::Warning("'" + entry->name + "' of bundle '" + bundle->name() + "' refers to '" + r.asset +
                         "' of bundle '" + dep + "', which is not loaded");
            return nullptr;
        }
    }
    Ref<Object> found = target->LoadAsset(r.asset, type);
    if (!found)
        Log::Warning("'" + entry->name + "' of bundle '" + bundle->name() + "' refers to '" + r.asset +
                     "', which bundle '" + target->name() + "' cannot give");
    return found;
}

// ---- Bundle

Bundle::Bundle(std::shared_ptr<BundleData> data)
    : data_(std::move(data))
    , loaded_(data_->index.entries.size())
    , verified_(data_->index.entries.size(), 0) {}

Bundle::~Bundle() = default;

// The one way into the loaded list, for direct and asynchronous loads alike. Names must be unique
// there because FindLoaded returns the first match; a second bundle of the same name is dropped
// and the caller gets none.
Ref<Bundle> Bundle::Open(std::shared_ptr<BundleData> data) {
    if (FindLoaded(data->index.name)) {
        Log::Error("The bundle '" + data->index.name +
                   "' cannot be loaded because a bundle of that name is loaded already");
        return nullptr;
    }
    Ref<Bundle> b = MakeRef<Bundle>(std::move(data));
    Loaded().push_back(b);
    return b;
}

Ref<Bundle> Bundle::LoadFromMemory(Bytes data) {
    try {
        return Open(ParseMemory(std::move(data)));
    } catch (const std::exception& e) {
        Log::Error("cannot open a bundle from memory: " + DescribeException(e));
        return nullptr;
    }
}

Ref<Bundle> Bundle::LoadFromFile(std::string path, std::uint64_t offset) {
    try {
        return Open(ParseFile(path, offset));
    } catch (const std::exception& e) {
        Log::Error("cannot open the bundle '" + path + "': " + DescribeException(e));
        return nullptr;
    }
}

struct BundleRequest::Job final : BundleWork::Job {
    Bytes memory;
    bool fromMemory = false;
    std::string path;
    std::uint64_t offset = 0;
    std::shared_ptr<BundleData> result;
    std::string error;

    // Touches nothing but the job's own fields. A failure is stored as text, and
    // BundleRequest::Finish logs it later.
    void Run() override {
        try {
            result = fromMemory ? ParseMemory(std::move(memory)) : ParseFile(path, offset);
        } catch (const std::exception& e) {
            error = (fromMemory ? "cannot open a bundle from memory: "
                                : "cannot open the bundle '" + path + "': ") +
                    DescribeException(e);
        }
    }
};

Ref<BundleRequest> Bundle::LoadFromMemoryAsync(Bytes data, int priority) {
    auto job = std::make_shared<BundleRequest::Job>();
    job->memory = std::move(data);
    job->fromMemory = true;
    // The request's constructor queues the job, so all of its inputs must be filled in before this
    // line.
    return MakeRef<BundleRequest>(job, priority);
}

Ref<BundleRequest> Bundle::LoadFromFileAsync(std::string path, std::uint64_t offset, int priority) {
    auto job = std::make_shared<BundleRequest::Job>();
    job->path = std::move(path);
    job->offset = offset;
    return MakeRef<BundleRequest>(job, priority);
}

std::vector<Ref<Bundle>> Bundle::GetAllLoadedBundles() {
    return Loaded();
}

std::size_t Bundle::LoadedCount() noexcept {
    return Loaded().size();
}

Ref<Bundle> Bundle::FindLoaded(std::string_view name) {
    for (auto& b : Loaded())
        if (b && b->data_->index.name == name) return b;
    return nullptr;
}

Ref<UnloadUnusedOperation> Bundle::UnloadUnusedAssets() {
    int released = 0;
    // Letting one asset go can leave another (that only it held) unreferenced: repeat.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& b : Loaded()) {
            for (auto& slot : b->loaded_) {
                // A count of 1 means that only this slot holds the asset. If a template holds a
                // texture in an earlier slot, the texture still counts 2 in the first pass; once
                // the template is gone it counts 1 and goes in the second. Assets that hold each
                // other keep their counts above 1 and stay.
                if (!slot.IsNull() && slot->RefCount() == 1) {
                    slot = nullptr;
                    ++released;
                    changed = true;
                }
            }
        }
    }
    return MakeRef<UnloadUnusedOperation>(Time::frameCount(), released);
}

// The slots were already emptied when the operation was made; it merely reports done once the
// frame counter has moved on.
bool UnloadUnusedOperation::IsDone() const {
    return Time::frameCount() > frame_;
}

const std::string& Bundle::name() const noexcept {
    return data_->index.name;
}

std::uint32_t Bundle::contentVersion() const noexcept {
    return data_->index.contentVersion;
}

std::vector<std::string> Bundle::dependencies() const {
    return data_->index.dependencies;
}

const std::vector<BundleEntry>& Bundle::Entries() const noexcept {
    return data_->index.entries;
}

const Bytes* Bundle::MemoryBytes() const noexcept {
    return data_->memory.get();
}

bool Bundle::Contains(std::string_view assetName) const {
    auto& es = data_->index.entries;
    // The binary search relies on the index being sorted by name, as does LoadWhere.
    auto it = std::lower_bound(es.begin(), es.end(), assetName,
                               [](const BundleEntry& e, std::string_view n) { return e.name < n; });
    return it != es.end() && it->name == assetName;
}

// Entries of one name are neighbours in the sorted index, so comparing with the last name
// suffices: a, a, b gives a, b.
std::vector<std::string> Bundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (auto& e : data_->index.entries)
        if (out.empty() || out.back() != e.name) out.push_back(e.name);
    return out;
}

std::string Bundle::GetClassName(std::string_view assetName) const {
    for (auto& e : data_->index.entries)
        if (e.name == assetName) return e.className;
    return {};
}

// Judges by the class named in the index, without decoding. A class missing from the type table
// fits only a request without a type.
bool Bundle::Fits(std::size_t i, const Reflect::TypeInfo* type) const {
    if (!type) return true;
    const Reflect::TypeInfo* cls = Reflect::Registry::Find(data_->index.entries[i].className);
    return cls && cls->IsA(type);
}

bool Bundle::VerifyPayload(std::size_t i) {
    // The states are 0 for unchecked, 1 for checked and 2 while LoadEntry is decoding. A failed
    // check leaves 0, so the next load reads and logs again.
    if (verified_[i]) return true;
    const BundleEntry& e = data_->index.entries[i];
    // Hashing would read the whole payload that streaming leaves in the file, so such an entry is
    // accepted without a check.
    if (AssetDecoders::Find(e.className).streamed && !data_->path.empty()) return verified_[i] = 1, true;
    try {
        if (!PayloadIntact(*data_, e)) {
            Log::Error("The asset '" + e.name + "' of " + Describe(data_) +
                       " is damaged: its checksum does not match");
            return false;
        }
    } catch (const std::exception& ex) {
        Log::Error("The asset '" + e.name + "' of " + Describe(data_) +
                   " cannot be read: " + DescribeException(ex));
        return false;
    }
    verified_[i] = 1;
    return true;
}

// Gives the kept asset or decodes it anew. Damage and decoder exceptions are logged and give none;
// only an index out of range throws.
Ref<Object> Bundle::LoadEntry(std::size_t i) {
    if (i >= loaded_.size()) throw IndexError("bundle '" + name() + "' has no entry " + std::to_string(i));
    if (loaded_[i]) return loaded_[i];
    if (!loaded_[i].IsNull()) loaded_[i] = nullptr; // ended meanwhile (a script unloaded it)
    if (!VerifyPayload(i)) return nullptr;
    const BundleEntry& e = data_->index.entries[i];
    const AssetDecoders::Decoder& decoder = AssetDecoders::Find(e.className);
    AssetSource source;
    source.bundle = this;
    source.entry = &e;
    // Owns the bytes that source.payload views for a file-backed bundle, so it must outlive the
    // decode call. A decoder has to copy what it wants to keep.
    Bytes scratch;
    Ref<Object> asset;
    // A reference cycle inside one bundle would decode forever: the inner load gives none.
    verified_[i] = 2;
    try {
        if (decoder.streamed && !data_->path.empty()) {
            source.filePath = data_->path;
            source.fileOffset = data_->offset + e.offset;
        } else {
            source.payload = Payload(*data_, e, scratch);
        }
        asset = decoder.decode(source);
    } catch (const std::exception& ex) {
        Log::Error("The asset '" + e.name + "' (" + e.className + ") of " + Describe(data_) +
                   " cannot be decoded: " + DescribeException(ex));
    }
    // Reset after a failure too; left at 2, the entry would be skipped by every later LoadWhere. A
    // failed decode stores null below, so the next load tries again.
    verified_[i] = 1;
    // A name that the decoder has set is kept. The cast gives null for a failed load, which
    // therefore passes through here.
    if (auto* ba = dynamic_cast<BundleAsset*>(asset.Get()); ba && ba->name().empty()) ba->name(e.name);
    loaded_[i] = asset;
    return asset;
}

Ref<Object> Bundle::LoadWhere(std::string_view assetName, const std::function<bool(const Object&)>& accept,
                              const Reflect::TypeInfo* type) {
    auto& es = data_->index.entries;
    auto it = std::lower_bound(es.begin(), es.end(), assetName,
                               [](const BundleEntry& e, std::string_view n) { return e.name < n; });
    for (; it != es.end() && it->name == assetName; ++it) {
        auto i = static_cast<std::size_t>(it - es.begin());
        // State 2 breaks cycles: if A names B and B names A, loading A decodes B, whose request
        // for A skips it here and gets none. B is then kept in that form. Testing the type before
        // LoadEntry also avoids decoding a namesake of another class.
        if (verified_[i] == 2 || !Fits(i, type)) continue;
        Ref<Object> o = LoadEntry(i);
        if (o && (!accept || accept(*o))) return o;
    }
    return nullptr;
}

Ref<Object> Bundle::LoadAsset(std::string_view assetName, const Reflect::TypeInfo* type) {
    // The type is tested twice: Fits goes by the class in the index, while this test looks at the
    // object that the decoder really made.
    return LoadWhere(assetName, [type](const Object& o) { return !type || type->isInstance(&o); }, type);
}

// Entries that fail to load are left out, so the result can be shorter than the number of fitting
// entries.
std::vector<Ref<Object>> Bundle::LoadAllAssets(const Reflect::TypeInfo* type) {
    std::vector<Ref<Object>> out;
    for (std::size_t i = 0; i < loaded_.size(); ++i) {
        if (!Fits(i, type) || verified_[i] == 2) continue;
        if (Ref<Object> o = LoadEntry(i); o && (!type || type->isInstance(o.Get()))) out.push_back(o);
    }
    return out;
}

struct AssetRequest::Job final : BundleWork::Job {
    std::shared_ptr<BundleData> data;
    std::vector<std::size_t> entries;
    std::vector<std::uint8_t> streamed; // decided on the main thread: the decoders are its own
    std::vector<std::uint8_t> intact;
    void Run() override {
        // The three vectors run in parallel: streamed[k] and intact[k] belong to entries[k]. All
        // start as not intact.
        intact.assign(entries.size(), 0);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const BundleEntry& e = data->index.entries[entries[k]];
            try {
                intact[k] = (streamed[k] && !data->path.empty()) || PayloadIntact(*data, e);
            } catch (...) {
                intact[k] = 0; // the main thread reads it again and logs why
            }
        }
    }
};

Ref<AssetRequest> Bundle::LoadAssetAsync(std::string assetName, const Reflect::TypeInfo* type, int priority) {
    std::vector<std::size_t> picked;
    auto& es = data_->index.entries;
    // Collects every fitting entry of the name, not just the first, so that a damaged one can be
    // passed over in favour of the next.
    for (std::size_t i = 0; i < es.size(); ++i)
        if (es[i].name == assetName && Fits(i, type)) picked.push_back(i);
    auto job = std::make_shared<AssetRequest::Job>();
    job->data = data_;
    // A copy, since the request takes the list itself below and walks it in the same order as
    // intact.
    job->entries = picked;
    for (std::size_t i : picked)
        job->streamed.push_back(AssetDecoders::Find(data_->index.entries[i].className).streamed);
    return MakeRef<AssetRequest>(Ref<Bundle>(this), std::move(picked), job, priority);
}

Ref<AssetRequest> Bundle::LoadAllAssetsAsync(const Reflect::TypeInfo* type, int priority) {
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < data_->index.entries.size(); ++i)
        if (Fits(i, type)) picked.push_back(i);
    auto job = std::make_shared<AssetRequest::Job>();
    job->data = data_;
    job->entries = picked;
    for (std::size_t i : picked)
        job->streamed.push_back(AssetDecoders::Find(data_->index.entries[i].className).streamed);
    return MakeRef<AssetRequest>(Ref<Bundle>(this), std::move(picked), job, priority);
}

Ref<SceneRequest> Bundle::LoadSceneAsync(std::string sceneName, bool additive, int priority) {
    return MakeRef<SceneRequest>(LoadAssetAsync(sceneName, Reflect::TypeOf<Template>(), priority), sceneName,
                                 additive);
}

void Bundle::Unload(bool unloadAllLoadedObjects) {
    if (!IsAlive()) return;
    // The loaded list may hold the last reference, and erasing it would destroy this bundle in the
    // middle of the method.
    Ref<Bundle> keep(this);
    auto& all = Loaded();
    all.erase(std::remove(all.begin(), all.end(), keep), all.end());
    if (unloadAllLoadedObjects) {
        for (std::size_t i = 0; i < loaded_.size(); ++i) {
            // The slot is emptied before the asset ends, so code that runs during its unload does
            // not find it there.
            Ref<Object> o = std::exchange(loaded_[i], nullptr);
            if (!o) continue;
            const AssetDecoders::Decoder& d = AssetDecoders::Find(data_->index.entries[i].className);
            // A registered unload replaces BundleAsset::Unload, which is then not called from
            // here.
            if (d.unload)
                d.unload(*o);
            else if (auto* ba = dynamic_cast<BundleAsset*>(o.Get()))
                ba->Unload();
        }
    }
    // Without unloadAllLoadedObjects this merely lets go: assets held elsewhere live on, the
    // others are freed.
    loaded_.clear();
    MarkDestroyed();
}

// ---- requests

BundleRequest::BundleRequest(std::shared_ptr<Job> job, int priority)
    : job_(std::move(job))
    , priority_(priority) {
    // Set before queueing, so that the job enters the queue with its priority.
    job_->priority = priority;
    BundleWork::Queue(job_);
}

BundleRequest::~BundleRequest() = default;

void BundleRequest::priority(int p) {
    priority_ = p;
    if (job_) job_->priority = p;
}

// Runs once, after the job has run. Moving job_ out frees the job on return, and later priority
// changes no longer reach it.
void BundleRequest::Finish() {
    finished_ = true;
    auto job = std::move(job_);
    if (!job->result) {
        Log::Error(job->error);
        return;
    }
    bundle_ = Bundle::Open(std::move(job->result));
}

// Polling does the remaining work: the call that first sees the job done also opens the bundle.
bool BundleRequest::IsDone() {
    if (!finished_ && job_->Done()) Finish();
    return finished_;
}

Ref<Bundle> BundleRequest::bundle() {
    if (!finished_) {
        // The job must be complete before Finish reads its result, so asking early completes it
        // here.
        job_->Finish();
        Finish();
    }
    return bundle_;
}

AssetRequest::AssetRequest(Ref<Bundle> bundle, std::vector<std::size_t> entries, std::shared_ptr<Job> job,
                           int priority)
    : bundle_(std::move(bundle))
    , entries_(std::move(entries))
    , job_(std::move(job))
    , priority_(priority) {
    job_->priority = priority;
    BundleWork::Queue(job_);
}

AssetRequest::~AssetRequest() = default;

void AssetRequest::priority(int p) {
    priority_ = p;
    if (job_) job_->priority = p;
}

void AssetRequest::Finish() {
    // Set before decoding, because a decoder that polled this request would otherwise come in
    // again and use the emptied job_.
    finished_ = true;
    auto job = std::move(job_);
    if (!bundle_) return; // unloaded meanwhile: nothing to give
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        std::size_t i = entries_[k];
        // Only raises 0 to 1; overwriting a 2 would lift the cycle guard of an entry being
        // decoded. An entry that is not intact is checked again by LoadEntry, which logs the
        // reason.
        if (job->intact[k] && !bundle_->verified_[i]) bundle_->verified_[i] = 1;
        if (Ref<Object> o = bundle_->LoadEntry(i)) assets_.push_back(o);
    }
}

bool AssetRequest::IsDone() {
    if (!finished_ && job_->Done()) Finish();
    return finished_;
}

Ref<Object> AssetRequest::asset() {
    if (!finished_) {
        job_->Finish();
        Finish();
    }
    // Failed entries are not in assets_: if entries 3 and 4 were picked and 3 is damaged, this
    // gives the asset of 4.
    return assets_.empty() ? nullptr : assets_.front();
}

std::vector<Ref<Object>> AssetRequest::allAssets() {
    // Called only to finish the request; its return value is not needed.
    asset();
    return assets_;
}

SceneRequest::SceneRequest(Ref<AssetRequest> asset, std::string sceneName, bool additive)
    : asset_(std::move(asset))
    , wanted_(std::move(sceneName))
    , additive_(additive) {}

// The scene opens inside this call, the first time that the asset request is found done.
bool SceneRequest::IsDone() {
    if (!finished_ && asset_->IsDone()) Complete();
    return finished_;
}

void SceneRequest::Complete() {
    if (finished_) return;
    // Set before OpenScene, so that code run by the opening scene can poll this request without
    // opening it twice.
    finished_ = true;
    Ref<Template> scene = Cast<Template>(asset_->asset());
    // Lets go of the request and the bundle it holds; the local reference keeps the template alive
    // while it opens.
    asset_ = nullptr;
    if (!scene) {
        Log::Error("The scene '" + wanted_ + "' cannot be loaded: no bundle asset holds it");
        return;
    }
    try {
        scene->OpenScene(additive_);
        // Reached only when OpenScene did not throw, so a failed request is finished without this
        // name being set.
        sceneName_ = wanted_;
    } catch (const std::exception& e) {
        Log::Error("The scene '" + wanted_ + "' cannot be opened: " + DescribeException(e));
    }
}

} // namespace Engine

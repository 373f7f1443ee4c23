/*
 * Keeps a registry of named downloads and fetches them on one worker thread, so that callers only
 * add or drop records and read copies of them. Start and Dispose change the records under the
 * lock, queue a command and wake the worker, whose loop turns commands into transfers, drives
 * them, publishes progress and saves the registry. Bytes gather in a ".part" file that is renamed
 * into place once its length fits. A record and its job are matched by key and generation, so a
 * late result cannot land on a newer download of the same key. At start-up the registry is read
 * back and unfinished entries are queued again.
 */
#include "engine/io/download_service.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/io/curl_driver.h"
#include "engine/io/staged_file.h"
#include "engine/platform/folders.h"
#include "engine/scene/frame_loop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fmt/format.h>
#include <mutex>
#include <thread>

namespace Engine {
namespace fs = std::filesystem;

// These words are also what the registry stores, through Snapshot and StatusOfName. Changing one
// makes Load reject registries that hold the old word.
const char* DownloadStatusName(DownloadService::Status status) noexcept {
    switch (status) {
    case DownloadService::Status::Downloading:
        return "downloading";
    case DownloadService::Status::Done:
        return "done";
    case DownloadService::Status::Failed:
        return "failed";
    }
    // Reached only by a value outside the enum.
    return "?";
}

namespace {
using Status = DownloadService::Status;

// Time-outs of background transfers: generous, as the caller watches progress itself.
constexpr double ConnectTimeout = 30;
constexpr double ResponseTimeout = 60;
constexpr double ReadTimeout = 60;

// The inverse of DownloadStatusName, found by comparing with each name, so the two cannot drift
// apart. A new status must be added to this list too, or Load will refuse a registry that contains
// it.
std::optional<Status> StatusOfName(std::string_view name) {
    for (Status s : {Status::Downloading, Status::Done, Status::Failed})
        if (name == DownloadStatusName(s)) return s;
    return std::nullopt;
}

// Keeps a key usable as a relative file path below the root: "maps/a.bin" passes, while "", "/a",
// "maps/" and "a/../b" throw. Both slashes count as separators on every platform. Start applies it
// to new keys and Load to those read from disk.
void CheckKey(std::string_view key) {
    auto refuse = [&](const char* why) {
        throw ArgumentError(fmt::format("\"{}\" cannot name a download: {}", key, why));
    };
    // Must come first: front() and back() below are undefined on an empty view. refuse always
    // throws, so no check runs after a failed one.
    if (key.empty()) refuse("it is empty");
    if (key.front() == '/' || key.front() == '\\') refuse("it is absolute");
    if (key.back() == '/' || key.back() == '\\') refuse("it names a folder");
    std::string_view rest = key;
    while (true) {
        std::size_t slash = rest.find_first_of("/\\");
        std::string_view step = rest.substr(0, slash);
        // Compares a whole step, so "a..b" is allowed. The last step, which has no slash after it,
        // is tested before the loop breaks.
        if (step == "..") refuse("it climbs out of the folder");
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
}

// Gives -1 when the length cannot be had, as for a missing file, which keeps "no file" apart from
// an empty one. Callers that just want a byte count clamp it to 0.
std::int64_t FileLength(const fs::path& path) {
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(n);
}

fs::path PartOf(const fs::path& destination) {
    fs::path part = destination;
    // += appends to the name without a separator: "maps/a.bin" becomes "maps/a.bin.part". With /=
    // it would name a file inside a folder "a.bin".
    part += ".part";
    return part;
}

// The validator of the answer that a ".part" began with: "<destination>.part.validator". It
// lives beside the ".part" rather than in the registry, so that a download disposed and
// started again still resumes with it.
fs::path ValidatorOf(const fs::path& part) {
    fs::path file = part;
    file += ".validator";
    return file;
}

// What identifies this version of the file: a strong ETag, else Last-Modified; a weak ETag
// cannot vouch for the bytes of a range.
std::string ValidatorIn(const HttpResponse& head) {
    // A weak tag such as W/"5" falls through to the date; an empty result means that the answer
    // offers nothing to resume by.
    if (auto tag = head.Header("ETag"); tag && !tag->empty() && !tag->starts_with("W/")) return *tag;
    if (auto date = head.Header("Last-Modified"); date && !date->empty()) return *date;
    return {};
}

// Removes the bytes and their validator together, since the validator has no meaning without them.
// Errors are ignored, and a file that is already absent is not one.
void RemovePart(const fs::path& part) {
    std::error_code ec;
    fs::remove(part, ec);
    fs::remove(ValidatorOf(part), ec);
}

// A file sink that keeps the validator of the answer its bytes came from beside the ".part",
// so a later resume asks for the rest of that same file only (If-Range). When the file has
// changed, the server answers with the whole new file, which the file sink writes from byte 0.
class PartSink final : public HttpBodySink {
public:
    PartSink(fs::path part, std::int64_t resumeFrom)
        : file(part, resumeFrom)
        , validator_(ValidatorOf(part)) {}

    void Begin(const HttpResponse& head) override {
        // Goes first because the offset tested next is the one the file sink settles on for this
        // answer, which may be 0 even though a resume was asked for.
        file.Begin(head);
        if (file.Offset() != 0) return; // appended to the bytes that the validator vouches for
        std::error_code ec;
        const std::string validator = ValidatorIn(head);
        if (validator.empty()) {
            // The file now starts over with bytes of this answer. A validator left from the
            // previous answer would vouch for the wrong bytes at the next resume.
            fs::remove(validator_, ec);
            return;
        }
        StagedFile out(validator_);
        out.Write(validator);
        out.Commit();
    }
    void Write(std::string_view bytes) override { file.Write(bytes); }
    void End(const HttpResponse& result) override { file.End(result); }

    // Public because the worker reads Offset() and Written() from it, for progress in Run and for
    // the final count in EndJob.
    HttpFileSink file;

private:
    fs::path validator_;
};
} // namespace

// State shared between the callers' threads and the worker. Fields marked as guarded need the
// lock; the methods that take it themselves must not be called with it held, as std::mutex is not
// recursive.
struct DownloadService::State {
    struct Command {
        enum Kind { Begin, End } kind;
        std::string key;
        // An End carries 0 here and goes by key alone. That suffices because commands run in
        // order: in Begin, End, Begin for one key, the End meets just the job of the first Begin.
        std::uint64_t generation; // of the record that a Begin is for
    };
    // What the worker keeps for a running transfer.
    struct Job {
        std::string key;
        std::uint64_t generation;
        std::string url;
        std::int64_t expectedSize;
        fs::path destination;
        std::shared_ptr<PartSink> sink;
        // Length of the ".part" when the job began. It stands in for the sink's own offset in
        // progress reports until the sink has one.
        std::int64_t offset;
        std::shared_ptr<IoDetail::CurlTransfer> transfer;
    };

    // Both paths are set by the constructor before the worker starts and stay unchanged, so they
    // are read without the lock.
    fs::path root;
    fs::path registry;

    mutable std::mutex lock;
    std::condition_variable written;
    std::vector<Download> records;         // guarded
    // Runs parallel to records: entry i belongs to records[i], so each insertion, erasure and
    // clear must touch both vectors.
    std::vector<std::uint64_t> generation; // per record: which Start made it; guarded
    std::uint64_t nextGeneration = 1;      // guarded
    std::deque<Command> commands;          // guarded
    // A counter rather than a flag, so that Flush can wait for the changes made up to its call,
    // and a change made during a save is still seen as unsaved.
    std::uint64_t changes = 0;             // registry changes made; guarded
    std::uint64_t savedChanges = 0;        // changes on disk; guarded
    bool saveFailed = false;               // guarded
    bool stopping = false;                 // guarded

    std::unique_ptr<IoDetail::CurlDriver> driver;
    std::thread worker;
    std::vector<Job> jobs; // worker only

    Download* FindRecord(std::string_view key) {
        for (auto& r : records)
            if (r.key == key) return &r;
        return nullptr;
    }
    // Gives records.size() when the key is absent; callers must test for that before indexing.
    std::size_t IndexOf(std::string_view key) const {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].key == key) return i;
        return records.size();
    }

    void Load();
    void Run();
    void BeginJob(const std::string& key, std::uint64_t gen);
    void EndJob(Job& job);
    void Settle(const std::string& key, std::uint64_t gen, Status status, std::int64_t received,
                std::int64_t total, std::string error);
    void SaveIfChanged();
    std::string Snapshot() const; // under lock
};

// Rebuilds records, generations and Begin commands from the registry. It takes no lock because the
// constructor calls it before the worker exists. Failed entries are loaded but not queued, so they
// stay failed until disposed and started again.
void DownloadService::State::Load() {
    // Files that an earlier process was writing when it was killed.
    std::error_code ec;
    std::string prefix = registry.filename().string() + ".new-";
    for (const auto& entry : fs::directory_iterator(registry.parent_path(), ec))
        if (entry.path().filename().string().starts_with(prefix)) fs::remove(entry.path(), ec);
    fs::path staged = registry;
    staged += StagedFile::Suffix;
    fs::remove(staged, ec);

    if (!fs::exists(registry, ec)) return;
    try {
        Json doc = Json::Parse(ReadFile(registry));
        for (const Json& item : doc["downloads"].Elements()) {
            Download d;
            d.key = item["key"].AsString();
            d.url = item["url"].AsString();
            d.expectedSize = item["size"].AsInt64();
            auto status = StatusOfName(item["status"].AsString());
            if (!status) throw FormatError("unknown status");
            d.status = *status;
            d.error = item["error"].AsString(std::string());
            CheckKey(d.key);
            // For a key listed twice the first entry wins; keys must stay unique because lookups
            // stop at the first match.
            if (FindRecord(d.key)) continue;
            fs::path dest = root / d.key;
            // Renamed into its place whole by a process that was killed before it saved the
            // status: done, not fetched again.
            if (d.status == Status::Downloading && d.expectedSize > 0 && FileLength(dest) == d.expectedSize &&
                FileLength(PartOf(dest)) < 0) {
                d.status = Status::Done;
                // Counts as a change so that the worker's first save records the corrected status.
                ++changes;
            }
            if (d.status == Status::Done) {
                // Byte counts are not stored in the registry; they come from the files. With an
                // expected size of 1000 and a ".part" of 400 bytes, an unfinished entry gets
                // received 400 and total 1000.
                d.received = d.total = std::max<std::int64_t>(FileLength(dest), 0);
                d.progress = 1;
            } else {
                d.received = std::max<std::int64_t>(FileLength(PartOf(dest)), 0);
                d.total = d.expectedSize > 0 ? d.expectedSize : -1;
                d.progress = d.total > 0 ? ProgressRatio(d.received, d.total) : 0;
            }
            records.push_back(std::move(d));
            generation.push_back(nextGeneration++);
            if (records.back().status == Status::Downloading)
                commands.push_back({Command::Begin, records.back().key, generation.back()});
        }
    } catch (const Error& e) {
        // The error may strike after some entries were added, so the three containers are emptied
        // together. A leftover command or generation would no longer match any record.
        records.clear();
        generation.clear();
        commands.clear();
        fs::path aside;
        try {
            aside = SetFileAside(registry);
        } catch (const Error&) {
        }
        Log::Error(fmt::format("the download registry {} cannot be read ({}); it was set aside as {}",
                               registry.string(), e.Message(), aside.string()));
    }
}

// Turns the records into the text that Load reads. Progress is left out, which is why a growing
// ".part" causes no registry writes.
std::string DownloadService::State::Snapshot() const {
    Json list = Json::Array();
    for (const auto& d : records) {
        Json item = Json::Object();
        item.Set("key", d.key);
        item.Set("url", d.url);
        item.Set("size", d.expectedSize);
        item.Set("status", DownloadStatusName(d.status));
        if (!d.error.empty()) item.Set("error", d.error);
        list.Push(std::move(item));
    }
    Json doc = Json::Object();
    doc.Set("downloads", std::move(list));
    return doc.Dump(1);
}

void DownloadService::State::SaveIfChanged() {
    std::string text;
    std::uint64_t upTo;
    {
        // The text is made under the lock but written to disk after it is released, so Start, Find
        // and the others do not wait for the disk.
        std::lock_guard l(lock);
        if (changes == savedChanges) return;
        text = Snapshot();
        upTo = changes;
    }
    bool ok = true;
    try {
        // Beside and renamed, so a kill never damages it, but not flushed to the disk: a flush
        // after every change stalled the transfers behind the disk's cache. What a power cut
        // may lose is the newest status of a download, and the flow finds whole files on disk.
        StagedFile out(registry);
        out.Write(text);
        out.Commit();
    } catch (const Error& e) {
        ok = false;
        Log::Error("the download registry cannot be saved: " + e.Message());
    }
    std::lock_guard l(lock);
    // Takes the count from the time of the snapshot: if changes was 5 then and is 6 now, the next
    // call saves again. It advances after a failure as well, so that Flush wakes and reads the
    // outcome from saveFailed.
    savedChanges = upTo;
    saveFailed = !ok;
    written.notify_all();
}

// Publishes how a download ended and wakes WaitForEnd. The added change makes the worker save the
// new status at its next SaveIfChanged. Takes the lock itself.
void DownloadService::State::Settle(const std::string& key, std::uint64_t gen, Status status,
                                    std::int64_t received, std::int64_t total, std::string error) {
    std::lock_guard l(lock);
    std::size_t i = IndexOf(key);
    if (i == records.size() || generation[i] != gen) return; // disposed meanwhile
    Download& d = records[i];
    d.status = status;
    d.received = received;
    d.total = total;
    d.progress = status == Status::Done ? 1.f : (total >= 0 ? ProgressRatio(received, total) : 0.f);
    d.error = std::move(error);
    ++changes;
    written.notify_all();
}

// Prepares the files and starts the transfer on the worker thread. Failures become a Failed record
// instead of leaving the function, since an exception escaping the thread would end the process.
void DownloadService::State::BeginJob(const std::string& key, std::uint64_t gen) {
    std::string url;
    std::int64_t size;
    {
        std::lock_guard l(lock);
        std::size_t i = IndexOf(key);
        // Drops a Begin whose record was disposed, or disposed and started again, before the
        // worker reached it; the newer record has its own Begin in the queue.
        if (i == records.size() || generation[i] != gen) return;
        url = records[i].url;
        size = records[i].expectedSize;
    }
    fs::path dest = root / key;
    fs::path part = PartOf(dest);
    std::int64_t offset = 0;
    try {
        CreateFolders(dest.parent_path());
        std::error_code ec;
        fs::path staged = ValidatorOf(part);
        staged += StagedFile::Suffix; // left by a kill
        fs::remove(staged, ec);
        // A file from an earlier download of this key goes before the fetch, so what stands at the
        // destination later is this download's result. Removing a missing file sets no error.
        fs::remove(dest, ec);
        if (ec) throw IoError(fmt::format("cannot delete {}: {}", dest.string(), ec.message()));
        if (size <= 0) {
            // With no expected size there is no telling whether a ".part" is whole, so the fetch
            // starts from byte 0.
            RemovePart(part);
        } else {
            offset = std::max<std::int64_t>(FileLength(part), 0);
            // With 1000 of 1000 bytes present, a range from 1000 would lie past the end, so only
            // the rename is left to do. With 400 the request asks from byte 400; with 1200 the
            // ".part" cannot be this file and is dropped.
            if (offset == size) {
                // Whole already: an earlier run got every byte but not the rename.
                fs::rename(part, dest);
                fs::remove(ValidatorOf(part), ec);
                Settle(key, gen, Status::Done, size, size, {});
                return;
            }
            if (offset > size) {
                RemovePart(part);
                offset = 0;
            }
        }
    } catch (const std::exception& e) {
        // Catches std::exception because the throwing fs::rename reports through
        // std::filesystem::filesystem_error, a standard type.
        Settle(key, gen, Status::Failed, 0, size > 0 ? size : -1, DescribeException(e));
        return;
    }

    HttpRequest request;
    request.url = url;
    request.rangeFrom = offset > 0 ? offset : -1;
    if (offset > 0) {
        // Only the rest of the file these bytes came from; a file published anew since comes whole.
        std::string validator;
        try {
            validator = ReadFile(ValidatorOf(part));
        } catch (const IoError&) {
        }
        if (!validator.empty()) request.headers.emplace_back("If-Range", validator);
    }
    request.connectTimeout = ConnectTimeout;
    request.responseTimeout = ResponseTimeout;
    request.readTimeout = ReadTimeout;
    // Shared by the request and the job, so EndJob can still ask the sink what it wrote.
    auto sink = std::make_shared<PartSink>(part, offset);
    request.sink = sink;
    try {
        auto transfer =
            std::make_shared<IoDetail::CurlTransfer>(std::move(request), IoDetail::CurrentConfig());
        driver->Add(transfer);
        jobs.push_back(Job{key, gen, url, size, dest, std::move(sink), offset, std::move(transfer)});
    } catch (const std::exception& e) {
        Settle(key, gen, Status::Failed, offset, size > 0 ? size : -1, DescribeException(e));
    }
}

// Decides the outcome of a finished transfer and settles its record. The caller erases the job
// afterwards. Where the ".part" is kept on failure, a later Start with a known size can go on from
// it.
void DownloadService::State::EndJob(Job& job) {
    const HttpResponse& r = job.transfer->Response();
    fs::path part = PartOf(job.destination);
    std::int64_t have = std::max<std::int64_t>(FileLength(part), 0);
    std::int64_t total = job.expectedSize > 0 ? job.expectedSize : -1;
    std::error_code ec;
    if (!r.Completed()) {
        Settle(job.key, job.generation, Status::Failed, have, total, r.Describe());
        return;
    }
    if (r.status == 416) RemovePart(part); // the server has no such range: start afresh next time
    if (!r.IsSuccess()) {
        Settle(job.key, job.generation, Status::Failed, r.status == 416 ? 0 : have, total,
               fmt::format("{} ({})", r.Describe(), r.url));
        return;
    }
    const HttpFileSink& file = job.sink->file;
    if (file.Offset() < 0) RemovePart(part); // an empty success wrote no file
    // Counts the bytes in front as well: a resume at 400 that wrote 600 gives 1000. If the server
    // sent the whole file instead, the offset is 0 and Written() alone is the length.
    have = file.Offset() < 0 ? 0 : file.Offset() + file.Written();
    // At 900 of 1000 the ".part" stays for a resume; at 1200 it is removed and 0 reported, as more
    // bytes than expected cannot be continued. Without an expected size the length is not checked.
    if (job.expectedSize > 0 && have != job.expectedSize) {
        if (have > job.expectedSize) RemovePart(part);
        Settle(job.key, job.generation, Status::Failed, have > job.expectedSize ? 0 : have, total,
               fmt::format("{} bytes arrived of {} ({})", have, job.expectedSize, job.url));
        return;
    }
    try {
        if (file.Offset() < 0) {
            // No ".part" exists to rename after an empty success, so an empty file is created to
            // stand as the result.
            WriteFileAtomically(job.destination, {});
        } else {
            // The rename comes before the validator's removal: if it throws, both files remain,
            // and with a known size a later Start finds the ".part" whole and just renames it.
            fs::rename(part, job.destination);
            fs::remove(ValidatorOf(part), ec);
        }
    } catch (const std::exception& e) {
        Settle(job.key, job.generation, Status::Failed, have, total, DescribeException(e));
        return;
    }
    Settle(job.key, job.generation, Status::Done, have, have, {});
}

// The worker's loop: take commands, drive transfers, settle those that ended, publish progress,
// save, wait. Jobs and transfers are touched on this thread, so they need no lock.
void DownloadService::State::Run() {
    for (;;) {
        std::deque<Command> taken;
        bool stop;
        {
            std::lock_guard l(lock);
            // Swapping empties the queue in one short locked step. The commands must run unlocked,
            // because BeginJob and Settle take the same lock.
            taken.swap(commands);
            stop = stopping;
        }
        if (stop) break;
        for (const Command& c : taken) {
            if (c.kind == Command::End) {
                for (auto it = jobs.begin(); it != jobs.end();) {
                    if (it->key == c.key) {
                        driver->Cancel(*it->transfer, HttpError::Aborted, "disposed");
                        it = jobs.erase(it);
                    } else {
                        ++it;
                    }
                }
            } else {
                BeginJob(c.key, c.generation);
            }
        }
        auto ended = driver->Perform();
        for (auto& transfer : ended) {
            auto it =
                std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.transfer == transfer; });
            // A transfer without a job was cancelled by an End command; its record is gone, so
            // there is nothing to settle.
            if (it == jobs.end()) continue;
            EndJob(*it);
            jobs.erase(it);
        }
        {
            std::lock_guard l(lock);
            for (const Job& job : jobs) {
                std::size_t i = IndexOf(job.key);
                if (i == records.size() || generation[i] != job.generation) continue;
                Download& d = records[i];
                HttpProgress p = job.transfer->Progress();
                const HttpFileSink& file = job.sink->file;
                // The sink's offset replaces the planned one as soon as it is known. A resume
                // planned at 400 that the server answers with the whole file then counts from 0.
                std::int64_t base = file.Offset() >= 0 ? file.Offset() : job.offset;
                d.received = base + file.Written();
                if (job.expectedSize > 0)
                    d.total = job.expectedSize;
                else if (p.expected >= 0)
                    d.total = base + p.expected;
                // Held below 1 while the job runs, so that a progress of 1 comes with the status
                // Done, after the rename.
                d.progress = d.total >= 0 ? std::min(ProgressRatio(d.received, d.total), 0.999f) : 0.f;
            }
        }
        SaveIfChanged();
        // The short wait keeps progress fresh while jobs run. When idle a longer one will do, as
        // Start, Dispose and Flush cut it short with Wakeup.
        driver->Wait(jobs.empty() ? 1.0 : 0.1);
    }
    // Unfinished downloads stay registered as they are; the next service resumes them.
    jobs.clear();
    // Saves changes made since the last turn, such as a Start just before the stop; its command is
    // lost, but Load queues it again from the registry.
    SaveIfChanged();
}

// The order matters: Load fills the records without a lock and the worker uses the driver at once,
// so both must be finished before the thread starts.
DownloadService::DownloadService(fs::path root, fs::path registry)
    : state_(std::make_unique<State>()) {
    state_->root = std::move(root);
    state_->registry = std::move(registry);
    state_->Load();
    auto started = std::chrono::steady_clock::now();
    state_->driver = std::make_unique<IoDetail::CurlDriver>(
        [started] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        },
        IoDetail::MaxConnectionsPerHost(*IoDetail::CurrentConfig()));
    state_->worker = std::thread([s = state_.get()] { s->Run(); });
}

// The worker is woken so it sees the flag without sitting out its wait, then joined. The driver
// goes last because the worker uses it until it returns.
DownloadService::~DownloadService() {
    {
        std::lock_guard l(state_->lock);
        state_->stopping = true;
    }
    state_->driver->Wakeup();
    state_->worker.join();
    state_->driver.reset();
}

namespace {
std::unique_ptr<DownloadService>& AppService() {
    static std::unique_ptr<DownloadService> service;
    return service;
}
std::mutex g_appServiceLock;
} // namespace

// Creates the service on first use and again after a release. The reference stays valid until
// ReleaseInstance. The quit hook is added once, however often the service is created anew.
DownloadService& DownloadService::Instance() {
    std::lock_guard l(g_appServiceLock);
    auto& service = AppService();
    if (!service) {
        fs::path folder = Folders::Persistent();
        service = std::make_unique<DownloadService>(folder, folder / "downloads.json");
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            FrameLoop::Quitting().Add([] { ReleaseInstance(); });
        }
    }
    return *service;
}

void DownloadService::ReleaseInstance() {
    std::unique_ptr<DownloadService> old;
    {
        std::lock_guard l(g_appServiceLock);
        // Moved out under the lock but destroyed after it, at the end of the function, so joining
        // the worker does not hold up other users of the lock.
        old = std::move(AppService());
    }
}

// Returns false for any key already registered, including a finished or failed one; such a key has
// to be disposed first. An expected size of 0 or less means unknown, shown as a total of -1.
bool DownloadService::Start(std::string_view url, std::string_view key, std::int64_t expectedSize) {
    if (url.empty()) throw ArgumentError("a download needs an address");
    CheckKey(key);
    {
        std::lock_guard l(state_->lock);
        if (state_->FindRecord(key)) return false;
        Download d;
        d.key = std::string(key);
        d.url = std::string(url);
        d.expectedSize = std::max<std::int64_t>(expectedSize, 0);
        d.total = d.expectedSize > 0 ? d.expectedSize : -1;
        state_->records.push_back(std::move(d));
        state_->generation.push_back(state_->nextGeneration++);
        state_->commands.push_back({State::Command::Begin, std::string(key), state_->generation.back()});
        ++state_->changes;
    }
    state_->driver->Wakeup();
    return true;
}

bool DownloadService::IsRegistered(std::string_view key) const {
    std::lock_guard l(state_->lock);
    return state_->FindRecord(key) != nullptr;
}

std::optional<DownloadService::Download> DownloadService::Find(std::string_view key) const {
    std::lock_guard l(state_->lock);
    if (const Download* d = state_->FindRecord(key)) return *d;
    return std::nullopt;
}

std::vector<DownloadService::Download> DownloadService::List() const {
    std::lock_guard l(state_->lock);
    return state_->records;
}

// Forgets the record at once, while the worker cancels the transfer later. No files are deleted
// here, so a later Start can use the ".part".
void DownloadService::Dispose(std::string_view key) {
    {
        std::lock_guard l(state_->lock);
        std::size_t i = state_->IndexOf(key);
        if (i == state_->records.size()) return;
        state_->records.erase(state_->records.begin() + static_cast<std::ptrdiff_t>(i));
        state_->generation.erase(state_->generation.begin() + static_cast<std::ptrdiff_t>(i));
        state_->commands.push_back({State::Command::End, std::string(key), 0});
        ++state_->changes;
    }
    state_->driver->Wakeup();
}

void DownloadService::DisposeAll() {
    {
        std::lock_guard l(state_->lock);
        // Queued before the records are cleared, since the keys come from them.
        for (const auto& d : state_->records) state_->commands.push_back({State::Command::End, d.key, 0});
        state_->records.clear();
        state_->generation.clear();
        ++state_->changes;
    }
    state_->driver->Wakeup();
}

fs::path DownloadService::PathOf(std::string_view key) const {
    return state_->root / std::string(key);
}

const fs::path& DownloadService::Root() const noexcept {
    return state_->root;
}

// Returns early when the download ends or its record disappears. After the time runs out the copy
// may still say Downloading; an unknown key gives nullopt without waiting. Dispose does not notify
// by itself: the save that follows its change does.
std::optional<DownloadService::Download> DownloadService::WaitForEnd(std::string_view key, double seconds) {
    std::unique_lock l(state_->lock);
    auto ended = [&] {
        const Download* d = state_->FindRecord(key);
        return !d || d->status != Status::Downloading;
    };
    state_->written.wait_for(l, std::chrono::duration<double>(seconds), ended);
    if (const Download* d = state_->FindRecord(key)) return *d;
    return std::nullopt;
}

// Waits for the changes made before the call; later ones do not prolong it. The result is that of
// the latest save.
bool DownloadService::Flush() {
    std::unique_lock l(state_->lock);
    std::uint64_t wanted = state_->changes;
    state_->driver->Wakeup();
    state_->written.wait(l, [&] { return state_->savedChanges >= wanted || state_->stopping; });
    return !state_->saveFailed;
}

} // namespace Engine

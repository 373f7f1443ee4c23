/*
 * Keeps typed settings in memory and stores them in one SQLite file. Opening reads the whole table
 * into a map; from then on getters use only that map, and setters and deletes change it and note
 * the change as pending. Save writes the pending changes in one transaction, and the destructor
 * saves too. Damage is raised as Damaged and handled inside the store by setting the file aside
 * and starting a new one, while other SQLite failures leave it as IoError. One mutex per store
 * guards the maps and the connection.
 */
#include "engine/platform/preferences.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/platform/folders.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <variant>

namespace Engine {
namespace fs = std::filesystem;

namespace {

// Marks our files among other SQLite files ("KVPF").
constexpr int kApplicationId = 0x4B565046;
// OpenFile treats a file with any other number as damaged, so raising this sets existing stores
// aside unless code to convert them is added.
constexpr int kFormatVersion = 1;
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// The value column has no declared type, so SQLite keeps what was bound: text, integer, real.
enum Kind : int { kString = 0, kInt = 1, kFloat = 2 };
using Value = std::variant<std::string, int, float>;

// A file that is not a sound preference store; the store sets it aside and starts again.
struct Damaged {
    std::string reason;
};

// Extended codes keep the primary code in their low byte. SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, which is SQLITE_CORRUPT; without the mask it would pass for an ordinary I/O failure.
bool IsDamageCode(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

// Owns one prepared statement and turns SQLite's result codes into exceptions. Its destructor
// finalizes the statement during unwinding, so by the time a Damaged handler closes the
// connection, no statement is left open on it.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : db_(db) {
        // If this throws, the destructor does not run, but nothing leaks: SQLite leaves stmt_ null
        // when preparing fails.
        Check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr));
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    /// True while there is a row.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Check(rc);
        return false;
    }
    void Run() {
        while (Step()) {
        }
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    void Bind(int i, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the view need only last for this call.
        // The explicit length means that no terminator is needed.
        Check(sqlite3_bind_text64(stmt_, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void Bind(int i, int value) { Check(sqlite3_bind_int(stmt_, i, value)); }
    void Bind(int i, double value) { Check(sqlite3_bind_double(stmt_, i, value)); }
    sqlite3_stmt* Get() const noexcept { return stmt_; }

    // The choice of exception decides the file's fate: Damaged gets it set aside, while IoError,
    // for example for a full disk or a lock held too long, leaves it where it is.
    void Check(int rc) const {
        if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
        if (IsDamageCode(rc)) throw Damaged{sqlite3_errstr(rc)};
        throw IoError(fmt::format("preference store: {}", sqlite3_errmsg(db_)));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    Statement(db, sql).Run();
}

// Gives 0 when the query returns no row.
long long QueryInt(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    return s.Step() ? sqlite3_column_int64(s.Get(), 0) : 0;
}

std::string QueryText(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    if (!s.Step()) return {};
    const unsigned char* text = sqlite3_column_text(s.Get(), 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Expects the column order of LoadAll's query: key, kind, value. Kind and storage type must agree,
// or the whole file counts as damaged.
Value ReadValue(sqlite3_stmt* row) {
    const int kind = sqlite3_column_int(row, 1);
    const int type = sqlite3_column_type(row, 2);
    switch (kind) {
    case kString:
        if (type == SQLITE_TEXT) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, 2)));
        }
        break;
    case kInt:
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(row, 2);
            // The column holds 64-bit integers. A stored 3000000000 does not fit an int, so it
            // falls through to Damaged instead of being cut short.
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return static_cast<int>(v);
        }
        break;
    case kFloat:
        // SQLite stores a NaN as NULL.
        if (type == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
        if (type == SQLITE_FLOAT) return static_cast<float>(sqlite3_column_double(row, 2));
        break;
    }
    throw Damaged{"a value of an unknown kind"};
}

} // namespace

// The store's state and file handling. These methods do not lock, apart from Put and Get; callers
// of Save hold the mutex, and Open runs in the constructor before the store can be shared.
struct PreferenceStore::Impl {
    fs::path path;
    mutable std::mutex mutex;
    sqlite3* db = nullptr;
    std::map<std::string, Value, std::less<>> values;
    // Changes since the last Save: a value to write, or none for a deleted key.
    std::map<std::string, std::optional<Value>, std::less<>> pending;
    // Set by DeleteAll: the next Save empties the table first, so pending then holds only what was
    // set after the wipe.
    bool pendingWipe = false;

    ~Impl() { Close(); }

    void Close() noexcept {
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    void Open() {
        values.clear();
        try {
            OpenFile();
            LoadAll();
        } catch (const Damaged& d) {
            // LoadAll may have read some rows before it met the damage; they are dropped so that
            // the store starts empty, like its new file.
            values.clear();
            SetAside(d.reason);
            OpenFresh();
        }
    }

    // After setting a file aside: a new file cannot be damaged, so any complaint is a failure.
    void OpenFresh() {
        try {
            OpenFile();
        } catch (const Damaged& d) {
            Close();
            throw IoError(fmt::format("cannot create the preference store {}: {}", path.string(), d.reason));
        }
    }

    void OpenFile() {
        Close();
        // NOMUTEX turns off SQLite's own locking of the connection, so the store's mutex has to
        // cover each use of it.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails. The message belongs
            // to it, so it is copied before Close.
            std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            Close();
            throw IoError(fmt::format("cannot open the preference store {}: {}", path.string(), why));
        }
        sqlite3_extended_result_codes(db, 1);
        // Waits up to five seconds for another connection's lock before SQLite reports the file as
        // busy.
        sqlite3_busy_timeout(db, 5000);
        // SQLite reads the file only on the first query, so a file that is no database shows up
        // here as Damaged. A new or empty file has no schema entries and gets the table; any other
        // must carry our two marks. Both are checked before the journal mode is set, so a foreign
        // file is not switched to a write-ahead log.
        if (QueryInt(db, "SELECT count(*) FROM sqlite_schema") == 0) {
            CreateSchema();
        } else {
            if (QueryInt(db, "PRAGMA application_id") != kApplicationId)
                throw Damaged{"not a preference store"};
            if (QueryInt(db, "PRAGMA user_version") != kFormatVersion)
                throw Damaged{"a preference store of another format"};
        }
        // Write-ahead log with a sync at every commit: a committed Save survives a kill and a
        // power cut, and other processes may read while this one writes.
        if (QueryText(db, "PRAGMA journal_mode=WAL") != "wal")
            throw IoError(
                fmt::format("the preference store {} cannot keep a write-ahead log", path.string()));
        Exec(db, "PRAGMA synchronous=FULL");
    }

    void CreateSchema() {
        // Table and marks are committed together. If they were not, a kill in between could leave
        // a table without its marks, and the next start would set that file aside.
        Exec(db, "BEGIN IMMEDIATE");
        try {
            Exec(db, kCreateTable);
            Exec(db, fmt::format("PRAGMA application_id={}", kApplicationId).c_str());
            Exec(db, fmt::format("PRAGMA user_version={}", kFormatVersion).c_str());
            Exec(db, "COMMIT");
        } catch (...) {
            // Called directly because Exec would throw if the rollback failed and so replace the
            // error being handled.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void LoadAll() {
        // Runs before any row is read, and a failure throws away the whole file rather than single
        // rows.
        if (QueryText(db, "PRAGMA quick_check") != "ok") throw Damaged{"it fails its integrity check"};
        Statement rows(db, "SELECT key, kind, value FROM prefs");
        while (rows.Step()) {
            auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.Get(), 0));
            if (!key) throw Damaged{"a key that is not text"};
            values.insert_or_assign(
                std::string(key, static_cast<std::size_t>(sqlite3_column_bytes(rows.Get(), 0))),
                ReadValue(rows.Get()));
        }
    }

    void SetAside(const std::string& reason) {
        // The connection must be closed before its files are renamed.
        Close();
        fs::path aside = SetFileAside(path);
        // The log and the index belong to the damaged file; a new file must not pick them up.
        std::error_code ec;
        fs::path wal = path;
        wal += "-wal";
        fs::path asideWal = aside;
        asideWal += "-wal";
        // The log can hold commits that have not reached the main file yet. SQLite looks for it
        // under the database's name plus "-wal", so it is renamed to match.
        if (fs::exists(wal, ec)) fs::rename(wal, asideWal, ec);
        fs::path shm = path;
        shm += "-shm";
        fs::remove(shm, ec);
        Log::Error(fmt::format("The preference store {} cannot be used ({}); it was set aside as {} and the "
                               "settings start from their defaults",
                               path.string(), reason, aside.filename().string()));
    }

    void WritePending() {
        Exec(db, "BEGIN IMMEDIATE");
        try {
            // The wipe must come before the loop. After SetInt("a", 1), DeleteAll and SetInt("b",
            // 2), pending holds only b; wiping last would delete b as well.
            if (pendingWipe) Exec(db, "DELETE FROM prefs");
            Statement put(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
            Statement erase(db, "DELETE FROM prefs WHERE key = ?1");
            for (const auto& [key, value] : pending) {
                if (!value) {
                    erase.Bind(1, key);
                    erase.Run();
                    continue;
                }
                put.Bind(1, key);
                std::visit(
                    [&](const auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, std::string>) {
                            put.Bind(2, static_cast<int>(kString));
                            put.Bind(3, std::string_view(v));
                        } else if constexpr (std::is_same_v<T, int>) {
                            put.Bind(2, static_cast<int>(kInt));
                            put.Bind(3, v);
                        } else {
                            put.Bind(2, static_cast<int>(kFloat));
                            put.Bind(3, static_cast<double>(v));
                        }
                    },
                    *value);
                put.Run();
            }
            Exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void Save() {
        if (pending.empty() && !pendingWipe) return;
        try {
            WritePending();
        } catch (const Damaged& d) {
            // The file broke under us; everything it should hold is in memory, so write it anew.
            SetAside(d.reason);
            OpenFresh();
            // The new file is empty, so it needs every value and not just the recent changes.
            // Deletions and a wipe have nothing left to act on and are dropped.
            pending.clear();
            for (const auto& [key, value] : values) pending.emplace(key, value);
            pendingWipe = false;
            try {
                WritePending();
            } catch (const Damaged& again) {
                throw IoError(
                    fmt::format("cannot save the preference store {}: {}", path.string(), again.reason));
            }
        }
        // An IoError from the first WritePending skips these lines, so the changes stay noted for
        // a later Save.
        pending.clear();
        pendingWipe = false;
    }

    void Put(std::string_view key, Value value) {
        std::lock_guard lock(mutex);
        // The value is copied here and moved on the next line; the other way round, values would
        // get an emptied string. Each key keeps only its last change, so setting it twice before a
        // Save writes one row, and setting it after a delete replaces the delete.
        values.insert_or_assign(std::string(key), value);
        pending.insert_or_assign(std::string(key), std::move(value));
    }

    template <class T>
    T Get(std::string_view key, T fallback) const {
        std::lock_guard lock(mutex);
        auto it = values.find(key);
        if (it == values.end()) return fallback;
        // Types are not converted: a key set with SetInt("a", 3) gives GetFloat its fallback, not
        // 3.0.
        const T* v = std::get_if<T>(&it->second);
        return v ? *v : fallback;
    }
};

PreferenceStore::PreferenceStore(const fs::path& path)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->Open();
}

// An exception leaving a destructor would end the program, so a failed save is only logged. The
// connection closes afterwards, when impl_ is destroyed.
PreferenceStore::~PreferenceStore() {
    try {
        std::lock_guard lock(impl_->mutex);
        impl_->Save();
    } catch (...) {
        Log::CurrentException();
    }
}

namespace {
std::mutex g_instanceMutex;
std::unique_ptr<PreferenceStore> g_instance;
} // namespace

PreferenceStore& PreferenceStore::Instance() {
    std::lock_guard lock(g_instanceMutex);
    // If opening throws, g_instance stays empty and the next call tries again. The returned
    // reference is good until ReleaseInstance.
    if (!g_instance) g_instance = std::make_unique<PreferenceStore>(Folders::Persistent() / "prefs.db");
    return *g_instance;
}

void PreferenceStore::ReleaseInstance() {
    // Declared outside the block so that the store's destructor, which saves to disk, runs after
    // g_instanceMutex is released. The next Instance call opens a new store.
    std::unique_ptr<PreferenceStore> gone;
    {
        std::lock_guard lock(g_instanceMutex);
        gone = std::move(g_instance);
    }
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it != impl_->values.end())
        if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    return impl_->Get<int>(key, fallback);
}
float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
    return impl_->Get<float>(key, fallback);
}
void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    impl_->Put(key, std::string(value));
}
void PreferenceStore::SetInt(std::string_view key, int value) {
    impl_->Put(key, value);
}
void PreferenceStore::SetFloat(std::string_view key, float value) {
    impl_->Put(key, value);
}

// True for a value of any type, so a getter of another type can still return its fallback for this
// key.
bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->values.find(key) != impl_->values.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    // A key that is not in memory is not in the file either, or its removal is already pending.
    if (it == impl_->values.end()) return;
    impl_->values.erase(it);
    if (impl_->pendingWipe) {
        // Nothing of the file survives the wipe; only later sets need writing.
        if (auto p = impl_->pending.find(key); p != impl_->pending.end()) impl_->pending.erase(p);
    } else {
        // Noted even if the key was set after the last Save and has no row yet; the DELETE then
        // matches nothing.
        impl_->pending.insert_or_assign(std::string(key), std::nullopt);
    }
}

// Earlier pending changes are dropped because the wipe covers them. The file keeps its rows until
// Save.
void PreferenceStore::DeleteAll() {
    std::lock_guard lock(impl_->mutex);
    impl_->values.clear();
    impl_->pending.clear();
    impl_->pendingWipe = true;
}

void PreferenceStore::Save() {
    std::lock_guard lock(impl_->mutex);
    impl_->Save();
}

// Needs no lock, since the path is set in the constructor and not changed later.
const fs::path& PreferenceStore::Path() const noexcept {
    return impl_->path;
}

// Like the functions below, this goes through Instance, so the first use opens the file, and even
// a getter can throw IoError.
std::string Preferences::GetString(std::string_view key, std::string_view fallback) {
    return PreferenceStore::Instance().GetString(key, fallback);
}
int Preferences::GetInt(std::string_view key, int fallback) {
    return PreferenceStore::Instance().GetInt(key, fallback);
}
float Preferences::GetFloat(std::string_view key, float fallback) {
    return PreferenceStore::Instance().GetFloat(key, fallback);
}
// Changes memory only; the value reaches the file with Save or when the store is destroyed.
void Preferences::SetString(std::string_view key, std::string_view value) {
    PreferenceStore::Instance().SetString(key, value);
}
void Preferences::SetInt(std::string_view key, int value) {
    PreferenceStore::Instance().SetInt(key, value);
}
void Preferences::SetFloat(std::string_view key, float value) {
    PreferenceStore::Instance().SetFloat(key, value);
}
bool Preferences::HasKey(std::string_view key) {
    return PreferenceStore::Instance().HasKey(key);
}
void Preferences::DeleteKey(std::string_view key) {
    PreferenceStore::Instance().DeleteKey(key);
}
void Preferences::DeleteAll() {
    PreferenceStore::Instance().DeleteAll();
}
void Preferences::Save() {
    PreferenceStore::Instance().Save();
}

} // namespace Engine

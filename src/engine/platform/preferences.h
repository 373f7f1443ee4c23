// PreferenceStore: the player's small settings (strings, integers, floats by key), kept on disk.
//
// The framework's player preferences and its settings record live here. Changes are held in
// memory until Save(), which writes them to disk in one transaction: whatever a Save() wrote is
// still there after a crash or a kill, and whatever was set after the last Save() may be lost
// (closing the store normally saves as well). The next process reads what was saved.
//
// A key holds one kind of value at a time; setting it with another kind replaces the value and
// its kind. Reading a key as a kind it does not hold returns the fallback, as for a missing key:
// GetInt of a key that holds a string gives the fallback, never a conversion.
//
// A file that is not a preference store (damaged, or some other program's) is never written
// over: the store logs one error, moves it aside as "<name>.damaged-<n>" and starts empty, so
// every read gives its fallback.
//
//     PreferenceStore& prefs = PreferenceStore::Instance();
//     prefs.SetInt("Audio.muted", 1);
//     prefs.Save();
//     int muted = prefs.GetInt("Audio.muted", 0);
//
// Any thread may use a store; its calls are serialised by a lock. The process-wide store lives
// until ReleaseInstance(); a store that a test opens lives as long as the test keeps it.
#pragma once
#include "engine/reflect/annotations.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class PreferenceStore {
public:
    /// Opens the store kept in the file at path (created when missing; its folder must exist).
    /// Throws IoError only when the file can neither be opened nor created.
    explicit PreferenceStore(const std::filesystem::path& path);
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    /// Saves what is pending; a failure is logged, as nobody can catch it here.
    ~PreferenceStore();

    /// The process-wide store: "prefs.db" in the persistent folder (Folders), opened on first use.
    static PreferenceStore& Instance();
    /// Saves and closes the process-wide store; the next Instance() opens it again.
    static void ReleaseInstance();

    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);

    /// Whether the key holds a value of any kind.
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Writes every change since the last Save() to disk and waits until it is there.
    /// Throws IoError when it cannot; the changes then stay pending for the next Save().
    void Save();

    /// The file the store is kept in.
    const std::filesystem::path& Path() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The process-wide store for scripts, by static calls (Preferences.SetInt("k", 1)). Each call
/// is PreferenceStore::Instance()'s; before the app's folders are set up they fail (StateError).
class SCRIPT() Preferences {
public:
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static int GetInt(std::string_view key, int fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0);
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static void Save();
};

} // namespace Engine

// SecretStore: the few secrets of an app (the login token), kept apart from its settings.
//
// Secrets live in their own folder, for its owner only: "secrets/store.sealed" holds them sealed
// with AES-256-GCM under a random key that the first use makes and keeps in "secrets/store.key".
// Both files are for their owner only, and every change is written beside the file and renamed
// into it, so a kill leaves the old secrets or the new ones. A sealed file that was changed,
// cut short or sealed under another key is logged, set aside as "<name>.damaged-<n>" and taken
// as empty. Names and values of secrets are never logged.
//
//     SecretStore::Instance().Set("login.token", token);
//     std::string token = SecretStore::Instance().Get("login.token");   // empty when none
//
// Any thread may use a store; its calls are serialised by a lock. The process-wide store lives
// until ReleaseInstance(); a store that a test opens lives as long as the test keeps it.
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Engine {

class SecretStore {
public:
    /// Opens the secrets kept in folder (created, for its owner only, when missing).
    /// Throws IoError when the folder or the key cannot be made or read.
    explicit SecretStore(const std::filesystem::path& folder);
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;
    ~SecretStore();

    /// The process-wide store: "secrets" in the persistent folder (Folders), opened on first use.
    static SecretStore& Instance();
    static void ReleaseInstance();

    /// The secret, or empty text when there is none.
    std::string Get(std::string_view name) const;
    bool Has(std::string_view name) const;
    /// Stores the secret and writes the sealed file before it returns. Throws IoError.
    void Set(std::string_view name, std::string_view value);
    /// Removes the secret (nothing when there is none) and writes the sealed file. Throws IoError.
    void Erase(std::string_view name);

    const std::filesystem::path& Folder() const noexcept { return folder_; }

private:
    void Load();
    void Write();

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::string key_;
    std::map<std::string, std::string, std::less<>> secrets_;
};

} // namespace Engine

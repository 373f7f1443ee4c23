// VersionFile: a content version, written Main.Mid.Small_AA_SVN with an optional _CodeState
// ("1.4.12_3_20871", "1.4.12_3_20871_1").
//
// The root version is the one packaged with the app (the text resource "VersionFile"); the
// current one is "VersionFile.txt" of the update folder, or a fresh root record when there is
// none. Records are plain objects: every Get builds a new one, so callers may change theirs.
// Rebuilding the text from the numbers drops the code state (only UpdateCodeState writes it).
// A missing or non-numeric element reads as 0; no error is reported for a malformed text.
//
//     auto current = VersionFile::GetCurrentVersion();
//     if (current->SmallVersion < root->SmallVersion) current->UpdateSmallVersion(folder, "13");
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>

enum class SCRIPT() EVersionFileCodeState : std::int32_t { Normal = 0, Maintained = 1 };

class SCRIPT() VersionFile final : public Engine::Object {
public:
    static inline const std::string FileName = "VersionFile.txt";
    static inline const std::string DevFileName = "VersionFile_DEV.txt";

    /// "0.0.0_0_0_0", all numbers 0.
    VersionFile();
    explicit VersionFile(const std::string& versionStr);

    /// The text exactly as last set; setting it parses it.
    PROPERTY const std::string& _VersionStr() const noexcept { return _version; }
    PROPERTY void _VersionStr(const std::string& text);
    PROPERTY EVersionFileCodeState CodeState() const noexcept {
        return static_cast<EVersionFileCodeState>(CodeStateInt);
    }

    std::int32_t MainVersion = 0;
    std::int32_t MidVersion = 0;
    std::int32_t SmallVersion = 0;
    std::int32_t AAVersion = 0;
    std::int32_t SVNVersion = 0;
    std::int32_t CodeStateInt = 0;

    /// Rebuilds the text from the numbers (five fields: the code state goes).
    void Refresh();
    /// Put the given text in the middle, small or addressable place (unchanged, then parsed)
    /// and save into path (small version: LocalVersionPath when path is empty).
    void UpdateMidVersion(const std::string& path, const std::string& midVersion);
    void UpdateSmallVersion(const std::string& path, const std::string& smallVersion);
    void UpdateAAVersion(const std::string& path, const std::string& aaVersion);
    /// Six fields with codeState last; does not save.
    void UpdateCodeState(int codeState);
    /// Creates the folder, then writes FileName (or DevFileName) there, unless the file exists
    /// and bForce is false. Throws IoError.
    void Save(const std::string& path, bool bDev, bool bForce);
    void SaveLocal();
    /// The app's data folder + "/Resources".
    PROPERTY static std::string LocalVersionPath();
    /// "Main.Mid.Small".
    std::string GetSimpleVersion() const;
    /// "Main.0.0".
    std::string GetRootMainVersion() const;

    /// The file's whole text parsed, or none when there is no file. Throws IoError.
    static Engine::Ref<VersionFile> Load(const std::string& path);
    /// The packaged version (the app version + "_1_0" when it is missing, logged), its small
    /// version raised to the channel name's trailing number.
    static Engine::Ref<VersionFile> GetRootVersion();
    /// The update folder's version file, else GetRootVersion().
    static Engine::Ref<VersionFile> GetCurrentVersion();

private:
    void Rebuild(const std::string& text) { _VersionStr(text); }
    std::string _version;
};

/*
 * Parses a version text into six numbers, builds the text again from the numbers, and reads or
 * writes it as a file. The constructors and, through Rebuild, Refresh and the Update methods all
 * go through the _VersionStr setter, so each of them leaves numbers parsed from the text it
 * stored. Assigning a number field directly leaves the text stale until one of the rebuilding
 * methods runs, and Save writes the text, not the numbers.
 */
#include "resources/asset/version_file.h"

#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/folders.h"
#include "resources/asset/resource_const.h"
#include "resources/files/file_path_operation.h"

#include <charconv>
#include <filesystem>
#include <vector>

namespace {

// Keeps empty pieces and returns at least one, so parts[0] and pieces.back() exist even for an
// empty text. "a__b" split at '_' gives "a", "" and "b".
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

/// A decimal 32-bit integer, white space around it accepted; 0 otherwise.
bool ParseInt(const std::string& s, std::int32_t& out) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    // from_chars takes a minus sign but no plus sign, so a plus is stepped over here.
    if (b < e && s[b] == '+') ++b;
    if (b == e) return false;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data() + b, s.data() + e, v);
    // Trailing characters such as the "x" in "12x" and values beyond 32 bits both fail, and out
    // then keeps what the caller put there.
    if (ec != std::errc() || p != s.data() + e) return false;
    out = v;
    return true;
}

std::int32_t At(const std::vector<std::string>& v, std::size_t i) {
    std::int32_t out = 0;
    if (i < v.size()) ParseInt(v[i], out);
    return out;
}

std::string Five(const std::string& main, const std::string& mid, const std::string& small,
                 const std::string& aa, const std::string& svn) {
    return main + "." + mid + "." + small + "_" + aa + "_" + svn;
}

} // namespace

VersionFile::VersionFile() {
    _VersionStr("0.0.0_0_0_0");
}

VersionFile::VersionFile(const std::string& versionStr) {
    _VersionStr(versionStr);
}

void VersionFile::_VersionStr(const std::string& text) {
    _version = text;
    // "1.4.12_3_20871_1" splits into "1.4.12", "3", "20871" and "1"; the first piece then splits
    // at the dots into 1, 4 and 12. A five-field text has no parts[3], so CodeStateInt becomes 0.
    auto parts = Split(text, '_');
    auto dots = Split(parts[0], '.');
    MainVersion = At(dots, 0);
    MidVersion = At(dots, 1);
    SmallVersion = At(dots, 2);
    AAVersion = At(parts, 1);
    SVNVersion = At(parts, 2);
    CodeStateInt = At(parts, 3);
}

void VersionFile::Refresh() {
    Rebuild(Five(std::to_string(MainVersion), std::to_string(MidVersion), std::to_string(SmallVersion),
                 std::to_string(AAVersion), std::to_string(SVNVersion)));
}

void VersionFile::UpdateMidVersion(const std::string& path, const std::string& midVersion) {
    // midVersion goes into the text as given. A non-numeric one is saved that way while MidVersion
    // reads 0, and a later Refresh would then write the 0.
    Rebuild(Five(std::to_string(MainVersion), midVersion, std::to_string(SmallVersion),
                 std::to_string(AAVersion), std::to_string(SVNVersion)));
    Save(path, false, true);
}

void VersionFile::UpdateSmallVersion(const std::string& path, const std::string& smallVersion) {
    Rebuild(Five(std::to_string(MainVersion), std::to_string(MidVersion), smallVersion,
                 std::to_string(AAVersion), std::to_string(SVNVersion)));
    Save(path.empty() ? LocalVersionPath() : path, false, true);
}

void VersionFile::UpdateAAVersion(const std::string& path, const std::string& aaVersion) {
    Rebuild(Five(std::to_string(MainVersion), std::to_string(MidVersion), std::to_string(SmallVersion),
                 aaVersion, std::to_string(SVNVersion)));
    Save(path, false, true);
}

void VersionFile::UpdateCodeState(int codeState) {
    Rebuild(Five(std::to_string(MainVersion), std::to_string(MidVersion), std::to_string(SmallVersion),
                 std::to_string(AAVersion), std::to_string(SVNVersion)) +
            "_" + std::to_string(codeState));
}

void VersionFile::Save(const std::string& path, bool bDev, bool bForce) {
    FilePathOperation::CreatePath(path);
    const std::filesystem::path file = std::filesystem::path(path) / (bDev ? DevFileName : FileName);
    std::error_code ec;
    // With the error_code overload a failed check counts as "does not exist" instead of throwing,
    // so the write is still tried.
    if (!bForce && std::filesystem::exists(file, ec)) return;
    Engine::WriteFileAtomically(file, _version);
}

void VersionFile::SaveLocal() {
    Save(LocalVersionPath(), false, true);
}

std::string VersionFile::LocalVersionPath() {
    return Engine::Folders::Data().string() + "/Resources";
}

std::string VersionFile::GetSimpleVersion() const {
    return std::to_string(MainVersion) + "." + std::to_string(MidVersion) + "." +
           std::to_string(SmallVersion);
}

std::string VersionFile::GetRootMainVersion() const {
    return std::to_string(MainVersion) + ".0.0";
}

Engine::Ref<VersionFile> VersionFile::Load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return nullptr;
    return Engine::MakeRef<VersionFile>(Engine::ReadFile(path));
}

Engine::Ref<VersionFile> VersionFile::GetRootVersion() {
    std::string text;
    if (auto packaged = Engine::PackagedResources::LoadText("VersionFile")) {
        text = packaged->text();
    } else {
        Util::DebugTools::DebugHelper::LogError("not found VersionFile.txt");
        // An app version of "1.4.12" becomes "1.4.12_1_0", which parses as AAVersion 1 and
        // SVNVersion 0.
        text = (Engine::AppManifest::HasCurrent() ? Engine::AppManifest::Current().Version()
                                                  : std::string("0.0.0")) +
               "_1_0";
    }
    auto v = Engine::MakeRef<VersionFile>(text);
    std::string channel = Util::Seams::Sdk::Channel() ? Util::Seams::Sdk::Channel()() : std::string();
    auto pieces = Split(channel, '_');
    std::int32_t n = 0;
    // A channel "abc_15" raises a packaged small version of 12 to 15, while "abc_9" leaves 12. An
    // empty channel or a last piece that is no number skips the block, and with it the Refresh
    // that drops a packaged code state.
    if (ParseInt(pieces.back(), n)) {
        v->SmallVersion = std::max(v->SmallVersion, n);
        v->Refresh();
    }
    return v;
}

Engine::Ref<VersionFile> VersionFile::GetCurrentVersion() {
    ResourceConst::Init();
    if (auto current = Load(ResourceConst::Resource_UpdatePath + "/" + FileName)) return current;
    return GetRootVersion();
}

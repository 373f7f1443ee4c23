/*
 * Packs the hub's files into the app folder: it enciphers each script into a zip, enciphers the
 * build configuration and copies the local scripts as they are. PackHub does the three steps in
 * turn and leaves out a step whose input is absent. FilesBelow gives the scripts in a fixed order
 * and Sealed turns each into its enciphered text. A std::exception from any step becomes a
 * PackError that starts with the path in current.
 */
#include "hub_bundle.h"

#include "engine/base/file.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/app_manifest.h"
#include "hub/util/zw_util_encrypt.h"
#include "pack.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace Pack {
namespace {

std::vector<fs::path> FilesBelow(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end()); // the same input gives the same bytes
    return files;
}

std::string Sealed(const fs::path& file) {
    std::string text = Engine::ReadFile(file);
    return ZWUtilEncrypt::ZWEncrypt(std::optional<std::string>(text)).value_or("");
}

} // namespace

int PackHub(const fs::path& source, const fs::path& out) {
    const fs::path hub = source / "hub";
    int scripts = 0;
    // The path being worked on, for the error message; while it is empty, the message names the
    // source folder.
    fs::path current;
    try {
        // The cipher takes its key from the app's settings, so a manifest must be current before
        // the first Sealed call. One that is set already is kept.
        if (!Engine::AppManifest::HasCurrent())
            Engine::AppManifest::SetCurrent(Engine::AppManifest::Load(source));
        if (fs::is_directory(hub / "scripts")) {
            Engine::CreateFolders(out / "streaming" / "yarlo_release");
            Engine::ZipWriter zip(out / "streaming" / "yarlo_release" / "zwjs.bundle", 9);
            for (const auto& file : FilesBelow(hub / "scripts")) {
                current = file;
                // One fixed time (1980-01-01, the earliest a zip holds): the same scripts make the
                // same bundle, so its digest, which the hub's version reply names, changes only
                // with them.
                zip.AddBytes(fs::relative(file, hub / "scripts").generic_string(), Sealed(file), 315532800);
                ++scripts;
            }
            zip.Close();
        }
        if (fs::is_regular_file(hub / "zw_build_config.json")) {
            current = hub / "zw_build_config.json";
            Engine::CreateFolders(out / "resources");
            Engine::WriteFileAtomically(out / "resources" / "zw_build_config.txt", Sealed(current));
        }
        if (fs::is_directory(source / "TSProj" / "src-js")) {
            current = source / "TSProj" / "src-js";
            // A recursive fs::copy without an overwrite option fails on files that exist already,
            // so the old tree goes first.
            fs::remove_all(out / "TSProj" / "src-js");
            Engine::CreateFolders(out / "TSProj");
            fs::copy(current, out / "TSProj" / "src-js", fs::copy_options::recursive);
            Engine::CreateFolders(out / "data"); // the installed data folder, beside TSProj
        }
    } catch (const std::exception& e) {
        throw PackError((current.empty() ? source : current).string() + ": " + e.what());
    }
    return scripts;
}

} // namespace Pack

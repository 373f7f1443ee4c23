#include "publish.h"

#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/io/zip_archive.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

namespace Pack {

namespace {

struct Version {
    int main = 0, mid = 0, small = 0;
    std::string text;
};

Version ReadVersion(const fs::path& app) {
    const fs::path file = app / "resources" / "VersionFile.txt";
    if (!fs::is_regular_file(file)) throw PackError(file.string() + ": missing");
    Version v;
    v.text = Engine::ReadFile(file);
    while (!v.text.empty() && (v.text.back() == '\n' || v.text.back() == '\r' || v.text.back() == ' '))
        v.text.pop_back();
    if (std::sscanf(v.text.c_str(), "%d.%d.%d", &v.main, &v.mid, &v.small) != 3)
        throw PackError(file.string() + ": no version \"Main.Mid.Small_AA_SVN\"");
    return v;
}

std::string Channel(const fs::path& app) {
    const fs::path file = app / "resources" / "PublishChannelInfo.json";
    if (!fs::is_regular_file(file)) return "Trunk";
    try {
        return Engine::Json::Parse(Engine::ReadFile(file))["Channel"].AsString("Trunk");
    } catch (const std::exception& e) {
        throw PackError(file.string() + ": " + e.what());
    }
}

// Files below root, relative, in a fixed order.
std::vector<std::string> Files(const fs::path& root) {
    std::vector<std::string> files;
    if (!fs::is_directory(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path().lexically_relative(root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

Published PublishUpdate(const fs::path& previous, const fs::path& next, const fs::path& server) {
    const Version before = ReadVersion(previous), after = ReadVersion(next);
    if (after.main != before.main || after.mid != before.mid)
        throw PackError(next.string() + ": a new main or middle version needs a new install, not an update");
    if (after.small <= before.small)
        throw PackError(next.string() + ": the small version must grow (" + before.text + " -> " +
                        after.text + ")");

    const fs::path base = server / Channel(next) / "Android" / (std::to_string(after.main) + ".0.0");
    const fs::path bundles = base / "AssetBundle";
    Engine::CreateFolders(bundles);

    Published out;
    out.version = after.small;
    out.zip = bundles / (std::to_string(after.small) + ".zip");
    Engine::ZipWriter zip(out.zip, 6);
    for (const auto& name : Files(next / "streaming")) {
        if (fs::path(name).filename() == "VersionFile.txt") continue; // the flow writes its own
        const fs::path now = next / "streaming" / name, then = previous / "streaming" / name;
        if (fs::is_regular_file(then) && fs::file_size(then) == fs::file_size(now) &&
            Engine::ReadFile(then) == Engine::ReadFile(now))
            continue;
        zip.AddFile(name, now);
        ++out.files;
    }
    zip.Close();

    Engine::Json info = Engine::Json::Object();
    const fs::path infoFile = bundles / "FileInfo.txt";
    if (fs::is_regular_file(infoFile)) {
        try {
            info = Engine::Json::Parse(Engine::ReadFile(infoFile));
        } catch (const std::exception& e) {
            throw PackError(infoFile.string() + ": " + e.what());
        }
    }
    info.Set(std::to_string(after.small), Engine::Json(static_cast<std::int64_t>(fs::file_size(out.zip))));
    Engine::WriteFileAtomically(infoFile, info.Dump(2));
    Engine::WriteFileAtomically(base / "VersionFile.txt", after.text);
    return out;
}

int PublishMain(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "kalvet-pack: usage: kalvet-pack --publish PREVIOUS NEW SERVER\n");
        return 2;
    }
    try {
        Published p = PublishUpdate(argv[2], argv[3], argv[4]);
        std::printf("kalvet-pack: version %d, %d files -> %s\n", p.version, p.files, p.zip.string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvet-pack: %s\n", e.what());
        return 1;
    }
}

} // namespace Pack

/*
 * Finds files below one folder by name, makes an object from a file on first request and hands out
 * that same object afterwards. One process-wide state holds two maps: names to paths, filled by a
 * single walk of the folder, and names to loaded objects. A load looks at the loaded objects first
 * and at the paths only on a miss. Changing the folder or unloading drops the objects and marks
 * the paths stale, so the next lookup that needs them walks the folder again.
 */
#include "engine/assets/bundle/packaged_resources.h"

#include "engine/assets/template.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/platform/folders.h"

#include <map>

namespace Engine {

namespace {

struct State {
    std::filesystem::path folder;
    bool indexed = false;
    std::map<std::string, std::filesystem::path, std::less<>> files;
    std::map<std::string, Ref<Object>, std::less<>> loaded;
};

// Created on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
State& S() {
    static auto* s = new State();
    return *s;
}

void Index() {
    State& s = S();
    if (s.indexed) return;
    // Set before the walk: a folder that does not exist gives an empty index and is not tried
    // again until SetFolder or UnloadAll.
    s.indexed = true;
    s.files.clear();
    std::error_code ec;
    const std::filesystem::path root = PackagedResources::Folder();
    for (auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
        if (!e.is_regular_file(ec)) continue;
        // "ZWAlertsPrefabs/ZWAlertBox" for ZWAlertsPrefabs/ZWAlertBox.template.json.
        std::string file = e.path().filename().string();
        std::string folder = e.path().parent_path().lexically_relative(root).generic_string();
        std::string name = file.substr(0, file.find('.'));
        // emplace keeps the first path for a name. Menu.txt and Menu.asset.json in one folder are
        // both "Menu", and the one the walk meets first is used.
        s.files.emplace(folder.empty() || folder == "." ? name : folder + "/" + name, e.path());
    }
}

bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// A folder that was set wins. Before Folders is set up and with none set, the result is an empty
// path.
std::filesystem::path PackagedResources::Folder() {
    State& s = S();
    if (s.folder.empty() && Folders::IsSetUp()) return Folders::Data() / "resources";
    return s.folder;
}

void PackagedResources::SetFolder(std::filesystem::path folder) {
    State& s = S();
    s.folder = std::move(folder);
    s.indexed = false;
    s.loaded.clear();
}

bool PackagedResources::Exists(const std::string& name) {
    Index();
    return S().files.count(name) > 0;
}

// A failure is logged and gives none, and nothing is stored, so the next call reads the file
// again.
Ref<Object> PackagedResources::Load(const std::string& name) {
    State& s = S();
    if (auto it = s.loaded.find(name); it != s.loaded.end() && it->second) return it->second;
    Index();
    auto f = s.files.find(name);
    if (f == s.files.end()) return nullptr;
    Ref<Object> made;
    try {
        std::string text = ReadFile(f->second);
        const std::string file = f->second.filename().string();
        if (EndsWith(file, ".template.json") || EndsWith(file, ".scene.json")) {
            made = Template::Parse(text, file);
        } else if (EndsWith(file, ".asset.json")) {
            made = Template::ParseAsset(text, file, nullptr);
        } else {
            made = MakeRef<TextAsset>(std::move(text));
        }
        // The asset takes the name it was asked for, with its folder part, in place of the file
        // name.
        if (auto* ba = dynamic_cast<BundleAsset*>(made.Get())) ba->name(name);
    } catch (const std::exception& e) {
        Log::Error("The packaged resource '" + name + "' cannot be read: " + DescribeException(e));
        return nullptr;
    }
    s.loaded[name] = made;
    return made;
}

// A resource of another kind gives none here, yet it has been loaded and stays in the map.
Ref<TextAsset> PackagedResources::LoadText(const std::string& name) {
    return Cast<TextAsset>(Load(name));
}

void PackagedResources::UnloadAll() {
    S().loaded.clear();
    S().indexed = false;
}

} // namespace Engine

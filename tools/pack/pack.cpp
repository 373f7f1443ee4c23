/*
 * Turns a source folder into an app folder: the files below assets/ become checked bundles, and
 * the resources, Java files and hub files are staged beside them. Source is the state the steps
 * share. Collect fills its items, CheckAndConvert rewrites their payloads and records their
 * references, MapBundles groups them into bundles, and BuildResourceList derives the list; each
 * step needs the one before it. Only then does PackApp write, into a staging folder that it
 * renames to OUT at the end. A problem found on the way is thrown as an error, which ends the run.
 */
#include "pack.h"

#include "gltf_pack.h"
#include "hub_bundle.h"

#include "engine/animation/animator_controller.h"
#include "engine/assets/asset_lookup.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/assets/bundle/bundle_format.h"
#include "engine/assets/template.h"
#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/base/text.h"
#include "engine/graphics/material.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/platform/app_manifest.h"
#include "engine/reflect/type_info.h"
#include "resources/asset/resource_info.h"
#include "resources/files/file_path_operation.h"

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.pb.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using Util::Resource::ResourceInfo;
using Util::Resource::ResourceInfoFile;
using Util::Resource::ResourceType;

namespace Pack {

namespace {

// Chooses what CheckAndConvert does with an item. Mesh has no suffix in kRules: it comes only from
// AddModel. Model is the reverse: a suffix gives it, but Collect replaces the file with the assets
// it holds, so no item in Source has this kind.
enum class Kind {
    Text,
    Lua,
    Proto,
    Template,
    Scene,
    Data,
    Clip,
    Sprite,
    Texture,
    Video,
    Font,
    Audio,
    Shader,
    Material,
    Model, // a glTF file: packed as the template, meshes and materials it holds
    Mesh,
    Variants // a shader-variant collection: shaders, passes and keywords
};

// Links a file name's ending to its kind and class. Suffixes are written in lower case, because
// Collect compares them with the lowered file name, and the first match wins. An empty className
// means that the file's own "$type" gives the class.
struct KindRule {
    const char* suffix;
    Kind kind;
    const char* className;
};

// Longest suffixes first: "x.template.json" is a template, not a text.
const KindRule kRules[] = {
    {".template.json", Kind::Template, "Engine.Template"},
    {".prefab.json", Kind::Template, "Engine.Template"},
    {".scene.json", Kind::Scene, "Engine.Template"},
    {".clip.json", Kind::Clip, "Engine.AnimationClip"},
    {".asset.json", Kind::Data, ""},
    {".mat.json", Kind::Material, "Engine.Material"},
    {".mixer.json", Kind::Text, "Engine.AudioMixer"},
    {".variants.json", Kind::Variants, "Engine.ShaderVariantCollection"},
    {".sprite.png", Kind::Sprite, "Engine.Sprite"},
    {".lua", Kind::Lua, "Engine.TextAsset"},
    {".txt", Kind::Text, "Engine.TextAsset"},
    {".json", Kind::Text, "Engine.TextAsset"},
    {".bytes", Kind::Text, "Engine.TextAsset"},
    {".fga", Kind::Text, "Engine.TextAsset"},
    {".pb", Kind::Text, "Engine.TextAsset"},
    {".proto", Kind::Proto, "Engine.TextAsset"},
    {".png", Kind::Texture, "Engine.Texture2D"},
    {".jpg", Kind::Texture, "Engine.Texture2D"},
    {".mp4", Kind::Video, "Engine.VideoClip"},
    {".webm", Kind::Video, "Engine.VideoClip"},
    {".ttf", Kind::Font, "Engine.Font"},
    {".otf", Kind::Font, "Engine.Font"},
    {".ogg", Kind::Audio, "Engine.AudioClip"},
    {".wav", Kind::Audio, "Engine.AudioClip"},
    {".mp3", Kind::Audio, "Engine.AudioClip"},
    {".shader", Kind::Shader, "Engine.Shader"},
    {".glsl", Kind::Shader, "Engine.Shader"},
    {".gltf", Kind::Model, "Engine.Template"},
    {".glb", Kind::Model, "Engine.Template"},
};

// One asset on its way into a bundle. The payload starts as the file's bytes, or as what
// ModelAssets made, and CheckAndConvert may replace it. Assets from one glTF file share file, rel
// and bundle and differ in name, kind, class and payload.
struct Item {
    fs::path file;
    std::string rel; // the path below SOURCE, for messages
    std::string name;
    std::string suffix;
    Kind kind;
    std::string className;
    std::string bundle;
    std::string payload;
    std::vector<std::string> refs; // logical names, in "$ref" order
};

[[noreturn]] void Fail(const std::string& where, const std::string& why) {
    throw PackError(where + ": " + why);
}

// The parameter is unsigned char because std::tolower is undefined for negative values, which the
// bytes of a non-ASCII name are where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The size test comes first so that the subtraction cannot wrap when s is shorter than e.
bool EndsWith(const std::string& s, std::string_view e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The regular files below root, sorted by path. A missing folder gives an empty list, so callers
// need not test whether an optional source folder exists.
std::vector<fs::path> FilesBelow(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string leaf = it->path().filename().string();
        if (!leaf.empty() && leaf[0] == '.') {
            // Skipping the entry alone would still let the iterator go down into the folder; this
            // keeps everything below a dot folder out too.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) out.push_back(it->path());
    }
    // Directory order is unspecified. Sorting fixes the order of assets inside a bundle and which
    // of two files with the same name is reported as the second.
    std::sort(out.begin(), out.end());
    return out;
}

Engine::Json ParseJson(const Item& it, const std::string& text) {
    try {
        return Engine::Json::Parse(text);
    } catch (const Engine::Error& e) {
        Fail(it.rel, e.Message());
    }
}

/// The packer's view of the app's assets while it checks a template or data asset: every name
/// asked for is noted (it becomes a reference of the bundle entry) and answered with a stand-in of
/// the asset's class, so the reader checks that the asset exists and fits the field.
class PackLookup final : public Engine::AssetLookup {
public:
    PackLookup(const std::vector<Item>& items, const std::map<std::string, std::size_t>& byName,
               const std::map<std::string, std::size_t>& twins)
        : items_(items)
        , byName_(byName)
        , twins_(twins) {}
    // The names found so far, each once, in the order first asked for. The list only grows, so
    // each asset is checked with a lookup of its own and takes this as its refs.
    std::vector<std::string> asked;

    // Null means that no asset has the name or that its class does not fit type. When type is
    // null, or the asset's class is not in the registry, the name alone is enough.
    Engine::Ref<Engine::Object> FindAsset(std::string_view name,
                                          const Engine::Reflect::TypeInfo* type) override {
        auto at = byName_.find(std::string(name));
        if (at == byName_.end()) return nullptr;
        const Item* target = &items_[at->second];
        const Engine::Reflect::TypeInfo* cls = Engine::Reflect::Registry::Find(target->className);
        // Example: tree.glb holds one mesh, so byName["tree"] is the template. A field that wants
        // an Engine.Mesh fails the test here, and twins["tree"] then leads to the mesh item.
        if (type && cls && !cls->IsA(type)) {
            // A glTF file's one mesh shares its name with the file's template.
            auto twin = twins_.find(std::string(name));
            if (twin == twins_.end()) return nullptr;
            target = &items_[twin->second];
            cls = Engine::Reflect::Registry::Find(target->className);
            if (cls && !cls->IsA(type)) return nullptr;
        }
        // Noted only after the checks, so every name in asked has an entry in byName; MapBundles
        // and WriteBundles index that map without testing.
        if (std::find(asked.begin(), asked.end(), name) == asked.end()) asked.emplace_back(name);
        // The asset's own class is preferred; if it cannot be created, the class the field asks
        // for is used. When neither can be, the AssetStandIn below carries the class name instead.
        const Engine::Reflect::TypeInfo* make =
            cls && cls->create ? cls : (type && type->create ? type : nullptr);
        if (make) return Engine::Ref<Engine::Object>(static_cast<Engine::Object*>(make->create()));
        return Engine::MakeRef<Engine::AssetStandIn>(target->className);
    }
    std::optional<std::string> ReadText(std::string_view) override { return std::nullopt; }

private:
    const std::vector<Item>& items_;
    const std::map<std::string, std::size_t>& byName_;
    const std::map<std::string, std::size_t>& twins_;
};

/// A reader's error already names the file; others get it in front.
[[noreturn]] void FailWith(const Item& it, const Engine::Error& e) {
    // rfind with position 0 matches only at the start, so this asks whether the message begins
    // with the path. Without it, the path would appear twice.
    if (e.Message().rfind(it.rel, 0) == 0) throw PackError(e.Message());
    Fail(it.rel, e.Message());
}

/// A data asset's class must be an asset class of the type table.
void CheckAssetClass(const Item& it, const std::string& className) {
    // The class must be registered, be of kind Class and be creatable before its ancestry is
    // looked at; the null test also guards the IsA call further down.
    const Engine::Reflect::TypeInfo* type = Engine::Reflect::Registry::Find(className);
    if (!type || type->kind != Engine::Reflect::TypeKind::Class || !type->create)
        Fail(it.rel, "unknown class '" + className + "'");
    if (!type->IsA(Engine::Reflect::TypeOf<Engine::BundleAsset>()))
        Fail(it.rel,
             "'" + className + "' is no asset class (a data asset's class derives from Engine.BundleAsset)");
}

// Compiles the script in a fresh state without running it, so only syntax errors are found. Mode
// "t" refuses precompiled chunks, and the "=" makes Lua use the name as it stands in its messages.
void CheckLua(const Item& it) {
    lua_State* L = luaL_newstate();
    const int rc = luaL_loadbufferx(L, it.payload.data(), it.payload.size(), ("=" + it.name).c_str(), "t");
    // The text belongs to the Lua state, so it is copied into a std::string before lua_close frees
    // it.
    std::string error = rc == LUA_OK ? std::string() : lua_tostring(L, -1);
    lua_close(L);
    if (rc != LUA_OK) Fail(it.rel, error);
}

class ProtoErrors final : public google::protobuf::compiler::MultiFileErrorCollector {
public:
    void AddError(const std::string& file, int line, int column, const std::string& message) override {
        if (text.empty())
            text = file + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
    }
    std::string text;
};

/// A .proto file compiled to a serialized FileDescriptorSet, its imports first.
std::string CompileProto(const Item& it, const fs::path& assetsRoot) {
    google::protobuf::compiler::DiskSourceTree tree;
    // Both folders are mapped to the same virtual root, and the earlier mapping is searched first.
    // An import is thus looked for beside the file and then below assets/.
    tree.MapPath("", it.file.parent_path().string());
    tree.MapPath("", assetsRoot.string());
    ProtoErrors errors;
    google::protobuf::compiler::Importer importer(&tree, &errors);
    const google::protobuf::FileDescriptor* fd = importer.Import(it.file.filename().string());
    if (!fd) Fail(it.rel, errors.text.empty() ? "cannot be compiled" : errors.text);
    google::protobuf::FileDescriptorSet set;
    std::set<std::string> seen;
    // Adds a file after everything it imports, since a descriptor pool can build a file only when
    // its imports are there. If a imports b and c, and both import d, the set holds d, b, c, a;
    // seen keeps d from being added twice.
    std::function<void(const google::protobuf::FileDescriptor*)> add =
        [&](const google::protobuf::FileDescriptor* f) {
            if (!seen.insert(f->name()).second) return;
            for (int i = 0; i < f->dependency_count(); ++i) add(f->dependency(i));
            f->CopyTo(set.add_file());
        };
    add(fd);
    std::string out;
    set.SerializeToString(&out);
    return out;
}

// The name as UTF-16 with the low byte first and no terminator: "a.mp4" has 5 units and gives 10
// bytes, starting 0x61 0x00.
std::string Utf16Prefix(const std::string& name) {
    std::string out;
    for (char16_t u : Engine::ToUtf16(name)) {
        out.push_back(static_cast<char>(u & 0xff));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    Engine::CreateFolders(p.parent_path());
    Engine::WriteFileAtomically(p, bytes);
}

// Copies what FilesBelow finds: dot files and empty folders are left behind, and a missing from
// copies nothing. A file already in to is overwritten.
void CopyTree(const fs::path& from, const fs::path& to) {
    for (auto& f : FilesBelow(from)) {
        fs::path target = to / fs::relative(f, from);
        Engine::CreateFolders(target.parent_path());
        fs::copy_file(f, target, fs::copy_options::overwrite_existing);
    }
}

/// What the packer knows of the source: its assets by name, and the bundles they fall into.
struct Source {
    fs::path root, assetsRoot;
    std::vector<Item> items;
    std::map<std::string, std::size_t> byName;
    /// A glTF file's one mesh, which has its template's name (byName gives the template).
    std::map<std::string, std::size_t> twins;
    // Positions in items rather than pointers, because items may move while the vector grows.
    std::map<std::string, std::vector<std::size_t>> bundles; // bundle → its items
    std::map<std::string, std::set<std::string>> direct;     // bundle → bundles it names
};

// Video bundles already end in their file extension and keep their name ("intro.mp4"), while
// others get one ("ui" becomes "ui.ab"). The test is case-sensitive, which suffices because
// Collect lowers bundle names.
std::string BundleFile(const std::string& b) {
    return EndsWith(b, ".mp4") || EndsWith(b, ".webm") ? b : b + ".ab";
}

// The index stored is the size before push_back, which is the place the item then takes. On a
// duplicate, emplace leaves the older entry alone, so the message can name the file that has it.
void AddItem(Source& src, Item it) {
    if (auto [at, fresh] = src.byName.emplace(it.name, src.items.size()); !fresh)
        Fail(it.rel, "the name '" + it.name + "' is taken already by " + src.items[at->second].rel);
    src.items.push_back(std::move(it));
}

/// A glTF file's template, meshes and materials, each an asset of the file's bundle.
void AddModel(Source& src, const Item& file) {
    for (ModelAsset& a : ModelAssets(file.file, file.rel, file.name)) {
        // Starting from a copy gives every asset the glTF file's bundle. The twin mesh depends on
        // this: one name can stand for two assets only because both lie in the same bundle.
        Item it = file;
        it.name = a.name;
        it.payload = std::move(a.payload);
        switch (a.kind) {
        case ModelAsset::Kind::Template:
            it.kind = Kind::Template;
            it.className = "Engine.Template";
            it.suffix = ".template.json";
            break;
        case ModelAsset::Kind::Mesh:
            it.kind = Kind::Mesh;
            it.className = "Engine.Mesh";
            break;
        case ModelAsset::Kind::Material:
            it.kind = Kind::Material;
            it.className = "Engine.Material";
            it.suffix = ".mat.json";
            break;
        case ModelAsset::Kind::Texture:
            it.kind = Kind::Texture;
            it.className = "Engine.Texture2D";
            it.suffix = "." + a.format;
            break;
        case ModelAsset::Kind::Clip:
            it.kind = Kind::Clip;
            it.className = "Engine.AnimationClip";
            it.suffix = ".clip.json";
            break;
        }
        // AddItem would reject this mesh, because the template holds the name in byName. It is
        // recorded in twins instead, where PackLookup looks when the template's class does not
        // fit.
        if (a.kind == ModelAsset::Kind::Mesh && a.name == file.name) {
            src.twins[it.name] = src.items.size();
            src.items.push_back(std::move(it));
        } else {
            AddItem(src, std::move(it));
        }
    }
}

/// Every file below assets/, with its kind, name and bundle; names are unique.
void Collect(Source& src) {
    const fs::path& source = src.root;
    const fs::path& assetsRoot = src.assetsRoot;
    for (auto& f : FilesBelow(assetsRoot)) {
        Item it;
        it.file = f;
        it.rel = fs::relative(f, source).string();
        const std::string leaf = f.filename().string();
        const KindRule* rule = nullptr;
        // Example: "Hero.Template.JSON" is lowered for the comparison and matches ".template.json"
        // before ".json" is tried. The name is cut from the unlowered leaf, so it stays "Hero".
        for (auto& r : kRules)
            if (EndsWith(Lower(leaf), r.suffix)) {
                rule = &r;
                break;
            }
        if (!rule) Fail(it.rel, "a file of an unknown kind (see docs/assets.md for the kinds)");
        it.kind = rule->kind;
        it.className = rule->className;
        it.suffix = rule->suffix;
        it.name = leaf.substr(0, leaf.size() - std::strlen(rule->suffix));
        if (it.name.empty()) Fail(it.rel, "a file without a name");
        fs::path rel = fs::relative(f, assetsRoot);
        // A video gets a bundle of its own; another file goes by its top folder below assets/, or
        // by its own name when it lies directly there. So UI/main/a.png falls into "ui", Start.txt
        // into "start", and cut/Intro.mp4 into "intro.mp4".
        if (it.kind == Kind::Video)
            it.bundle = Lower(leaf);
        else if (std::distance(rel.begin(), rel.end()) > 1)
            it.bundle = Lower(rel.begin()->string());
        else
            it.bundle = Lower(it.name);
        // WriteListAndManifest writes two bundles under these names, and an asset bundle must not
        // share them.
        if (it.bundle == "resourceslist" || it.bundle == "assetbundle")
            Fail(it.rel, "the bundle name '" + it.bundle + "' is the packer's own");
        // ModelAssets gets the path and delivers the payloads, so the file is not read here and
        // does not become an item itself.
        if (it.kind == Kind::Model) {
            AddModel(src, it);
            continue;
        }
        try {
            it.payload = Engine::ReadFile(f);
        } catch (const Engine::Error& e) {
            Fail(it.rel, e.Message());
        }
        AddItem(src, std::move(it));
    }
}

/// Checks every source and converts what is stored in another form; records references.
void CheckAndConvert(Source& src) {
    // The loops below change items in place but must not add or remove any: byName, twins and the
    // lookups rely on the positions.
    auto& items = src.items;
    auto& byName = src.byName;
    const fs::path& assetsRoot = src.assetsRoot;
    // Every data asset's class first, so that a template or asset checked before it (its path
    // sorts first) sees what it is; what is wrong with one is reported below, in order.
    for (auto& it : items) {
        if (it.kind != Kind::Data) continue;
        try {
            Engine::Json j = Engine::Json::Parse(it.payload);
            if (j.IsObject() && j["$type"].IsString()) it.className = j["$type"].AsString();
        } catch (const Engine::Error&) {
        }
    }
    for (auto& it : items) {
        switch (it.kind) {
        case Kind::Lua:
            CheckLua(it);
            break;
        case Kind::Proto:
            // From here on the payload is the compiled descriptor set; the bundle does not carry
            // the .proto text.
            it.payload = CompileProto(it, assetsRoot);
            break;
        case Kind::Template:
        case Kind::Scene: {
            PackLookup lookup(items, byName, src.twins);
            try {
                // The parsed template is dropped. Parsing serves to find errors and to make the
                // lookup collect the names that become refs.
                Engine::Template::Parse(it.payload, it.rel, &lookup);
            } catch (const Engine::Error& e) {
                FailWith(it, e);
            }
            it.refs = lookup.asked;
            break;
        }
        case Kind::Data:
        case Kind::Clip: {
            Engine::Json j = ParseJson(it, it.payload);
            if (!j.IsObject()) Fail(it.rel, "a data asset is a JSON object of stored fields");
            // A clip may leave out "$type", because its suffix already tells the class. The object
            // is rebuilt with the type put in, so a clip is stored in the same form as any other
            // data asset.
            if (it.kind == Kind::Clip && !j.Has("$type")) {
                Engine::Json typed = Engine::Json::Object();
                typed.Set("$type", it.className);
                for (auto& [k, v] : j.Members()) typed.Set(k, v);
                j = std::move(typed);
            }
            if (!j["$type"].IsString()) Fail(it.rel, "a data asset names its class in \"$type\"");
            it.className = j["$type"].AsString();
            CheckAssetClass(it, it.className);
            // Written back before the check, so that ParseAsset reads exactly the text that the
            // bundle will hold, including a "$type" added above.
            it.payload = j.Dump();
            PackLookup lookup(items, byName, src.twins);
            try {
                Engine::Ref<Engine::Object> asset = Engine::Template::ParseAsset(it.payload, it.rel, &lookup);
                // Clips and controllers are checked whole: a missing state, parameter or clip names the file.
                if (auto* clip = dynamic_cast<Engine::AnimationClip*>(asset.Get())) {
                    clip->name(it.name);
                    clip->Validate();
                }
                if (auto* controller = dynamic_cast<Engine::AnimatorController*>(asset.Get())) {
                    controller->name(it.name);
                    controller->Validate();
                }
            } catch (const Engine::Error& e) {
                FailWith(it, e);
            }
            it.refs = lookup.asked;
            break;
        }
        case Kind::Text:
            // Covers ".json" and ".mixer.json". The other text suffixes, such as ".txt" and
            // ".bytes", may hold anything and are stored as read.
            if (EndsWith(it.suffix, ".json")) ParseJson(it, it.payload);
            break;
        case Kind::Material: {
            // Read as the game reads it; the textures it names become its references.
            PackLookup lookup(items, byName, src.twins);
            try {
                Engine::Material::Parse(
                    it.payload, it.rel, [&](std::string_view name) -> Engine::Ref<Engine::Texture> {
                        // The texture is decoded by the game: here a stand-in says that it exists.
                        if (!lookup.FindAsset(name, Engine::Reflect::TypeOf<Engine::Texture>()))
                            return nullptr;
                        return Engine::MakeRef<Engine::Texture2D>(1, 1);
                    });
            } catch (const Engine::Error& e) {
                FailWith(it, e);
            }
            it.refs = lookup.asked;
            break;
        }
        case Kind::Variants:
            try {
                Engine::ShaderVariantCollection::Parse(it.payload, it.rel);
            } catch (const Engine::Error& e) {
                FailWith(it, e);
            }
            break;
        // Sprites, textures, videos, fonts, audio, shaders and meshes are stored as they came,
        // with no check of their contents here.
        default:
            break;
        }
    }
}

/// The bundles and the bundles each one names directly.
void MapBundles(Source& src) {
    auto& items = src.items;
    auto& byName = src.byName;
    auto& bundles = src.bundles;
    auto& direct = src.direct;
    // Runs over items in order, so a bundle's list keeps the order in which Collect added them.
    for (std::size_t i = 0; i < items.size(); ++i) bundles[items[i].bundle].push_back(i);
    for (auto& [b, list] : bundles) {
        // Creates the entry even when the bundle names no other, because WriteListAndManifest
        // takes its bundles from this map.
        direct[b];
        // Each ref passed PackLookup, so byName[r] finds an entry and adds none. For a twin mesh
        // it gives the template, which is just as good here: both have the same bundle.
        for (std::size_t i : list)
            for (auto& r : items[i].refs)
                if (items[byName[r]].bundle != b) direct[b].insert(items[byName[r]].bundle);
    }
}

/// The resource list: bundles in name order, assets in name order inside each.
Engine::Ref<ResourceInfoFile> BuildResourceList(Source& src) {
    auto& items = src.items;
    auto& bundles = src.bundles;
    auto& direct = src.direct;
    auto fileOf = BundleFile;
    auto list = Engine::MakeRef<ResourceInfoFile>();
    std::map<std::string, std::int32_t> firstEntry;
    std::set<int> languages;
    for (auto& [b, idx] : bundles) {
        // A copy is sorted, so the order in which WriteBundles adds the assets is not touched.
        std::vector<std::size_t> order = idx;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return items[x].name < items[y].name; });
        for (std::size_t i : order) {
            const Item& it = items[i];
            // A glTF file's one mesh is listed under its name once, with the template: both lie
            // in the same bundle, which gives each by its class.
            if (src.twins.count(it.name) && src.twins.at(it.name) == i) continue;
            auto e = Engine::MakeRef<ResourceInfo>();
            e->n = it.name;
            e->a = b;
            e->h = fileOf(b);
            e->Init(it.suffix, b);
            if (it.kind == Kind::Sprite) e->t = ResourceType::Sprite;
            e->l = ResourceInfo::GetLanguageType(it.name);
            if (e->l != Util::Resource::LanguageType::None) languages.insert(static_cast<int>(e->l));
            // emplace keeps the first value, so this is the position of the bundle's first entry
            // in the list. With three assets in "a" and two in "b", a gives 0 and b gives 3.
            firstEntry.emplace(b, static_cast<std::int32_t>(list->m_list.size()));
            list->m_list.push_back(e);
        }
    }
    // A second pass, because a bundle may need one that sorts after it, whose first position is
    // known only when the list is complete.
    for (auto& e : list->m_list) {
        // Every bundle this one needs, indirect ones too, each once.
        std::set<std::string> all;
        std::vector<std::string> unexpanded(direct[e->a].begin(), direct[e->a].end());
        // Follows the direct dependencies until nothing new turns up. Cycles end too: when a needs
        // b and b needs a, the walk from a takes b and then skips a, since it is the entry's own
        // bundle.
        while (!unexpanded.empty()) {
            std::string d = unexpanded.back();
            unexpanded.pop_back();
            if (d == e->a || !all.insert(d).second) continue;
            unexpanded.insert(unexpanded.end(), direct[d].begin(), direct[d].end());
        }
        // A dependency is stored as the list position of that bundle's first asset, in order of
        // bundle name.
        for (auto& d : all) e->allDepsIndex.push_back(firstEntry[d]);
    }
    for (int l : languages) list->m_languageList.push_back(static_cast<Util::Resource::LanguageType>(l));
    return list;
}

/// Copies the packaged resources, checks their JSON and adds the version file and channel
/// description when the source has none.
void StageResources(const fs::path& source, const fs::path& stage, const Engine::AppManifest& manifest) {
    CopyTree(source / "resources", stage / "resources");
    CopyTree(source / "streaming", stage / "streaming");
    // The dot is part of the match: "VersionFile.txt" counts for "VersionFile" but
    // "VersionFileOld.txt" does not. It searches the staged copy at any depth, so it must run
    // after CopyTree.
    auto hasResource = [&](const std::string& stem) {
        for (auto& f : FilesBelow(stage / "resources"))
            if (f.filename().string().rfind(stem + ".", 0) == 0) return true;
        return false;
    };
    for (auto& f : FilesBelow(stage / "resources")) {
        const std::string leaf = f.filename().string();
        if (EndsWith(leaf, ".json")) {
            Item it;
            // The item only carries a path for error messages. It is turned back from the staging
            // folder to the source folder, where the user can find the file.
            it.rel =
                fs::relative(source / "resources" / fs::relative(f, stage / "resources"), source).string();
            const std::string text = Engine::ReadFile(f);
            ParseJson(it, text);
            if (EndsWith(leaf, ".template.json") || EndsWith(leaf, ".scene.json")) {
                try {
                    // Parsed for its errors alone: these files go into no bundle, so there is no
                    // PackLookup and no references are recorded.
                    Engine::Template::Parse(text, it.rel, nullptr);
                } catch (const Engine::Error& e) {
                    FailWith(it, e);
                }
            }
        }
    }
    // Example: for version "1.4.2" the file holds "1.4.2_0_0".
    if (!hasResource("VersionFile"))
        WriteFile(stage / "resources" / "VersionFile.txt", manifest.Version() + "_0_0");
    if (!hasResource("PublishChannelInfo"))
        WriteFile(stage / "resources" / "PublishChannelInfo.json",
                  "{\"Channel\":\"Trunk\",\"Area\":0,\"language\":1}");
}

/// Writes each bundle into the staged streaming folder, scrambled unless the app says not to.
void WriteBundles(Source& src, const fs::path& stage, int bitCount, bool scramble) {
    auto& items = src.items;
    auto& bundles = src.bundles;
    auto& byName = src.byName;
    auto& direct = src.direct;
    auto fileOf = BundleFile;
    // The scramble reads its width from the shared setting; put it back whatever happens.
    const std::int32_t savedBits = FilePathOperation::BIT_COUNT;
    FilePathOperation::BIT_COUNT = bitCount;
    struct Restore {
        std::int32_t bits;
        ~Restore() { FilePathOperation::BIT_COUNT = bits; }
    } restore{savedBits};
    for (auto& [b, idx] : bundles) {
        Engine::BundleWriter w(b);
        std::map<std::string, std::uint32_t> depIndex;
        // All dependencies are registered before the first asset is added, because each reference
        // below needs the number its bundle got here.
        for (auto& d : direct[b]) depIndex[d] = w.AddDependency(d);
        for (std::size_t i : idx) {
            const Item& it = items[i];
            std::vector<Engine::BundleReference> refs;
            for (auto& r : it.refs) {
                const std::string& rb = items[byName[r]].bundle;
                // 0 stands for the bundle itself; a reference into another bundle carries the
                // number from depIndex.
                refs.push_back({rb == b ? 0u : depIndex[rb], r});
            }
            w.Add(it.name, it.className, it.payload, std::move(refs));
        }
        std::string bytes = w.Write();
        // A video's bundle is written with its file name in front and is left unscrambled whatever
        // the setting says. InverterBytes works in place on the other bundles, so the write has to
        // follow it.
        const std::string file = fileOf(b);
        if (EndsWith(file, ".mp4") || EndsWith(file, ".webm"))
            bytes = Utf16Prefix(file) + bytes;
        else if (scramble)
            FilePathOperation::InverterBytes(bytes.data(), bytes.size());
        WriteFile(stage / "streaming" / file, bytes);
    }
}

/// The resource list and the manifest of bundle dependencies, each in a bundle of its own.
void WriteListAndManifest(Source& src, const Engine::Ref<ResourceInfoFile>& list, const fs::path& stage) {
    auto& direct = src.direct;
    auto fileOf = BundleFile;
    // This bundle and the manifest bundle are written without the ".ab" ending and are not
    // scrambled, unlike those from WriteBundles.
    Engine::BundleWriter listBundle("resourceslist");
    listBundle.Add("resourceslist", ResourceInfoFile::kClassName, list->Encode());
    WriteFile(stage / "streaming" / "resourceslist", listBundle.Write());

    Engine::Json bundleList = Engine::Json::Array();
    // Holds the direct dependencies only, as file names; the indirect ones are worked out for the
    // resource list alone.
    for (auto& [b, deps] : direct) {
        Engine::Json e = Engine::Json::Object();
        e.Set("name", fileOf(b));
        Engine::Json d = Engine::Json::Array();
        for (auto& x : deps) d.Push(fileOf(x));
        e.Set("dependencies", std::move(d));
        bundleList.Push(std::move(e));
    }
    Engine::Json manifestJson = Engine::Json::Object();
    manifestJson.Set("bundles", std::move(bundleList));
    Engine::BundleWriter manifestBundle("assetbundle");
    manifestBundle.Add("AssetBundleManifest", "Engine.BundleManifest", manifestJson.Dump());
    WriteFile(stage / "streaming" / "assetbundle", manifestBundle.Write());
}

/// The jars the framework builds (the SDK stand-in), beside this program's folder.
fs::path FrameworkJar(const fs::path& name) {
    std::error_code ec;
    // On Linux this link leads to the running program. The first parent_path drops the program's
    // name and the second its folder, so /build/bin/kalvet-pack with java/x.jar gives
    // /build/java/x.jar.
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "java" / name.filename();
}

/// The app's Java side: each jar or class folder that java.classPath names is copied as it is,
/// so the packed app carries it. Entries lie inside the app folder; a jar the app folder lacks
/// may be one the framework builds (java/kalvet-sdk-standin.jar), which is taken from the build.
void StageJava(const fs::path& source, const fs::path& stage, const Engine::AppManifest& manifest) {
    const Engine::Json& list = manifest.Find("java.classPath");
    if (list.IsNull()) return;
    const std::string where = (source / "app.json").string() + ": java.classPath";
    if (!list.IsArray()) throw PackError(where + " must be a list of texts");
    std::error_code ec;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (!list.At(i).IsString()) throw PackError(where + " must be a list of texts");
        // Normalised before the test, so that a ".." in the middle shows: "lib/../../x.jar"
        // becomes "../x.jar" and is refused, while "lib/../x.jar" becomes "x.jar" and passes.
        const fs::path entry = fs::path(list.At(i).AsString()).lexically_normal();
        if (entry.empty() || entry.is_absolute() || *entry.begin() == "..")
            throw PackError(where + " names " + list.At(i).AsString() +
                            ", which is not inside the app folder");
        if (entry == ".") continue; // the app folder itself: already there
        const fs::path from = source / entry;
        if (fs::is_directory(from, ec))
            CopyTree(from, stage / entry);
        else {
            // The app's own file wins; the framework's jar is used only when the app folder has no
            // such file. The copy keeps the path from the entry either way.
            const fs::path file = fs::is_regular_file(from, ec) ? from : FrameworkJar(entry);
            if (!fs::is_regular_file(file, ec))
                throw PackError(where + " names " + entry.string() + ", which the app folder lacks");
            Engine::CreateFolders((stage / entry).parent_path());
            fs::copy_file(file, stage / entry, fs::copy_options::overwrite_existing);
        }
    }
}

} // namespace

Summary PackApp(const fs::path& source, const fs::path& out) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) throw PackError(source.string() + ": no such source folder");
    Engine::AppManifest manifest;
    try {
        manifest = Engine::AppManifest::Load(source);
    } catch (const Engine::Error& e) {
        throw PackError((source / "app.json").string() + ": " + e.Message());
    }
    // Templates name the app's layers and sorting layers.
    Engine::SortingLayer::UseNamesOf(manifest);

    // All checks of the assets happen before the staging folder is made, so a bad asset fails the
    // run with nothing written.
    Source src;
    src.root = source;
    src.assetsRoot = source / "assets";
    Collect(src);
    CheckAndConvert(src);
    MapBundles(src);
    auto list = BuildResourceList(src);

    // Everything is written beside OUT and moved into place at the end, so a failure leaves OUT
    // as it was.
    const fs::path target = fs::absolute(out);
    // A sibling of OUT lies in the same parent folder, which lets the final step be a rename
    // instead of a copy. The process id keeps two runs apart: "app" and process 4711 give
    // "app.packing-4711".
    const fs::path stage =
        target.parent_path() / (target.filename().string() + ".packing-" + std::to_string(::getpid()));
    fs::remove_all(stage, ec);
    try {
        // Also creates the staging folder itself, which copy_file on the next line needs.
        Engine::CreateFolders(stage / "streaming");
        fs::copy_file(source / "app.json", stage / "app.json");
        StageResources(source, stage, manifest);
        StageJava(source, stage, manifest);
        WriteBundles(src, stage, manifest.GetInt("bundles.bitCount", 256),
                     manifest.GetBool("bundles.scramble", true));
        WriteListAndManifest(src, list, stage);
        // Runs after StageResources, so the hub's files win over staged ones with the same path,
        // and the enciphered configuration is not among the files checked there.
        PackHub(source, stage);
        const fs::path old =
            target.parent_path() / (target.filename().string() + ".old-" + std::to_string(::getpid()));
        // A folder cannot be renamed onto one that has contents, so the previous OUT moves aside
        // first and is deleted once the new one is in place.
        if (fs::exists(target, ec)) fs::rename(target, old);
        fs::rename(stage, target);
        fs::remove_all(old, ec);
    } catch (...) {
        // The form with ec does not throw, so a failed cleanup cannot replace the error that is
        // passed on.
        fs::remove_all(stage, ec);
        throw;
    }
    // The bundle count leaves out the resource list and the manifest. The asset count includes
    // twin meshes, so it can exceed the number of entries in the list.
    return {static_cast<int>(src.bundles.size()), static_cast<int>(src.items.size())};
}

} // namespace Pack

// The resource list: every logical asset name with its bundle file, the bundle files that bundle
// needs, its kind, load mode and language. The packer writes it as the one asset
// "resourceslist" of the plain (never scrambled) bundle "resourceslist"; the asset service reads
// it at start and after every reset.
//
//     Ref<ResourceInfoFile> list = ResourceInfoFileHelper::LoadStreamingList();
//     Ref<ResourceInfo> main = list->m_data["LuaMain"];     // main->h: "lua.ab"
//
// The list and its entries are plain objects; whoever holds them keeps them (the asset table
// shares its entries with the records made from them). Main thread only.
#pragma once
#include "core/settings/config.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Util::Resource {

enum class SCRIPT() ResourceType : std::int32_t {
    Object = 0,
    LuaScript = 1,
    Scene = 2,
    Sprite = 3,
    Proto = 4,
    Font = 5,
    Shader = 6,
};

enum class SCRIPT() ResourceLoadMode : std::int32_t { None = 0, PreLoad = 1, NoRelease = 2, StdAsset = 3 };

enum class SCRIPT() ResourceFoldType : std::int32_t { SteamFold = 0, DownloadFold = 1 };

/// One entry of the list.
class SCRIPT() ResourceInfo final : public Engine::Object {
public:
    /// The logical name; a language variant carries its suffix ("title_en").
    std::string n;
    /// The bundle's name; when empty, the file name of h without extension (see assetBundleName).
    std::string a;
    /// Indexes into the list of the entries whose bundle files this entry's bundle needs.
    std::vector<std::int32_t> allDepsIndex;
    /// h of each indexed entry, same order; filled after reading.
    std::vector<std::string> allDeps;
    /// The bundle file, relative to the bundle folder.
    std::string h;
    ResourceType t = ResourceType::Object;
    ResourceLoadMode m = ResourceLoadMode::None;
    LanguageType l = LanguageType::None;

    PROPERTY const std::string& name() const noexcept { return n; }
    PROPERTY std::string assetBundleName();
    PROPERTY const std::string& assetBundlePath() const noexcept { return h; }
    PROPERTY LanguageType languageType() const noexcept { return l; }

    /// "_cns" for 1 ... "_pt" for 13; empty for anything else.
    static std::string GetLanguageSuffix(int type);
    /// The first language (1 to 13) whose suffix ends the file name of assetName without
    /// folder and extension; 0 when none does.
    static LanguageType GetLanguageType(const std::string& assetName);
    /// name without every occurrence of its language's suffix; unchanged without a language.
    static std::string GetLangSourceName(const std::string& name);
    /// Derives t and m from a file's extension and its bundle's name, as the packer does.
    void Init(const std::string& suffix, const std::string& assetBundleName);
};

/// The list as stored.
class SCRIPT() ResourceInfoFile final : public Engine::BundleAsset {
public:
    std::vector<LanguageType> m_languageList;
    std::vector<Engine::Ref<ResourceInfo>> m_list;
    /// Logical name -> entry; built after reading.
    std::map<std::string, Engine::Ref<ResourceInfo>> m_data;

    /// Builds m_data and every allDeps. A repeated name or a dependency index outside the list
    /// stops at that entry with a FormatError; m_data then holds the entries before it.
    NOSCRIPT void AfterRead();
    /// Does nothing: lists are made by the packer.
    NOSCRIPT void BeforeWrite() {}
    /// False when reading stopped early (AfterRead's errors): m_data lacks the later entries.
    NOSCRIPT bool Complete() const noexcept { return complete_; }

    /// The stored form: a compact binary text, fast to read for long lists. Throws FormatError
    /// on damaged bytes (and AfterRead's errors).
    NOSCRIPT static Engine::Ref<ResourceInfoFile> Decode(std::string_view bytes);
    NOSCRIPT std::string Encode() const;
    /// The class name under which bundles store the list.
    NOSCRIPT static constexpr const char* kClassName = "Util.Resource.ResourceInfoFile";

private:
    bool complete_ = true;
};

class SCRIPT() ResourceInfoFileHelper {
public:
    /// Opens path as a bundle, reads its asset "resourceslist" and unloads the bundle keeping
    /// the asset; none when the bundle cannot be opened or lacks the asset.
    static Engine::Ref<ResourceInfoFile> Load(const std::string& path);
    /// The list of the update folder; none while the unzipping mark is set, when it is missing,
    /// or when it cannot be read whole (logged as fatal).
    static Engine::Ref<ResourceInfoFile> LoadDownloadList();
    static Engine::Ref<ResourceInfoFile> LoadStreamingList();
    /// Do nothing in the running game: lists are produced by the content build.
    static void Save(const std::vector<Engine::Ref<ResourceInfo>>& list,
                     const std::vector<LanguageType>& languageList) {}
    static void save(const std::vector<Engine::Ref<ResourceInfo>>& list,
                     const std::vector<LanguageType>& languageList, const std::string& path) {}
    /// Makes bundles decode the list's class with the binary form; called by Load.
    NOSCRIPT static void RegisterDecoder();
};

} // namespace Util::Resource

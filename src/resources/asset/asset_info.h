// AssetInfo: the run-time record of one resource-list entry (where its bundle file lies);
// AssetInfoStorage: the table of entries and the records made from it, with the lookup that
// picks a language variant of a name.
//
//     ResourceManager::Instance()->InitAssetsInfo();                 // reads the list
//     Ref<AssetInfo> info = AssetInfoStorage::Instance()->FindAssetBundleInfo("title");
//     // current language English: the record of "title_en" when the list has it
//
// Records are made lazily, one per logical name on first lookup, and live until the reset
// (OnReset) or the next Init. A record's path is fixed the first time it is asked for. Main
// thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "resources/asset/resource_info.h"

#include <map>
#include <string>
#include <vector>

namespace Util::Resource {

class SCRIPT() AssetInfo final : public Engine::Object {
public:
    AssetInfo() = default;
    NOSCRIPT explicit AssetInfo(Engine::Ref<ResourceInfo> info)
        : m_info(std::move(info)) {}

    /// A record of r, read from the update folder when that holds r's bundle file.
    static Engine::Ref<AssetInfo> CreateInfoByInfo(Engine::Ref<ResourceInfo> r);
    /// A record of a bundle known only by its file (a dependency, a shader bundle).
    static Engine::Ref<AssetInfo> CreateInfoByPath(const std::string& path);

    PROPERTY const std::string& Name() const { return m_info->n; }
    PROPERTY ResourceType Type() const { return m_info->t; }
    PROPERTY ResourceLoadMode LoadMode() const { return m_info->m; }
    PROPERTY LanguageType LangType() const { return m_info->l; }
    PROPERTY const std::string& GetABPathH() const { return m_info->h; }
    PROPERTY std::string ABName() const { return m_info->assetBundleName(); }
    PROPERTY const std::vector<std::string>& AllDeps() const { return m_info->allDeps; }
    PROPERTY ResourceFoldType FoldType() const noexcept { return m_foldType; }
    PROPERTY void FoldType(ResourceFoldType f) { m_foldType = f; }
    /// The full path of the bundle file, fixed on first use. A bundle file name that is absolute
    /// or climbs out of its folder gives a path that does not load (logged).
    PROPERTY const std::string& Path();
    PROPERTY void Path(std::string p) { m_path = std::move(p); }

    Engine::Ref<ResourceInfo> m_info;
    ResourceFoldType m_foldType = ResourceFoldType::SteamFold;

private:
    std::string m_path;
};

class SCRIPT() DownloadFileManager final : public SingleInstance::SingleInstance<DownloadFileManager> {
public:
    /// Whether the update folder holds the bundle file h.
    bool FindFile(const std::string& h);
};

class SCRIPT() AssetInfoStorage final : public SingleInstance::SingleInstance<AssetInfoStorage> {
public:
    /// Reads the list (the update folder's, else the packaged one) and installs its table.
    /// Throws when neither can be read.
    void Init();
    /// Exact lookup without language handling; makes the record on first use.
    Engine::Ref<AssetInfo> Get(const std::string& name);
    void Add(Engine::Ref<AssetInfo> info);
    /// Lookup with language variants: name + the current language's suffix, then the default
    /// language's, then name itself.
    Engine::Ref<AssetInfo> FindAssetBundleInfo(const std::string& name);
    /// A record for every PreLoad entry, in table order.
    std::vector<Engine::Ref<AssetInfo>> FindPreLoad();
    /// Forgets the records; the table stays until the next Init.
    void OnReset();
    /// The content's languages; [ChineseSimplified] when no list says.
    PROPERTY std::vector<LanguageType> SupportLanguageList();
    /// The channel description's "language".
    PROPERTY static int Defaultlanguage();

    NOSCRIPT std::size_t RecordCount() const noexcept { return m_storage.size(); }
    NOSCRIPT const std::map<std::string, Engine::Ref<ResourceInfo>>& Table() const noexcept {
        return _resourceInfo;
    }
    /// Points the language rules of the settings at this table.
    NOSCRIPT static void ConnectLanguageSource();

private:
    friend class SingleInstance::SingleInstance<AssetInfoStorage>;
    AssetInfoStorage() = default;
    void loadResourceInfo(const Engine::Ref<ResourceInfoFile>& file, ResourceFoldType fold);

    std::map<std::string, Engine::Ref<AssetInfo>> m_storage;
    std::map<std::string, Engine::Ref<ResourceInfo>> _resourceInfo;
    Engine::Ref<ResourceInfoFile> streamFile;
    Engine::Ref<ResourceInfoFile> downloadFile;
};

} // namespace Util::Resource

#include "resources/asset/asset_info.h"

#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/base/error.h"
#include "resources/asset/resource_const.h"

#include <filesystem>

namespace Util::Resource {

using DebugTools::DebugHelper;

namespace {

/// A bundle file name from a list must stay inside its folder: a downloaded list is not trusted
/// to name files elsewhere.
bool SafeRelative(const std::string& h) {
    std::filesystem::path p(h);
    if (h.empty() || p.is_absolute() || h.find('\\') != std::string::npos) return false;
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}

} // namespace

Engine::Ref<AssetInfo> AssetInfo::CreateInfoByInfo(Engine::Ref<ResourceInfo> r) {
    auto info = Engine::MakeRef<AssetInfo>(r);
    info->m_foldType = DownloadFileManager::Instance()->FindFile(r->h) ? ResourceFoldType::DownloadFold
                                                                       : ResourceFoldType::SteamFold;
    return info;
}

Engine::Ref<AssetInfo> AssetInfo::CreateInfoByPath(const std::string& path) {
    auto r = Engine::MakeRef<ResourceInfo>();
    r->h = path;
    r->n = path;
    return CreateInfoByInfo(r);
}

const std::string& AssetInfo::Path() {
    if (!m_path.empty()) return m_path;
    ResourceConst::Init();
    const std::string& h = m_info->h;
    if (!SafeRelative(h)) {
        DebugHelper::LogError("the bundle file '" + h + "' of '" + m_info->n +
                              "' lies outside the bundle folder");
        m_path = "<refused>/" + h;
        return m_path;
    }
    m_path = (m_foldType == ResourceFoldType::SteamFold ? ResourceConst::StreamPath
                                                        : ResourceConst::Resource_UpdatePath) +
             "/" + h;
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec) && Seams::HotUpdate::AssetPackPath()) {
        std::string pack = Seams::HotUpdate::AssetPackPath()(h);
        if (!pack.empty()) m_path = pack;
    }
    return m_path;
}

bool DownloadFileManager::FindFile(const std::string& h) {
    ResourceConst::Init();
    if (!SafeRelative(h)) return false;
    std::error_code ec;
    return std::filesystem::exists(ResourceConst::Resource_UpdatePath + "/" + h, ec);
}

void AssetInfoStorage::ConnectLanguageSource() {
    LanguageSource::DefaultLanguage() = [] {
        try {
            return Defaultlanguage();
        } catch (const std::exception& e) {
            DebugHelper::LogError(std::string("the default language cannot be read: ") + e.what());
            return 0;
        }
    };
    LanguageSource::SupportedLanguages() = [] {
        std::vector<int> out;
        for (auto l : AssetInfoStorage::Instance()->SupportLanguageList()) out.push_back(static_cast<int>(l));
        return out;
    };
}

void AssetInfoStorage::Init() {
    ConnectLanguageSource();
    downloadFile = ResourceInfoFileHelper::LoadDownloadList();
    if (downloadFile) {
        loadResourceInfo(downloadFile, ResourceFoldType::DownloadFold);
        return;
    }
    streamFile = ResourceInfoFileHelper::LoadStreamingList();
    if (!streamFile) throw Engine::IoError("the app has no readable resource list");
    loadResourceInfo(streamFile, ResourceFoldType::SteamFold);
}

void AssetInfoStorage::loadResourceInfo(const Engine::Ref<ResourceInfoFile>& file, ResourceFoldType fold) {
    if (file && !file->m_data.empty()) {
        DebugHelper::Log(" ProcessResourceInfo  count = " + std::to_string(file->m_data.size()));
        _resourceInfo = file->m_data;
        m_storage.clear();
        return;
    }
    DebugHelper::LogError(std::string(fold == ResourceFoldType::SteamFold ? "SteamFold" : "DownloadFold") +
                          " ProcessResourceInfo error");
}

Engine::Ref<AssetInfo> AssetInfoStorage::Get(const std::string& name) {
    if (auto it = m_storage.find(name); it != m_storage.end()) return it->second;
    auto r = _resourceInfo.find(name);
    if (r == _resourceInfo.end()) return nullptr;
    auto info = AssetInfo::CreateInfoByInfo(r->second);
    Add(info);
    return info;
}

void AssetInfoStorage::Add(Engine::Ref<AssetInfo> info) {
    const std::string& name = info->Name();
    if (m_storage.count(name)) {
        DebugHelper::LogError("AssetInfoStorage Add 资源重复 " + name);
        return;
    }
    m_storage.emplace(name, std::move(info));
}

Engine::Ref<AssetInfo> AssetInfoStorage::FindAssetBundleInfo(const std::string& name) {
    auto config = ConfigManager::InstanceData()->m_languageConfig;
    const int current = config->LangType();
    int def = config->DefaultLangType();
    if (def == 0) {
        try {
            def = Defaultlanguage();
        } catch (const std::exception&) {
            def = 0;
        }
    }
    if (auto found = Get(name + ResourceInfo::GetLanguageSuffix(current))) return found;
    if (current != def)
        if (auto found = Get(name + ResourceInfo::GetLanguageSuffix(def))) return found;
    return Get(name);
}

std::vector<Engine::Ref<AssetInfo>> AssetInfoStorage::FindPreLoad() {
    std::vector<Engine::Ref<AssetInfo>> out;
    for (auto& [name, r] : _resourceInfo)
        if (r->m == ResourceLoadMode::PreLoad)
            if (auto info = Get(name)) out.push_back(info);
    return out;
}

void AssetInfoStorage::OnReset() {
    m_storage.clear();
}

std::vector<LanguageType> AssetInfoStorage::SupportLanguageList() {
    const auto& file = downloadFile ? downloadFile : streamFile;
    if (file && !file->m_languageList.empty()) return file->m_languageList;
    return {LanguageType::ChineseSimplified};
}

int AssetInfoStorage::Defaultlanguage() {
    const Engine::Json& v = ResourceConst::ChannelInfoJsonObj()["language"];
    if (v.IsInteger()) return v.AsInt();
    if (v.IsString()) return std::stoi(v.AsString());
    throw Engine::KeyError("the channel description has no \"language\"");
}

} // namespace Util::Resource

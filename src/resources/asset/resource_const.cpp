#include "resources/asset/resource_const.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/error.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/folders.h"
#include "resources/asset/version_file.h"
#include "resources/files/file_path_operation.h"

void ResourceConst::Init() {
    if (!initialized) ForceInit();
}

void ResourceConst::ForceInit() {
    initialized = true;
    // The scramble's settings are shared with the packer through the app's app.json.
    if (Engine::AppManifest::HasCurrent()) {
        const auto& app = Engine::AppManifest::Current();
        FilePathOperation::BIT_COUNT = app.GetInt("bundles.bitCount", 256);
        FilePathOperation::ENCRYPT_ASSET_BUNDLE = app.GetBool("bundles.scramble", true);
    }
    const std::string data = Engine::Folders::Data().string();
    Resource_LuaOutPath = data + "/Scr";
    Resource_ChannelInfoPath = data + "/Resources/" + Resource_ChannelInfoName + ".txt";
    StreamPath = Engine::Folders::Streaming().string();
    DataPath = Engine::Folders::Persistent().string();
    Resource_HotfixCache = DataPath + "/HotfixCache";
    Resource_DownloadPath = Resource_HotfixCache + "/" + Resource_DownloadName;
    Resource_UpdatePath = Resource_HotfixCache + "/" + Resource_UpdateName;
    Resource_InstallPath = Resource_HotfixCache + "/" + Resource_InstallName;
    Resource_ConflictPath = Resource_HotfixCache + "/" + Resource_ConflictName;
    Resource_DeletePath = Resource_HotfixCache + "/" + Resource_DeleteName;
    Resource_AddressablePath = Resource_HotfixCache + "/AAFiles";
}

const std::string& ResourceConst::ChannelJson() {
    if (!channelJson) {
        auto text = Engine::PackagedResources::LoadText(Resource_ChannelInfoName);
        if (!text)
            throw Engine::IoError("the app has no packaged channel description '" + Resource_ChannelInfoName +
                                  "'");
        channelJson = text->text();
    }
    return *channelJson;
}

const Engine::Json& ResourceConst::ChannelInfoJsonObj() {
    if (!channelJsonObj) channelJsonObj = Engine::Json::Parse(ChannelJson());
    return *channelJsonObj;
}

void ResourceConst::Reset() {
    channelJson.reset();
    channelJsonObj.reset();
}

std::string ResourceConst::Channel() {
    const Engine::Json& v = ChannelInfoJsonObj()["Channel"];
    if (v.IsNull()) return "Trunk";
    return v.IsString() ? v.AsString() : v.Dump();
}

std::string ResourceConst::Area() {
    const Engine::Json* v = ChannelInfoJsonObj().Find("Area");
    if (!v) throw Engine::KeyError("the channel description has no \"Area\"");
    return v->IsString() ? v->AsString() : v->Dump();
}

void ResourceConst::Cdn(std::string value) {
    if (bCanChangeCdn) cdn = std::move(value);
}

std::string ResourceConst::ChannelUrl() {
    return Cdn() + Channel();
}

std::string ResourceConst::CDNUrl() {
    return Cdn() + Channel() + "/" + PlatformName + "/" + VersionFile::GetRootVersion()->GetRootMainVersion();
}

std::string ResourceConst::CDNUrl_AssetBundle() {
    return CDNUrl() + "/AssetBundle";
}

std::string ResourceConst::CDNUrl_Addressables() {
    return CDNUrl() + "/Addressables/" + std::to_string(VersionFile::GetCurrentVersion()->AAVersion);
}

std::string ResourceConst::CDNUrl_Install() {
    return CDNUrl() + "/Install";
}

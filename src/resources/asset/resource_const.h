// ResourceConst: the host game's folders, the hot-update cache folders, the packaged channel
// description and the content-server addresses built from them.
//
// The paths are fixed by Init, which the application root calls at creation (and every C++
// reader on first use): later changes of DataPath or StreamPath do not move the derived paths.
// Scripts may read and overwrite the public paths. The channel description "PublishChannelInfo"
// is a packaged text resource, read and parsed once (until Reset).
//
//     ResourceConst::Init();
//     std::string list = ResourceConst::Resource_UpdatePath + "/resourceslist";
//
// Main thread only.
#pragma once
#include "engine/base/json.h"
#include "engine/reflect/annotations.h"

#include <optional>
#include <string>

class SCRIPT() ResourceConst {
public:
    enum class SCRIPT() Enum_Area { Mainland = 0, TW = 1, EN = 2, Vi = 3, Ko = 5, Jp = 6 };

    static inline const std::string InfoListFileName = "resourceslist";
    static inline const std::string ManifestFileName = "assetbundle";

    NOSCRIPT static inline std::string Resource_LuaOutPath;
    NOSCRIPT static inline const std::string Resource_ChannelInfoName = "PublishChannelInfo";
    NOSCRIPT static inline std::string Resource_ChannelInfoPath;
    static inline std::string StreamPath;
    static inline std::string DataPath;
    static inline std::string PlatformName = "Android";
    static inline std::string Resource_HotfixCache;
    static inline std::string Resource_DownloadName = "downloadFile";
    static inline std::string Resource_DownloadPath;
    static inline std::string Resource_UpdateName = "updateFiles";
    static inline std::string Resource_UpdatePath;
    static inline std::string Resource_InstallName = "installFile";
    static inline std::string Resource_InstallPath;
    static inline std::string Resource_ConflictName = "conflictFiles";
    static inline std::string Resource_ConflictPath;
    static inline std::string Resource_DeleteName = "deleteFiles";
    static inline std::string Resource_DeletePath;
    static inline std::string Resource_AddressablePath;

    /// Whether Cdn may still be set; the hot update clears it once it has read the server's
    /// version file.
    static inline bool bCanChangeCdn = true;

    /// Fixes the paths from the app's folders, and the bundle scramble from the app's settings;
    /// later calls do nothing (ForceInit moves them).
    NOSCRIPT static void Init();
    NOSCRIPT static void ForceInit();

    /// The packaged channel description, read on first use.
    PROPERTY static const std::string& ChannelJson();
    /// The parsed description; throws when it is missing or no JSON.
    NOSCRIPT static const Engine::Json& ChannelInfoJsonObj();
    /// Forgets the description, so the next use reads it again.
    NOSCRIPT static void Reset();

    /// "Channel", or "Trunk" when absent.
    PROPERTY static std::string Channel();
    /// "Area" as decimal text; throws KeyError when absent.
    NOSCRIPT static std::string Area();
    PROPERTY static std::string Cdn() { return cdn; }
    /// Ignored once bCanChangeCdn is false.
    PROPERTY static void Cdn(std::string value);
    PROPERTY static std::string ChannelSuffix() { return channelSuffix; }
    PROPERTY static void ChannelSuffix(std::string value) { channelSuffix = std::move(value); }
    PROPERTY static std::string ChannelUrl();
    PROPERTY static std::string CDNUrl();
    PROPERTY static std::string CDNUrl_AssetBundle();
    PROPERTY static std::string CDNUrl_Addressables();
    PROPERTY static std::string CDNUrl_Install();

private:
    static inline std::string cdn;
    static inline std::string channelSuffix;
    static inline std::optional<std::string> channelJson;
    static inline std::optional<Engine::Json> channelJsonObj;
    static inline bool initialized = false;
};

class SCRIPT() ResourceConstHelper {
public:
    /// The number in decimal, for comparing with ResourceConst::Area.
    static std::string ToNumString(int type) { return std::to_string(type); }
};

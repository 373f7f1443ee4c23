// LocalDialog: the desktop's file and folder dialogs, with their records. This platform has no
// such dialogs: every call answers as a dialog the user cancelled.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Yarlo {

/// The file dialog's record (what to show, and the chosen file once one is).
struct SCRIPT(JS) OpenFileName {
    std::int32_t structSize = 0;
    std::int64_t dlgOwner = 0;
    std::int64_t instance = 0;
    std::string filter;
    std::string customFilter;
    std::int32_t maxCustFilter = 0;
    std::int32_t filterIndex = 0;
    std::string file;
    std::int32_t maxFile = 0;
    std::string fileTitle;
    std::int32_t maxFileTitle = 0;
    std::string initialDir;
    std::string title;
    std::int32_t flags = 0;
    std::int16_t fileOffset = 0;
    std::int16_t fileExtension = 0;
    std::string defExt;
    std::int64_t custData = 0;
    std::int64_t hook = 0;
    std::string templateName;
    std::int64_t reservedPtr = 0;
    std::int32_t reservedInt = 0;
    std::int32_t flagsEx = 0;
};

/// The folder dialog's record.
struct SCRIPT(JS) OpenDialogDir {
    std::int64_t hwndOwner = 0;
    std::int64_t pidlRoot = 0;
    std::string pszDisplayName;
    std::string lpszTitle;
    std::uint32_t ulFlags = 0;
    std::int64_t lpfn = 0;
    std::int64_t lParam = 0;
    std::int32_t iImage = 0;
};

class SCRIPT(JS) LocalDialog {
public:
    /// Whether the user chose a file: never here.
    static bool GetFile(OpenFileName ofn) { return false; }
    static bool SaveFile(OpenFileName ofn) { return false; }
    /// The chosen folder's item list; 0 (cancelled) here.
    static std::int64_t GetFolder(OpenDialogDir ofn) { return 0; }
    static bool GetPathFormIDList(std::int64_t pidl, std::string fileName) { return false; }
};

} // namespace Yarlo

namespace Util {

/// One bundle handle as the debug view shows it.
struct SCRIPT(Lua) AssetBundleHandleEditor {
    std::int32_t number = 0;
    std::string path;
};

/// A debug view of the loaded bundle handles, refreshed every frame.
class SCRIPT(Lua) AssetBundleTestBrowser final
    : public SingleInstance::MonoSingleInstanceDontDestroy<AssetBundleTestBrowser> {
public:
    /// Every handle with a path: its count and its path below the streaming folder.
    static inline std::vector<AssetBundleHandleEditor> s_storage;
    static inline std::vector<AssetBundleHandleEditor> s_backUp;
    static inline std::vector<AssetBundleHandleEditor> s_storageOnly;
    static inline std::vector<AssetBundleHandleEditor> s_backUpOnly;
    bool bShowCountDiff = false;

    void Release() override {}
    NOSCRIPT void OnUpdate() override;
};

} // namespace Util

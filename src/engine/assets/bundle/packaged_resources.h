// PackagedResources: the files that the packer puts beside the bundles, found by name.
//
// They live in "resources/" of the app folder: small texts the app needs before any bundle
// (its version, its channel description) and the first scene. A name is the path below
// resources/ up to the file name's first dot: "VersionFile" is resources/VersionFile.txt,
// "ZWAlertsPrefabs/ZWAlertBox" is resources/ZWAlertsPrefabs/ZWAlertBox.template.json. Files ending
// ".template.json" or
// ".scene.json" load as a Template (without assets), ".asset.json" as a data asset (without
// assets), anything else as a TextAsset.
//
//     Ref<TextAsset> v = PackagedResources::LoadText("VersionFile");     // none when missing
//
// Loaded resources are kept and shared until UnloadAll. Main thread only.
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/reflect/annotations.h"

#include <filesystem>
#include <string>

namespace Engine {

class SCRIPT() PackagedResources {
public:
    /// The resource of that name, or none.
    static Ref<Object> Load(const std::string& name);
    static Ref<TextAsset> LoadText(const std::string& name);
    static bool Exists(const std::string& name);
    /// Forgets every loaded resource.
    static void UnloadAll();

    /// The folder (default: "resources" in the app folder). Tests point it elsewhere.
    NOSCRIPT static std::filesystem::path Folder();
    NOSCRIPT static void SetFolder(std::filesystem::path folder);
};

} // namespace Engine

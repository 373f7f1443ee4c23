// glTF files as content: one file packs into a template of its node tree, its meshes and its
// materials (docs/assets.md).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace Pack {

/// One asset that a glTF file packs into.
struct ModelAsset {
    enum class Kind { Template, Mesh, Material, Texture, Clip };
    Kind kind;
    std::string name;
    std::string payload;
    std::string format; ///< a texture's: "png" or "jpg"
};

/// The assets of the glTF file, whose logical name is stem: its template first (named stem),
/// then its meshes (stem when it holds one, else stem + "." + the mesh's name), then its
/// materials (by their names), then the images they use (stem + "." + the image's name). Throws PackError
/// naming the file when it cannot be used.
std::vector<ModelAsset> ModelAssets(const std::filesystem::path& file, const std::string& rel,
                                    const std::string& stem);

} // namespace Pack

// GltfModel: what a glTF 2.0 file (.gltf with its buffers, or .glb) holds for a scene: its
// meshes (with their bone weights, bind poses and morph targets as blend shapes), its materials
// with their base colour images, its skins, its animations, and the node tree of its scene,
// turned into this engine's left-handed space (x is mirrored: positions, normals, node
// placements, bind poses, animated values).
//
// The packer reads a model once and writes its tree as a template, its meshes and materials as
// assets; a game never reads glTF itself. A model is a plain value and owns its meshes.
//
//     GltfModel model = GltfModel::Read("art/Props.gltf");
//     for (const GltfModel::Node& n : model.nodes) ...   // parents before their children
#pragma once
#include "engine/graphics/mesh.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct GltfModel {
    /// A glTF material in its metallic-roughness form.
    struct Material {
        enum class Alpha { Opaque, Mask, Blend };
        std::string name; ///< as the file gives it; may be empty
        Color baseColor = Color::white();
        float metallic = 1, roughness = 1;
        Color emissive = Color(0, 0, 0, 1);
        Alpha alpha = Alpha::Opaque;
        float alphaCutoff = 0.5f;
        bool doubleSided = false;
        /// Index into images of the base colour texture (read with the first UV set); -1: none.
        int baseColorTexture = -1;
    };
    /// An image that a material uses, as its file's bytes.
    struct Image {
        std::string name;   ///< its own, else its file's stem, else "Image" and its index
        std::string bytes;  ///< PNG or JPEG
        std::string format; ///< "png" or "jpg"
    };
    struct Node {
        std::string name; ///< may be empty
        int parent = -1;  ///< index into nodes; -1 for a root of the scene
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::one();
        int mesh = -1; ///< index into meshes
        /// For each submesh of the mesh, the index of its material; -1: glTF's default material.
        std::vector<int> materials;
        int skin = -1; ///< index into skins: the mesh is drawn moved by that skin's joints
    };
    /// The joints of a skin, as indices into nodes, in the order of the bind poses.
    struct Skin {
        std::string name;
        std::vector<int> joints;
        int skeleton = -1; ///< the top joint (into nodes); -1 when the file names none
    };
    /// One animated value of one node, sampled at times (seconds). values has 3 floats a key for
    /// position and scale, 4 (x, y, z, w) for rotation, one a blend shape for weights (0 to 1).
    struct Channel {
        enum class Path { Position, Rotation, Scale, Weights };
        int node = -1; ///< into nodes
        Path path = Path::Position;
        bool step = false; ///< held between keys, else linear (spherical for rotations)
        std::vector<float> times;
        std::vector<float> values;
    };
    struct Animation {
        std::string name; ///< its own, else "Animation" and its index
        std::vector<Channel> channels;
        float length = 0; ///< the last key's time
    };

    std::vector<Ref<Mesh>> meshes; ///< named as in the file
    std::vector<Material> materials;
    std::vector<Image> images;
    /// The nodes of the file's scene (its default one, else its first, else every node without a
    /// parent), parents before children, children in the file's order.
    std::vector<Node> nodes;
    std::vector<Skin> skins;
    std::vector<Animation> animations;

    /// Reads a file; buffers may come from the file itself, data URIs or files beside it.
    /// A damaged or unsupported file throws FormatError naming the file.
    static GltfModel Read(const std::filesystem::path& path);
    /// The same from bytes (.glb, or .gltf text whose buffers are embedded); source names it.
    static GltfModel Read(std::string_view bytes, std::string_view source);
};

} // namespace Engine

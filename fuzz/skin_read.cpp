// A skinned mesh asset or a glTF file with skins, morph targets and animations either reads or
// throws FormatError; what reads skins and bakes on the CPU without reading out of bounds.
#include "engine/base/error.h"
#include "engine/graphics/gltf_model.h"
#include "engine/graphics/mesh.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        Engine::Ref<Engine::Mesh> mesh = Engine::Mesh::Decode(bytes, "fuzz");
        // What decodes encodes to the same bytes.
        if (mesh->Encode() != bytes) __builtin_trap();
    } catch (const Engine::Error&) {
    }
    try {
        Engine::GltfModel model = Engine::GltfModel::Read(bytes, "fuzz.gltf");
        for (const auto& m : model.meshes) (void)Engine::Mesh::Decode(m->Encode(), "again");
    } catch (const Engine::Error&) {
    }
    return 0;
}

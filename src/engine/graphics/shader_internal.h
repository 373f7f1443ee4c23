// The parsed form of a shader and its compiled programs. Internal to src/engine/graphics.
#pragma once
#include "engine/graphics/gl_api.h"
#include "engine/graphics/gpu_resource.h"
#include "engine/graphics/shader.h"

#include <unordered_map>

namespace Engine {
class Material;
}

namespace Engine::Internal {

/// A value of the render state: fixed, or read from a material's float property.
struct StateField {
    int value = 0;
    int property = -1;
};

struct PassState {
    bool blend = false;
    StateField src{1}, dst{0}, srcAlpha{1}, dstAlpha{0};
    bool separateAlpha = false;
    GLenum blendOp = GL_FUNC_ADD;
    StateField zwrite{1};
    StateField ztest{static_cast<int>(CompareFunction::LessEqual)};
    StateField cull{static_cast<int>(CullMode::Back)};
    int colorMask = 0xF; ///< bits r, g, b, a
    float offsetFactor = 0, offsetUnits = 0;
    bool stencil = false;
    StateField stencilRef{0}, stencilReadMask{255}, stencilWriteMask{255};
    StateField stencilComp{static_cast<int>(CompareFunction::Always)};
    StateField stencilPass{0}, stencilFail{0}, stencilZFail{0};
};

struct UniformSlot {
    int id = -1;
    GLint location = -1;
    GLenum type = 0;
    GLint size = 1;
    int unit = -1; ///< samplers
};

/// One compiled variant of a pass.
struct Program {
    GLuint id = 0;
    bool error = false;
    std::vector<UniformSlot> uniforms;
    GLint objectToWorld = -1;
    GLint skinBlock = -1; ///< the bones' uniform block in a skinned variant
    // What was last sent to it, so an unchanged material sends nothing again.
    std::int64_t lastMaterial = -1; ///< the material's instance id (never reused)
    std::uint64_t lastMaterialVersion = 0;
    std::uint64_t lastGlobalVersion = 0;
    std::uint64_t lastBlockVersion = 0; ///< sheet versions are unique across sheets
    float lastObjectToWorld[16] = {};
    bool objectToWorldKnown = false;
};

struct PropertyDecl {
    std::string name;
    int id = -1;
    PropertyType type = PropertyType::Float;
    Vector4 value{};
    std::string texture; ///< white, black, grey, bump, clear
    bool is3D = false;
};

struct PassData {
    std::string name;
    std::vector<std::pair<std::string, std::string>> tags;
    std::string lightMode; ///< the LightMode tag, "Unlit" when absent
    int lightModeId = -1;  ///< lightMode as a property id, for quick matching
    PassState state;
    std::uint64_t keywordMask = 0; ///< the keywords this pass reacts to
    std::string vertex, fragment;
    int vertexLine = 1, fragmentLine = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Program>> variants;
};

struct ShaderData : GpuResource {
    std::string name, file;
    int queue = 2000;
    std::vector<PropertyDecl> properties;
    std::vector<std::string> keywords; ///< bit i of a mask is keywords[i]
    std::string common;
    int commonLine = 1;
    std::vector<PassData> passes;
    bool supported = true;
    std::uint64_t globalMaskVersion = 0;
    std::uint64_t globalMask = 0;
    std::uint64_t version = 1;     ///< increases when programs are dropped
    std::uint64_t skinnedMask = 0; ///< the skinned variant's keyword (0: the shader has none)

    void ReleaseGpu() override;
    const PropertyDecl* FindProperty(int id) const noexcept {
        for (const auto& p : properties)
            if (p.id == id) return &p;
        return nullptr;
    }
    std::uint64_t MaskOf(const std::vector<std::string>& words) const;
    /// The global keywords as a mask of this shader.
    std::uint64_t GlobalMask();
    /// The program of a pass for a keyword mask, compiled on first use (the error program when it
    /// does not compile); null only without a device.
    Program* Variant(int pass, std::uint64_t mask);
};

ShaderData* ParseShader(std::string_view text, std::string file);
/// The global values' change counter.
std::uint64_t GlobalsVersion() noexcept;

/// Sends a material's values (and a renderer's block over them) to a program that is in use.
void ApplyProperties(Program& program, const ShaderData& shader, const Material* material,
                     const PropertySheet* materialValues, const PropertySheet* block);
void SetObjectToWorld(Program& program, const Matrix4x4& m);

/// The keyword of a shader's skinned variant (the @skinning directive).
inline constexpr const char* kSkinnedKeyword = "KALVET_SKINNED";
/// Bones a renderer may send to a skinned variant; a renderer with more skins on the CPU.
inline constexpr int kMaxGpuBones = 128;
inline constexpr GLuint kSkinBinding = 0;
/// Sends a skinned renderer's bone matrices to a skinned program in use (nothing for others).
void SetSkin(const Program& program, const Matrix4x4* bones, int count);
/// The device render state of a pass with a material's values.
Gl::RasterState ResolveState(const PassState& state, const PropertySheet* values, const ShaderData& shader);

/// The texture a sampler without a value reads.
Ref<Texture> DefaultTexture(const std::string& kind);

/// Ids of the renderer's own uniforms, made once.
struct BuiltinIds {
    int objectToWorld, matrixV, matrixP, matrixVP, cameraPos, screenParams, time, projectionParams;
    int lightPosition, lightColor, ambientSky, ambientEquator, ambientGround;
    int mainTex, mainTexST, color;
    static const BuiltinIds& Get();
};

} // namespace Engine::Internal

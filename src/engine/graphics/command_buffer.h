// CommandBuffer: a list of drawing commands that a render pass records and the render context
// runs (ScriptableRenderContext::ExecuteCommandBuffer), in order. Buffers are Objects; passes take
// them from CommandBufferPool and give them back, so a frame makes none.
//
//     auto cmd = CommandBufferPool::Get("Fur");
//     cmd->SetGlobalFloat("_FUR_OFFSET", 0.5f);
//     context.ExecuteCommandBuffer(cmd);
//     cmd->Clear();
//     CommandBufferPool::Release(cmd);
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/render_texture.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <variant>
#include <vector>

namespace Engine {

class Mesh;
class Renderer;

/// Where a command draws or reads: the camera's colour target, the screen, a render texture, or
/// a temporary texture made by GetTemporaryRT under a property id.
struct SCRIPT() RenderTargetIdentifier {
    enum class SCRIPT() Kind { CameraTarget, Screen, Texture, Temporary, None };
    Kind kind = Kind::None;
    Ref<Texture> texture;
    int nameId = -1;

    RenderTargetIdentifier() = default;
    RenderTargetIdentifier(Ref<Texture> t)
        : kind(Kind::Texture)
        , texture(std::move(t)) {}
    RenderTargetIdentifier(Ref<RenderTexture> t)
        : kind(Kind::Texture)
        , texture(std::move(t)) {}
    static RenderTargetIdentifier CameraTarget() { return Make(Kind::CameraTarget); }
    static RenderTargetIdentifier Screen() { return Make(Kind::Screen); }
    /// The temporary texture named name (GetTemporaryRT).
    static RenderTargetIdentifier Temporary(std::string_view name);
    static RenderTargetIdentifier Temporary(int nameId) {
        RenderTargetIdentifier r = Make(Kind::Temporary);
        r.nameId = nameId;
        return r;
    }
    bool operator==(const RenderTargetIdentifier& o) const {
        return kind == o.kind && texture == o.texture && nameId == o.nameId;
    }

private:
    static RenderTargetIdentifier Make(Kind k) {
        RenderTargetIdentifier r;
        r.kind = k;
        return r;
    }
};

class SCRIPT() CommandBuffer final : public Object {
public:
    explicit CommandBuffer(std::string name = {})
        : name_(std::move(name)) {}
    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }
    void Clear() {
        commands_.clear();
        blocksUsed_ = 0;
    }
    PROPERTY int commandCount() const noexcept { return static_cast<int>(commands_.size()); }

    void SetRenderTarget(const RenderTargetIdentifier& color);
    /// Colour and a separate depth: the depth of depthSource (a camera target or a texture with a
    /// depth buffer) is copied in when load is set.
    void SetRenderTarget(const RenderTargetIdentifier& color, const RenderTargetIdentifier& depth);
    void ClearRenderTarget(bool clearDepth, bool clearColor, Color background, float depth = 1);
    void SetViewport(const Rect& pixels);
    /// A temporary render texture under the property id, bound as a global texture of that name
    /// until released (or until the camera finishes). A width or height of 0 or -1 is the
    /// camera's; -n is the camera's divided by n.
    void GetTemporaryRT(int nameId, const RenderTextureDescriptor& desc,
                        FilterMode filter = FilterMode::Bilinear);
    void GetTemporaryRT(int nameId, int width, int height, int depthBuffer = 0,
                        FilterMode filter = FilterMode::Point,
                        RenderTextureFormat format = RenderTextureFormat::Default);
    void ReleaseTemporaryRT(int nameId);
    /// Draws source into dest through pass of material (-1: every pass, in order; no material: a
    /// plain copy). The source is bound as "_MainTex".
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
              const Ref<Material>& material = nullptr, int pass = -1);
    void CopyTexture(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest);
    /// The block's values are copied when recorded.
    void DrawMesh(const Ref<Mesh>& mesh, const Matrix4x4& matrix, const Ref<Material>& material,
                  int submesh = 0, int pass = -1, const Ref<MaterialPropertyBlock>& block = nullptr);
    void DrawRenderer(const Ref<Renderer>& renderer, const Ref<Material>& material, int submesh = 0,
                      int pass = -1);
    void SetGlobalFloat(std::string_view name, float v) { SetGlobalFloat(Shader::PropertyToID(name), v); }
    void SetGlobalFloat(int id, float v);
    void SetGlobalInt(std::string_view name, int v);
    void SetGlobalVector(std::string_view name, Vector4 v) { SetGlobalVector(Shader::PropertyToID(name), v); }
    void SetGlobalVector(int id, Vector4 v);
    void SetGlobalColor(std::string_view name, Color c) {
        SetGlobalVector(Shader::PropertyToID(name), c.ToVector4());
    }
    void SetGlobalMatrix(std::string_view name, const Matrix4x4& m) {
        SetGlobalMatrix(Shader::PropertyToID(name), m);
    }
    void SetGlobalMatrix(int id, const Matrix4x4& m);
    void SetGlobalTexture(std::string_view name, const RenderTargetIdentifier& t) {
        SetGlobalTexture(Shader::PropertyToID(name), t);
    }
    void SetGlobalTexture(int id, const RenderTargetIdentifier& t);
    void EnableShaderKeyword(std::string_view keyword);
    void DisableShaderKeyword(std::string_view keyword);
    /// Replaces the view and projection that later draws use.
    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
    void BeginSample(std::string_view) {}
    void EndSample(std::string_view) {}

    // For the render context.
    struct Command {
        enum class Op {
            SetTarget,
            Clear,
            Viewport,
            GetTemp,
            ReleaseTemp,
            Blit,
            Copy,
            DrawMesh,
            DrawRenderer,
            GlobalFloat,
            GlobalInt,
            GlobalVector,
            GlobalMatrix,
            GlobalTexture,
            Keyword,
            ViewProjection
        } op;
        RenderTargetIdentifier a, b;
        Ref<Material> material;
        Ref<Object> object; ///< mesh or renderer
        Ref<MaterialPropertyBlock> block;
        RenderTextureDescriptor desc;
        Matrix4x4 m1, m2;
        Vector4 v;
        Rect rect;
        int id = -1, pass = -1, submesh = 0;
        bool flag1 = false, flag2 = false;
        FilterMode filter = FilterMode::Bilinear;
        std::string text;
    };
    NOSCRIPT const std::vector<Command>& commands() const noexcept { return commands_; }

private:
    Command& Add(Command::Op op);
    std::string name_;
    std::vector<Command> commands_;
    /// Copies of the blocks recorded since the last Clear, kept for the next recording.
    std::vector<Ref<MaterialPropertyBlock>> blocks_;
    std::size_t blocksUsed_ = 0;
};

class SCRIPT() CommandBufferPool {
public:
    /// An empty buffer named name, reused from earlier frames where possible.
    static Ref<CommandBuffer> Get(std::string_view name = {});
    /// Clears the buffer and keeps it for the next Get.
    static void Release(const Ref<CommandBuffer>& buffer);
};

} // namespace Engine

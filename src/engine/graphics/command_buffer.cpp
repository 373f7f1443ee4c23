/*
 * Records rendering work as plain data and runs none of it: a recording method appends one Command
 * through Add and fills just the fields its op needs, leaving the rest at their defaults.
 * ScriptableRenderContext::ExecuteCommandBuffer later walks the list in order and reads those
 * fields back by op, so recorder and executor must agree on what a field carries for each op; some
 * fields are borrowed for values of another kind. Property names become ids while recording, so
 * the executor handles ints. The pool at the end passes emptied buffers from one user to the next,
 * which keeps their storage in use.
 */
#include "engine/graphics/command_buffer.h"

#include "engine/graphics/mesh.h"
#include "engine/graphics/renderer.h"

namespace Engine {

RenderTargetIdentifier RenderTargetIdentifier::Temporary(std::string_view name) {
    return Temporary(Shader::PropertyToID(name));
}

// The reference points into commands_, and the next Add may move that storage. Callers therefore
// fill the command at once and never hold two references.
CommandBuffer::Command& CommandBuffer::Add(Command::Op op) {
    auto& c = commands_.emplace_back();
    c.op = op;
    return c;
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& color) {
    Add(Command::Op::SetTarget).a = color;
}
void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& color,
                                    const RenderTargetIdentifier& depth) {
    auto& c = Add(Command::Op::SetTarget);
    c.a = color;
    c.b = depth;
}
void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color background, float depth) {
    auto& c = Add(Command::Op::Clear);
    c.flag1 = clearDepth;
    c.flag2 = clearColor;
    c.v = background.ToVector4();
    // Command has no field for a clear depth, so the first element of m1 carries it; the executor
    // reads it back from m1.m[0].
    c.m1.m[0] = depth;
}
void CommandBuffer::SetViewport(const Rect& pixels) {
    Add(Command::Op::Viewport).rect = pixels;
}
void CommandBuffer::GetTemporaryRT(int nameId, const RenderTextureDescriptor& desc, FilterMode filter) {
    auto& c = Add(Command::Op::GetTemp);
    c.id = nameId;
    c.desc = desc;
    c.filter = filter;
}
void CommandBuffer::GetTemporaryRT(int nameId, int width, int height, int depthBuffer, FilterMode filter,
                                   RenderTextureFormat format) {
    GetTemporaryRT(nameId, RenderTextureDescriptor{width, height, format, depthBuffer}, filter);
}
void CommandBuffer::ReleaseTemporaryRT(int nameId) {
    Add(Command::Op::ReleaseTemp).id = nameId;
}
void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
                         const Ref<Material>& material, int pass) {
    auto& c = Add(Command::Op::Blit);
    c.a = source;
    c.b = dest;
    c.material = material;
    c.pass = pass;
}
void CommandBuffer::CopyTexture(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest) {
    auto& c = Add(Command::Op::Copy);
    c.a = source;
    c.b = dest;
}
void CommandBuffer::DrawMesh(const Ref<Mesh>& mesh, const Matrix4x4& matrix, const Ref<Material>& material,
                             int submesh, int pass, const Ref<MaterialPropertyBlock>& block) {
    auto& c = Add(Command::Op::DrawMesh);
    c.object = mesh;
    c.m1 = matrix;
    c.material = material;
    c.submesh = submesh;
    c.pass = pass;
    // The block's values as they are now: a block changed and recorded again draws each time
    // with the values of its own recording.
    if (block) {
        // Stored blocks are refilled before new ones are made. After three recorded blocks and a
        // Clear, two more recordings overwrite the first two and leave the third waiting. The
        // refill changes blocks that earlier commands pointed to, so a buffer has to be executed
        // before it is cleared and recorded again.
        if (blocksUsed_ == blocks_.size()) blocks_.push_back(MakeRef<MaterialPropertyBlock>());
        c.block = blocks_[blocksUsed_++];
        c.block->values() = block->values();
    }
}
void CommandBuffer::DrawRenderer(const Ref<Renderer>& renderer, const Ref<Material>& material, int submesh,
                                 int pass) {
    auto& c = Add(Command::Op::DrawRenderer);
    c.object = renderer;
    c.material = material;
    c.submesh = submesh;
    c.pass = pass;
}
void CommandBuffer::SetGlobalFloat(int id, float v) {
    auto& c = Add(Command::Op::GlobalFloat);
    c.id = id;
    c.v.x = v;
}
void CommandBuffer::SetGlobalInt(std::string_view name, int v) {
    auto& c = Add(Command::Op::GlobalInt);
    c.id = Shader::PropertyToID(name);
    // The integer travels in submesh, which the executor's GlobalInt case passes on as the value.
    c.submesh = v;
}
void CommandBuffer::SetGlobalVector(int id, Vector4 v) {
    auto& c = Add(Command::Op::GlobalVector);
    c.id = id;
    c.v = v;
}
void CommandBuffer::SetGlobalMatrix(int id, const Matrix4x4& m) {
    auto& c = Add(Command::Op::GlobalMatrix);
    c.id = id;
    c.m1 = m;
}
void CommandBuffer::SetGlobalTexture(int id, const RenderTargetIdentifier& t) {
    auto& c = Add(Command::Op::GlobalTexture);
    c.id = id;
    c.a = t;
}
void CommandBuffer::EnableShaderKeyword(std::string_view keyword) {
    auto& c = Add(Command::Op::Keyword);
    c.text = keyword;
    c.flag1 = true;
}
void CommandBuffer::DisableShaderKeyword(std::string_view keyword) {
    auto& c = Add(Command::Op::Keyword);
    c.text = keyword;
    c.flag1 = false;
}
void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
    auto& c = Add(Command::Op::ViewProjection);
    c.m1 = view;
    c.m2 = projection;
}

namespace {
std::vector<Ref<CommandBuffer>>& Free() {
    static std::vector<Ref<CommandBuffer>> f;
    return f;
}
} // namespace

Ref<CommandBuffer> CommandBufferPool::Get(std::string_view name) {
    auto& f = Free();
    if (f.empty()) return MakeRef<CommandBuffer>(std::string(name));
    // The buffer released last is handed out first.
    Ref<CommandBuffer> b = std::move(f.back());
    f.pop_back();
    if (b->name() != name) b->name(std::string(name));
    return b;
}

void CommandBufferPool::Release(const Ref<CommandBuffer>& buffer) {
    if (!buffer) return;
    // Get hands buffers out as they are, so the emptying has to happen here. It also drops the
    // meshes, materials and textures that the commands referenced.
    buffer->Clear();
    // At most 64 buffers wait here; one more is simply not kept. Release a buffer once per Get,
    // since a second entry would give the same buffer to two users.
    if (Free().size() < 64) Free().push_back(buffer);
}

} // namespace Engine

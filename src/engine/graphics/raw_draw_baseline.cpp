/*
 * Freezes a camera and a list of renderers at construction, then replays them with direct device
 * calls. The constructor copies the camera's matrices, planes and background, picks a shader
 * program for each item and sorts the items by material; Draw only walks that list. Later moves of
 * the camera or the objects therefore do not show, while material values are read again in each
 * Draw.
 */
#include "engine/graphics/raw_draw_baseline.h"

#include "engine/graphics/device_internal.h"
#include "engine/graphics/render_internal.h"
#include "engine/graphics/shader_internal.h"
#include "engine/scene/scene_object.h"

namespace Engine {

struct RawDrawBaseline::Data {
    struct Item {
        Mesh* mesh;
        Material* material;
        Internal::Program* program;
        Matrix4x4 matrix;
    };
    std::vector<Item> items;
    // Item holds raw pointers; these references keep the meshes and materials alive as long as the
    // list.
    std::vector<Ref<Object>> keep;
    Ref<RenderTexture> target;
    Matrix4x4 view, proj;
    Vector3 position;
    Color background;
    float nearPlane, farPlane;
};

RawDrawBaseline::RawDrawBaseline(const Camera& camera, const std::vector<Ref<MeshRenderer>>& renderers)
    : d_(std::make_unique<Data>()) {
    d_->target = camera.targetTexture();
    d_->view = camera.worldToCameraMatrix();
    d_->proj = camera.projectionMatrix();
    d_->position = camera.Owner()->RawTransform()->position();
    d_->background = camera.backgroundColor();
    d_->nearPlane = camera.nearClipPlane();
    d_->farPlane = camera.farClipPlane();
    for (const auto& r : renderers) {
        Mesh* mesh = r->DrawnMesh();
        Material* m = r->sharedMaterial().Get();
        // Renderers without a mesh or material are left out, so Draw can use both pointers
        // unchecked.
        if (!mesh || !m) continue;
        auto& sd = m->shader()->Data();
        d_->items.push_back({mesh, m, sd.Variant(0, m->keywordMask() | sd.GlobalMask()),
                             r->Owner()->RawTransform()->localToWorldMatrix()});
        d_->keep.emplace_back(mesh);
        d_->keep.emplace_back(m);
    }
    // Equal materials end up side by side, so Draw sets up each run once: materials A, B, A become
    // A, A, B, which is two switches instead of three.
    std::sort(d_->items.begin(), d_->items.end(), [](const Data::Item& a, const Data::Item& b) {
        return a.material->InstanceId() < b.material->InstanceId();
    });
}

RawDrawBaseline::~RawDrawBaseline() = default;

void RawDrawBaseline::Draw() {
    if (!Internal::BindDrawTarget(d_->target.Get())) return;
    const float c[4] = {d_->background.r, d_->background.g, d_->background.b, d_->background.a};
    Gl::Clear(true, true, true, c);
    int w = d_->target ? d_->target->width() : 1, h = d_->target ? d_->target->height() : 1;
    Internal::SetViewGlobals(d_->view, d_->proj, d_->position, w, h, d_->nearPlane, d_->farPlane);
    const Material* current = nullptr;
    for (const auto& it : d_->items) {
        if (it.material != current) {
            current = it.material;
            auto& sd = it.material->shader()->Data();
            Gl::UseProgram(it.program->id);
            Internal::ApplyProperties(*it.program, sd, it.material, &it.material->values(), nullptr);
            Gl::ApplyRaster(Internal::ResolveState(sd.passes[0].state, &it.material->values(), sd));
        }
        it.mesh->Bind();
        glUniformMatrix4fv(it.program->objectToWorld, 1, GL_FALSE, it.matrix.m);
        it.mesh->DrawSubmesh(0);
    }
    // Waits until the device has finished, so time measured around Draw includes the device's
    // work.
    glFinish();
}

} // namespace Engine

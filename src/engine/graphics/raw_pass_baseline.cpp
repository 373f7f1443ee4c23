/*
 * Records full-screen passes and copies as a list of steps, then replays them in the order added.
 * The shader program is chosen when a pass is recorded, while material values and raster state are
 * read on each run, so a keyword changed after recording does not change the program. Running does
 * not empty the list, so the same steps can be replayed every frame.
 */
#include "engine/graphics/raw_pass_baseline.h"

#include "engine/graphics/device_internal.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_internal.h"
#include "engine/graphics/shader_internal.h"

namespace Engine {

struct RawPassBaseline::Data {
    struct Step {
        Ref<Texture> source;
        Ref<RenderTexture> dest;
        Ref<Material> material; ///< none: a copy
        Internal::Program* program = nullptr;
    };
    std::vector<Step> steps;
    Ref<Mesh> triangle;
    PropertySheet block;
    int mainTex = Shader::PropertyToID("_MainTex");
};

RawPassBaseline::RawPassBaseline()
    : d_(std::make_unique<Data>()) {
    d_->triangle = MakeRef<Mesh>();
    // One oversized triangle covers the whole view: its corners reach 3 while the view ends at 1.
    // The uv runs from 0 to 2 over that span, so at x = 1 it is (1 + 1) / 4 * 2 = 1.
    d_->triangle->vertices({{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}});
    d_->triangle->uv({{0, 0}, {2, 0}, {0, 2}});
    d_->triangle->triangles({0, 2, 1});
}

RawPassBaseline::~RawPassBaseline() = default;

void RawPassBaseline::Pass(const Ref<Texture>& source, const Ref<RenderTexture>& dest,
                           const Ref<Material>& m) {
    auto& sd = m->shader()->Data();
    d_->steps.push_back({source, dest, m, sd.Variant(0, m->keywordMask() | sd.GlobalMask())});
}

void RawPassBaseline::Copy(const Ref<RenderTexture>& source, const Ref<RenderTexture>& dest) {
    d_->steps.push_back({source, dest, nullptr, nullptr});
}

void RawPassBaseline::Run() {
    for (auto& s : d_->steps) {
        if (!s.material) {
            // Steps without a material come from Copy, which takes render textures only, so this
            // cast holds.
            auto* src = static_cast<RenderTexture*>(s.source.Get());
            glBindFramebuffer(GL_READ_FRAMEBUFFER, src->ReadFramebuffer());
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.dest->DrawFramebuffer());
            glBlitFramebuffer(0, 0, src->width(), src->height(), 0, 0, s.dest->width(), s.dest->height(),
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            // The two raw binds above bypass Gl, so the framebuffer it has on record is bound
            // again.
            glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
            continue;
        }
        Internal::BindDrawTarget(s.dest.Get());
        auto& sd = s.material->shader()->Data();
        d_->block.SetTexture(d_->mainTex, s.source);
        Gl::UseProgram(s.program->id);
        Internal::ApplyProperties(*s.program, sd, s.material.Get(), &s.material->values(), &d_->block);
        Gl::ApplyRaster(Internal::ResolveState(sd.passes[0].state, &s.material->values(), sd));
        d_->triangle->Bind();
        d_->triangle->DrawSubmesh(0);
    }
}

} // namespace Engine

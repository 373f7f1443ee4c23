// RawPassBaseline: full-screen passes and framebuffer copies made by hand — each pass its
// program chosen once, then plain device calls, nothing checked per call. The GPU particles'
// benchmark measures a system's frame against it; nothing else should use it.
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/render_texture.h"

#include <memory>

namespace Engine {

class RawPassBaseline {
public:
    RawPassBaseline();
    ~RawPassBaseline();
    /// A pass to replay: every texel of dest written by material's first pass, source (may be
    /// none) bound as "_MainTex". The material's values are read when the pass runs.
    void Pass(const Ref<Texture>& source, const Ref<RenderTexture>& dest, const Ref<Material>& material);
    /// A copy of source into dest (same size).
    void Copy(const Ref<RenderTexture>& source, const Ref<RenderTexture>& dest);
    /// Runs the recorded steps in order; does not wait for the device.
    void Run();

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

} // namespace Engine

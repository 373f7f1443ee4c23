// RawDrawBaseline: the renderers of a scene drawn by hand — sorted once by material, then plain
// device calls, with nothing culled, sorted or checked per frame. The benchmark of the renderer
// measures a camera against it; nothing else should use it.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"

#include <memory>

namespace Engine {

class RawDrawBaseline {
public:
    /// Takes the renderers as they stand (their first material and submesh).
    RawDrawBaseline(const Camera& camera, const std::vector<Ref<MeshRenderer>>& renderers);
    ~RawDrawBaseline();
    /// Clears the camera's target texture and draws every renderer into it; waits for the device.
    void Draw();

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

} // namespace Engine

// The render-pipeline overlay ("URPRenderPipelineDebug", the debug panel's switch): the draw
// calls, batches and frame time of the frame drawn last, from the renderer's own counters, in a
// small box at the top right of the screen.
//
// The stock template of that name carries it; the panel makes it and destroys it again. It lives
// with its object. Main thread only.
#pragma once
#include "engine/gui/gui.h"

#include <string>

namespace Util::DebugTools {

class SCRIPT(Lua) RenderPipelineDebug final : public Engine::GUIBehaviour {
public:
    /// The texts of the last pass: "Draw calls: n", "Batches: n", "Frame: t ms".
    PROPERTY std::string drawCallsText() const { return lines_[0]; }
    PROPERTY std::string batchesText() const { return lines_[1]; }
    PROPERTY std::string frameTimeText() const { return lines_[2]; }

protected:
    void OnGUI() override;

private:
    std::string lines_[3]; // their memory kept from pass to pass
    Engine::Ref<Engine::GUIStyle> style_;
};

} // namespace Util::DebugTools

/*
 * Samples the renderer's counters into three texts on the layout event and draws them on every
 * event in a box whose size follows the screen. The style is made on the first pass and kept, but
 * its font size is set anew each time.
 */
#include "core/log/console/render_pipeline_debug.h"

#include "engine/graphics/graphics.h"
#include "engine/graphics/screen.h"
#include "engine/scene/time.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace Util::DebugTools {

void RenderPipelineDebug::OnGUI() {
    using Engine::GUI;
    // OnGUI runs for several events in a frame; sampling on one of them keeps the texts the same
    // for the rest.
    if (Engine::GUIEvent::type() == Engine::EventType::Layout) {
        // The figures are those of the frame drawn last: this pass runs before its own frame draws.
        lines_[0].clear();
        fmt::format_to(std::back_inserter(lines_[0]), "Draw calls: {}", Engine::Graphics::drawCalls());
        lines_[1].clear();
        fmt::format_to(std::back_inserter(lines_[1]), "Batches: {}", Engine::Graphics::batches());
        lines_[2].clear();
        fmt::format_to(std::back_inserter(lines_[2]), "Frame: {:.2f} ms",
                       Engine::Time::unscaledDeltaTime() * 1000.0f);
    }
    if (!style_) {
        style_ = Engine::MakeRef<Engine::GUIStyle>();
        style_->CopyFrom(GUI::skin()->label);
        style_->name = "render-pipeline overlay";
        style_->drawBackground = false;
        style_->textColor = {0.55f, 1, 0.6f, 1};
    }
    const float w = static_cast<float>(Engine::Screen::width()),
                h = static_cast<float>(Engine::Screen::height());
    // On a 1080 by 1920 screen this gives 28, so lines are 42 high and the box is 308 wide and 142
    // high, with its left edge at 756. A shorter side of 600 would give 15 and is raised to 18.
    style_->fontSize = std::max(18, static_cast<int>(std::min(w, h) * 0.026f));
    const float lineHeight = static_cast<float>(style_->fontSize) * 1.5f;
    const float boxWidth = static_cast<float>(style_->fontSize) * 11.0f;
    const float top = h * 0.1f;
    Engine::Rect box{w - boxWidth - 16, top, boxWidth, lineHeight * 3 + 16};
    GUI::Box(box, "");
    for (int i = 0; i < 3; ++i)
        GUI::Label({box.x + 16, box.y + 8 + lineHeight * static_cast<float>(i), boxWidth - 24, lineHeight},
                   lines_[i], style_);
}

} // namespace Util::DebugTools

#include "core/log/gui_window_base.h"

#include "core/log/debug_manager.h"
#include "engine/gui/gui.h"

namespace Util {

GUIWindowBase::GUIWindowBase(Engine::Rect rect)
    : m_rect(rect) {}

void GUIWindowBase::DrawOnGUI() {
    Engine::Ref<GUIWindowBase> keep(this);
    if (!draw_) {
        // Not a handle to itself, which would keep the window forever: the window is alive
        // whenever this runs, as the call below holds it.
        GUIWindowBase* self = this;
        draw_ = Engine::Callback<void(int)>([self](int) { self->DrawWindow(); });
    }
    Engine::GUI::Window(0, m_rect, draw_, m_title);
}

} // namespace Util

namespace Util::DebugTools {

DebugWindows::DebugWindows(Engine::Rect rect)
    : GUIWindowBase(rect) {}
DebugWindows::~DebugWindows() = default;

void DebugWindows::DrawWindow() {
    using Engine::GUILayout;
    auto& label = *Engine::GUI::skin()->label;
    const int keep = label.fontSize;
    label.fontSize = 20;
    GUILayout::BeginHorizontal();
    if (GUILayout::Button("back") && static_cast<int>(m_e) - 1 >= 1)
        m_e = static_cast<DebugTypeEnum>(static_cast<int>(m_e) - 1);
    GUILayout::Label(DebugTypeName(m_e));
    if (GUILayout::Button("next") && static_cast<int>(m_e) + 1 <= 7)
        m_e = static_cast<DebugTypeEnum>(static_cast<int>(m_e) + 1);
    GUILayout::EndHorizontal();
    if (Engine::Ref<DebugData> data = DebugManager::GetData(m_e)) {
        // Into lists kept by the window, so that an unchanged log costs no allocation.
        data->LinesInto(lines_);
        texts_.resize(lines_.size());
        m_pos = GUILayout::BeginScrollView(m_pos);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            lines_[i].FormatInto(texts_[i]);
            GUILayout::Label(texts_[i]);
        }
        GUILayout::EndScrollView();
    }
    label.fontSize = keep;
}

} // namespace Util::DebugTools

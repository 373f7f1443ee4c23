// WaterMaskPanel: the watermark overlay. Every text on a direct child of the panel shows the one
// text the Lua scripts set (a player id, say), so the copies tile the screen.
//
//     Native.WaterMaskPanel.Set("ID 10086")
//
// The last panel created is the one Set reaches; Set does nothing without a live panel. Belongs
// to its object. Main thread only.
#pragma once
#include "engine/ui/text.h"

#include <vector>

class SCRIPT() WaterMaskPanel final : public Engine::UIBehaviour {
public:
    /// Every collected text shows str.
    static void Set(const std::string& str);
    /// Shows or hides the panel.
    void SetEnable(bool enable);

    NOSCRIPT static inline Engine::Ref<WaterMaskPanel> s_panel;

protected:
    void OnCreate() override;

private:
    Engine::Ref<Engine::Transform> m_transform;
    Engine::Ref<Engine::SceneObject> m_go;
    std::vector<Engine::Ref<Engine::Text>> m_list;
};

/*
 * Collects the Text components of the panel's direct children once, in OnCreate, and writes one
 * string into them through the static s_panel.
 */
#include "ui/widgets/water_mask_panel.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

using namespace Engine;

void WaterMaskPanel::OnCreate() {
    s_panel = Ref<WaterMaskPanel>(this);
    m_transform = transform();
    m_go = sceneObject();
    m_list.clear();
    // Children added after this are not in m_list, so Set does not reach them.
    for (const auto& child : m_transform->Children())
        if (SceneObject* o = child->Owner())
            if (auto t = o->GetComponent<Text>()) m_list.push_back(t);
}

void WaterMaskPanel::Set(const std::string& str) {
    if (!s_panel) return;
    for (auto& t : s_panel->m_list)
        if (t) t->text(str);
}

void WaterMaskPanel::SetEnable(bool enable) {
    if (m_go) m_go->SetActive(enable);
}

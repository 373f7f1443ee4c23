/*
 * Empties the current event system's hits, but only when a raycaster was found on awakening.
 */
#include "ui/widgets/raycast_filters.h"

using namespace Engine;

void GraphicRaycasterClear::OnAwake() {
    m_Raycaster = GetComponent<GraphicRaycaster>();
}

void GraphicRaycasterClear::Clear() {
    if (!m_Raycaster) return;
    if (auto es = EventSystem::current()) es->ClearRaycastResults();
}

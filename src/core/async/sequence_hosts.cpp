/*
 * Keeps a scene object across loads, but only when it has no parent.
 */
#include "core/async/sequence_hosts.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Yarlo {

void ZWDontDestroyOnLoad::OnCreate() {
    if (!transform()->Parent()) sceneObject()->KeepAcrossLoads();
}

} // namespace Yarlo

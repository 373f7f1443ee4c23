/*
 * Indexes the furniture catalogue by name and changes the field of view of the virtual camera on a
 * given object.
 */
#include "scenes/exhibition/ex_mesh_data.h"

#include "engine/camera/virtual_camera.h"

namespace Game::Exhibition {

std::map<std::string, ExFurniture> ExFurnituresMeshData::GetFurnitureMap() const {
    std::map<std::string, ExFurniture> out;
    for (const ExFurniture& f : Furnitures) out[f.Name] = f;
    return out;
}

void ExNextCameraParameter::SetCinemachineVirtualCamera_Fov(const Engine::Ref<Engine::SceneObject>& cameraObj,
                                                            float fov) {
    if (!cameraObj) return;
    if (auto rig = cameraObj->GetComponent<Engine::VirtualCamera>()) {
        // The lens is copied, changed and set back whole, so its other settings keep their values.
        auto lens = rig->lens();
        lens.fieldOfView = fov;
        rig->lens(lens);
    }
}

} // namespace Game::Exhibition

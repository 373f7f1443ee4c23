#include "scenes/exhibition/ex_mesh_data.h"

namespace Game::Exhibition {

std::map<std::string, ExFurniture> ExFurnituresMeshData::GetFurnitureMap() const {
    std::map<std::string, ExFurniture> out;
    for (const ExFurniture& f : Furnitures) out[f.Name] = f;
    return out;
}

} // namespace Game::Exhibition

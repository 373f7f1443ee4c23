// The exhibition's data: the house with its rooms and faces and the furniture catalogue (data
// assets that ExGesture::LoadHouseData and LoadFurnitureData load by logical name), and the
// camera tuning values that the hall's and rooms' objects carry for the Lua scripts. The
// framework reads none of these values itself; the scripts read and write every field.
//
//     {"$type": "Game.Exhibition.ExFurnituresMeshData",
//      "Furnitures": [{"Name": "sofa", "Size": {"x": 2, "y": 1, "z": 1}, "Height": 0.8}]}
//
// Assets belong to their bundle; components to their objects. Main thread only.
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

#include <map>
#include <string>
#include <vector>

namespace Game::Exhibition {

/// One face of a room (its floor or a wall) and its placement cells.
struct SCRIPT(Lua) ExFaceMeshData {
    ExFaceMeshData() = default;
    explicit ExFaceMeshData(int i)
        : Index(i) {}
    STORED() std::int32_t Index = 0;
    STORED() Engine::Vector3 Normal;
    STORED() Engine::Vector3 Origin;
    STORED() Engine::Vector3 Size;
    STORED() Engine::Vector3 Center;
    STORED() std::vector<Engine::Vector2> CellCenters;
    /// Type codes that may not be placed on the face.
    STORED() std::vector<std::int32_t> DisableTypes;
};

struct SCRIPT(Lua) ExRoomMeshData {
    ExRoomMeshData() = default;
    explicit ExRoomMeshData(int i)
        : Index(i) {}
    STORED() std::int32_t Index = 0;
    STORED() Engine::Vector3 Center;
    STORED() std::vector<ExFaceMeshData> Faces;
};

class SCRIPT(Lua) ExHouseMeshData final : public Engine::BundleAsset {
public:
    ExHouseMeshData() = default;
    explicit ExHouseMeshData(std::string n)
        : Name(std::move(n)) {}
    STORED() std::string Name;
    STORED() Engine::Vector3 Center;
    STORED() std::vector<ExRoomMeshData> Rooms;
};

struct SCRIPT(Lua) ExFurniture {
    ExFurniture() = default;
    explicit ExFurniture(std::string n)
        : Name(std::move(n)) {}
    STORED() std::string Name;
    /// The footprint.
    STORED() Engine::Vector3 Size;
    STORED() float Height = 0;
};

class SCRIPT(Lua) ExFurnituresMeshData final : public Engine::BundleAsset {
public:
    STORED() std::vector<ExFurniture> Furnitures;
    /// A new map from name to furniture, filled in order: a later entry of a name wins.
    std::map<std::string, ExFurniture> GetFurnitureMap() const;
};

enum class SCRIPT(Lua) RoomCameraState { Far = 1, Middle = 2, Near = 3 };

/// The room camera's angles at one distance.
struct SCRIPT(Lua) RoomCameraCfg {
    RoomCameraCfg() = default;
    RoomCameraCfg(RoomCameraState s, float dis, float min, float max, float origin)
        : distance(dis)
        , minAngle(min)
        , maxAngle(max)
        , originAngle(origin)
        , state(s) {}
    STORED() float distance = 0;
    STORED() float minAngle = 0;
    STORED() float maxAngle = 0;
    STORED() float originAngle = 0;
    STORED() RoomCameraState state = RoomCameraState::Far;
    int GetState() const noexcept { return static_cast<int>(state); }
};

class SCRIPT(Lua) ExCameraParameter : public Engine::Component {
public:
    STORED() float MoveSpeed = 0;
    STORED() float RotateSpeed = 0;
};

class SCRIPT(Lua) ExHallCameraParameter final : public ExCameraParameter {
public:
    STORED() float MoveRatio = 0;
    STORED() Engine::Vector3 InitPos;
    STORED() float LeftBoundary = 0;
    STORED() float RightBoundary = 0;
    STORED() float DefaultHothographicSize = 2;
};

class SCRIPT(Lua) ExRoomCameraParameter final : public ExCameraParameter {
public:
    STORED() float RoomAngleRatio = 0;
    STORED() float RoomCameraHeight = 0;
    /// Far, middle and near, in that order, until the scene sets its own.
    STORED()
    std::vector<RoomCameraCfg> RoomCfgs{RoomCameraCfg(RoomCameraState::Far, 0, 0, 0, 0),
                                        RoomCameraCfg(RoomCameraState::Middle, 0, 0, 0, 0),
                                        RoomCameraCfg(RoomCameraState::Near, 0, 0, 0, 0)};
};

class SCRIPT(Lua) ExNextCameraParameter final : public Engine::Component {
public:
    /// Sets the lens field of view of the virtual camera on cameraObj; nothing without one.
    static void SetCinemachineVirtualCamera_Fov(const Engine::Ref<Engine::SceneObject>& cameraObj, float fov);
    STORED() Engine::Vector3 InitPos;
    STORED() float _ManualFov = 50;
    STORED() float _InitZ = -3.5f;
    STORED() float _NearZ = -40;
    STORED() float _LeftX = -7;
    STORED() float _RightX = 7;
    STORED() float _BottomY = 0;
    STORED() float _TopY = 10;
    STORED() float _MoveSpeed = 0.02f;
    STORED() float _ZoomSpeed = 1000;
    STORED() float _MoveSenser = 15;
};

class SCRIPT(Lua) ExHallCamera final : public Engine::Component {
public:
    STORED() float HothographicSize = 0;
    /// None until set: an empty name.
    STORED() std::string NearBGName;
    STORED() float LeftBoundary = 0;
    STORED() float RightBoundary = 0;
};

} // namespace Game::Exhibition

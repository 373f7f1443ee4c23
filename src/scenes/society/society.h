// The club (society) map: the player's assembled character walks a navigation mesh, followed by
// a virtual camera, with furniture placed on a grid.
//
// SocietyMap picks the ground under a finger, points the camera, finds where a wall hides the
// player from it and rebuilds the walkable mesh. SocietyPlayer drives the character's agent and
// plays states on every animation control of the character. SocietyCharacter keeps the animation
// controls of attached parts. SocietyEditMap is a harness for map makers: placed on the map's
// root it walks the character with the on-screen joystick and dumps the furniture layout as a
// log line ("id,x,y,z,0,yaw,0;" a piece).
//
//     local map = root:GetComponent(Native.SocietyMap)
//     map:SetTarget(hero.transform)
//     local at = map:GetTouched3DPosition(camera, touch.position)
//     player:SetDestination(at.x, at.y, at.z)
//     if player:CheckArrive() then player:Play("Player_action_stay") end
//
// Main thread only.
#pragma once
#include "engine/camera/virtual_camera.h"
#include "engine/graphics/camera.h"
#include "engine/lua/lua_env.h"
#include "engine/math/bounds.h"
#include "engine/navigation/navigation.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "story/character/animation_control.h"
#include "story/character/assembled_character.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class SCRIPT(Lua) SocietyCharacter final : public Engine::Component {
public:
    /// The animation controls of the attached parts.
    NOSCRIPT std::vector<Engine::Ref<AnimationControl>> AnimationControlList;

    /// Keeps obj's animation control, when it has one.
    void AddBone(const Engine::Ref<Engine::SceneObject>& obj);
    /// Forgets obj's animation control, then destroys obj.
    void RemoveBone(const Engine::Ref<Engine::SceneObject>& obj);
};

class SCRIPT(Lua) SocietyPlayer final : public Engine::Component {
public:
    /// Takes obj's assembled character; nothing plays before.
    void Init(const Engine::Ref<Engine::SceneObject>& obj);
    /// Plays the state at speed 1 on every animation control of the character, in order.
    void Play(const std::string& name);
    void CrossPlay(const std::string& name, float time, float speed);
    void SetDestination(float x, float y, float z);
    /// One unit along the object's facing.
    void MoveForward();
    /// False for the first check after a move; then true once the agent has no path, or its path
    /// is computed and at most 0.1 is left.
    bool CheckArrive();
    /// Stands the agent where it is, when it is on the mesh.
    void StopMove();
    void SetUpdateRotation(bool b);
    void EnableAgent(bool b);
    /// The stick direction turned into the camera's ground plane, normalised.
    static Engine::Vector3 GetTargetPositionByCamera(const Engine::Ref<Engine::Transform>& cameraTransform,
                                                     Engine::Vector2 moveDir);

    NOSCRIPT Engine::Ref<Engine::NavMeshAgent> m_Agent;
    NOSCRIPT bool m_DelayCheck = false;
    NOSCRIPT Engine::Ref<AssembledCharacter> m_AssembledCharacter;

protected:
    void OnCreate() override;
};

class SCRIPT(Lua) SocietyMap final : public Engine::Component {
public:
    /// The scene's virtual camera.
    STORED() Engine::Ref<Engine::VirtualCamera> m_VirtualCamera;
    STORED() bool isTest = false;
    /// The last ground pick and the camera's position then; the last occlusion ray and its hit.
    Engine::Vector3 touchPos{}, cameraPos{}, start{}, end{}, hitPos{};

    /// The virtual camera follows target.
    void SetTarget(const Engine::Ref<Engine::Transform>& target);
    /// Where the ray from camera through a screen position meets the ground (y = 0) in front of
    /// the camera; the zero vector when it does not.
    Engine::Vector3 GetTouched3DPosition(const Engine::Ref<Engine::Camera>& camera, Engine::Vector2 pos);
    /// The first wall on layer `layer` between the player and the camera's line, seen from the
    /// line; the previous hit when the ray hits nothing. A layer outside 0 to 31 is an argument error.
    Engine::Vector3 GetRaycastOcclusionPoint(Engine::Vector3 startPos, Engine::Vector3 endPos,
                                             Engine::Vector3 playerPos, int layer);
    /// The camera-offset extension's offset.
    void SetCameraOffset(float x, float y, float z);
    /// Rebakes the walkable mesh below (on a worker when asyncUpdate) and lets agents avoid one
    /// another with no look ahead.
    void InitNavMesh(bool asyncUpdate);

    NOSCRIPT Engine::Ref<Engine::VirtualCameraOffset> m_CameraOffset;
    NOSCRIPT Engine::Ref<Engine::NavMeshBuilder> m_MeshBuilder;
    NOSCRIPT static const Engine::Plane& m_Plane();
    NOSCRIPT Engine::Vector3 m_LastHitPos{};

protected:
    void OnCreate() override;
};

class SCRIPT(Stored) SocietyEditMap final : public Engine::Component {
public:
    ~SocietyEditMap() override;

    STORED() int size = 6;
    STORED() Engine::Ref<SocietyPlayer> societyPlayer;
    /// Origin of the debug ray drawn straight down each frame.
    STORED() Engine::Vector3 rayPos {};
    NOSCRIPT int cellSize = 0;
    NOSCRIPT int gridCellCount = 0;
    NOSCRIPT float cellLength = 0;
    NOSCRIPT Engine::Vector3 mapBottomLeft{};
    NOSCRIPT Engine::Ref<SocietyMap> societyMap;
    NOSCRIPT Engine::Ref<Engine::Camera> mainCamera;
    NOSCRIPT std::vector<Engine::Ref<Engine::Animator>> playerAnimators;
    NOSCRIPT Engine::Ref<Engine::Transform> mapResNode;
    NOSCRIPT Engine::Ref<Engine::Transform> gridNode;
    NOSCRIPT Engine::Ref<Engine::LuaEnv> luaEnv;
    NOSCRIPT std::map<std::string, int> societyFurnitureDic;
    NOSCRIPT std::set<std::string> furnitureHash;
    NOSCRIPT std::string lastAnimationName;

    /// A new private Lua environment, and the furniture names read again through it.
    void RefreshLuaEnv();
    void InitMap();
    int GetAreaIndexByPos(int x, int y) const;
    /// Logs the furniture layout as one line.
    void Save();
    /// Shows or hides the grid.
    void ChangeGrid();
    /// Logs the count and the list of sample points that no ground lies under.
    void Calculate();
    /// "<app folder>/Res/Config/<fileName>.lua"; none when there is no such file.
    static std::optional<std::string> CustomMyLoader(const std::string& fileName);

    /// What Save and Calculate logged last.
    NOSCRIPT const std::string& LastDump() const noexcept { return lastDump_; }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void OnStickMoved(Engine::Vector2 s);
    void OnStickReleased();
    void PlayState(const std::string& name);
    std::string lastDump_;
};

/*
 * Moves a character over a navigation mesh, follows it with a camera, and prints furniture layouts
 * from an edit scene. SocietyEditMap ties the parts together: on start it finds the player and
 * map, reads the furniture ids through its own Lua environment, sets the grid measures and then
 * starts the bake. Joystick events become short destinations for SocietyPlayer, and the update
 * loop asks CheckArrive when to return to the idle state. Save and Calculate work on the scene as
 * it stands and leave their text in lastDump_, each replacing the other's.
 */
#include "scenes/society/society.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/folders.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "resources/asset/resource_manager.h"
#include "scripting/ui_events/ui_event_mediator.h"

#include <cmath>
#include <filesystem>

using namespace Engine;

namespace {

// Gives a mask with one bit set: layer 3 becomes 8. The shift is unsigned because layer 31 lands
// on the sign bit of an int.
int LayerMask(int layer) {
    if (layer < 0 || layer > 31)
        throw ArgumentError("layer " + std::to_string(layer) + " is outside 0 to 31");
    return static_cast<int>(1u << layer);
}

// Plain decimal form, as the layout dump writes numbers.
std::string Plain(float v) {
    return Format("{0}", v);
}

} // namespace

// ---- SocietyCharacter

void SocietyCharacter::AddBone(const Ref<SceneObject>& obj) {
    if (!obj) return;
    // An object without an AnimationControl is ignored, so the list holds no empty entries from
    // here.
    if (auto control = obj->GetComponent<AnimationControl>()) AnimationControlList.push_back(control);
}

void SocietyCharacter::RemoveBone(const Ref<SceneObject>& obj) {
    if (!obj) return;
    // The control leaves the list before its object is destroyed, so that Play and CrossPlay do
    // not reach a dead one. An object without a control is destroyed all the same.
    if (auto control = obj->GetComponent<AnimationControl>()) std::erase(AnimationControlList, control);
    SceneObject::Destroy(obj);
}

// ---- SocietyPlayer

void SocietyPlayer::OnCreate() {
    m_Agent = sceneObject()->GetComponent<NavMeshAgent>();
    // The agent moves the object but does not turn it; facing is left to the caller, as
    // OnStickMoved does with LookAt. SetUpdateRotation can hand turning back to the agent.
    if (m_Agent) m_Agent->updateRotation(false);
}

void SocietyPlayer::Init(const Ref<SceneObject>& obj) {
    if (obj) m_AssembledCharacter = obj->GetComponent<AssembledCharacter>();
}

void SocietyPlayer::Play(const std::string& name) {
    if (!m_AssembledCharacter) return;
    auto controls = m_AssembledCharacter->AnimationControlList; // a state's handler may change it
    for (auto& c : controls)
        if (c) c->Play(name, 1);
}

void SocietyPlayer::CrossPlay(const std::string& name, float time, float speed) {
    if (!m_AssembledCharacter) return;
    // A copy, for the same reason as in Play: the loop must not walk a list that a handler
    // changes.
    auto controls = m_AssembledCharacter->AnimationControlList;
    for (auto& c : controls)
        if (c) c->CrossPlay(name, time, speed);
}

void SocietyPlayer::SetDestination(float x, float y, float z) {
    // Makes the next CheckArrive answer false. A path just asked for may not exist yet, and a
    // missing path counts there as arrived.
    m_DelayCheck = true;
    if (!m_Agent) return;
    m_Agent->Resume();
    m_Agent->SetDestination({x, y, z});
}

void SocietyPlayer::MoveForward() {
    m_DelayCheck = true;
    if (!m_Agent) return;
    m_Agent->Resume();
    m_Agent->Move(transform()->forward());
}

// Uses up the delay set by SetDestination or MoveForward, so calling it changes state and a second
// caller in the same frame could get another answer. Without an agent or a path the player counts
// as arrived; otherwise the path must be ready with at most 0.1 units left.
bool SocietyPlayer::CheckArrive() {
    if (m_DelayCheck) {
        m_DelayCheck = false;
        return false;
    }
    if (!m_Agent) return true;
    if (!m_Agent->hasPath()) return true;
    return !m_Agent->pathPending() && m_Agent->remainingDistance() <= 0.1f;
}

void SocietyPlayer::StopMove() {
    // Off the navigation mesh there is no movement to stop, and stopping an agent needs it to be
    // placed on one.
    if (!m_Agent || !m_Agent->isOnNavMesh()) return;
    m_Agent->velocity({});
    m_Agent->Stop();
}

void SocietyPlayer::SetUpdateRotation(bool b) {
    if (m_Agent && m_Agent->updateRotation() != b) m_Agent->updateRotation(b);
}

void SocietyPlayer::EnableAgent(bool b) {
    if (m_Agent && m_Agent->enabled() != b) m_Agent->enabled(b);
}

// Dropping the height keeps the direction level when the camera looks down: a forward of (0, -0.6,
// 0.8) with the stick at (0, 1) becomes (0, 0, 1). The result is normalised, so how far the stick
// is pushed does not matter. cameraTransform must not be null.
Vector3 SocietyPlayer::GetTargetPositionByCamera(const Ref<Transform>& cameraTransform, Vector2 moveDir) {
    Vector3 forward = cameraTransform->forward(), right = cameraTransform->right();
    forward.y = 0;
    right.y = 0;
    return (forward * moveDir.y + right * moveDir.x).normalized();
}

// ---- SocietyMap

const Plane& SocietyMap::m_Plane() {
    // The ground is the plane y = 0, built on the first call and shared by all maps.
    static const Plane ground(Vector3::up(), 0);
    return ground;
}

void SocietyMap::OnCreate() {
    // Either lookup may find nothing here; SetCameraOffset and InitNavMesh try again and throw if
    // the component is still absent.
    if (m_VirtualCamera) m_CameraOffset = m_VirtualCamera->sceneObject()->GetComponent<VirtualCameraOffset>();
    m_MeshBuilder = sceneObject()->GetComponentInChildren<NavMeshBuilder>();
}

void SocietyMap::SetTarget(const Ref<Transform>& target) {
    if (!m_VirtualCamera) throw StateError("SocietyMap: no virtual camera is set");
    m_VirtualCamera->follow(target);
}

Vector3 SocietyMap::GetTouched3DPosition(const Ref<Camera>& camera, Vector2 pos) {
    Ray ray = camera->ScreenPointToRay({pos.x, pos.y, 0});
    float enter = 0;
    // A ray that misses the ground gives the zero vector and leaves touchPos and cameraPos as they
    // were, so the caller cannot tell a miss from a touch at the origin. For a hit, origin (0, 10,
    // 0) and direction (0, -0.6, 0.8) give a point near (0, 0, 13.3).
    if (!m_Plane().Raycast(ray, enter)) return {};
    touchPos = ray.origin + ray.direction * enter;
    cameraPos = camera->transform()->position();
    return touchPos;
}

Vector3 SocietyMap::GetRaycastOcclusionPoint(Vector3 startPos, Vector3 endPos, Vector3 playerPos, int layer) {
    const int mask = LayerMask(layer);
    const Vector3 along = startPos - endPos;
    Vector3 v{};
    // Projects the player onto the line from endPos to startPos. With endPos (0, 0, 0), startPos
    // (8, 0, 0) and playerPos (2, 0, 3) the factor is 16 / 64, so v is (2, 0, 0). The length test
    // avoids dividing by zero when both ends coincide.
    if (const float len2 = along.sqrMagnitude(); len2 > 1e-12f)
        v = along * (Vector3::Dot(playerPos - endPos, along) / len2);
    const Vector3 flat{v.x, 0, v.z};
    const Vector3 origin = endPos + flat;
    start = origin;
    end = endPos;
    RaycastHit hit;
    // The ray starts beside the player and runs level, back towards endPos. Without a horizontal
    // offset there is no direction to cast in, and the previous hit is returned, as it is for a
    // miss.
    if (flat.sqrMagnitude() > 0 && Physics::Raycast(origin, flat * -1.0f, hit, 1000, mask)) {
        hitPos = hit.point;
        m_LastHitPos = hit.point;
        return hit.point;
    }
    return m_LastHitPos;
}

void SocietyMap::SetCameraOffset(float x, float y, float z) {
    if (!m_CameraOffset && m_VirtualCamera)
        m_CameraOffset = m_VirtualCamera->sceneObject()->GetComponent<VirtualCameraOffset>();
    if (!m_CameraOffset) throw StateError("SocietyMap: the virtual camera has no VirtualCameraOffset");
    m_CameraOffset->offset({x, y, z});
}

void SocietyMap::InitNavMesh(bool asyncUpdate) {
    if (!m_MeshBuilder) m_MeshBuilder = sceneObject()->GetComponentInChildren<NavMeshBuilder>();
    if (!m_MeshBuilder)
        throw StateError("SocietyMap on \"" + sceneObject()->name() + "\": no NavMeshBuilder below it");
    if (asyncUpdate)
        m_MeshBuilder->BakeAsync();
    else
        m_MeshBuilder->Bake();
    NavMesh::avoidancePredictionTime(0);
}

// ---- SocietyEditMap

SocietyEditMap::~SocietyEditMap() {
    // The environment may have been disposed already, so that is checked before ending it with the
    // map.
    if (luaEnv && !luaEnv->IsDisposed()) luaEnv->Dispose();
}

std::optional<std::string> SocietyEditMap::CustomMyLoader(const std::string& fileName) {
    const std::filesystem::path path = Folders::Data().string() + "/Res/Config/" + fileName + ".lua";
    std::error_code ec;
    // The error_code form reports a missing or unreadable path as false instead of throwing. An
    // empty result tells the environment that this loader has no such module.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return ReadFile(path);
}

// Starts from a new environment because require keeps loaded modules, so an edited configuration
// would not be read again in the old one. The loader has to be added before the chunk runs, since
// its first line requires a module.
void SocietyEditMap::RefreshLuaEnv() {
    if (luaEnv && !luaEnv->IsDisposed()) luaEnv->Dispose();
    luaEnv = MakeRef<LuaEnv>();
    luaEnv->AddLoader([](const std::string& name) { return CustomMyLoader(name); });
    // Builds a table from resource name to id, for entries whose SocietyFurniture is above zero.
    // If two share a res, the one visited last wins, and pairs promises no order.
    luaEnv->DoString(R"lua(
GalleryFurniture = require "GalleryFurniture"
GalleryFurnitureStrs = {}
for _, v in pairs(GalleryFurniture) do
    if v.SocietyFurniture > 0 then
        GalleryFurnitureStrs[v.res] = v.id
    end
end
)lua",
                     "chunk");
    // Emptied before the result is checked, so a missing table leaves no old ids for Save to find.
    societyFurnitureDic.clear();
    auto table = luaEnv->GetTable("GalleryFurnitureStrs");
    if (!table) return;
    Value all = table->ToValue();
    if (all.GetKind() != Value::Kind::Map) return;
    for (auto& [k, v] : all.AsMap()) {
        if (k.GetKind() != Value::Kind::String) continue;
        societyFurnitureDic[k.AsString()] = static_cast<int>(v.AsInt());
        furnitureHash.insert(k.AsString());
    }
}

// The 36 extra cells are two more areas of 18. For size 2 there are 72 cells of 0.25, 18 units
// across, so the corner lies at -9 on both axes and the map is centred on the origin. The numbers
// 18 and 0.25 are repeated in the formulas and must change together with the fields.
void SocietyEditMap::InitMap() {
    gridCellCount = 18;
    cellLength = 0.25f;
    cellSize = size * 18 + 36;
    const float a = static_cast<float>(cellSize) * 0.25f * -0.5f;
    mapBottomLeft = {a, 0, a};
}

int SocietyEditMap::GetAreaIndexByPos(int x, int y) const {
    if (gridCellCount == 0) throw StateError("SocietyEditMap: InitMap has not run");
    // Cells count from 1, and an area is gridCellCount cells wide. With 18, cell (1, 1) is in area
    // 101 and cell (19, 37) in area 203: the hundreds follow x, the units y.
    return 100 * ((x - 1) / gridCellCount) + (y - 1) / gridCellCount + 101;
}

void SocietyEditMap::Save() {
    std::string text;
    std::vector<Ref<Transform>> furniture;
    // Furniture is expected four levels below ResNode: first child, its first child, the groups,
    // then the pieces. If a level is absent the list stays empty and an empty text is logged.
    if (mapResNode && mapResNode->childCount() > 0) {
        auto first = mapResNode->GetChild(0);
        if (first->childCount() > 0) {
            auto inner = first->GetChild(0);
            for (int g = 0; g < inner->childCount(); ++g) {
                auto group = inner->GetChild(g);
                for (int f = 0; f < group->childCount(); ++f) furniture.push_back(group->GetChild(f));
            }
        }
    }
    for (auto& t : furniture) {
        std::string name = t->sceneObject()->name();
        // The cut also drops the character before the bracket, so "sofa (1)" is looked up as
        // "sofa".
        if (auto i = name.find('('); i != std::string::npos && i > 0) name = name.substr(0, i - 1);
        auto found = societyFurnitureDic.find(name);
        if (found == societyFurnitureDic.end()) {
            Log::Error("没有找到" + name + "对应的社团家具配置");
            continue;
        }
        const float yawDeg = t->rotation().eulerAngles().y;
        // Converting a float that is not finite or does not fit an int is undefined, so such a yaw
        // becomes 0 or is clamped first.
        const int yaw = std::isfinite(yawDeg) ? static_cast<int>(std::clamp(yawDeg, -1e6f, 1e6f)) : 0;
        // Brings negative angles into 0 to 359: -90 becomes 270.
        const int w = ((yaw + 360) % 360 + 360) % 360;
        int snapped = (w / 90) * 90;
        // Rounds to the nearest quarter turn, with exactly half going down: 135 gives 90, 136
        // gives 180.
        if (w % 90 > 45) snapped += 90;
        const Vector3 p = t->position();
        // One entry is id, x, y, z, 0, yaw, 0 and a semicolon, for example "12,1.5,0,-2,0,180,0;".
        text += std::to_string(found->second) + "," + Plain(p.x) + "," + Plain(p.y) + "," + Plain(p.z) +
                ",0," + std::to_string(snapped) + ",0;";
    }
    lastDump_ = text;
    Log::Plain(text);
}

void SocietyEditMap::ChangeGrid() {
    if (gridNode) gridNode->sceneObject()->SetActive(!gridNode->sceneObject()->activeSelf());
}

// Samples a square block of grid points in the middle of the map and lists those with nothing
// below. It needs the values from InitMap. For size 2, h is 2 and a is 1, so i runs from 18 to 54
// and j from 17 to 53: 37 by 37 points.
void SocietyEditMap::Calculate() {
    const int h = (size + 2) / 2, n = gridCellCount, a = h - 1;
    std::string text;
    int count = 0;
    for (int i = a * n; i <= (h + 1) * n; ++i) {
        for (int j = a * n - 1; j <= (h + 1) * n - 1; ++j) {
            const Vector3 p = mapBottomLeft + Vector3{cellLength * static_cast<float>(i - 1), 1,
                                                      cellLength * static_cast<float>(j)};
            RaycastHit hit;
            // The mask 0x20000 is bit 17, so only colliders on layer 17 count. The ray goes down
            // from height 1, and a hit drops the point from the list.
            if (Physics::Raycast(p, Vector3(0, -1, 0), hit, 10, 0x20000)) continue;
            text += Plain(p.x) + "," + Plain(p.z) + ";";
            ++count;
        }
    }
    Log::Plain(std::to_string(count));
    lastDump_ = text;
    Log::Plain(text);
}

void SocietyEditMap::OnStart() {
    mainCamera = Camera::main();
    if (societyPlayer) {
        // The player's own object carries the AssembledCharacter; without this call Play and
        // CrossPlay do nothing.
        societyPlayer->Init(societyPlayer->sceneObject());
        playerAnimators.clear();
        for (auto& a : societyPlayer->sceneObject()->GetComponentsInChildren<Animator>(true))
            playerAnimators.push_back(a);
    }
    societyMap = sceneObject()->GetComponent<SocietyMap>();
    mapResNode = transform()->Find("ResNode");
    gridNode = transform()->Find("CellNode/Grid");
    Util::Resource::ResourceManager::Instance()->InitAssetsInfo();
    // The resource information is initialised before this, and the grid measures are set before
    // the bake begins.
    RefreshLuaEnv();
    InitMap();
    if (societyMap) societyMap->InitNavMesh(true);
    // These are static members, so assigning them replaces any earlier handler: the edit map
    // started last hears the joystick.
    UIEventMediator::OnJoyStickMove =
        Callback<void(Vector2)>::Bind(Ref<SocietyEditMap>(this), &SocietyEditMap::OnStickMoved);
    UIEventMediator::OnJoyStickMoveEnd =
        Callback<void()>::Bind(Ref<SocietyEditMap>(this), &SocietyEditMap::OnStickReleased);
}

void SocietyEditMap::OnStickMoved(Vector2 s) {
    if (!societyPlayer || !mainCamera) return;
    auto player = societyPlayer->transform();
    // The target lies one unit ahead of the player and is renewed with each stick event, so the
    // player keeps walking while events come in.
    const Vector3 destination =
        player->position() + SocietyPlayer::GetTargetPositionByCamera(mainCamera->transform(), s);
    societyPlayer->SetUpdateRotation(false);
    societyPlayer->SetDestination(destination.x, destination.y, destination.z);
    player->LookAt(destination);
    PlayState("Player_action_walk");
}

void SocietyEditMap::OnStickReleased() {
    if (societyPlayer) societyPlayer->StopMove();
    PlayState("Player_action_stay");
}

void SocietyEditMap::PlayState(const std::string& name) {
    // OnUpdate ends up here every frame while the player stands still. Without this test the
    // cross-fade would restart each time.
    if (name == lastAnimationName) return;
    lastAnimationName = name;
    for (auto& a : playerAnimators)
        if (a) a->CrossFade(name, 0.1f, 0);
}

void SocietyEditMap::OnUpdate() {
    // A finished walk takes the same path as a released stick. SetDestination delays the arrival
    // check by one call, so the first update after a stick event does not stop the player.
    if (societyPlayer && societyPlayer->CheckArrive()) OnStickReleased();
}

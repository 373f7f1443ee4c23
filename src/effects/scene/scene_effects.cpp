/*
 * Carries out the per-frame and life-cycle work of several scene effects that do not depend on one
 * another. Light bearers report their own enabling, disabling and destruction to the LightSource
 * instance, which notes whom to follow and copies the values later, in its late update.
 * AutoCreater fills in the fields of each AutoUnit and then calls Init, after which the unit
 * animates itself. SkinMeshConverter gathers its renderers once and bakes into the same mirror
 * objects on each update. The footprint lists are static, so their owners all work on the same
 * ones.
 */
#include "effects/scene/scene_effects.h"

#include "engine/base/log.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/math/random.h"
#include "engine/scene/time.h"

using Engine::Ref;
using Engine::SceneObject;
using Engine::Transform;

// ---- the light and its bearers ----

Ref<Engine::Light> LightSource::OutputLight() {
    // The lookup is repeated on each call until a light is found; from then on the cached one is
    // returned.
    if (!_managedLight) _managedLight = GetComponent<Engine::Light>();
    return _managedLight;
}

void LightSource::OnEnable() {
    // SetValue does nothing until _tr is set here.
    _tr = transform();
    _managedLight = GetComponent<Engine::Light>();
}

void LightSource::AddBearer(Ref<LightBearer> bearer) {
    if (!bearer) return;
    // The owning object is the key, so adding a bearer again changes nothing and the list holds
    // one entry per object.
    const SceneObject* key = bearer->Owner();
    if (_bearerDict.count(key)) return;
    _bearerDict[key] = bearer;
    _bearerList.push_back(bearer);
}

void LightSource::ActivateBearer(Ref<LightBearer> bearer) {
    if (!bearer) return;
    AddBearer(bearer);
    // The loop may also clear the new bearer's own flag, so that flag has to be set after it.
    for (auto& b : _bearerList)
        if (b) b->active = false;
    ActivatedBearer = bearer;
    bearer->active = true;
}

// Only the followed bearer has an effect here. With A enabled and then B, disabling A leaves the
// light on B; disabling B leaves it following nobody, with no return to A.
void LightSource::DeactivateBearer(Ref<LightBearer> bearer) {
    if (!bearer || !_bearerDict.count(bearer->Owner())) return;
    if (ActivatedBearer == bearer) {
        bearer->active = false;
        ActivatedBearer = nullptr;
    }
}

void LightSource::RemoveBearer(Ref<LightBearer> bearer) {
    if (!bearer) return;
    _bearerDict.erase(bearer->Owner());
    std::erase(_bearerList, bearer);
    // Cleared as well, or the late update would go on copying from a removed bearer.
    if (ActivatedBearer == bearer) ActivatedBearer = nullptr;
}

void LightSource::SetValue(Ref<LightBearer> bearer) {
    if (!bearer || !_tr) return;
    auto from = bearer->transform();
    _tr->eulerAngles(from->rotation().eulerAngles());
    _tr->position(from->position());
    if (auto light = OutputLight()) {
        light->color(bearer->color);
        light->intensity(bearer->intensity);
    }
}

void LightSource::OnLateUpdate() {
    if (ActivatedBearer) SetValue(ActivatedBearer);
}

void LightBearer::Activate() {
    if (auto source = LightSource::Instance()) source->ActivateBearer(Ref<LightBearer>(this));
}

void LightBearer::Deactivate() {
    if (auto source = LightSource::Instance()) source->DeactivateBearer(Ref<LightBearer>(this));
}

void LightBearer::OnDestroy() {
    if (auto source = LightSource::Instance()) source->RemoveBearer(Ref<LightBearer>(this));
}

// ---- scattered copies ----

void AutoCreater::OnCreate() {
    if (!m_obj) {
        SceneObject::Destroy(Ref<AutoCreater>(this));
        return;
    }
    m_transform = transform();
    for (int i = 0; i < m_num; ++i) {
        auto copy = m_obj->Instantiate();
        auto unit = copy->GetComponent<AutoUnit>();
        // A template that already carries an AutoUnit keeps it; its fields are overwritten below.
        if (!unit) unit = copy->AddComponent<AutoUnit>();
        // The draws keep this order, so a seeded generator gives the same scatter.
        unit->m_pos = Engine::Random::insideUnitSphere() * m_range + m_transform->position();
        unit->m_scale = Engine::Random::Range(m_rangeMinSize, m_rangeMaxSize);
        unit->m_rotationSpeed = Engine::Random::Range(m_minRotationSpeed, m_maxRotationSpeed);
        unit->m_angle = Engine::Random::Range(0.0f, 360.0f);
        unit->m_uvSpeed.x = Engine::Random::Range(m_uvMinSpeed.x, m_uvMaxSpeed.x);
        unit->m_uvSpeed.y = Engine::Random::Range(m_uvMinSpeed.y, m_uvMaxSpeed.y);
        // Init reads m_pos and m_scale, so it comes after both are set. It does not apply m_angle,
        // which first shows at the unit's first update.
        unit->Init();
        m_gos.push_back(copy);
    }
}

void AutoCreater::OnDestroy() {
    // The list is emptied before the destruction starts, so copies() reports none while the copies
    // go.
    auto all = std::move(m_gos);
    m_gos.clear();
    for (auto& o : all)
        if (o) SceneObject::DestroyImmediate(o);
}

void AutoUnit::OnCreate() {
    m_transform = transform();
    m_render = GetComponent<Engine::Renderer>();
    if (m_render) m_offset.assign(m_render->sharedMaterials().size(), Engine::Vector2{0, 0});
}

// Relies on OnCreate having set m_transform. The drawn scale multiplies the copy's own, for
// example 2 * 1.5 = 3, so a second call would scale it again.
void AutoUnit::Init() {
    m_transform->position(m_pos);
    m_transform->localScale(m_transform->localScale() * m_scale);
    if (!m_render) return;
    auto materials = m_render->materials();
    for (std::size_t i = 0; i < materials.size(); ++i) {
        if (!materials[i] || !materials[i]->mainTexture()) continue;
        materials[i]->SetTextureOffset("_MainTex", m_offer);
        if (i < m_offset.size()) m_offset[i] = m_offer;
    }
}

void AutoUnit::OnUpdate() {
    const float dt = Engine::Time::deltaTime();
    m_angle += m_rotationSpeed * dt;
    // All three angles are written, so an x or z tilt of the template is replaced by 0. m_angle is
    // not wrapped: from 350, at 40 degrees a second, it reads 370 after half a second.
    m_transform->eulerAngles({0, m_angle, 0});
    if (!m_render || m_render->sharedMaterials().empty()) return;
    auto materials = m_render->materials();
    // Offsets reached so far are kept; slots for added materials begin at m_offer.
    m_offset.resize(materials.size(), m_offer);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        // The offset advances even for a material without a texture, so one assigned later joins
        // at the current offset.
        m_offset[i] = m_offset[i] + m_uvSpeed * dt;
        if (materials[i] && materials[i]->mainTexture())
            materials[i]->SetTextureOffset("_MainTex", m_offset[i]);
    }
}

// ---- static mirrors of skinned meshes ----

void SkinMeshConverter::SimpleSkinMesh(bool bReset) {
    // Clearing _collected forces a new search. Skinned meshes added below after the first call are
    // picked up only this way.
    if (bReset) {
        if (_rootObj) SceneObject::Destroy(_rootObj);
        _rootObj = nullptr;
        _skinnedMeshRenderers.clear();
        _collected = false;
    }
    auto own = transform();
    if (!_rootObj) {
        _rootObj = SceneObject::Create(sceneObject()->name() + "_Simple");
        if (auto parent = own->parent()) _rootObj->transform()->SetParent(parent, true);
        _rootObj->transform()->SetPositionAndRotation(own->position(), own->rotation());
    }
    // A flag rather than a test for an empty list, so that an object without skinned meshes is not
    // searched again every frame.
    if (!_collected) {
        _skinnedMeshRenderers = sceneObject()->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(false);
        _collected = true;
    }
    for (auto& skin : _skinnedMeshRenderers)
        if (skin) Mirror(skin);
}

namespace {

// Direct children are matched by name alone. The pose of like is copied only when the child is
// made, so a found child keeps the pose it has; with a null like the pose is left to the caller.
Ref<Transform> FindOrMakeChild(const Ref<Transform>& parent, const std::string& name,
                               const Ref<Transform>& like) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (auto c = parent->GetChild(i); c->name() == name) return c;
    auto made = SceneObject::CreateChild(name, parent)->transform();
    if (like) {
        made->localPosition(like->localPosition());
        made->localRotation(like->localRotation());
    }
    return made;
}

} // namespace

void SkinMeshConverter::Mirror(const Ref<Engine::SkinnedMeshRenderer>& skin) {
    // The chain repeats the names from this object down to the renderer's grandparent.
    auto own = transform();
    auto skinT = skin->transform();
    // Take this object A over B over C over D, where D holds the skin: the chain becomes A, B, and
    // the mirror is built as A, B, D under _rootObj. Leaving out C does not shift the mesh,
    // because the target gets its world pose directly below. A skin on this object itself gives an
    // empty chain.
    std::vector<Ref<Transform>> chain;
    if (skinT != own)
        for (auto t = skinT->parent() ? skinT->parent()->parent() : nullptr; t; t = t->parent()) {
            // The walk goes upwards, so inserting at the front puts the topmost name first, the
            // order in which the children are made.
            chain.insert(chain.begin(), t);
            if (t == own) break;
        }
    Ref<Transform> at = _rootObj->transform();
    for (auto& t : chain) at = FindOrMakeChild(at, t->name(), t);
    auto target = FindOrMakeChild(at, skinT->name(), nullptr)->sceneObject();
    auto renderer = target->GetComponent<Engine::MeshRenderer>();
    if (!renderer) renderer = target->AddComponent<Engine::MeshRenderer>();
    // Assigned on each call, so a material swapped on the skin reaches the mirror at the next
    // bake.
    renderer->sharedMaterials(skin->sharedMaterials());
    auto filter = target->GetComponent<Engine::MeshFilter>();
    if (!filter) filter = target->AddComponent<Engine::MeshFilter>();
    auto mesh = filter->sharedMesh();
    // The mesh is made once and stays in the filter; later bakes overwrite it instead of
    // allocating another each frame.
    if (!mesh) {
        mesh = Engine::MakeRef<Engine::Mesh>();
        filter->sharedMesh(mesh);
    }
    target->transform()->SetPositionAndRotation(skinT->position(), skinT->rotation());
    skin->BakeMesh(mesh);
}

// ---- timed removal, render queues, footprints ----

namespace KalvetEngine {

void Destroy::OnStart() {
    StartSequence(Wait(Ref<Destroy>(this), m_time));
}

Engine::Sequence Destroy::Wait(Ref<Destroy> self, float t) {
    co_await Engine::Seconds(t);
    Engine::Log::Plain("Time over.");
    // Tested after the wait, since the component may have gone in the meantime.
    if (self) SceneObject::Destroy(self->sceneObject());
}

std::vector<Ref<FootPrintItem>>& FootPrintCollect::_FootPrintItemList() {
    // Made on first use and never deleted, so no destructor runs at program exit while other
    // static objects may still use the list. The two functions below do the same.
    static auto& list = *new std::vector<Ref<FootPrintItem>>();
    return list;
}
std::vector<Ref<FootPrintItem>>& FootPrintCollect::_FootPrintItemPoolList() {
    static auto& list = *new std::vector<Ref<FootPrintItem>>();
    return list;
}
Ref<SceneObject>& FootPrintCollect::m_rootPool() {
    static auto& root = *new Ref<SceneObject>();
    return root;
}

void FootPrintCollect::OnStart() {
    m_root = SceneObject::Find("FootPrintMain");
    // Found by name, so a later owner reuses the pool object that the first one made.
    if (!SceneObject::Find("FootPrintPool")) {
        m_rootPool() = SceneObject::Create("FootPrintPool");
        m_rootPool()->KeepAcrossLoads();
    }
    // Replaces a name set earlier, so SetFootPrintAssetName has to be called after the start to
    // last.
    _FootAssetName = "FootPrintCollect_Cube";
    Reset();
}

void FootPrintCollect::SetFootPrintAssetName(std::string effectname) {
    _FootAssetName = std::move(effectname);
    Reset();
}

// Start, a name change and destruction of one owner each empty the lists for every owner.
void FootPrintCollect::Reset() {
    for (auto* list : {&_FootPrintItemList(), &_FootPrintItemPoolList()}) {
        auto all = std::move(*list);
        list->clear();
        for (auto& item : all)
            if (item && item->_obj) SceneObject::Destroy(item->_obj);
    }
}

void FootPrintCollect::OnUpdate() {
    // Footprints are not placed; the step only needs a template name to place them with.
    if (_FootAssetName.empty()) return;
}

void FootPrintCollect::OnDestroy() {
    Reset();
}

} // namespace KalvetEngine

namespace Assets::Src {

void UIQueue::OnCreate() {
    auto renderer = GetComponent<Engine::Renderer>();
    if (!renderer) {
        Engine::Log::Plain("not render");
        return;
    }
    // The queue is applied once, at creation; changing m_renderQueue afterwards has no effect by
    // itself.
    if (auto m = renderer->material()) m->renderQueue(m_renderQueue);
}

} // namespace Assets::Src

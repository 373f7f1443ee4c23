// Small components that scene authors place:
//
//   LightSource, LightBearer  the scene's one light follows the bearer enabled last (its world
//                             pose, colour and intensity, after every frame's updates); with that
//                             bearer off or gone it follows none.
//   AutoCreater, AutoUnit     a ball of copies of a template, each with its own scale, spin and
//                             texture scroll drawn from the shared random generator.
//   SkinMeshConverter         a static mirror of the skinned meshes below it, baked every frame
//                             (for few, small meshes).
//   KalvetEngine.Destroy      destroys its object m_time seconds after it starts.
//   Assets.Src.UIQueue        sets its renderer's own material's render queue.
//   KalvetEngine.FootPrintCollect  the shared footprint pool; it places no footprints.
//
// Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/assets/template.h"
#include "engine/graphics/light.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/scene/transform.h"

#include <map>
#include <string>
#include <vector>

class LightBearer;

/// The scene's light, placed by its author (never made on demand).
class SCRIPT(Stored) LightSource final
    : public Util::SingleInstance::MonoSingleInstanceNoCreate<LightSource> {
public:
    /// The light on the same object.
    PROPERTY Engine::Ref<Engine::Light> OutputLight();
    /// The bearer followed, or none.
    Engine::Ref<LightBearer> ActivatedBearer;

    void AddBearer(Engine::Ref<LightBearer> bearer);
    /// Follows this bearer (added when new); every other one is no longer active.
    void ActivateBearer(Engine::Ref<LightBearer> bearer);
    /// When it is the one followed, the light follows none.
    void DeactivateBearer(Engine::Ref<LightBearer> bearer);
    void RemoveBearer(Engine::Ref<LightBearer> bearer);
    /// The bearer's world rotation and position to the light's transform, its colour and
    /// intensity to the light.
    void SetValue(Engine::Ref<LightBearer> bearer);
    PROPERTY int bearerCount() const noexcept { return static_cast<int>(_bearerList.size()); }

protected:
    void OnEnable() override;
    void OnLateUpdate() override;
    void OnRelease() override {}

private:
    Engine::Ref<Engine::Light> _managedLight;
    std::vector<Engine::Ref<LightBearer>> _bearerList;
    std::map<const Engine::SceneObject*, Engine::Ref<LightBearer>> _bearerDict;
    Engine::Ref<Engine::Transform> _tr;
};

/// What the scene's light takes while this bearer is followed.
class SCRIPT(Stored) LightBearer final : public Engine::Component {
public:
    STORED() Engine::Color color { 1, 1, 1, 1 };
    STORED() float intensity = 1;
    /// This bearer is the one followed.
    bool active = false;
    void Activate();
    void Deactivate();

protected:
    void OnEnable() override { Activate(); }
    void OnDisable() override { Deactivate(); }
    void OnDestroy() override;
};

/// On each copy that AutoCreater makes: spins about y and scrolls its textures.
class SCRIPT(Stored) AutoUnit final : public Engine::Component {
public:
    Engine::Vector3 m_pos;
    float m_rotationSpeed = 0;
    /// Degrees.
    float m_angle = 0;
    float m_scale = 1;
    Engine::Vector2 m_uvSpeed{0, 0};
    /// The textures' starting offset.
    Engine::Vector2 m_offer{0, 0};
    /// Places, scales and offsets the copy as its creator set it.
    void Init();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::Renderer> m_render;
    std::vector<Engine::Vector2> m_offset;
    Engine::Ref<Engine::Transform> m_transform;
};

class SCRIPT(Stored) AutoCreater final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Template> m_obj;
    STORED() int m_num = 0;
    STORED() float m_range = 0;
    STORED() float m_rangeMinSize = 1;
    STORED() float m_rangeMaxSize = 2;
    /// Degrees a second.
    STORED() float m_minRotationSpeed = 0;
    STORED() float m_maxRotationSpeed = 1;
    STORED() Engine::Vector2 m_uvMinSpeed { 0, 0 };
    STORED() Engine::Vector2 m_uvMaxSpeed { 0, 0 };
    /// The copies made.
    PROPERTY std::vector<Engine::Ref<Engine::SceneObject>> copies() const { return m_gos; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Engine::Ref<Engine::Transform> m_transform;
    std::vector<Engine::Ref<Engine::SceneObject>> m_gos;
};

class SCRIPT(Stored) SkinMeshConverter final : public Engine::Component {
public:
    /// Bakes every skinned mesh below into its mirror; with bReset the mirror is made anew.
    void SimpleSkinMesh(bool bReset);
    /// The mirror's root: "<name>_Simple" beside this object.
    PROPERTY Engine::Ref<Engine::SceneObject> mirror() const noexcept { return _rootObj; }

protected:
    void OnStart() override { SimpleSkinMesh(false); }
    void OnUpdate() override { SimpleSkinMesh(false); }

private:
    void Mirror(const Engine::Ref<Engine::SkinnedMeshRenderer>& skin);
    std::vector<Engine::Ref<Engine::SkinnedMeshRenderer>> _skinnedMeshRenderers;
    bool _collected = false;
    Engine::Ref<Engine::SceneObject> _rootObj;
};

namespace KalvetEngine {

class SCRIPT(Stored) Destroy final : public Engine::Component {
public:
    STORED() float m_time = 3;
    /// Waits t seconds, logs "Time over." and destroys the object.
    NOSCRIPT static Engine::Sequence Wait(Engine::Ref<Destroy> self, float t);

protected:
    void OnStart() override;
};

/// A footprint of the shared pool.
class SCRIPT(Stored) FootPrintItem final : public Engine::Object {
public:
    float lifeTime = 3;
    Engine::Ref<Engine::SceneObject> _obj;
};

/// The footprint pool shared by every owner; it outlives scenes. Footprints are not placed.
class SCRIPT(Stored) FootPrintCollect final : public Engine::Component {
public:
    static inline int _MaxCount = 5;
    STORED() float _DeltaTime = 0.2f;
    STORED() float _PlaneY = 0;
    STORED() float _MaxHeight = 0.05f;
    STORED() float _MinSpeedSqr = 0.001f;
    STORED() float _StdSpeedSqr = 0.0001f;
    /// Sets the footprints' template name and empties both pools.
    void SetFootPrintAssetName(std::string effectname);
    PROPERTY std::string footAssetName() const { return _FootAssetName; }
    PROPERTY static int inUse() { return static_cast<int>(_FootPrintItemList().size()); }
    PROPERTY static int idle() { return static_cast<int>(_FootPrintItemPoolList().size()); }
    PROPERTY static Engine::Ref<Engine::SceneObject> rootPool() { return m_rootPool(); }

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    /// Footprints in use and idle ones, shared by every owner.
    static std::vector<Engine::Ref<FootPrintItem>>& _FootPrintItemList();
    static std::vector<Engine::Ref<FootPrintItem>>& _FootPrintItemPoolList();
    /// "FootPrintPool", kept across scene loads.
    static Engine::Ref<Engine::SceneObject>& m_rootPool();
    void Reset();
    std::string _FootAssetName;
    Engine::Ref<Engine::SceneObject> m_root;
    // What placing would track; footprints are not placed.
    [[maybe_unused]] bool _bDirtyMove = false;
    [[maybe_unused]] bool _bDirtyY = false;
    [[maybe_unused]] float _deltaTimeCutDown = 0;
    Engine::Vector3 _prePlanPos, _prePos;
    Engine::Ref<Engine::SceneObject> m_FootPrintObj;
};

} // namespace KalvetEngine

namespace Assets::Src {

class SCRIPT(Stored) UIQueue final : public Engine::Component {
public:
    STORED() int m_renderQueue = 3000;

protected:
    void OnCreate() override;
};

} // namespace Assets::Src

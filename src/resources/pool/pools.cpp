/*
 * Keeps idle scene objects for reuse through two separate schemes. ResourcePoolManager files them
 * by name: its pools only store and hand back, so Spawn gives none when nothing is idle and the
 * caller has to make the object. ZW_ObjectPoolManager files them by prefab: its pools make an
 * object when none is idle, and _instance2pool remembers which pool an object came from so that
 * DestroyPooled can return it there. In both, objects are deactivated when recycled, and
 * references to objects destroyed meanwhile are skipped when taken out.
 */
#include "resources/pool/pools.h"

#include "engine/base/log.h"
#include "engine/cpu_particles/trail_renderer.h"
#include "engine/scene/time.h"

namespace Util::Pool {

// The map is emptied before the pools are cleared, so anything that reaches m_dic during a Clear
// finds it empty and cannot upset the loop.
void GameObjectPoolManager::Free() {
    auto pools = std::move(m_dic);
    m_dic.clear();
    for (auto& [name, pool] : pools) pool->Clear();
}

} // namespace Util::Pool

namespace Util::Pools {

using Engine::Ref;
using Engine::SceneObject;

ResourcePool::ResourcePool()
    : m_root(SceneObject::Create("ResourcePool")) {}

ResourcePool::~ResourcePool() {
    if (m_root) SceneObject::DestroyImmediate(m_root);
}

// Last in, first out: after recycling A and then B, Spawn gives B. None means that no live object
// is left.
Ref<SceneObject> ResourcePool::Spawn() {
    while (!m_stack.empty()) {
        Ref<SceneObject> go = std::move(m_stack.back());
        m_stack.pop_back();
        if (!go) continue; // destroyed while pooled: never handed out
        go->transform()->SetParent(nullptr, true);
        go->SetActive(true);
        return go;
    }
    return nullptr;
}

void ResourcePool::Recycle(Ref<SceneObject> go) {
    if (!go || !m_root) return;
    // Pooled once: a second recycle would hand the same object out twice.
    if (std::find(m_stack.begin(), m_stack.end(), go) != m_stack.end()) return;
    go->transform()->SetParent(m_root->transform(), true);
    go->SetActive(false);
    m_stack.push_back(std::move(go));
}

void ResourcePool::Clear() {
    auto all = std::move(m_stack);
    m_stack.clear();
    for (auto& go : all)
        if (go) SceneObject::DestroyImmediate(go);
}

// Looks up with find, so asking for an unknown name does not create a pool; pools come from
// Recycle.
Ref<SceneObject> ResourcePoolManager::Spawn(const std::string& name) {
    auto it = s_dic.find(name);
    if (it == s_dic.end() || !it->second->root()) return nullptr;
    return it->second->Spawn();
}

// A pool whose root was destroyed is replaced along with what it stored, and the new root goes
// under this manager with a neutral local transform.
void ResourcePoolManager::Recycle(const std::string& name, Ref<SceneObject> go) {
    if (!go) return;
    auto& pool = s_dic[name];
    if (!pool || !pool->root()) {
        pool = Engine::MakeRef<ResourcePool>();
        auto t = pool->root()->transform();
        t->SetParent(transform(), false);
        t->localPosition({0, 0, 0});
        t->localScale({1, 1, 1});
        t->localRotation(Engine::Quaternion{});
    }
    pool->Recycle(std::move(go));
}

void ResourcePoolManager::Clear() {
    for (auto& [name, pool] : s_dic) pool->Clear();
    s_dic.clear();
}

} // namespace Util::Pools

namespace Yarlo {

using Engine::Ref;
using Engine::SceneObject;

Ref<SceneObject> ZW_ObjectPool::Make(Engine::Vector3 position, Engine::Quaternion rotation) {
    Ref<SceneObject> o = Prefab->Instantiate();
    o->transform()->SetPositionAndRotation(position, rotation);
    return o;
}

void ZW_ObjectPool::PreInstantiate(int count) {
    if (!Prefab) return;
    for (int i = 0; i < count; ++i) {
        Ref<SceneObject> o = Make(_defaultPos, _defaultRotation);
        o->transform()->SetPositionAndRotation(_defaultPos, _defaultRotation);
        o->SetActive(false);
        _pool.push_back(o);
    }
}

// Takes the entry pooled longest ago. The objects to set up are listed before any message goes
// out, so handlers that add or destroy objects do not disturb the walk, and OnCreate reaches the
// whole list before the first OnStart. Newly made objects skip this step.
Ref<SceneObject> ZW_ObjectPool::Instantiate(Engine::Vector3 position, Engine::Quaternion rotation) {
    while (!_pool.empty()) {
        Ref<SceneObject> o = _pool.front();
        _pool.pop_front();
        if (!o) continue;
        o->transform()->SetPositionAndRotation(position, rotation);
        o->SetActive(true);
        // Set the reused object up again, as a new one would be.
        std::vector<Ref<SceneObject>> active;
        o->VisitDown(false, [&](const SceneObject& s) {
            active.emplace_back(const_cast<SceneObject*>(&s));
            return false;
        });
        for (auto& s : active)
            if (s) s->SendMessageOptions("OnCreate", false, {});
        for (auto& s : active)
            if (s) s->SendMessageOptions("OnStart", false, {});
        return o;
    }
    return Make(position, rotation);
}

// An object already in the pool is logged and left alone; a second entry would give one object to
// two users. The search is linear, so its cost grows with the number of idle objects.
void ZW_ObjectPool::Recycle(Ref<SceneObject> obj) {
    if (!obj) {
        Engine::Log::Error("null object to recycle");
        return;
    }
    if (std::find(_pool.begin(), _pool.end(), obj) != _pool.end()) {
        Engine::Log::Plain(obj->name() + " has been recycled");
        return;
    }
    obj->SetActive(false);
    ClearTrailRenderer(obj);
    _pool.push_back(std::move(obj));
}

void ZW_ObjectPool::ClearTrailRenderer(const Ref<SceneObject>& obj) {
    // A reused object must not draw a ribbon from where it was pooled to where it shows next.
    for (auto& trail : obj->GetComponentsInChildren<Engine::TrailRenderer>(true))
        if (trail) trail->Clear();
}

// Touches idle objects only; those handed out stay in the scene. With Prefab cleared,
// PreInstantiate does nothing afterwards.
void ZW_ObjectPool::DestroyAll() {
    auto all = std::move(_pool);
    _pool.clear();
    for (auto& o : all)
        if (o) SceneObject::Destroy(o);
    Prefab = nullptr;
}

Ref<ZW_ObjectPoolManager> ZW_ObjectPoolManager::instance() {
    if (!_instance)
        _instance = SceneObject::Create("ZW_ObjectPoolManager")->AddComponent<ZW_ObjectPoolManager>();
    return _instance;
}

// Callers must rule out a missing prefab first, since its name is read here. The key is the
// prefab's address, and pool->Prefab keeps the reference that goes with it.
Ref<ZW_ObjectPool> ZW_ObjectPoolManager::PoolOf(const Ref<Engine::Template>& prefab) {
    auto& pool = _prefab2pool[prefab.Get()];
    if (!pool) {
        auto go = SceneObject::CreateChild(prefab->name() + " Pool", transform());
        pool = go->AddComponent<ZW_ObjectPool>();
        pool->Prefab = prefab;
    }
    return pool;
}

// The entry is written for new and reused objects alike and stays after recycling. A second
// DestroyPooled therefore still finds the pool, whose own check stops the duplicate, instead of
// destroying an idle object.
Ref<SceneObject> ZW_ObjectPoolManager::InternalCreate(const Ref<Engine::Template>& prefab,
                                                      Engine::Vector3 position, Engine::Quaternion rotation) {
    if (!prefab) {
        Engine::Log::Error("null prefab!");
        return nullptr;
    }
    Ref<ZW_ObjectPool> pool = PoolOf(prefab);
    Ref<SceneObject> o = pool->Instantiate(position, rotation);
    _instance2pool[o.Get()] = pool;
    return o;
}

void ZW_ObjectPoolManager::InternalDestroy(const Ref<SceneObject>& obj) {
    if (!obj) return;
    if (auto it = _instance2pool.find(obj.Get()); it != _instance2pool.end() && it->second) {
        it->second->Recycle(obj);
        return;
    }
    Engine::Log::Warning("Destroying non-pooled object " + obj->name());
    SceneObject::Destroy(obj);
}

Ref<SceneObject> ZW_ObjectPoolManager::CreatePooled(Ref<Engine::Template> prefab, Engine::Vector3 position,
                                                    Engine::Quaternion rotation) {
    return instance()->InternalCreate(prefab, position, rotation);
}

Ref<SceneObject> ZW_ObjectPoolManager::CreatePooled(Ref<Engine::Template> prefab) {
    return CreatePooled(std::move(prefab), _defaultPos, _defaultRotation);
}

void ZW_ObjectPoolManager::PreCreate(Ref<Engine::Template> prefab, int count) {
    if (!prefab) {
        Engine::Log::Error("null prefab!");
        return;
    }
    instance()->PoolOf(prefab)->PreInstantiate(count);
}

void ZW_ObjectPoolManager::PreCreate(Ref<Engine::Template> prefab) {
    PreCreate(std::move(prefab), _defaultCount);
}

void ZW_ObjectPoolManager::DestroyPooled(Ref<SceneObject> obj) {
    instance()->InternalDestroy(obj);
}

// Takes its arguments by value so that they outlive the call while the sequence waits; an object
// destroyed meanwhile tests as none in InternalDestroy.
Engine::Sequence ZW_ObjectPoolManager::DestroyLater(Ref<ZW_ObjectPoolManager> self, Ref<SceneObject> obj,
                                                    float delay) {
    co_await Engine::Seconds(delay);
    self->InternalDestroy(obj);
}

Ref<Engine::SequenceRun> ZW_ObjectPoolManager::DestroyPooled(Ref<SceneObject> obj, float delay) {
    auto self = instance();
    return self->StartSequence(DestroyLater(self, std::move(obj), delay));
}

// Two pools whose Count is 3 and 0 give three lines: the total of 2, then one line for each. A
// pool without a Prefab is in the total but gets no line.
std::vector<std::string> ZW_ObjectPoolManager::DebugLines() const {
    std::vector<std::string> out;
    if (!debug) return out;
    out.push_back("Pools: " + std::to_string(_prefab2pool.size()));
    for (auto& [t, pool] : _prefab2pool)
        if (pool && pool->Prefab) out.push_back(pool->Prefab->name() + ": " + std::to_string(pool->Count()));
    return out;
}

// _instance is cleared only when it names this manager, so the end of a second one leaves the
// current one in place.
void ZW_ObjectPoolManager::OnDestroy() {
    for (auto& [t, pool] : _prefab2pool)
        if (pool) pool->DestroyAll();
    _prefab2pool.clear();
    _instance2pool.clear();
    if (_instance.Get() == this) _instance = nullptr;
}

} // namespace Yarlo

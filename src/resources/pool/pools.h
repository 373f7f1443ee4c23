// Pools of inactive objects kept for reuse instead of being destroyed and made again.
//
//   Util::Pool::Pool<T>, GameObjectPool<T>, GameObjectPoolManager   components of one type that
//       reset themselves (IPoolObjectBase), one pool per type
//   Util::Pools::ResourcePool, ResourcePoolManager                  scene objects under a name
//   Yarlo::ZW_ObjectPool, ZW_ObjectPoolManager                       instances of one template
//       each (the hub's), set up again when reused
//
// An object is pooled once however often it is recycled, and a pooled object that was destroyed
// meanwhile is never handed out. Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/assets/template.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace Util::Pool {

class IPoolObjectBase {
public:
    virtual ~IPoolObjectBase() = default;
    /// It leaves the pool.
    virtual void PoolInitObject() = 0;
    /// It enters the pool, or the pool is cleared.
    virtual void PoolUnInitObject() = 0;
};

class IPool {
public:
    virtual ~IPool() = default;
    virtual void Clear() = 0;
};

template <class T>
class Pool : public IPool {
public:
    virtual Engine::Ref<T> Spawn() {
        while (!m_data.empty()) {
            Engine::Ref<T> t = m_data.back();
            m_data.pop_back();
            if (t) return t;
        }
        return nullptr;
    }
    virtual void Recycle(Engine::Ref<T> t) {
        if (!t || Contains(t)) return;
        m_data.push_back(std::move(t));
    }
    void Clear() override { m_data.clear(); }
    std::size_t Count() const noexcept { return m_data.size(); }

protected:
    bool Contains(const Engine::Ref<T>& t) const {
        return std::find(m_data.begin(), m_data.end(), t) != m_data.end();
    }
    std::vector<Engine::Ref<T>> m_data;
};

/// Components of one type; their objects wait inactive under the pool's root.
template <class T>
class GameObjectPool : public Pool<T> {
public:
    explicit GameObjectPool(const Engine::Ref<Engine::Transform>& parent) {
        m_root = Engine::SceneObject::Create(typeid(T).name());
        if (parent)
            m_root->transform()->SetParent(parent, false);
        else
            m_root->KeepAcrossLoads();
    }
    ~GameObjectPool() override {
        if (m_root) Engine::SceneObject::DestroyImmediate(m_root);
    }
    Engine::Ref<T> Spawn() override {
        Engine::Ref<T> t = Pool<T>::Spawn();
        if (t) t->PoolInitObject();
        return t;
    }
    void Recycle(Engine::Ref<T> t) override {
        if (!t || this->Contains(t)) return;
        t->PoolUnInitObject();
        if (!m_root) {
            Engine::SceneObject::DestroyImmediate(t);
            return;
        }
        auto go = t->sceneObject();
        go->SetActive(false);
        if (go->transform()->Parent() != m_root->RawTransform())
            go->transform()->SetParent(m_root->transform(), false);
        this->m_data.push_back(std::move(t));
    }
    void Clear() override {
        for (auto& t : this->m_data)
            if (t) t->PoolUnInitObject();
        if (m_root) Engine::SceneObject::DestroyImmediate(m_root);
        m_root = nullptr;
        this->m_data.clear();
    }

private:
    Engine::Ref<Engine::SceneObject> m_root;
};

class SCRIPT() GameObjectPoolManager final
    : public SingleInstance::MonoSingleInstanceDontDestroy<GameObjectPoolManager> {
public:
    template <class T>
    NOSCRIPT Engine::Ref<T> Spawn() {
        return GetGameObject<T>()->Spawn();
    }
    template <class T>
    NOSCRIPT void Recycle(Engine::Ref<T> t) {
        GetGameObject<T>()->Recycle(std::move(t));
    }
    template <class T>
    NOSCRIPT GameObjectPool<T>* GetGameObject() {
        auto& slot = m_dic[typeid(T).name()];
        if (!slot) slot = std::make_unique<GameObjectPool<T>>(transform());
        return static_cast<GameObjectPool<T>*>(slot.get());
    }
    /// Clears every pool and forgets them; the component stays.
    void Free();
    void Dispose() { Free(); }
    void Release() override { Free(); }

protected:
    void OnDestroy() override { Free(); }

private:
    std::map<std::string, std::unique_ptr<IPool>> m_dic;
};

} // namespace Util::Pool

namespace Util::Pools {

/// Scene objects waiting inactive under the pool's root.
class SCRIPT() ResourcePool final : public Engine::Object {
public:
    ResourcePool();
    ~ResourcePool() override;
    /// One pooled object, moved to the scene root and activated; none when empty.
    Engine::Ref<Engine::SceneObject> Spawn();
    /// Pools the object once, however often it is recycled.
    void Recycle(Engine::Ref<Engine::SceneObject> go);
    /// Destroys every pooled object.
    void Clear();
    PROPERTY int Count() const noexcept { return static_cast<int>(m_stack.size()); }
    PROPERTY Engine::Ref<Engine::SceneObject> root() const { return m_root; }

private:
    Engine::Ref<Engine::SceneObject> m_root;
    std::vector<Engine::Ref<Engine::SceneObject>> m_stack;
};

class SCRIPT() ResourcePoolManager final : public SingleInstance::MonoSingleInstance<ResourcePoolManager> {
public:
    /// From the pool of that name; none when there is no such pool.
    Engine::Ref<Engine::SceneObject> Spawn(const std::string& name);
    void Recycle(const std::string& name, Engine::Ref<Engine::SceneObject> go);
    void Clear();

private:
    static inline std::map<std::string, Engine::Ref<ResourcePool>> s_dic;
};

} // namespace Util::Pools

namespace Yarlo {

/// Instances of one template, reused; a reused one runs its set-up messages again.
class SCRIPT() ZW_ObjectPool final : public Engine::Component {
public:
    static inline Engine::Vector3 _defaultPos{-1000, -1000, -1000};
    static inline Engine::Quaternion _defaultRotation{};

    Engine::Ref<Engine::Template> Prefab;

    PROPERTY int Count() const noexcept { return static_cast<int>(_pool.size()); }
    void PreInstantiate(int count);
    Engine::Ref<Engine::SceneObject> Instantiate(Engine::Vector3 position, Engine::Quaternion rotation);
    void Recycle(Engine::Ref<Engine::SceneObject> obj);
    void DestroyAll();

private:
    Engine::Ref<Engine::SceneObject> Make(Engine::Vector3 position, Engine::Quaternion rotation);
    /// Drops the points of every trail in the object's hierarchy, inactive ones included.
    static void ClearTrailRenderer(const Engine::Ref<Engine::SceneObject>& obj);
    std::deque<Engine::Ref<Engine::SceneObject>> _pool;
};

class SCRIPT() ZW_ObjectPoolManager final : public Engine::Component {
public:
    static inline Engine::Vector3 _defaultPos{-1000, -1000, -1000};
    static inline Engine::Quaternion _defaultRotation{};
    static inline int _defaultCount = 1;
    STORED() bool debug = false;

    /// The manager, made on a new object "ZW_ObjectPoolManager" when there is none.
    PROPERTY static Engine::Ref<ZW_ObjectPoolManager> instance();
    static Engine::Ref<Engine::SceneObject>
    CreatePooled(Engine::Ref<Engine::Template> prefab, Engine::Vector3 position, Engine::Quaternion rotation);
    static Engine::Ref<Engine::SceneObject> CreatePooled(Engine::Ref<Engine::Template> prefab);
    static void PreCreate(Engine::Ref<Engine::Template> prefab, int count);
    static void PreCreate(Engine::Ref<Engine::Template> prefab);
    static void DestroyPooled(Engine::Ref<Engine::SceneObject> obj);
    /// Recycles the object after delay seconds of game time.
    static Engine::Ref<Engine::SequenceRun> DestroyPooled(Engine::Ref<Engine::SceneObject> obj, float delay);
    /// "Pools: n" and one line per pool, while debug is set.
    std::vector<std::string> DebugLines() const;

protected:
    void OnDestroy() override;

private:
    Engine::Ref<ZW_ObjectPool> PoolOf(const Engine::Ref<Engine::Template>& prefab);
    Engine::Ref<Engine::SceneObject> InternalCreate(const Engine::Ref<Engine::Template>& prefab,
                                                    Engine::Vector3 position, Engine::Quaternion rotation);
    void InternalDestroy(const Engine::Ref<Engine::SceneObject>& obj);
    static Engine::Sequence DestroyLater(Engine::Ref<ZW_ObjectPoolManager> self,
                                         Engine::Ref<Engine::SceneObject> obj, float delay);

    static inline Engine::Ref<ZW_ObjectPoolManager>& _instance = *new Engine::Ref<ZW_ObjectPoolManager>();
    std::map<const Engine::Template*, Engine::Ref<ZW_ObjectPool>> _prefab2pool;
    std::map<const Engine::SceneObject*, Engine::Ref<ZW_ObjectPool>> _instance2pool;
};

} // namespace Yarlo

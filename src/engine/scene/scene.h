// Scene: a set of root objects that is opened and closed together.
//
// Several scenes can be open at once; one is active and receives new objects. The kept scene
// holds the objects marked to survive when other scenes close; it is never closed by Open.
#pragma once
#include "engine/base/callback.h"
#include "engine/scene/scene_object.h"

namespace Engine {

class SCRIPT() Scene final : public Object {
public:
    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY bool isLoaded() const noexcept { return loaded_; }
    /// The listing: the root objects in order, but for those marked HideFlags::HideInHierarchy.
    PROPERTY int rootCount() const noexcept;
    std::vector<Ref<SceneObject>> GetRootObjects() const;
    /// Every root object, the hidden ones too.
    NOSCRIPT const std::vector<Ref<SceneObject>>& Roots() const noexcept { return roots_; }

private:
    friend class SceneManager;
    friend class SceneObject;
    friend class Transform;
    explicit Scene(std::string name)
        : name_(std::move(name)) {}
    void AddRoot(SceneObject* o, int index = -1);
    void RemoveRoot(SceneObject* o);

    std::string name_;
    bool loaded_ = true;
    std::vector<Ref<SceneObject>> roots_;
};

class SCRIPT() SceneManager {
public:
    /// A new empty scene, open beside the others. The first scene ever opened becomes active
    /// and, at the end of that call, runs the launch hooks.
    static Ref<Scene> CreateScene(std::string name);
    /// Opens a new empty scene; unless additive, first closes every other open scene but the
    /// kept one. The new scene becomes active when not additive (or when none is).
    static Ref<Scene> OpenScene(std::string name, bool additive);
    /// Destroys every object of the scene at once and closes it. The kept scene cannot be closed.
    static void CloseScene(const Ref<Scene>& scene);
    static Ref<Scene> GetActiveScene();
    static bool SetActiveScene(const Ref<Scene>& scene); // false for a closed scene
    PROPERTY static int sceneCount();
    static Ref<Scene> GetSceneAt(int index);
    static Ref<Scene> GetSceneByName(std::string_view name);
    /// The scene of objects kept across loads; created on first use.
    static Ref<Scene> KeptScene();
    static std::vector<Ref<Scene>> OpenScenes();

    /// Work that runs once, after the first scene has been opened.
    static void AddLaunchHook(Callback<void()> hook);

    /// (scene, additive) after a scene is opened; (scene) after one is closed.
    NOSCRIPT static Event<Ref<Scene>, bool>& sceneOpened();
    NOSCRIPT static Event<Ref<Scene>>& sceneClosed();

    /// Destroys every scene and object (the end of the process, and between tests).
    NOSCRIPT static void CloseAll();
};

} // namespace Engine

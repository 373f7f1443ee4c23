/*
 * Keeps the process-wide list of open scenes and moves it through opening, activation and closing.
 * CreateScene and OpenScene list the new scene first, choose the active one next, then raise the
 * opened event and last run the launch hooks, so listeners and hooks see a finished state.
 * CloseScene empties a scene before it unlists it and raises the closed event. The kept scene sits
 * in the same list but is left out of counting, indexing and ordinary closing; only CloseAll takes
 * it down.
 */
#include "engine/scene/scene.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <iterator>

namespace Engine {

namespace {
struct Scenes {
    std::vector<Ref<Scene>> open;
    Ref<Scene> active;
    Ref<Scene> kept;
    bool launched = false;
    std::vector<Callback<void()>> launchHooks;
    Event<Ref<Scene>, bool> opened;
    Event<Ref<Scene>> closed;
};
// Allocated once and never deleted, so the state can still be reached while other static objects
// are being destroyed at exit.
Scenes& S() {
    static auto* s = new Scenes();
    return *s;
}

void RunLaunchHooks() {
    auto& s = S();
    if (s.launched) return;
    // Set before the hooks run: a hook that opens a scene comes back here and returns at once, and
    // a hook that adds another has it called directly.
    s.launched = true;
    auto hooks = std::move(s.launchHooks);
    s.launchHooks.clear();
    for (auto& h : hooks) {
        try {
            h();
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
}
} // namespace

namespace {
bool Listed(const Ref<SceneObject>& o) noexcept {
    return (o->hideFlags() & HideFlags::HideInHierarchy) == HideFlags::None;
}
} // namespace

int Scene::rootCount() const noexcept {
    return static_cast<int>(std::count_if(roots_.begin(), roots_.end(), Listed));
}

std::vector<Ref<SceneObject>> Scene::GetRootObjects() const {
    std::vector<Ref<SceneObject>> out;
    std::copy_if(roots_.begin(), roots_.end(), std::back_inserter(out), Listed);
    return out;
}

// With three roots, index 1 inserts before the second, 3 lands at the end, and -1 or 4 appends.
void Scene::AddRoot(SceneObject* o, int index) {
    Ref<SceneObject> r(o);
    int n = static_cast<int>(roots_.size());
    if (index < 0 || index > n)
        roots_.push_back(r);
    else
        roots_.insert(roots_.begin() + index, r);
}

void Scene::RemoveRoot(SceneObject* o) {
    std::erase_if(roots_, [o](const Ref<SceneObject>& r) { return r.Get() == o; });
}

Ref<Scene> SceneManager::CreateScene(std::string name) {
    auto& s = S();
    Ref<Scene> scene(new Scene(std::move(name)));
    s.open.push_back(scene);
    if (!s.active) {
        s.active = scene;
        Time::MarkLevelLoad();
    }
    s.opened.Invoke(scene, true);
    RunLaunchHooks();
    return scene;
}

Ref<Scene> SceneManager::OpenScene(std::string name, bool additive) {
    auto& s = S();
    if (!additive) {
        // Walks a copy, because CloseScene erases from the open list.
        for (auto& scene : std::vector<Ref<Scene>>(s.open))
            if (scene != s.kept) CloseScene(scene);
    }
    Ref<Scene> scene(new Scene(std::move(name)));
    s.open.push_back(scene);
    if (!additive || !s.active) {
        s.active = scene;
        Time::MarkLevelLoad();
    }
    s.opened.Invoke(scene, additive);
    RunLaunchHooks();
    return scene;
}

void SceneManager::CloseScene(const Ref<Scene>& scene) {
    auto& s = S();
    if (!scene || !scene->loaded_) return;
    if (scene == s.kept) throw StateError("the scene of kept objects cannot be closed");
    // Objects made by destroy callbacks land in the scene too; repeat until it is empty.
    while (!scene->roots_.empty()) {
        // Copied because destroying a root takes it out of roots_ during the loop.
        auto roots = scene->roots_;
        for (auto& r : roots) SceneObject::DestroyImmediate(r);
    }
    scene->loaded_ = false;
    std::erase(s.open, scene);
    if (s.active == scene) {
        s.active = nullptr;
        // The earliest opened scene still listed takes over; with only the kept scene left, none
        // is active.
        for (auto& o : s.open)
            if (o != s.kept) {
                s.active = o;
                break;
            }
    }
    s.closed.Invoke(scene);
}

Ref<Scene> SceneManager::GetActiveScene() {
    return S().active;
}

bool SceneManager::SetActiveScene(const Ref<Scene>& scene) {
    if (!scene || !scene->loaded_) return false;
    S().active = scene;
    return true;
}

int SceneManager::sceneCount() {
    int n = 0;
    for (auto& o : S().open)
        if (o != S().kept) ++n;
    return n;
}

// The index counts past the kept scene: with A, kept, B open, index 1 gives B. A negative or too
// large index throws.
Ref<Scene> SceneManager::GetSceneAt(int index) {
    int i = 0;
    for (auto& o : S().open) {
        if (o == S().kept) continue;
        if (i++ == index) return o;
    }
    throw OutOfRangeError("GetSceneAt: no scene " + std::to_string(index));
}

Ref<Scene> SceneManager::GetSceneByName(std::string_view name) {
    for (auto& o : S().open)
        if (o->name() == name) return o;
    return nullptr;
}

// Making the kept scene neither activates it nor raises the opened event nor runs the launch
// hooks.
Ref<Scene> SceneManager::KeptScene() {
    auto& s = S();
    if (!s.kept) {
        s.kept = Ref<Scene>(new Scene("KeptAcrossLoads"));
        s.open.push_back(s.kept);
    }
    return s.kept;
}

std::vector<Ref<Scene>> SceneManager::OpenScenes() {
    return S().open;
}

void SceneManager::AddLaunchHook(Callback<void()> hook) {
    if (S().launched) {
        hook();
        return;
    }
    S().launchHooks.push_back(std::move(hook));
}

Event<Ref<Scene>, bool>& SceneManager::sceneOpened() {
    return S().opened;
}
Event<Ref<Scene>>& SceneManager::sceneClosed() {
    return S().closed;
}

void SceneManager::CloseAll() {
    auto& s = S();
    for (auto& scene : std::vector<Ref<Scene>>(s.open)) {
        if (scene == s.kept) continue;
        CloseScene(scene);
    }
    if (s.kept) {
        // Emptied here rather than through CloseScene, which throws for the kept scene. No closed
        // event is raised for it.
        while (!s.kept->roots_.empty()) {
            auto roots = s.kept->roots_;
            for (auto& r : roots) SceneObject::DestroyImmediate(r);
        }
        s.kept->loaded_ = false;
        std::erase(s.open, s.kept);
        s.kept = nullptr;
    }
    s.active = nullptr;
    // Lets hooks added from now on wait for the next first scene.
    s.launched = false;
    s.launchHooks.clear();
}

} // namespace Engine

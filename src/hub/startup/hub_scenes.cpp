#include "hub/startup/hub_scenes.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/assets/template.h"
#include "ui/widgets/stock_templates.h"

using namespace Engine;

namespace Yarlo {

namespace {

bool IsHubScene(const std::string& name) {
    return name == "Yarlo" || name == "YarloAppStart" || name == "YarloDemoStart";
}

} // namespace

bool BuildHubScene(const std::string& name, const Ref<Scene>& scene) {
    // The app's own template of that name wins over the framework's.
    Ref<Template> t;
    if (PackagedResources::Exists(name)) t = Cast<Template>(PackagedResources::Load(name));
    if (!t && IsHubScene(name)) t = StockTemplates::Load(name);
    if (!t) return false;
    const auto previous = SceneManager::GetActiveScene();
    SceneManager::SetActiveScene(scene);
    try {
        t->InstantiateAll(nullptr, scene);
    } catch (...) {
        if (previous && previous != scene) SceneManager::SetActiveScene(previous);
        throw;
    }
    if (previous && previous != scene) SceneManager::SetActiveScene(previous);
    return true;
}

} // namespace Yarlo

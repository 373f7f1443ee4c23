/*
 * Wires the debug tools in by storing two callbacks: one makes the GM window, the other runs when
 * the debug manager starts. Connecting creates nothing by itself; the stock objects and the window
 * appear once the start callback is called. Whether a tool comes from the app or the framework is
 * settled by looking up its name among the asset bundles.
 */
#include "core/log/console/debug_console.h"

#include "core/log/console/gm_command.h"
#include "core/log/debug_manager.h"
#include "core/seams/service_seams.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "resources/asset/asset_info.h"
#include "resources/asset/resource_manager.h"
#include "ui/widgets/stock_templates.h"

namespace Util::DebugTools {

namespace {

// A lookup that throws a std::exception counts as not packed, so the callers fall back to the
// stock template.
bool AppHas(const char* name) {
    try {
        return static_cast<bool>(Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(name));
    } catch (const std::exception&) {
        return false;
    }
}

// The app's own template of the name wins (the root loads it); without one the framework's is made.
void EnsureStock(const char* name) {
    if (Engine::SceneObject::Find(name)) return; // still there from before a reset
    if (AppHas(name)) return;
    if (auto t = StockTemplates::Load(name)) t->Instantiate();
}

} // namespace

void InstantiateTool(const char* name) {
    if (AppHas(name)) {
        Util::Resource::ResourceHelper::LoadGameObjectAsync(name, nullptr, nullptr, nullptr, false);
        return;
    }
    if (auto t = StockTemplates::Load(name)) t->Instantiate();
}

void ConnectDebugConsole() {
    DebugManager::s_gmWindowMaker = [](Engine::Rect rect) -> Engine::Ref<GUIWindowBase> {
        return Engine::MakeRef<GMCommandWindow>(rect);
    };
    Util::Seams::Debug::DebugManagerInit() = [] {
        EnsureStock("DebugLogCanvas");
        EnsureStock("DebugPanel");
        if (DebugHelper::DebugWork() && DebugHelper::ShowWindow()) DebugManager::CreateDebugWindow();
    };
}

} // namespace Util::DebugTools

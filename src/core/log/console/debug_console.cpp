#include "core/log/console/debug_console.h"

#include "core/log/console/gm_command.h"
#include "core/log/debug_manager.h"
#include "core/seams/service_seams.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "resources/asset/asset_info.h"
#include "ui/widgets/stock_templates.h"

namespace Util::DebugTools {

namespace {

// The app's own template of the name wins; without one the framework's is made.
void EnsureStock(const char* name) {
    if (Engine::SceneObject::Find(name)) return; // still there from before a reset
    try {
        if (Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(name)) return;
    } catch (const std::exception&) {
    }
    if (auto t = StockTemplates::Load(name)) t->Instantiate();
}

} // namespace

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

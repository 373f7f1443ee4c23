// Any text either loads as a template or throws TemplateError naming its file; a template that
// loads also instantiates (or fails as an Engine::Error) and cleans up, and its instance clones.
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"
#include "template_fuzz_types.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryAssets* assets = [] {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        auto* a = new MemoryAssets();
        a->AddAsset("part", MakeRef<FuzzProbe::Part>());
        a->AddText("nested", R"({"roots": [{"name": "n"}]})");
        return a;
    }();
    if (!SceneManager::GetActiveScene()) SceneManager::CreateScene("Fuzz");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Ref<Template> t;
    try {
        t = Template::Parse(text, "fuzz.json", assets);
    } catch (const TemplateError& e) {
        if (e.File().empty()) std::abort();
        return 0;
    }
    try {
        for (auto& root : t->InstantiateAll()) {
            Ref<SceneObject> twin = Template::Clone(root);
            FrameLoop::Step();
            SceneObject::Destroy(root);
            SceneObject::Destroy(twin);
        }
    } catch (const Error&) {
    }
    FrameLoop::Step();
    return 0;
}

// Any bytes either open as a bundle or are refused with a logged error; whatever opens gives
// every asset or none for a damaged one, and unloads cleanly. The resource list's reader sees
// the same bytes and either reads them or refuses them.
#include "engine/assets/bundle/bundle.h"
#include "engine/base/log.h"
#include "resources/asset/resource_info.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Engine::Log::SetTerminal(false), true);
    (void)quiet;
    Engine::Ref<Engine::Bundle> b = Engine::Bundle::LoadFromMemory(Engine::Bytes(data, data + size));
    if (b) {
        for (auto& name : b->GetAllAssetNames()) b->LoadAsset(name);
        b->LoadAllAssets();
        b->Unload(true);
    }
    try {
        Util::Resource::ResourceInfoFile::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Engine::Error&) {
    }
    return 0;
}

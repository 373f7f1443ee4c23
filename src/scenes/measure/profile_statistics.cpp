/*
 * Turns memory figures and a frame count into label texts once per frame. OnUpdate passes the
 * frame time to Refresh, which gathers the numbers and hands each to Show, where the shared
 * scratch_ string is filled and compared with the label. Clear is separate from this path and runs
 * when called.
 */
#include "scenes/measure/profile_statistics.h"

#include "engine/assets/bundle/bundle.h"
#include "engine/graphics/graphics_device.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/time.h"
#include "scripting/lua/lua_manager.h"

#include <charconv>
#include <malloc.h>

using namespace Engine;

namespace {

constexpr std::int64_t kMiB = 1048576;

// Gives null both before the manager exists and after its environment is disposed, so callers need
// one test. The Lua label then keeps its last text.
Ref<LuaEnv> CurrentLua() {
    const auto& manager = Util::Lua::LuaManager::s_instance;
    if (!manager) return nullptr;
    Ref<LuaEnv> env = manager->Lua();
    return env && !env->IsDisposed() ? env : nullptr;
}

} // namespace

std::int64_t ProfileStatistics::EngineBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd) + GraphicsDevice::allocatedBytes();
}

void ProfileStatistics::Clear() {
    if (Ref<LuaEnv> env = CurrentLua()) env->DoString("collectgarbage('collect')", "ProfileStatistics");
    Bundle::UnloadUnusedAssets();
}

void ProfileStatistics::Show(const Ref<Text>& label, const char* before, std::int64_t value,
                             const char* after) {
    if (!label) return;
    // The scratch text keeps its memory, and the label is set only when the text differs.
    char digits[24];
    // A 64-bit integer needs at most 20 characters with its sign, so 24 suffice without a
    // terminator.
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    scratch_.assign(before);
    scratch_.append(digits, end);
    scratch_.append(after);
    if (label->RawText() != scratch_) label->text(scratch_);
}

void ProfileStatistics::Refresh(float deltaTime) {
    if (scratch_.capacity() < 32) scratch_.reserve(32);
    if (Ref<LuaEnv> env = CurrentLua())
        Show(mLuaMemory, "Lua:", static_cast<std::int64_t>(env->HeapBytes()) / kMiB, "M");
    Show(mMonoMemory, "Mono:", 0, "M");
    Show(mUnityMemory, "Unity:", EngineBytes() / kMiB, "M");
    leftTime_ -= deltaTime;
    ++frames_;
    // The count is published when the second runs out, so the label reads 0 FPS until the first
    // one ends.
    if (leftTime_ <= 0) {
        frameCount_ = frames_;
        frames_ = 0;
        leftTime_ = 1;
    }
    Show(mFPS, "", frameCount_, " FPS");
}

void ProfileStatistics::OnUpdate() {
    Refresh(Time::deltaTime());
}

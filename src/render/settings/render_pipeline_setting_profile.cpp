/*
 * Keeps a profile's list of blocks and answers lookups by comparing each block's dynamic type.
 * Adding, removing and TryGetSettings want the exact class, while GetSetting also takes
 * subclasses. Merge builds on Copy, so the receiving profile and its blocks stay as they were.
 * Empty handles may sit in the list, and the lookups and copies here pass over them.
 */
#include "render/settings/render_pipeline_setting_profile.h"

#include "engine/reflect/value_call.h"

#include <algorithm>

namespace RPS {

using Engine::Ref;
namespace Reflect = Engine::Reflect;

namespace {
constexpr const char* kAlreadyPresent = "档案中已存在此种设置";
constexpr const char* kNotPresent = "档案中未找到在此种设置";

// The handle is tested first because an empty entry has no object whose type could be read.
bool IsExactly(const Ref<RenderPipelineSettings>& b, const Reflect::TypeInfo* type) {
    return b && Reflect::DynamicType(b.Get()) == type;
}
} // namespace

Ref<RenderPipelineSettings> RenderPipelineSettingProfile::AddSettings(const Reflect::TypeInfo* type) {
    if (!type) throw Engine::ArgumentNullError("AddSettings: type");
    // Both failures are caught before anything is made: a type outside the block hierarchy, and
    // one with no create function, such as an abstract class.
    if (type->kind != Reflect::TypeKind::Class || !type->IsA(Reflect::TypeOf<RenderPipelineSettings>()) ||
        !type->create)
        throw Engine::ArgumentError(std::string("AddSettings: ") + type->fullName +
                                    " is no block class that can be made");
    if (HasSettings(type)) throw Engine::StateError(kAlreadyPresent);
    // The raw object goes straight into a handle, so it is owned even if the cast gives nothing
    // and the next line throws.
    Ref<RenderPipelineSettings> block = Engine::Cast<RenderPipelineSettings>(
        Ref<Engine::Object>(static_cast<Engine::Object*>(type->create())));
    if (!block) throw Engine::ArgumentError(std::string("AddSettings: ") + type->fullName + " made no block");
    settings.push_back(block);
    isDirty = true;
    return block;
}

Ref<RenderPipelineSettings>
RenderPipelineSettingProfile::AddSettings(const Ref<RenderPipelineSettings>& block) {
    if (!block) throw Engine::ArgumentNullError("AddSettings: block");
    if (HasSettings(Reflect::DynamicType(block.Get()))) throw Engine::StateError(kAlreadyPresent);
    settings.push_back(block);
    isDirty = true;
    return block;
}

bool RenderPipelineSettingProfile::HasSettings(const Reflect::TypeInfo* type) const {
    return std::any_of(settings.begin(), settings.end(), [&](const auto& b) { return IsExactly(b, type); });
}

bool RenderPipelineSettingProfile::TryGetSettings(const Reflect::TypeInfo* type,
                                                  Ref<RenderPipelineSettings>& block) const {
    for (const auto& b : settings)
        if (IsExactly(b, type)) {
            block = b;
            return true;
        }
    // The caller's handle is cleared on a miss, so a block left in it from an earlier lookup
    // cannot pass for a result.
    block = nullptr;
    return false;
}

Ref<RenderPipelineSettings> RenderPipelineSettingProfile::GetSetting(const Reflect::TypeInfo* type) const {
    if (!type) throw Engine::ArgumentNullError("GetSetting: type");
    for (const auto& b : settings)
        if (b && Reflect::DynamicType(b.Get())->IsA(type)) return b;
    return nullptr;
}

void RenderPipelineSettingProfile::RemoveSettings(const Reflect::TypeInfo* type) {
    auto it =
        std::find_if(settings.begin(), settings.end(), [&](const auto& b) { return IsExactly(b, type); });
    if (it == settings.end()) throw Engine::StateError(kNotPresent);
    settings.erase(it);
    isDirty = true;
}

Ref<RenderPipelineSettingProfile> RenderPipelineSettingProfile::Copy() const {
    auto p = Engine::MakeRef<RenderPipelineSettingProfile>();
    for (const auto& b : settings)
        if (b) p->settings.push_back(b->Copy());
    return p;
}

Ref<RenderPipelineSettingProfile>
RenderPipelineSettingProfile::Merge(const Ref<RenderPipelineSettingProfile>& target) const {
    Ref<RenderPipelineSettingProfile> merged = Copy();
    if (!target) return merged;
    for (const auto& t : target->settings) {
        if (!t || !t->active || !t->enabled.value) continue;
        Ref<RenderPipelineSettings> mine;
        // On a hit, mine is the copy made above, so MergeValue writes to the merged profile alone.
        // On a miss, target's own block is shared with the result, not copied, and a later change
        // to it shows in both.
        if (merged->TryGetSettings(Reflect::DynamicType(t.Get()), mine))
            mine->MergeValue(t);
        else
            merged->settings.push_back(t);
    }
    return merged;
}

void RenderPipelineSettingProfile::DropEmptySettings() {
    std::erase_if(settings, [](const Ref<RenderPipelineSettings>& b) { return b.IsNull(); });
}

} // namespace RPS

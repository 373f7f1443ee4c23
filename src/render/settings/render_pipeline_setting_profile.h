// RenderPipelineSettingProfile: a stored set of setting blocks, at most one of each class. The
// manager keeps a working copy of its base profile, and merges override profiles over it
// (Merge): the upper profile's overridden parameters win.
//
// A profile is an Object held by handle; it holds its blocks. Main thread only.
//
//     auto p = MakeRef<RenderPipelineSettingProfile>();
//     auto cam = p->AddSettings<RPCameraSetting>();
//     cam->backgroundColor.Override(Color::red());
#pragma once
#include "engine/assets/template.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"
#include "render/settings/render_pipeline_settings.h"

#include <vector>

namespace RPS {

class SCRIPT() RenderPipelineSettingProfile final : public Engine::Object, public Engine::AfterLoad {
public:
    STORED() std::vector<Engine::Ref<RenderPipelineSettings>> settings;
    /// Set whenever a block is added or removed; nothing at run time reads it.
    bool isDirty = true;

    /// A new block of that class, appended. A block of exactly that class already present is a
    /// StateError ("档案中已存在此种设置"); a type that is no block class an ArgumentError.
    Engine::Ref<RenderPipelineSettings> AddSettings(const Engine::Reflect::TypeInfo* type);
    /// Appends a given block (the same error for a class already present).
    Engine::Ref<RenderPipelineSettings> AddSettings(const Engine::Ref<RenderPipelineSettings>& block);
    template <class T>
    Engine::Ref<T> AddSettings() {
        return Engine::Cast<T>(AddSettings(Engine::Reflect::TypeOf<T>()));
    }
    /// Whether a block of exactly that class is present.
    bool HasSettings(const Engine::Reflect::TypeInfo* type) const;
    template <class T>
    bool HasSettings() const {
        return HasSettings(Engine::Reflect::TypeOf<T>());
    }
    /// The first block of exactly that class; false and none when absent.
    bool TryGetSettings(const Engine::Reflect::TypeInfo* type,
                        Engine::Ref<RenderPipelineSettings>& block) const;
    template <class T>
    bool TryGetSettings(Engine::Ref<T>& block) const {
        Engine::Ref<RenderPipelineSettings> b;
        bool found = TryGetSettings(Engine::Reflect::TypeOf<T>(), b);
        block = Engine::Cast<T>(b);
        return found;
    }
    /// The first block that is a T (subclasses count), or none.
    Engine::Ref<RenderPipelineSettings> GetSetting(const Engine::Reflect::TypeInfo* type) const;
    template <class T>
    Engine::Ref<T> GetSetting() const {
        for (const auto& b : settings)
            if (auto t = Engine::Cast<T>(b)) return t;
        return nullptr;
    }
    /// Removes the first block of exactly that class; none present is a StateError
    /// ("档案中未找到在此种设置").
    void RemoveSettings(const Engine::Reflect::TypeInfo* type);
    template <class T>
    void RemoveSettings() {
        RemoveSettings(Engine::Reflect::TypeOf<T>());
    }

    /// A new profile: a copy of every block of this one, then each active and enabled block of
    /// target merged into the copy of its class, or appended itself when this profile lacks
    /// the class. Inactive or disabled blocks of target are passed over.
    Engine::Ref<RenderPipelineSettingProfile>
    Merge(const Engine::Ref<RenderPipelineSettingProfile>& target) const;
    /// A profile of copies of every block.
    Engine::Ref<RenderPipelineSettingProfile> Copy() const;

    /// Drops empty entries (a stored profile naming a block that could not be made).
    void DropEmptySettings();
    NOSCRIPT void OnAfterLoad() override { DropEmptySettings(); }
    void Destroy() { MarkDestroyed(); }
};

} // namespace RPS

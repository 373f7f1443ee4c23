// Override clip data: an animation override set authored offline, as a data asset. Its clip packs
// pair clip names (m_head, the key clip, with m_back); its state packs name each state of the
// controller (m_code, the state's short-name hash) with the key clip it plays. At run time
// AnimatorOverrideClipGameData loads one asset by logical name and indexes it; the manager keeps one
// indexed object per asset name for the rest of the run.
//
//     local ok, data = Native.Util.Resource.AnimatorOverrideClipManager.GetData("Hero_Club")
//     local pair = ok and data:GetStateData(animator:GetCurrentAnimatorStateInfo(0))
//     if pair then print(pair.m_head, "plays as", pair.m_back) end
//
// An asset that is not in the resource list, or whose packs repeat a code or a key clip, leaves
// nothing held and nothing cached: every lookup answers none.
#pragma once
#include "engine/animation/animator.h"
#include "engine/assets/bundle/asset_types.h"
#include "resources/asset/resource_manager.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct SCRIPT() ClipPack {
    std::string m_head;
    std::string m_back;
    float m_time = 0;
};

struct SCRIPT() StatePack {
    std::int32_t m_code = 0;
    std::string m_clipName;
    std::string m_stateName;
};

class SCRIPT() AnimatorOverrideClipData final : public Engine::BundleAsset {
public:
    STORED() std::string m_path;
    STORED() std::vector<ClipPack> m_list;
    STORED() std::vector<StatePack> m_states;
};

class SCRIPT() AnimatorOverrideClipGameData final : public Engine::Object {
public:
    std::map<std::string, ClipPack> m_clipList;
    std::map<std::int32_t, StatePack> m_stateData;
    std::map<std::string, StatePack> m_stateNameData;
    /// The paired clip names in lower case, each to the empty text; built when first asked for.
    std::optional<std::map<std::string, std::string>> m_clip;
    bool m_init = false;
    std::string m_clipName;
    Engine::Ref<Util::Resource::ResHander> m_Hander;

    /// Loads and indexes the asset of that logical name, on the first call only; every call
    /// answers whether the asset is held. Repeated codes or key clips fail with a duplicate-key
    /// error, and the asset is let go.
    bool Init(const std::string& animatorName);
    std::string GetPath() const;
    /// Lower-cased paired clip names; none while the asset is not held.
    std::optional<std::map<std::string, std::string>> GetClipDic();
    /// The clip pair that the running state plays, or none.
    std::optional<ClipPack> GetStateData(const Engine::AnimatorStateInfo& info) const;
    std::optional<ClipPack> GetStateData(const std::optional<StatePack>& state) const;
    std::optional<StatePack> GetState(const std::string& name) const;
    std::optional<StatePack> GetState(const Engine::AnimatorStateInfo& info) const;
    std::optional<StatePack> GetState(std::int32_t code) const;
    /// Lets the asset go (once).
    void Release();
    /// Indexes the packs of an asset as Init does (duplicate-key errors included).
    NOSCRIPT void Index(const AnimatorOverrideClipData& data);

private:
    bool Loaded() const;
    bool built_ = false;
};

namespace Util::Resource {

/// One indexed override clip data object per asset name, kept for the rest of the run.
class SCRIPT() AnimatorOverrideClipManager {
public:
    NOSCRIPT static inline std::map<std::string, Engine::Ref<AnimatorOverrideClipGameData>> dic;

    /// The cached object, or a new one when its asset loads (then cached); false leaves the cache
    /// as it was, so the next request tries again.
    static bool GetData(const std::string& path, Engine::Ref<AnimatorOverrideClipGameData>& data);
    static std::optional<std::map<std::string, std::string>> FindData(const std::string& path);
    /// Empties the cache (for a test that plays several games in one process).
    NOSCRIPT static void Forget() { dic.clear(); }
};

} // namespace Util::Resource

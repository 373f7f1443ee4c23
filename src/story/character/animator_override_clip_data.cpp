/*
 * Loads an authored clip-override asset and turns its packs into lookup tables. The manager's
 * GetData makes an object and calls Init, which takes the resource handle and has Index fill the
 * maps. A query then runs in two steps, from a state's code or name to its state pack, and from
 * that pack's clip name to the clip pack.
 */
#include "story/character/animator_override_clip_data.h"

#include "engine/base/error.h"

#include <cctype>
#include <utility>

using namespace Engine;

namespace {

[[noreturn]] void Duplicate(const std::string& key) {
    throw ArgumentError("An item with the same key has already been added. Key: " + key);
}

} // namespace

bool AnimatorOverrideClipGameData::Loaded() const {
    return m_Hander && m_Hander->IsValid();
}

bool AnimatorOverrideClipGameData::Init(const std::string& animatorName) {
    if (!m_init) {
        // Set before loading, so a failed load is not tried again by this object. A retry needs a
        // new object, which the manager makes on its next request.
        m_init = true;
        if (!animatorName.empty()) {
            m_clipName = animatorName;
            m_Hander = Util::Resource::ResourceManager::Instance()->LoadResource<AnimatorOverrideClipData>(
                animatorName);
            try {
                if (Loaded())
                    if (auto* data = dynamic_cast<AnimatorOverrideClipData*>(m_Hander->obj.Get()))
                        Index(*data);
            } catch (...) {
                // Half-built indexes over a held asset would answer as if all was well: the
                // failure lets the asset go and forgets what was indexed.
                Release();
                m_clipList.clear();
                m_stateData.clear();
                m_stateNameData.clear();
                built_ = false;
                throw;
            }
        }
    }
    return Loaded();
}

void AnimatorOverrideClipGameData::Index(const AnimatorOverrideClipData& data) {
    m_stateData.clear();
    m_stateNameData.clear();
    built_ = true;
    for (const StatePack& s : data.m_states) {
        if (!m_stateData.emplace(s.m_code, s).second) Duplicate(std::to_string(s.m_code));
        // Only codes must be unique here. A repeated state name keeps the pack that came first,
        // without an error.
        m_stateNameData.emplace(s.m_stateName, s);
    }
    m_clipList.clear();
    for (const ClipPack& c : data.m_list)
        if (!m_clipList.emplace(c.m_head, c).second) Duplicate(c.m_head);
}

std::string AnimatorOverrideClipGameData::GetPath() const {
    if (!Loaded()) throw NullError("the override clip data '" + m_clipName + "' is not loaded");
    return static_cast<AnimatorOverrideClipData*>(m_Hander->obj.Get())->m_path;
}

std::optional<std::map<std::string, std::string>> AnimatorOverrideClipGameData::GetClipDic() {
    if (!Loaded()) return std::nullopt;
    // The answer is built once and reused, but only while the asset is held, since that check
    // comes first.
    if (m_clip) return m_clip;
    std::map<std::string, std::string> dic;
    for (const ClipPack& c : static_cast<AnimatorOverrideClipData*>(m_Hander->obj.Get())->m_list) {
        std::string key = c.m_back;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes of non-ASCII names can be.
        for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Names that differ only in case fall together: "Walk" and "WALK" both give the one key
        // "walk".
        dic.emplace(std::move(key), std::string());
    }
    m_clip = std::move(dic);
    return m_clip;
}

std::optional<StatePack> AnimatorOverrideClipGameData::GetState(std::int32_t code) const {
    auto it = m_stateData.find(code);
    if (it == m_stateData.end()) return std::nullopt;
    return it->second;
}

std::optional<StatePack> AnimatorOverrideClipGameData::GetState(const AnimatorStateInfo& info) const {
    return GetState(info.shortNameHash);
}

std::optional<StatePack> AnimatorOverrideClipGameData::GetState(const std::string& name) const {
    if (!built_) return std::nullopt;
    auto it = m_stateNameData.find(name);
    if (it == m_stateNameData.end()) return std::nullopt;
    return it->second;
}

// Joins the two tables: a state pack whose m_clipName is "Walk" finds the clip pack whose m_head
// is "Walk". An empty state passes through as none, so the result of GetState can be handed in
// directly.
std::optional<ClipPack>
AnimatorOverrideClipGameData::GetStateData(const std::optional<StatePack>& state) const {
    if (!state) return std::nullopt;
    auto it = m_clipList.find(state->m_clipName);
    if (it == m_clipList.end()) return std::nullopt;
    return it->second;
}

std::optional<ClipPack> AnimatorOverrideClipGameData::GetStateData(const AnimatorStateInfo& info) const {
    return GetStateData(GetState(info));
}

// Only the handle goes. The index maps hold copies and stay filled, so GetState still answers
// afterwards, while GetPath throws and GetClipDic gives none.
void AnimatorOverrideClipGameData::Release() {
    // A handle releases its bundle each time it is asked to: it is let go once, then dropped.
    if (m_Hander) std::exchange(m_Hander, nullptr)->Release();
}

namespace Util::Resource {

bool AnimatorOverrideClipManager::GetData(const std::string& path, Ref<AnimatorOverrideClipGameData>& data) {
    if (auto it = dic.find(path); it != dic.end()) {
        data = it->second;
        return true;
    }
    auto made = MakeRef<AnimatorOverrideClipGameData>();
    // If Init throws over a duplicate key, both data and the cache keep what they had; a plain
    // failed load sets data to null.
    if (!made->Init(path)) {
        data = nullptr;
        return false;
    }
    dic[path] = made;
    data = made;
    return true;
}

// None means the asset could not be had; an empty map means it loaded but lists no clip packs.
std::optional<std::map<std::string, std::string>>
AnimatorOverrideClipManager::FindData(const std::string& path) {
    Ref<AnimatorOverrideClipGameData> data;
    if (!GetData(path, data) || !data) return std::nullopt;
    return data->GetClipDic();
}

} // namespace Util::Resource

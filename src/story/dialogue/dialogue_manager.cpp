/*
 * Carries calls between the engine and the Lua dialogue scripts, and offers those scripts helpers
 * for transforms, timelines and level data. Calls towards Lua go through function members that are
 * filled on first use and then reused; when Lua has no such function, the call does nothing.
 * OnReleaseAll empties the runtime ones, so the next call looks them up afresh. The timeline
 * helpers read the track named "Ctrl" and return an empty list when it is not there.
 */
#include "story/dialogue/dialogue_manager.h"

#include "core/seams/service_seams.h"
#include "engine/math/quaternion.h"
#include "resources/asset/resource_info.h"
#include "resources/asset/resource_manager.h"
#include "scripting/lua/lua_manager.h"
#include "story/dialogue/tracks/dialogue_tracks.h"
#include "story/dialogue/tracks/time_ctrl_track.h"

#include <algorithm>
#include <cmath>

using Util::Lua::LuaManager;

namespace {
// Looks the function up while it is unset; the result is kept even when unset.
template <class F>
bool Fetch(const char* name, F& f) {
    // While Lua has not defined the function, f stays unset and every call looks again, so a
    // script loaded later is still picked up.
    if (!f) LuaManager::Instance()->GetLuaFunc(name, f);
    return static_cast<bool>(f);
}
} // namespace

namespace {
// The sound player's subtitled lines reach the "CVSubtitle" global under their names without the
// language suffix.
[[maybe_unused]] const bool kSubtitles = [] {
    // Installed during static initialisation, before any manager is needed: Instance() is called
    // only when a subtitle arrives.
    Util::Seams::Dialogue::Subtitle() = [](std::string clip, bool show, float length) {
        DialogueManager::Instance()->AudioSubtitleFunc(Util::Resource::ResourceInfo::GetLangSourceName(clip),
                                                       show, length);
    };
    return true;
}();
} // namespace

DialogueManager::DialogueManager() {
    // The Lua host's reset releases the manager when there is one.
    Util::Seams::Release::Dialogue() = [] {
        // Checks s_instance directly, since going through Instance() could create a manager just
        // to release it.
        if (s_instance) s_instance->Release();
    };
}

void DialogueManager::RefreshTimelineTalk(const Engine::Ref<DiaTimelineTalkData>& data, bool show) {
    if (Fetch("RefreshTimelineTalk", refreshDialogueTimelineTalk)) refreshDialogueTimelineTalk(data, show);
}

void DialogueManager::RefreshCGItem(bool isShow, const std::string& cgName, float fadeTime) {
    if (Fetch("RefreshCGItem", refreshCGItem)) refreshCGItem(isShow, cgName, fadeTime);
}

void DialogueManager::RefreshAudio(int audioType, bool isPlay, const std::string& name, float easyDur,
                                   bool isLoop) {
    if (Fetch("RefreshAudio", refreshAudio)) refreshAudio(audioType, isPlay, name, easyDur, isLoop);
}

void DialogueManager::PlayTimeline(const Engine::Ref<DiaTimelineCtrlData>& data, bool isStart) {
    if (Fetch("PlayTimeline", playTimeline)) playTimeline(data, isStart);
}

void DialogueManager::AudioSubtitleFunc(const std::string& key, bool show, float length) {
    if (Fetch("CVSubtitle", audioSubtitleHandler)) audioSubtitleHandler(key, show, length);
}

void DialogueManager::OpenDialoguePanel(DialogueType type, int id) {
    if (!editorOpenDialoguePanel) {
        // The module has to run before the lookup, as it is expected to define the global. Once
        // the function is held, neither step is repeated.
        LuaManager::Instance()->DoString("require 'DialogueDataMgr'");
        LuaManager::Instance()->GetLuaFunc("EditorOpenDialoguePanel", editorOpenDialoguePanel);
    }
    // The scripts receive the enumeration as its number, for example 14 for PlotChapter.
    if (editorOpenDialoguePanel) editorOpenDialoguePanel(static_cast<int>(type), id);
}

void DialogueManager::OpenTimelinePanel(const std::string& timelineRes, int diaId) {
    if (!editorOpenTimelinePanel) {
        LuaManager::Instance()->DoString("require 'DialogueDataMgr'");
        LuaManager::Instance()->GetLuaFunc("EditorOpenTimelinePanel", editorOpenTimelinePanel);
    }
    if (editorOpenTimelinePanel) editorOpenTimelinePanel(timelineRes, diaId);
}

namespace {
// Sets the layer on the object itself, then walks down. An inactive child is skipped with its
// whole subtree and keeps its old layers; the starting object is changed whether active or not.
void Relayer(Engine::Transform& t, int layer) {
    if (t.Owner()) t.Owner()->layer(layer);
    for (const auto& c : t.Children())
        if (c && c->Owner() && c->Owner()->activeSelf()) Relayer(*c, layer);
}
} // namespace

void DialogueManager::ChangeLayer(const Engine::Ref<Engine::Transform>& trans, const std::string& layerName) {
    const int layer = Engine::Layers::NameToLayer(layerName);
    // A negative layer means the name is unknown; nothing is touched then.
    if (layer < 0 || !trans) return;
    Relayer(*trans, layer);
}

// Names come in the order of the track's clips, and repeats are kept. Clips whose asset is of
// another type, or has no template, are passed over.
std::vector<std::string> DialogueManager::GetTimeCtrlClipNames(
    const Engine::Ref<Util::TimelinePlayer::TimeLineDirector>& timeLineDir) {
    std::vector<std::string> names;
    auto track = timeLineDir ? timeLineDir->GetTrack<TimeCtrlTrack>("Ctrl") : nullptr;
    if (!track) return names;
    for (const auto& c : track->clips) {
        auto a = c ? Engine::Cast<TimeCtrlClip>(c->asset) : nullptr;
        if (!a || !a->template_) continue;
        // A clip that goes to itself is left out even when it has a name.
        if (a->template_->goTo == TimeCtrlClipBehaviour::goToType::Self || a->template_->name.empty())
            continue;
        names.push_back(a->template_->name);
    }
    return names;
}

// The entries refer to the clips' own data, so a change made through the list shows in the
// timeline. The data itself is not checked, so an entry may be null.
std::vector<Engine::Ref<DiaTimelineCtrlData>>
DialogueManager::GetTimelineDataList(const Engine::Ref<Util::TimelinePlayer::TimeLineDirector>& timeLineDir) {
    std::vector<Engine::Ref<DiaTimelineCtrlData>> list;
    auto track = timeLineDir ? timeLineDir->GetTrack<DialogueTimeline::DialogueCtrlTrack>("Ctrl") : nullptr;
    if (!track) return list;
    for (const auto& c : track->clips) {
        auto a = c ? Engine::Cast<DialogueTimeline::DialogueCtrlClip>(c->asset) : nullptr;
        if (a && a->clipBehaviour) list.push_back(a->clipBehaviour->data);
    }
    return list;
}

bool DialogueManager::CheckEndsWith(const std::string& str, const std::string& endStr) {
    // The size test must come first: with a longer endStr the unsigned subtraction would wrap. An
    // empty endStr matches every string.
    return str.size() >= endStr.size() && str.compare(str.size() - endStr.size(), endStr.size(), endStr) == 0;
}

// Gives the angles relative to the parent, through three output parameters. trans must not be
// null.
void DialogueManager::GetTransEulerAngles(const Engine::Ref<Engine::Transform>& trans, float& x, float& y,
                                          float& z) {
    const Engine::Vector3 e = trans->localEulerAngles();
    x = e.x;
    y = e.y;
    z = e.z;
}

Engine::Vector3 DialogueManager::LocalToWorld(const Engine::Ref<Engine::Transform>& trans, float localX,
                                              float localY, float localZ) {
    return trans->localToWorldMatrix().MultiplyVector({localX, localY, localZ});
}

// Takes a cosine, not an angle in radians, and returns the angle in degrees: 0.5 gives about 60,
// and -1 gives about 180. Input outside -1 to 1 gives NaN.
float DialogueManager::Rad2Deg(float cosValue) {
    return std::acos(cosValue) * 57.29578f;
}

// Any dialogue id of a level returns the JSON of that whole level, since the asset name uses only
// its chapter and level.
std::string DialogueManager::GetDialogueItemJson(DialogueType type, int id) {
    auto handle =
        Util::Resource::ResourceManager::Instance()->LoadResource<LevelData>(GetDiaAssetById(type, id));
    Engine::Ref<LevelData> level = handle->_obj();
    // The text is built while the load is still held, before the release below. An empty string
    // means no level was found.
    std::string json = level ? level->ToJson() : std::string();
    if (level) handle->Release(); // the text is all the scripts get: the load is not kept
    return json;
}

// Drops the held Lua functions, so that none is called after the scripts are torn down; Fetch
// fills each again when it is next needed.
void DialogueManager::OnReleaseAll() {
    audioSubtitleHandler = nullptr;
    refreshDialogueTimelineTalk = nullptr;
    refreshCGItem = nullptr;
    refreshAudio = nullptr;
    playTimeline = nullptr;
}

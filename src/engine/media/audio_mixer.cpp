/*
 * Keeps a tree of volume groups and turns their decibels into a gain. Create, AddGroup and Parse
 * all register groups through Adopt, which enforces unique names and fills the flat list all_ that
 * FindGroup searches. Parents hold their children by handle, while children point back to parent
 * and mixer. EndGroups cuts those links, both on Unload and on destruction, because handles to
 * groups may outlive the mixer. Exposed parameters are names that lead to a group and override its
 * volume.
 */
#include "engine/media/audio_mixer.h"

#include "engine/base/error.h"
#include "engine/base/json.h"

#include <cmath>
#include <fmt/format.h>
#include <functional>

namespace Engine {

namespace {
float Clamp(float db) {
    // std::clamp would let NaN through, as its comparisons are all false; here it becomes the
    // lowest level, which DecibelsToGain turns into silence.
    if (std::isnan(db)) return AudioMixer::MinDecibels;
    return std::clamp(db, AudioMixer::MinDecibels, AudioMixer::MaxDecibels);
}

// Visits a group before its children, so FindMatchingGroups lists parents first.
void Walk(const Ref<AudioMixerGroup>& group, const std::function<void(const Ref<AudioMixerGroup>&)>& visit) {
    visit(group);
    for (auto& child : group->children()) Walk(child, visit);
}

// subPath as whole names inside path: "Music" in "Master/Music/Battle".
bool HoldsNames(std::string_view path, std::string_view subPath) {
    if (subPath.empty()) return true;
    // Goes on after a failed match because a later one may fit: in "Master/MusicBox/Music" the
    // first "Music" is followed by a letter, the second ends the path.
    for (std::size_t at = path.find(subPath); at != std::string_view::npos; at = path.find(subPath, at + 1)) {
        bool startsName = at == 0 || path[at - 1] == '/';
        std::size_t end = at + subPath.size();
        bool endsName = end == path.size() || path[end] == '/';
        if (startsName && endsName) return true;
    }
    return false;
}
} // namespace

Ref<AudioMixer> AudioMixerGroup::audioMixer() const {
    return Ref<AudioMixer>(mixer_);
}

Ref<AudioMixerGroup> AudioMixerGroup::parent() const {
    return Ref<AudioMixerGroup>(parent_);
}

std::string AudioMixerGroup::path() const {
    std::string p = name_;
    // Climbs to the root and puts each name in front: "Battle", then "Music/Battle", then
    // "Master/Music/Battle".
    for (auto* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

// Multiplying gains adds decibels: two levels at -6 dB give about 0.5 * 0.5 = 0.25, or -12 dB. One
// silent group therefore silences everything below it. A group whose mixer has ended gives 0.
float AudioMixerGroup::EffectiveGain() const {
    if (!mixer_ || !IsAlive()) return 0;
    float gain = 1;
    for (const auto* g = this; g; g = g->parent_) gain *= AudioMixer::DecibelsToGain(g->volume());
    return gain;
}

float AudioMixer::DecibelsToGain(float decibels) noexcept {
    // Written as a negated comparison so that NaN gives silence too. Otherwise 20 dB is a factor
    // of ten: 0 gives 1 and -20 gives 0.1.
    if (!(decibels > MinDecibels)) return 0;
    return std::pow(10.0f, std::min(decibels, MaxDecibels) / 20.0f);
}

Ref<AudioMixer> AudioMixer::Create(std::string name, std::string masterName) {
    Ref<AudioMixer> mixer(new AudioMixer());
    mixer->name_ = std::move(name);
    mixer->master_ = Ref<AudioMixerGroup>(new AudioMixerGroup());
    mixer->Adopt(*mixer->master_, nullptr, std::move(masterName), 0);
    return mixer;
}

AudioMixer::~AudioMixer() {
    EndGroups();
}

// Both checks come before the first assignment, so a throw leaves the group and the mixer
// unchanged. Names are unique across the whole mixer, not just among siblings. Adding the group to
// its parent's children_ is left to the caller.
void AudioMixer::Adopt(AudioMixerGroup& group, AudioMixerGroup* parent, std::string name, float volumeDb) {
    if (name.empty()) throw ArgumentError("a mixer group needs a name");
    if (FindGroup(name)) throw ArgumentError(fmt::format("the mixer {} has a group {} already", name_, name));
    group.name_ = std::move(name);
    group.mixer_ = this;
    group.parent_ = parent;
    group.stored_ = Clamp(volumeDb);
    all_.emplace_back(&group);
}

Ref<AudioMixerGroup> AudioMixer::AddGroup(const Ref<AudioMixerGroup>& parent, std::string name,
                                          float volumeDb) {
    // A group of an ended mixer is refused here as well, since EndGroups cleared its mixer_.
    if (!parent || parent->mixer_ != this)
        throw ArgumentError(fmt::format("the parent group is not of the mixer {}", name_));
    Ref<AudioMixerGroup> group(new AudioMixerGroup());
    Adopt(*group, parent.Get(), std::move(name), volumeDb);
    // Comes after Adopt, so a refused name leaves no stray child in the tree.
    parent->children_.push_back(group);
    return group;
}

void AudioMixer::ExposeVolume(std::string parameter, const Ref<AudioMixerGroup>& group) {
    if (!group || group->mixer_ != this)
        throw ArgumentError(fmt::format("the group is not of the mixer {}", name_));
    if (parameter.empty()) throw ArgumentError("an exposed parameter needs a name");
    // Exposing a name again redirects it to the new group; an override already set on the old
    // group stays there.
    exposed_[std::move(parameter)] = group.Get();
}

std::vector<Ref<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<Ref<AudioMixerGroup>> found;
    if (!master_) return found;
    Walk(master_, [&](const Ref<AudioMixerGroup>& g) {
        if (HoldsNames(g->path(), subPath)) found.push_back(g);
    });
    return found;
}

Ref<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) const {
    for (auto& g : all_)
        if (g->name_ == name) return g;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    auto it = exposed_.find(parameter);
    if (it == exposed_.end()) return false;
    // Writes beside stored_, not over it, so the group's own volume survives until ClearFloat
    // drops the override.
    it->second->override_ = Clamp(decibels);
    it->second->overridden_ = true;
    return true;
}

// Leaves decibels untouched when the parameter is unknown.
bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    auto it = exposed_.find(parameter);
    if (it == exposed_.end()) return false;
    decibels = it->second->volume();
    return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
    auto it = exposed_.find(parameter);
    if (it == exposed_.end()) return false;
    it->second->overridden_ = false;
    return true;
}

std::vector<std::string> AudioMixer::ExposedParameters() const {
    std::vector<std::string> names;
    for (auto& [name, group] : exposed_) names.push_back(name);
    return names;
}

void AudioMixer::Unload() {
    EndGroups();
    MarkDestroyed();
}

// The parameters go first because they point at groups. all_ holds a handle to every group, so
// clearing children_ cannot free one that the loop has yet to reach; that is why all_ is emptied
// last.
void AudioMixer::EndGroups() {
    exposed_.clear();
    for (auto& g : all_) {
        g->mixer_ = nullptr;
        g->parent_ = nullptr;
        g->children_.clear();
        g->MarkDestroyed();
    }
    all_.clear();
}

Ref<AudioMixer> AudioMixer::Parse(std::string name, std::string_view text) {
    Json doc = Json::Parse(text);
    if (!doc.IsObject() || !doc["groups"].IsObject())
        throw FormatError(fmt::format("the mixer {} has no \"groups\" object", name));
    Ref<AudioMixer> mixer(new AudioMixer());
    mixer->name_ = name;

    auto fail = [&](const std::string& why) {
        return FormatError(fmt::format("the mixer {}: {}", name, why));
    };
    // A std::function held by name, so that the lambda can call itself for the children.
    std::function<void(const Json&, AudioMixerGroup*)> add = [&](const Json& node, AudioMixerGroup* parent) {
        if (!node.IsObject() || !node["name"].IsString()) throw fail("every group needs a \"name\" text");
        const Json& volume = node["volume"];
        if (!volume.IsNull() && !volume.IsNumber())
            throw fail("a group's \"volume\" is a number of decibels");
        Ref<AudioMixerGroup> group(new AudioMixerGroup());
        try {
            // A group without a volume gets 0 decibels, a gain of 1.
            mixer->Adopt(*group, parent, node["name"].AsString(), static_cast<float>(volume.AsDouble(0.0)));
        } catch (const ArgumentError& e) {
            // An empty or repeated name in the text is a fault of the document, so Adopt's
            // ArgumentError is reported as a FormatError that names the mixer.
            throw fail(e.Message());
        }
        if (parent)
            parent->children_.push_back(group);
        else
            mixer->master_ = group;
        const Json& children = node["children"];
        if (children.IsNull()) return;
        if (!children.IsArray()) throw fail("a group's \"children\" is a list");
        for (auto& child : children.Elements()) add(child, group.Get());
    };
    // The groups must all exist before the parameters below look them up by name.
    add(doc["groups"], nullptr);

    const Json& exposed = doc["exposed"];
    if (!exposed.IsNull()) {
        if (!exposed.IsObject()) throw fail("\"exposed\" maps parameter names to group names");
        for (auto& [parameter, groupName] : exposed.Members()) {
            if (!groupName.IsString()) throw fail(fmt::format("the parameter {} names no group", parameter));
            auto group = mixer->FindGroup(groupName.AsString());
            if (!group)
                throw fail(fmt::format("the parameter {} names the unknown group {}", parameter,
                                       groupName.AsString()));
            mixer->ExposeVolume(parameter, group);
        }
    }
    return mixer;
}

} // namespace Engine

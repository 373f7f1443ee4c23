// AudioMixer and AudioMixerGroup: the tree of groups that sources play into, with exposed
// volumes in decibels.
//
// Every source may name a group as its output; its sound is then scaled by the volume of that
// group and of every group above it. A mixer exposes some group volumes under parameter names,
// which scripts set in decibels: -80 dB or less is silence, 0 dB leaves the sound as it is, and
// at most +20 dB is taken.
//
//     auto mixer = AudioMixer::Parse("main", ReadFile(folder / "main.mixer.json"));
//     source->outputAudioMixerGroup(mixer->FindMatchingGroups("Music")[0]);
//     mixer->SetFloat("MusicVol", -15);   // the music, and only the music, at -15 dB
//     mixer->ClearFloat("MusicVol");      // back to the volume that the asset stores
//
// The asset text:
//
//     { "groups": { "name": "Master", "volume": 0,
//                   "children": [ { "name": "Music" }, { "name": "Sfx", "volume": -6 } ] },
//       "exposed": { "MasterVol": "Master", "MusicVol": "Music", "SfxVol": "Sfx" } }
//
// Group names are unique within a mixer. The mixer is an asset: it lives while a handle holds it
// or until its bundle unloads it (Unload); its groups end with it, and a source whose group has
// ended plays straight to the output.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class AudioMixer;

class SCRIPT() AudioMixerGroup final : public Object {
public:
    std::string TypeName() const override { return "AudioMixerGroup"; }
    PROPERTY const std::string& name() const noexcept { return name_; }
    /// The mixer it belongs to; none once that has ended.
    PROPERTY Ref<AudioMixer> audioMixer() const;
    /// None for the master group.
    PROPERTY Ref<AudioMixerGroup> parent() const;
    PROPERTY const std::vector<Ref<AudioMixerGroup>>& children() const noexcept { return children_; }
    /// The names from the master group down to this one: "Master/Music/Battle".
    PROPERTY std::string path() const;
    /// The group's own volume in decibels: its exposed parameter's value when set, else stored.
    PROPERTY float volume() const noexcept { return overridden_ ? override_ : stored_; }
    /// The linear scale of this group and every group above it; 0 once the mixer has ended.
    float EffectiveGain() const;

private:
    friend class AudioMixer;
    AudioMixerGroup() = default;
    std::string name_;
    AudioMixer* mixer_ = nullptr; // cleared when the mixer ends
    AudioMixerGroup* parent_ = nullptr;
    std::vector<Ref<AudioMixerGroup>> children_;
    float stored_ = 0;
    float override_ = 0;
    bool overridden_ = false;
};

class SCRIPT() AudioMixer final : public Object {
public:
    static constexpr float MinDecibels = -80.0f;
    static constexpr float MaxDecibels = 20.0f;

    /// A mixer from its asset text (see above). Throws FormatError naming what is wrong.
    static Ref<AudioMixer> Parse(std::string name, std::string_view json);
    /// A mixer with only a master group.
    static Ref<AudioMixer> Create(std::string name, std::string masterName = "Master");
    ~AudioMixer() override;
    std::string TypeName() const override { return "AudioMixer"; }

    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY const Ref<AudioMixerGroup>& master() const noexcept { return master_; }
    /// A new group under parent. Throws ArgumentError for a taken name or a foreign parent.
    Ref<AudioMixerGroup> AddGroup(const Ref<AudioMixerGroup>& parent, std::string name, float volumeDb = 0);
    /// Exposes group's volume as parameter. Throws ArgumentError for a foreign group.
    void ExposeVolume(std::string parameter, const Ref<AudioMixerGroup>& group);

    /// Groups whose path holds subPath as whole names ("Music" finds "Master/Music" and
    /// "Master/Music/Battle"; "Master" finds them all), depth first.
    std::vector<Ref<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;
    /// The group of that name, or none.
    Ref<AudioMixerGroup> FindGroup(std::string_view name) const;

    /// Sets an exposed parameter in decibels (clamped to MinDecibels..MaxDecibels). False when
    /// no parameter has that name.
    bool SetFloat(std::string_view parameter, float decibels);
    /// The parameter's current value; false when no parameter has that name.
    bool GetFloat(std::string_view parameter, float& decibels) const;
    /// Returns the parameter to the asset's stored value; false when no parameter has that name.
    bool ClearFloat(std::string_view parameter);
    std::vector<std::string> ExposedParameters() const;

    /// Ends the mixer now (its bundle unloaded it): handles to it and to its groups test false.
    void Unload();

    /// 10^(dB/20), and 0 at MinDecibels or below.
    static float DecibelsToGain(float decibels) noexcept;

private:
    AudioMixer() = default;
    void Adopt(AudioMixerGroup& group, AudioMixerGroup* parent, std::string name, float volumeDb);
    void EndGroups();

    std::string name_;
    Ref<AudioMixerGroup> master_;
    std::vector<Ref<AudioMixerGroup>> all_; // depth first, as added
    std::map<std::string, AudioMixerGroup*, std::less<>> exposed_;
};

} // namespace Engine

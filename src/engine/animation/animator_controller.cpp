/*
 * Computes name hashes, matches bone paths against a mask, and lists, checks and overrides the
 * clips of a controller. Listing clips goes through two lookups: Machine() finds the controller
 * that holds the layers, and Resolve() turns a state's clip into the one to play. The override
 * controller answers the first with its wrapped controller and the second from its own list, so
 * the same walk serves both kinds.
 */
#include "engine/animation/animator_controller.h"

#include "engine/base/error.h"

#include <fmt/format.h>

#include <array>
#include <set>

namespace Engine {

namespace Internal {

namespace {
// Takes and returns the raw register, without the inversions at start and end, so that calls can
// be chained over pieces of a text.
std::uint32_t Crc(std::uint32_t crc, std::string_view text) noexcept {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (unsigned char ch : text) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return crc;
}
} // namespace

// CRC-32 of the bytes, reinterpreted as signed, so many hashes are negative; empty text gives 0.
std::int32_t NameHash(std::string_view text) noexcept {
    return static_cast<std::int32_t>(Crc(0xFFFFFFFFu, text) ^ 0xFFFFFFFFu);
}

// Equals the hash of the joined text without building it: "Base" and "Walk" give
// NameHash("Base.Walk").
std::int32_t NameHash(std::string_view layer, std::string_view state) noexcept {
    return static_cast<std::int32_t>(Crc(Crc(Crc(0xFFFFFFFFu, layer), "."), state) ^ 0xFFFFFFFFu);
}

} // namespace Internal

// An empty list includes nothing, while an empty entry includes every path. The slash test keeps
// siblings out: "Hips/Leg" covers "Hips/Leg/Foot" but not "Hips/LegTwist".
bool AvatarMask::Includes(std::string_view path) const noexcept {
    for (const std::string& t : transforms) {
        if (path == t) return true;
        // A listed bone brings everything below it.
        if (t.empty() ||
            (path.size() > t.size() && path.compare(0, t.size(), t) == 0 && path[t.size()] == '/'))
            return true;
    }
    return false;
}

std::vector<Ref<AnimationClip>> RuntimeAnimatorController::animationClips() const {
    std::vector<Ref<AnimationClip>> out;
    const AnimatorController* m = Machine();
    if (!m) return out;
    for (const auto& layer : m->layers)
        for (const auto& s : layer.states) {
            // Duplicates are dropped after resolving, so two clips overridden by the same one
            // appear once.
            Ref<AnimationClip> c = Resolve(s.clip);
            if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        }
    return out;
}

// Throws at the first problem found. Names are collected before the transitions are checked,
// because these refer to them.
void AnimatorController::Validate() const {
    auto fail = [&](const std::string& why) {
        throw FormatError(fmt::format("controller '{}': {}", name(), why));
    };
    std::set<std::string> params;
    for (const auto& p : parameters) {
        if (p.name.empty()) fail("a parameter has no name");
        if (!params.insert(p.name).second) fail("two parameters are named '" + p.name + "'");
    }
    std::set<std::string> layerNames;
    for (const auto& layer : layers) {
        const std::string where = "layer '" + layer.name + "'";
        if (!layerNames.insert(layer.name).second) fail("two layers are named '" + layer.name + "'");
        if (layer.states.empty()) fail(where + " has no state");
        std::set<std::string> states;
        for (const auto& s : layer.states) {
            if (s.name.empty()) fail(where + ": a state has no name");
            if (!states.insert(s.name).second) fail(where + ": two states are named '" + s.name + "'");
            if (!s.clip) fail(where + ": state '" + s.name + "' has no clip");
            if (!std::isfinite(s.speed)) fail(where + ": state '" + s.name + "' has no usable speed");
            s.clip->Validate();
        }
        if (!layer.defaultState.empty() && !states.count(layer.defaultState))
            fail(where + ": the default state '" + layer.defaultState + "' does not exist");
        for (const auto& t : layer.transitions) {
            // An empty start is accepted; an empty target never is, since no state name may be
            // empty.
            if (!t.from.empty() && !states.count(t.from))
                fail(where + ": a transition starts at the missing state '" + t.from + "'");
            if (!states.count(t.to)) fail(where + ": a transition leads to the missing state '" + t.to + "'");
            if (!std::isfinite(t.duration) || t.duration < 0 || !std::isfinite(t.exitTime))
                fail(where + ": a transition to '" + t.to + "' has no usable duration or exit time");
            for (const auto& c : t.conditions)
                if (!params.count(c.parameter))
                    fail(where + ": a transition to '" + t.to + "' tests the missing parameter '" +
                         c.parameter + "'");
        }
    }
}

// The pointer is borrowed from runtimeController; null when that is unset or no longer alive.
const AnimatorController* AnimatorOverrideController::Machine() const noexcept {
    return runtimeController && runtimeController->IsAlive() ? runtimeController.Get() : nullptr;
}

// Matches by clip name and takes the first entry that has a clip. The result isn't looked up
// again: with A to B and B to C, A gives B.
Ref<AnimationClip> AnimatorOverrideController::Resolve(const Ref<AnimationClip>& original) const {
    if (!original) return original;
    for (const auto& o : overrides)
        if (o.original == original->name() && o.clip) return o.clip;
    return original;
}

Ref<AnimationClip> AnimatorOverrideController::GetOverride(const std::string& originalName) const {
    for (const auto& o : overrides)
        if (o.original == originalName) return o.clip;
    return nullptr;
}

// A null clip removes the entry. Erasing invalidates the iterator, so the loop must be left at
// once.
void AnimatorOverrideController::SetOverride(const std::string& originalName,
                                             const Ref<AnimationClip>& clip) {
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        if (it->original == originalName) {
            if (clip)
                it->clip = clip;
            else
                overrides.erase(it);
            return;
        }
    if (clip) overrides.push_back({originalName, clip});
}

} // namespace Engine

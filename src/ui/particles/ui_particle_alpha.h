// UIParticleAlpha: fades every particle system under its object with one alpha (_alpha), on top of
// each system's authored start alpha. The authored alpha is taken from a RecordParticleAlpha
// under the object when there is one, else from the system's start colour as first seen, so
// setting _alpha back to 1 restores it exactly. A changed start colour shows at once: the system
// restarts (no component hears an enable or disable).
//
//     local fade = effect:GetComponent(Native.Util.UIParticleAlpha)
//     fade._alpha = 0.5       -- applied on the next frame
//
// RecordParticleAlpha: remembers the authored start alpha of each particle system under its
// object when it is created and puts it back whenever it is enabled or disabled (keeping the
// current red, green and blue).
// ParticleSystemControll / ParticleSystemController: fit a system's clock so that a particle
// lives a wanted number of seconds.
//
// Each component belongs to its object. Main thread only.
#pragma once
#include "engine/cpu_particles/particle_system.h"
#include "engine/ui/ui_behaviour.h"

#include <map>
#include <unordered_map>
#include <vector>

/// An authored (system, colour) pair; stored with the effect, read by no code.
struct SCRIPT() UIParticleAlphaInfo {
    STORED() Engine::Ref<Engine::ParticleSystem> _particleSystem;
    STORED() Engine::Color _color { 1, 1, 1, 1 };
};

class SCRIPT() RecordParticleAlpha final : public Engine::Component {
public:
    /// The particle systems under the object (active ones) when it was created.
    PROPERTY const std::vector<Engine::Ref<Engine::ParticleSystem>>& m_ParticleSystems() const noexcept {
        return systems_;
    }
    /// The authored start alpha of each of them.
    NOSCRIPT std::unordered_map<Engine::Ref<Engine::ParticleSystem>, float> CacheAlphaDic;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Restore();
    std::vector<Engine::Ref<Engine::ParticleSystem>> systems_;
};

namespace Util {

class SCRIPT() UIParticleAlpha final : public Engine::UIBehaviour {
public:
    /// The alpha applied to every system under the object, times its authored start alpha.
    STORED() float _alpha = 1;
    /// The alpha last applied.
    PROPERTY float curAlpha() const noexcept { return curAlpha_; }
    /// The authored start alpha by particle system instance id.
    PROPERTY const std::map<std::int32_t, float>& originAlphaDic() const noexcept { return originAlpha_; }
    PROPERTY const std::vector<Engine::Ref<Engine::ParticleSystem>>&
    cacheParticleSystemArray() const noexcept {
        return systems_;
    }

    /// Applies _alpha again now.
    void EditorForceRefresh() { Apply(); }

    NOSCRIPT void OnTransformChildrenChanged() override;

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    void Refresh();
    void Apply();

    float curAlpha_ = 1;
    std::map<std::int32_t, float> originAlpha_;
    std::vector<Engine::Ref<Engine::ParticleSystem>> systems_;
};

class SCRIPT() ParticleSystemControll {
public:
    /// With a constant start lifetime, sets the system's speed so that a particle lives time
    /// seconds; any other lifetime, and a time of 0 or less, change nothing.
    static void SetParticleSpeed(const Engine::Ref<Engine::ParticleSystem>& par, float time);
};

class SCRIPT() ParticleSystemController {
public:
    /// The same for the particle system on obj itself; without one, an error line names obj.
    static void SetParticleSpeed(const Engine::Ref<Engine::SceneObject>& obj, float time);
};

} // namespace Util

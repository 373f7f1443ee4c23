// ParticleEffectProfiler: measures one effect (the object it is on and everything under it) for
// the effect test run: the textures its materials use (how many, and their memory), its particle
// systems, the most particle draws and live particles seen in one frame, and its overdraw, from
// one draw of its renderers with a counting shader into a small target seen by the main camera
// (fragments per screen pixel, fragments per covered pixel, share of pixels covered).
//
// Each figure has a plain form (for the result file) and a display form (for the read-out).
// Belongs to its object. Main thread only.
#pragma once
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/scene/component.h"

#include <cstdint>
#include <string>
#include <vector>

class SCRIPT() ParticleEffectProfiler final : public Engine::Component {
public:
    PROPERTY std::int64_t textureBytes() const noexcept { return textureBytes_; }
    PROPERTY int textureCount() const noexcept { return textureCount_; }
    PROPERTY int particleSystemCount() const noexcept { return systems_; }
    /// The most particle systems drawing in one frame so far (one draw each).
    PROPERTY int maxDrawCalls() const noexcept { return maxDraws_; }
    /// The most particles alive at once so far.
    PROPERTY int maxParticles() const noexcept { return maxParticles_; }

    /// Memory as words: "512 B", "16.0 KB", "1.50 MB".
    static std::string MemoryText(std::int64_t bytes);
    /// The plain forms: texture memory as words, the counts as numbers.
    PROPERTY std::string TextureMemoryText() const { return MemoryText(textureBytes_); }

    /// Draws the effect once with the counting shader and reads the counts back.
    void MeasureOverdraw();
    /// From the last MeasureOverdraw.
    PROPERTY float averagePixelDraw() const noexcept { return average_; }
    PROPERTY float actualAveragePixelDraw() const noexcept { return actual_; }
    PROPERTY float pixelRate() const noexcept { return rate_; }

    /// The eight read-out texts: name, texture memory, systems, draws, particles, average pixel
    /// draw, actual average pixel draw, pixel rate.
    std::vector<std::string> DisplayTexts(const std::string& name) const;

    /// Takes the textures and systems again (the effect changed).
    void Collect();

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    std::vector<Engine::Ref<Engine::Renderer>> renderers_;
    std::int64_t textureBytes_ = 0;
    int textureCount_ = 0, systems_ = 0, maxDraws_ = 0, maxParticles_ = 0;
    float average_ = 0, actual_ = 0, rate_ = 0;
    Engine::Ref<Engine::RenderTexture> target_;
};

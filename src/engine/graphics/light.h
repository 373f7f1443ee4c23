// Light and the scene's lighting settings.
//
// The forward pipeline lights with one main light: RenderSettings::sun when it is set and
// enabled, else the brightest enabled directional light. Only the main light casts shadows (a
// shadow map fitted to the camera's view up to the pipeline asset's shadow distance). Other
// lights are kept for scripts and do not light yet.
#pragma once
#include "engine/math/color.h"
#include "engine/scene/component.h"

namespace Engine {

class Material;

enum class LightType { Spot, Directional, Point };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light final : public Component {
public:
    ~Light() override;
    LightType type() const noexcept { return type_; }
    void type(LightType t) noexcept { type_ = t; }
    Color color() const noexcept { return color_; }
    void color(Color c) noexcept { color_ = c; }
    float intensity() const noexcept { return intensity_; }
    void intensity(float i) noexcept { intensity_ = i; }
    float range() const noexcept { return range_; }
    void range(float r) noexcept { range_ = r; }
    float spotAngle() const noexcept { return spotAngle_; }
    void spotAngle(float a) noexcept { spotAngle_ = a; }
    LightShadows shadows() const noexcept { return shadows_; }
    void shadows(LightShadows s) noexcept { shadows_ = s; }
    /// 0 (no shadow) to 1 (full).
    float shadowStrength() const noexcept { return shadowStrength_; }
    void shadowStrength(float s) noexcept { shadowStrength_ = s; }
    float shadowBias() const noexcept { return shadowBias_; }
    void shadowBias(float b) noexcept { shadowBias_ = b; }
    int cullingMask() const noexcept { return mask_; }
    void cullingMask(int m) noexcept { mask_ = m; }

    /// The light the pipeline uses as its main light; none when there is none.
    static Ref<Light> MainLight();
    static const std::vector<Light*>& Enabled() noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    LightType type_ = LightType::Directional;
    Color color_ = Color::white();
    float intensity_ = 1, range_ = 10, spotAngle_ = 30;
    LightShadows shadows_ = LightShadows::None;
    float shadowStrength_ = 1, shadowBias_ = 0.05f;
    int mask_ = -1;
    int index_ = -1;
};

/// Ambient source: the sky's colours, three colours (sky, equator, ground), or one colour.
enum class AmbientMode { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };

class RenderSettings {
public:
    static AmbientMode ambientMode() noexcept;
    static void ambientMode(AmbientMode m) noexcept;
    /// The colour of Flat and Custom.
    static Color ambientLight() noexcept;
    static void ambientLight(Color c) noexcept;
    static Color ambientSkyColor() noexcept;
    static void ambientSkyColor(Color c) noexcept;
    static Color ambientEquatorColor() noexcept;
    static void ambientEquatorColor(Color c) noexcept;
    static Color ambientGroundColor() noexcept;
    static void ambientGroundColor(Color c) noexcept;
    static float ambientIntensity() noexcept;
    static void ambientIntensity(float i) noexcept;
    /// Drawn behind everything by cameras that clear to the sky; none: the stock gradient sky of
    /// the ambient colours.
    static Ref<Material> skybox();
    static void skybox(const Ref<Material>& m);
    static Ref<Light> sun();
    static void sun(const Ref<Light>& l);
    /// Back to the defaults (tests).
    static void Reset();
};

} // namespace Engine

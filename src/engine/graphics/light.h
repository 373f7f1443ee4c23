// Light and the scene's lighting settings.
//
// The forward pipeline lights with one main light: RenderSettings::sun when it is set and
// enabled, else the brightest enabled directional light. Only the main light casts shadows (a
// shadow map fitted to the camera's view up to the pipeline asset's shadow distance). Other
// lights are kept for scripts and do not light yet.
#pragma once
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

namespace Engine {

class Material;

enum class SCRIPT() LightType { Spot, Directional, Point };
enum class SCRIPT() LightShadows { None = 0, Hard = 1, Soft = 2 };

class SCRIPT() Light final : public Component {
public:
    ~Light() override;
    STORED() PROPERTY LightType type() const noexcept { return type_; }
    PROPERTY void type(LightType t) noexcept { type_ = t; }
    STORED() PROPERTY Color color() const noexcept { return color_; }
    PROPERTY void color(Color c) noexcept { color_ = c; }
    STORED() PROPERTY float intensity() const noexcept { return intensity_; }
    PROPERTY void intensity(float i) noexcept { intensity_ = i; }
    STORED() PROPERTY float range() const noexcept { return range_; }
    PROPERTY void range(float r) noexcept { range_ = r; }
    STORED() PROPERTY float spotAngle() const noexcept { return spotAngle_; }
    PROPERTY void spotAngle(float a) noexcept { spotAngle_ = a; }
    STORED() PROPERTY LightShadows shadows() const noexcept { return shadows_; }
    PROPERTY void shadows(LightShadows s) noexcept { shadows_ = s; }
    /// 0 (no shadow) to 1 (full).
    STORED() PROPERTY float shadowStrength() const noexcept { return shadowStrength_; }
    PROPERTY void shadowStrength(float s) noexcept { shadowStrength_ = s; }
    STORED() PROPERTY float shadowBias() const noexcept { return shadowBias_; }
    PROPERTY void shadowBias(float b) noexcept { shadowBias_ = b; }
    STORED() PROPERTY int cullingMask() const noexcept { return mask_; }
    PROPERTY void cullingMask(int m) noexcept { mask_ = m; }

    /// The light the pipeline uses as its main light; none when there is none.
    static Ref<Light> MainLight();
    NOSCRIPT static const std::vector<Light*>& Enabled() noexcept;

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
enum class SCRIPT() AmbientMode { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };

class SCRIPT() RenderSettings {
public:
    PROPERTY static AmbientMode ambientMode() noexcept;
    PROPERTY static void ambientMode(AmbientMode m) noexcept;
    /// The colour of Flat and Custom.
    PROPERTY static Color ambientLight() noexcept;
    PROPERTY static void ambientLight(Color c) noexcept;
    PROPERTY static Color ambientSkyColor() noexcept;
    PROPERTY static void ambientSkyColor(Color c) noexcept;
    PROPERTY static Color ambientEquatorColor() noexcept;
    PROPERTY static void ambientEquatorColor(Color c) noexcept;
    PROPERTY static Color ambientGroundColor() noexcept;
    PROPERTY static void ambientGroundColor(Color c) noexcept;
    PROPERTY static float ambientIntensity() noexcept;
    PROPERTY static void ambientIntensity(float i) noexcept;
    /// Drawn behind everything by cameras that clear to the sky; none: the stock gradient sky of
    /// the ambient colours.
    PROPERTY static Ref<Material> skybox();
    PROPERTY static void skybox(const Ref<Material>& m);
    PROPERTY static Ref<Light> sun();
    PROPERTY static void sun(const Ref<Light>& l);
    /// Back to the defaults (tests).
    NOSCRIPT static void Reset();
};

} // namespace Engine

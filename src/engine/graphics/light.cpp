/*
 * Keeps the list of enabled lights and one process-wide set of ambient, skybox and sun settings,
 * and picks the main light from the two. Lights enter the list in OnEnable and leave it in
 * OnDisable or on destruction. MainLight asks the sun setting first and searches the list only
 * when that gives no active light.
 */
#include "engine/graphics/light.h"

#include "engine/graphics/material.h"

namespace Engine {

namespace {
// The pointers do not own their lights, so a light must take itself out before it dies; the
// destructor does this even if OnDisable did not run.
std::vector<Light*>& EnabledList() {
    static std::vector<Light*> l;
    return l;
}

struct Settings {
    AmbientMode mode = AmbientMode::Skybox;
    Color light{0.212f, 0.227f, 0.259f, 1};
    Color sky{0.212f, 0.227f, 0.259f, 1};
    Color equator{0.114f, 0.125f, 0.133f, 1};
    Color ground{0.047f, 0.043f, 0.035f, 1};
    float intensity = 1;
    Ref<Material> skybox;
    Ref<Light> sun;
};
Settings& S() {
    static Settings s;
    return s;
}
} // namespace

Light::~Light() {
    std::erase(EnabledList(), this);
}

void Light::OnEnable() {
    auto& l = EnabledList();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Light::OnDisable() {
    std::erase(EnabledList(), this);
}

const std::vector<Light*>& Light::Enabled() noexcept {
    return EnabledList();
}

// An active sun wins whatever its type or intensity. Otherwise the strict comparison keeps the
// earlier light in a tie: directional lights of intensity 1, 2 and 2 give the second. With no
// candidate the Ref is empty.
Ref<Light> Light::MainLight() {
    auto& sun = S().sun;
    if (sun && sun->isActiveAndEnabled()) return sun;
    Light* best = nullptr;
    for (Light* l : EnabledList())
        if (l->type() == LightType::Directional && (!best || l->intensity() > best->intensity())) best = l;
    return Ref<Light>(best);
}

AmbientMode RenderSettings::ambientMode() noexcept {
    return S().mode;
}
void RenderSettings::ambientMode(AmbientMode m) noexcept {
    S().mode = m;
}
Color RenderSettings::ambientLight() noexcept {
    return S().light;
}
void RenderSettings::ambientLight(Color c) noexcept {
    S().light = c;
}
Color RenderSettings::ambientSkyColor() noexcept {
    return S().sky;
}
void RenderSettings::ambientSkyColor(Color c) noexcept {
    S().sky = c;
}
Color RenderSettings::ambientEquatorColor() noexcept {
    return S().equator;
}
void RenderSettings::ambientEquatorColor(Color c) noexcept {
    S().equator = c;
}
Color RenderSettings::ambientGroundColor() noexcept {
    return S().ground;
}
void RenderSettings::ambientGroundColor(Color c) noexcept {
    S().ground = c;
}
float RenderSettings::ambientIntensity() noexcept {
    return S().intensity;
}
void RenderSettings::ambientIntensity(float i) noexcept {
    S().intensity = i;
}
Ref<Material> RenderSettings::skybox() {
    return S().skybox;
}
void RenderSettings::skybox(const Ref<Material>& m) {
    S().skybox = m;
}
Ref<Light> RenderSettings::sun() {
    return S().sun;
}
void RenderSettings::sun(const Ref<Light>& l) {
    S().sun = l;
}
// Assigning fresh defaults also lets go of the skybox and the sun; the list of enabled lights is
// untouched.
void RenderSettings::Reset() {
    S() = Settings{};
}

} // namespace Engine

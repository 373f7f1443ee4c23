/*
 * Changes shader keywords and floats on models, moves object trees between layers, edits camera
 * masks and the battle light, and converts time stamps, positions and texts. The model-wide shader
 * setters pass a small function to one recursive walk over shared materials; those for skinned
 * renderers edit the material of each renderer, and their list forms call the single forms. Text
 * checks read UTF-8 one code point at a time. Nothing is remembered between calls: results are
 * returned or written into the engine objects passed in.
 */
#include "scripting/util/util.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "engine/base/number.h"
#include "engine/base/text.h"
#include "engine/graphics/light.h"
#include "engine/graphics/renderer.h"
#include "render/settings/render_pipeline_setting_manager.h"

#include <chrono>
#include <cmath>

namespace Game::Other {

using Engine::Ref;

namespace {

/// Every shared material of the renderers on tar and its active descendants.
template <class F>
void EachMaterial(Engine::Transform& t, const F& f) {
    // A material shared by two renderers reaches f twice, so f must give the same result when
    // repeated. Empty material slots are skipped.
    for (auto& r : t.sceneObject()->GetComponents<Engine::Renderer>())
        for (auto& m : r->sharedMaterials())
            if (m) f(*m);
    for (int i = 0; i < t.childCount(); ++i) {
        auto child = t.GetChild(i);
        // Only children are tested, so the object the walk starts from is handled even when it is
        // inactive; its descendants are then inactive in the hierarchy too and are left out.
        if (child->sceneObject()->activeInHierarchy()) EachMaterial(*child, f);
    }
}

void Switch(Engine::Material& m, const char* keyword, bool on) {
    if (on)
        m.EnableKeyword(keyword);
    else
        m.DisableKeyword(keyword);
}

void Relayer(Engine::Transform& t, int layer) {
    t.sceneObject()->layer(layer);
    for (int i = 0; i < t.childCount(); ++i) Relayer(*t.GetChild(i), layer);
}

/// The next code point of text from at; 0xFFFD for a broken sequence.
char32_t NextCodePoint(const std::string& text, std::size_t& at) {
    // The caller must ensure that at is inside text. At least this one byte is consumed whatever
    // it holds, so a loop over the text ends.
    const auto b = static_cast<unsigned char>(text[at++]);
    if (b < 0x80) return b;
    // The lead byte tells how many bytes follow; 0x80 to 0xBF can only continue a sequence, so
    // finding one here gives -1.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte, then adds six per following byte. For E4 B8 AD:
    // 0xE4 & 0x0F is 4, then 0x138, then 0x4E2D.
    char32_t c = b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // A byte that does not continue the sequence is not consumed, so the next call reads it as
        // a start of its own.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return c;
}

} // namespace

void Util::SetShaderBL(Ref<Engine::SceneObject> tar, BLKey blKey) {
    const char* keyword = blKey == BLKey::Off ? "_BL_OFF" : blKey == BLKey::On ? "_BL_ON" : "_BL_BATTLE";
    EachMaterial(*tar->transform(), [&](Engine::Material& m) {
        if (m.HasProperty("_BL")) m.EnableKeyword(keyword);
    });
}

void Util::SetShaderAE(Ref<Engine::SceneObject> tar, bool isOn) {
    EachMaterial(*tar->transform(), [&](Engine::Material& m) {
        // Leaves only this function; the walk goes on with the next material.
        if (!m.HasProperty("_AE")) return;
        Switch(m, "_AE_ON", isOn);
        m.SetFloat("_AE", isOn ? 1.0f : 0.0f);
    });
}

void Util::SetShader(Ref<Engine::SceneObject> tar, bool isOnBL, bool isOnAE) {
    EachMaterial(*tar->transform(), [&](Engine::Material& m) {
        // The two properties are tested separately, so a material with just one of them still gets
        // that part.
        if (m.HasProperty("_AE")) {
            Switch(m, "_AE_ON", isOnAE);
            m.SetFloat("_AE", isOnAE ? 1.0f : 0.0f);
        }
        if (m.HasProperty("_BL")) {
            Switch(m, "_BL_ON", isOnBL);
            m.SetFloat("_BL", isOnBL ? 1.0f : 0.0f);
        }
    });
}

void Util::SetShaderKeyWord(Ref<Engine::SkinnedMeshRenderer> meshRenderer, const std::string& keyWord,
                            bool enabled) {
    if (!meshRenderer) return;
    if (Ref<Engine::Material> m = meshRenderer->material()) Switch(*m, keyWord.c_str(), enabled);
}

void Util::SetShaderFloatValue(Ref<Engine::SkinnedMeshRenderer> skinnedMeshRenderer,
                               const std::string& keyWord, float value) {
    if (!skinnedMeshRenderer) return;
    if (Ref<Engine::Material> m = skinnedMeshRenderer->material()) m->SetFloat(keyWord, value);
}

namespace {
// The skinned renderers of the list, in order, up to the first other entry.
template <class F>
void EachSkin(const std::vector<Ref<Engine::Component>>& components, F&& f) {
    for (const Ref<Engine::Component>& c : components) {
        auto skin = Engine::Cast<Engine::SkinnedMeshRenderer>(c);
        // Stops instead of skipping: in a list of skin, light, skin the last entry stays
        // unchanged.
        if (!skin) return;
        f(skin);
    }
}
} // namespace

void Util::SetShadersKeyWord(std::vector<Ref<Engine::Component>> components, const std::string& keyWord,
                             bool enabled) {
    EachSkin(components,
             [&](const Ref<Engine::SkinnedMeshRenderer>& s) { SetShaderKeyWord(s, keyWord, enabled); });
}

void Util::SetShadersFloatValue(std::vector<Ref<Engine::Component>> components, const std::string& keyWord,
                                float value) {
    EachSkin(components,
             [&](const Ref<Engine::SkinnedMeshRenderer>& s) { SetShaderFloatValue(s, keyWord, value); });
}

Engine::Vector3 Util::FixFringePos(Engine::Vector3 pos) {
    if (AppConst::isFringe) pos.y += AppConst::fringeHight() / 2;
    return pos;
}

bool Util::CheckStrHaveSign(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        // Decoded rather than compared by bytes, because an ideograph takes three. A broken
        // sequence comes back as 0xFFFD, which is outside the plain ranges and so counts as a
        // sign, as does a space.
        const char32_t c = NextCodePoint(text, at);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           (c >= 0x4E00 && c <= 0x9FA5);
        if (!plain) return true;
    }
    return false;
}

void Util::ChangeLayer(Ref<Engine::Transform> trans, const std::string& targetLayer) {
    // Looked up once before the walk, so an unknown name leaves the whole tree as it was.
    const int layer = Engine::Layers::NameToLayer(targetLayer);
    if (layer < 0) {
        ::Util::DebugTools::DebugHelper::Log("Layer中不存在:" + targetLayer + ",请手动添加LayerName");
        return;
    }
    Relayer(*trans, layer);
}

void Util::ChangeCameraCullingMask(Ref<Engine::Camera> camera, std::vector<std::string> layers) {
    // Without this an empty list would give mask 0, and the camera would draw no layer.
    if (layers.empty()) return;
    std::uint32_t mask = 0;
    for (auto& name : layers) {
        const int n = Engine::Layers::NameToLayer(name);
        // The & 31 keeps the shift within 32 bits, where a larger one would be undefined; -1
        // becomes 31. Layers 5 and 8 together give 0x120.
        mask |= 1u << (static_cast<unsigned>(n) & 31u);
    }
    camera->cullingMask(static_cast<int>(mask));
}

void Util::AddCameraCullingMask(Ref<Engine::Camera> camera, std::int32_t addLayer) {
    // Worked out unsigned because layer 31 falls on the sign bit. The other layers keep their
    // bits; 35 sets bit 3.
    camera->cullingMask(static_cast<int>(static_cast<std::uint32_t>(camera->cullingMask()) |
                                         (1u << (static_cast<unsigned>(addLayer) & 31u))));
}

void Util::RemoveCameraCullingMask(Ref<Engine::Camera> camera, std::int32_t removeLayer) {
    camera->cullingMask(static_cast<int>(static_cast<std::uint32_t>(camera->cullingMask()) &
                                         ~(1u << (static_cast<unsigned>(removeLayer) & 31u))));
}

void Util::ChangeBattleLight(Ref<Engine::Transform> t, float r, float g, float b, float a) {
    auto light = t->sceneObject()->GetComponent<Engine::Light>();
    // The colour's own alpha stays 1; a goes into the intensity alone.
    light->color(Engine::Color(r, g, b, 1));
    light->intensity(a);
}

std::int64_t Util::GetTimeStamp(bool isSecond) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const double ms = std::chrono::duration<double, std::milli>(since).count();
    // The fraction is kept until here, so 1500 ms gives 2 seconds and 2500 ms also gives 2.
    return static_cast<std::int64_t>(std::nearbyint(isSecond ? ms / 1000 : ms));
}

Engine::DateTime Util::ConvertToDateTime(const std::string& timestamp) {
    // The length alone picks the unit: "1700000000" and "1700000000000" are the same moment.
    // Testing it before parsing means that a text of another length, such as an empty one, does
    // not throw.
    if (timestamp.size() != 10 && timestamp.size() != 13) return Engine::DateTime::MinValue();
    const double v = Engine::ParseDouble(timestamp);
    const Engine::DateTime epoch = Engine::DateTime::FromUnixSeconds(0);
    return timestamp.size() == 13 ? epoch.AddMilliseconds(v) : epoch.AddSeconds(v);
}

std::string Util::GetTimeStr(const std::string& timestamp) {
    return ConvertToDateTime(timestamp).ToString("yyyy/MM/dd");
}

Engine::Vector3 Util::ChangeWorldPositionByCamera(Ref<Engine::Camera> worldCamera,
                                                  Ref<Engine::Camera> uiCamera, float x, float y, float z) {
    // The whole screen point is handed on, z included, so the depth used for uiCamera is the one
    // measured by worldCamera.
    return uiCamera->ScreenToWorldPoint(worldCamera->WorldToScreenPoint(Engine::Vector3(x, y, z)));
}

void Util::ResetRPCamera() {
    if (auto settings = RPS::RenderPipelineSettingManager::Instance()) settings->ResetRPCamera();
}

} // namespace Game::Other

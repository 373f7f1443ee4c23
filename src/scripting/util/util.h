// Util (Game.Other): small operations for the game's Lua on models, layers, cameras, the battle
// light, time stamps, notched screens and texts; and two records for the hub's scripts.
//
//     local U = Native.Game.Other.Util
//     U.SetShaderBL(hero, Native.Game.Other.BLKey.Battle)
//     U.ChangeLayer(hero.transform, "Hidden")
//     print(U.GetTimeStr("1700000000"))          -- "2023/11/14"
//
// The shader operations change shared materials (every object that shares one sees it). Objects
// passed in are not checked: a missing one raises in the script. Main thread only.
#pragma once
#include "engine/base/date_time.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game::Other {

/// For SetShaderBL.
enum class SCRIPT(Lua) BLKey { On = 0, Off = 1, Battle = 2 };

class SCRIPT(Lua) Util {
public:
    /// On every shared material below tar (active objects) that has "_BL": enables "_BL_OFF"
    /// for Off, "_BL_ON" for On, "_BL_BATTLE" otherwise; disables nothing.
    static void SetShaderBL(Engine::Ref<Engine::SceneObject> tar, BLKey blKey);
    /// "_AE_ON" and the float "_AE" follow isOn, where "_AE" exists.
    static void SetShaderAE(Engine::Ref<Engine::SceneObject> tar, bool isOn);
    /// The same for "_AE" with isOnAE and for "_BL" (keyword "_BL_ON") with isOnBL.
    static void SetShader(Engine::Ref<Engine::SceneObject> tar, bool isOnBL, bool isOnAE);
    /// The keyword on the renderer's own copy of its material; none does nothing.
    static void SetShaderKeyWord(Engine::Ref<Engine::SkinnedMeshRenderer> meshRenderer,
                                 const std::string& keyWord, bool enabled);
    /// The float keyWord on the renderer's own copy of its material; none does nothing.
    static void SetShaderFloatValue(Engine::Ref<Engine::SkinnedMeshRenderer> skinnedMeshRenderer,
                                    const std::string& keyWord, float value);
    /// SetShaderKeyWord for each in order, up to the first that is no skinned mesh renderer.
    static void SetShadersKeyWord(std::vector<Engine::Ref<Engine::Component>> components,
                                  const std::string& keyWord, bool enabled);
    static void SetShadersFloatValue(std::vector<Engine::Ref<Engine::Component>> components,
                                     const std::string& keyWord, float value);
    /// pos raised by half the notch height on a notched screen.
    static Engine::Vector3 FixFringePos(Engine::Vector3 pos);
    /// Whether text holds anything but ASCII letters, digits and ideographs U+4E00 to U+9FA5.
    static bool CheckStrHaveSign(const std::string& text);
    /// trans and everything below it (inactive too) on the layer named targetLayer; an unknown
    /// name is logged and changes nothing.
    static void ChangeLayer(Engine::Ref<Engine::Transform> trans, const std::string& targetLayer);
    /// The camera draws exactly the named layers (an unknown name counts as bit 31); an empty
    /// list leaves it.
    static void ChangeCameraCullingMask(Engine::Ref<Engine::Camera> camera, std::vector<std::string> layers);
    /// Layer numbers are taken modulo 32.
    static void AddCameraCullingMask(Engine::Ref<Engine::Camera> camera, std::int32_t addLayer);
    static void RemoveCameraCullingMask(Engine::Ref<Engine::Camera> camera, std::int32_t removeLayer);
    /// The light on t: colour (r, g, b) and intensity a.
    static void ChangeBattleLight(Engine::Ref<Engine::Transform> t, float r, float g, float b, float a);
    /// Now since 1970 in seconds or milliseconds, rounded half to even.
    static std::int64_t GetTimeStamp(bool isSecond = true);
    /// A 10-character text as seconds, a 13-character one as milliseconds since 1970 (plain
    /// time, not local); any other length gives the smallest date. Throws FormatError for a
    /// text of those lengths that is no number. Scripts use GetTimeStr: the scripts' time value
    /// cannot hold the smallest date.
    NOSCRIPT static Engine::DateTime ConvertToDateTime(const std::string& timestamp);
    /// "yyyy/MM/dd" of ConvertToDateTime.
    static std::string GetTimeStr(const std::string& timestamp);
    /// The world point seen by worldCamera, as the world point under it for uiCamera.
    static Engine::Vector3 ChangeWorldPositionByCamera(Engine::Ref<Engine::Camera> worldCamera,
                                                       Engine::Ref<Engine::Camera> uiCamera, float x, float y,
                                                       float z);
    /// Resets the render settings' camera when they exist; they are never made here.
    static void ResetRPCamera();
};

} // namespace Game::Other

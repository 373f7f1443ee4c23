// UIBaseTool: sits on the root of a screen template. It keeps the screen's named objects and
// components as the template lists them, passes the screen's life events on to script callbacks
// and gives the screen a resource observer.
//
//     local tool = panel:GetComponent(Native.UIBaseTool)
//     local title = tool.m_objects["Title"]
//     tool.m_onDestroy = function() print("closed") end
//
// m_objects is built once, when the component is created, from m_gameObjects by object name;
// a second object of the same name stops it there (the log says which). The callbacks are
// cleared when the component is destroyed. Belongs to its object. Main thread only.
//
// UIRefreshHelper: static layout and drawing helpers for scripts (forced layout rebuilds,
// preferred text sizes, fitter switching, one shared temporary render texture, a grey-to-colour
// fade, sibling order).
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/render_texture.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/distance_field_text.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <map>
#include <string>
#include <vector>

#include "resources/observer/resource_observer.h"

/// One component of a screen as its template names it: the object's name, the component's type
/// name and the name the scripts use for it.
struct SCRIPT() ComponentInfo {
    STORED() std::string objName;
    STORED() std::string compName;
    STORED() std::string rename;
    STORED() Engine::Ref<Engine::Component> component;

    ComponentInfo() = default;
    ComponentInfo(std::string objName, std::string compName, std::string rename,
                  Engine::Ref<Engine::Component> component);
};

class SCRIPT() UIBaseTool final : public Engine::Component {
public:
    /// The screen's named objects (missing entries are skipped).
    STORED() std::vector<Engine::Ref<Engine::SceneObject>> m_gameObjects;
    /// The screen's sound names; empty when it has none.
    STORED() std::vector<std::string> m_audioSoundArray;
    /// m_gameObjects by object name, built when the component is created.
    std::map<std::string, Engine::Ref<Engine::SceneObject>> m_objects;
    /// Free for the scripts; this class never fills it.
    std::map<std::string, Engine::Ref<Engine::Component>> m_Comps;

    Engine::Callback<void()> m_onUpdate;
    Engine::Callback<void()> m_onEnable;
    Engine::Callback<void()> m_onDisable;
    Engine::Callback<void()> m_onDestroy;

    /// The resource observer of this object, added when there is none.
    PROPERTY Engine::Ref<ResourceObserver> ResourceObserver_();
    /// The components the template lists; setting it from a script changes nothing.
    PROPERTY std::vector<ComponentInfo> ComponentInfo_() const { return m_compInfo; }
    PROPERTY void ComponentInfo_(std::vector<ComponentInfo>) {}

    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_gameObjects.size()); }
    std::int32_t GetCompSize() const { return static_cast<std::int32_t>(m_compInfo.size()); }
    std::int32_t GetAudioSize() const { return static_cast<std::int32_t>(m_audioSoundArray.size()); }

    /// The components the template lists (stored under this name; scripts read ComponentInfo).
    STORED() std::vector<ComponentInfo> m_compInfo;

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Ref<ResourceObserver> m_resourceObserver;
};

class SCRIPT() UIRefreshHelper final {
public:
    /// The temporary render texture handed out last, or none.
    static Engine::Ref<Engine::RenderTexture> rt;

    /// Rebuilds rect's layout now; with refreshChild, first each direct child's, in order.
    static void ForceRebuildLayoutImmediate(const Engine::Ref<Engine::RectTransform>& rect,
                                            bool refreshChild = false);
    /// The text's preferred width (or height); str, when given, becomes its text first.
    static float GetTextPreferSize(const Engine::Ref<Engine::Text>& text, bool isWidth = true,
                                   std::optional<std::string> str = std::nullopt);
    /// The same for a distance-field text: the longest line's width, or the height at its
    /// rectangle's width.
    static float GetTMPUGUIPreferSize(const Engine::Ref<Engine::DistanceFieldText>& tmp, bool isWidth = true,
                                      std::optional<std::string> str = std::nullopt);
    /// Switches the content-size fitter on rect along one axis: preferred size, or unconstrained
    /// with that axis set to sizeValue; then rebuilds its layout. Nothing without a fitter.
    static void SetFitterFit(const Engine::Ref<Engine::RectTransform>& rect, bool isHorizontal = true,
                             bool PreferredSize = true, float sizeValue = 500);
    /// Gives the held texture back and takes a w x h RGBA one with a 32-bit depth buffer.
    static Engine::Ref<Engine::RenderTexture> GetRenderTex(std::int32_t w, std::int32_t h);
    static void ReleaseTemporaryRT();
    /// Fades the image's material from grey to colour: "_Lerp" rises linearly to 1 over fadeTime.
    static void GrayToColor(const Engine::Ref<Engine::Image>& img, float fadeTime = 0.5f);
    /// Draws t over its siblings (last child of its parent).
    static void SetLastSort(const Engine::Ref<Engine::Transform>& t);
    /// Kept for scripts that call it; does nothing.
    static void HrefBroadcast(const std::string& hrefName) {}
    /// No object, for scripts that must pass one explicitly.
    static Engine::Ref<Engine::SceneObject> GetNull() { return {}; }
};

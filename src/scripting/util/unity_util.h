// UnityUtil: small operations on scene objects and their components with plain numbers, so
// that scripts need not build vectors and colours (each is also a method of the object it takes
// first: transform:SetLocalPosition(1, 2, 3)); component lookups; and the device location.
//
//     rt:SetAnchoredPosition(0, -40)
//     image:SetColor(1, 1, 1, 0.5)
//     Native.Util.UnityUtil.TryGetGPS(function(json) print(json) end)
//
// The setters check nothing: a missing object raises in the script. SetUIActiveFast hides a
// canvas tree by moving its canvases to the layer "Hidden" instead of deactivating it; it
// gathers what it touches in scratch lists that it reuses. The setters of plain numbers
// allocate nothing. Main thread only.
#pragma once
#include "engine/animation/animation_clip.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/platform/input/input.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "ui/scroll/snapping_scroll_view.h"
#include "ui/widgets/cg_fitter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Util {

class SCRIPT(Lua) UnityUtil {
public:
    /// The layers "UI" and "Hidden".
    static std::int32_t UILayer();
    static std::int32_t HiddenLayer();

    /// Shows or hides without deactivating: an inactive object is only (de)activated; a tree
    /// with a canvas moves its active canvases between "UI" and "Hidden".
    EXTENSION static void SetUIActiveFast(Engine::Ref<Engine::SceneObject> go, bool value);
    /// An inactive object is only (de)activated; an active one gets a canvas group whose alpha
    /// and ray casts follow value.
    EXTENSION static void SetUIActiveSlow(Engine::Ref<Engine::SceneObject> go, bool value);

    EXTENSION static void SetPosition(Engine::Ref<Engine::Transform> t, float x, float y, float z);
    EXTENSION static void SetLocalPosition(Engine::Ref<Engine::Transform> t, float x, float y, float z);
    /// The lens of the virtual camera on t; ArgumentError when it carries none.
    EXTENSION static void SetOrthographicSize(Engine::Ref<Engine::Transform> t, float size);
    /// Euler angles in degrees.
    EXTENSION static void SetRotation(Engine::Ref<Engine::Transform> t, float x, float y, float z);
    EXTENSION static void SetLocalRotation(Engine::Ref<Engine::Transform> t, float x, float y, float z);
    EXTENSION static void SetEulerAngles(Engine::Ref<Engine::Transform> t, float x, float y, float z);
    EXTENSION static void SetLocalEulerAngles(Engine::Ref<Engine::Transform> t, float x, float y, float z);
    EXTENSION static void SetLocalScale(Engine::Ref<Engine::Transform> t, float x, float y, float z);

    EXTENSION static void SetOffsetMax(Engine::Ref<Engine::RectTransform> rt, float x, float y);
    EXTENSION static void SetOffsetMin(Engine::Ref<Engine::RectTransform> rt, float x, float y);
    EXTENSION static void SetAnchoredPosition(Engine::Ref<Engine::RectTransform> rt, float x, float y);
    EXTENSION static void SetAnchorMax(Engine::Ref<Engine::RectTransform> rt, float x, float y);
    EXTENSION static void SetAnchorMin(Engine::Ref<Engine::RectTransform> rt, float x, float y);
    EXTENSION static void SetPivot(Engine::Ref<Engine::RectTransform> rt, float x, float y);
    EXTENSION static void SetSizeDelta(Engine::Ref<Engine::RectTransform> rt, float x, float y);
    /// type 1: the height; anything else: the width.
    EXTENSION static void SetSizeWithCurrentAnchors(Engine::Ref<Engine::RectTransform> rt, std::int32_t type,
                                                    float length);

    EXTENSION static void SetColor(Engine::Ref<Engine::Graphic> graphic, float r, float g, float b, float a);

    /// Through the renderer's property block of material 0.
    EXTENSION static void SetMatTexture(Engine::Ref<Engine::Renderer> renderer, const std::string& targetName,
                                        Engine::Ref<Engine::Texture> imgTexture);
    /// On the renderer's own copy of its material.
    EXTENSION static void SetMatColor(Engine::Ref<Engine::Renderer> renderer, const std::string& targetName,
                                      float r, float g, float b, float a);
    EXTENSION static void SetMatTextureOffset(Engine::Ref<Engine::Renderer> renderer,
                                              const std::string& targetName, float x, float y);
    EXTENSION static void SetMatTextureScale(Engine::Ref<Engine::Renderer> renderer,
                                             const std::string& targetName, float x, float y);
    EXTENSION static void SetMatFloat(Engine::Ref<Engine::Renderer> renderer, const std::string& targetName,
                                      float value);

    /// The state of the animation's clip of that name, or none.
    EXTENSION static Engine::Ref<Engine::AnimationState>
    GetAnimationState(Engine::Ref<Engine::Animation> animation, const std::string& name);

    /// mode 1: Cut, else Fit.
    EXTENSION static void CGFitterRefit(Engine::Ref<CGFitter> fitter, std::int32_t mode, float offsetX,
                                        float offsetY, bool flip);

    /// Scripts count panels from 1: SnappingScrollView::Add(obj, index - 1), so 1 is the front.
    EXTENSION static void AddSnappingPanel(Engine::Ref<SnappingScrollView> snap,
                                           Engine::Ref<Engine::SceneObject> obj, std::int32_t index);
    /// SnappingScrollView::GoToPanel(index - 1); 0 selects no panel and the view stays.
    EXTENSION static void GoToSnappingPanel(Engine::Ref<SnappingScrollView> snap, std::int32_t index);

    static Engine::Ref<Engine::Component> GetComponent(Engine::Ref<Engine::SceneObject> go,
                                                       const Engine::Reflect::TypeInfo* type);
    /// The component of that type, added when there is none.
    static Engine::Ref<Engine::Component> AddComponent(Engine::Ref<Engine::SceneObject> go,
                                                       const Engine::Reflect::TypeInfo* type);
    template <class T>
    NOSCRIPT static Engine::Ref<T> GetOrAddComponent(const Engine::Ref<Engine::SceneObject>& go) {
        auto c = go->GetComponent<T>();
        return c ? c : go->AddComponent<T>();
    }
    template <class T>
    NOSCRIPT static Engine::Ref<T> GetOrAddComponent(const Engine::Ref<Engine::Transform>& t) {
        return GetOrAddComponent<T>(t->sceneObject());
    }
    static Engine::KeyCode IntToKeyCode(std::int32_t key) { return static_cast<Engine::KeyCode>(key); }
    /// A new sprite over the whole texture, its pivot at the lower left.
    static Engine::Ref<Engine::Sprite> Texture2DToSprite(Engine::Ref<Engine::Texture2D> texture);
    /// o with every a replaced by b.
    static std::string Replace(const std::string& o, const std::string& a, const std::string& b);
    /// One JSON text to onCallBackAction: {"locationInfo": {...}} or {"content": why not}. Without
    /// a callback the location service stops.
    static void TryGetGPS(Engine::Callback<void(std::string)> onCallBackAction);
    /// Whether the location service runs.
    NOSCRIPT static bool LocationRunning();
};

/// A tick list that nothing in the framework uses.
class SCRIPT(Lua) UpdaterManager final : public Engine::Object {
public:
    PROPERTY static Engine::Ref<UpdaterManager> Instance();
    void AddUpdater(Engine::Callback<void()> updater);
    /// Its first occurrence.
    void RemoveUpdater(Engine::Callback<void()> updater);
    /// Each non-empty entry in order; an exception ends the walk.
    void Update();

private:
    std::vector<Engine::Callback<void()>> m_updaters;
};

} // namespace Util

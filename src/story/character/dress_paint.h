// The framework side of the dress-design activity: P3dPaintHelper passes the painters' events to
// the scripts and reads saved paintings back; P3dPaintRawImage shows the texture being painted;
// DragColorPanel moves a colour panel's handle under the finger.
//
//     Native.P3dPaintHelper.onPainting = function() painted = true end
//     local sprite = Native.P3dPaintHelper.GetSprite("Dress_01")   -- nil when nothing was saved
//     Native.P3dPaintHelper.ClearTexture("Dress_01")
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/sprite.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

#include <string>

class SCRIPT() P3dPaintHelper {
public:
    /// Raised each time a drag painter's dab meets a paintable mesh.
    static inline Engine::Callback<void()> onPainting;
    /// Raised on the frame after a smoothed stroke that began on a paintable mesh ends.
    static inline Engine::Callback<void()> onPaintOver;

    static Engine::Ref<Engine::Sprite> GetSprite(const std::string& name);
    static void ClearTexture(const std::string& name);
};

/// Gives the raw image on its object the texture being painted, while it has none.
class SCRIPT() P3dPaintRawImage final : public Engine::Component {
public:
    Engine::Ref<Engine::RawImage> _rawImage;

protected:
    void OnStart() override;
    void OnUpdate() override;
};

class SCRIPT() DragColorPanel final : public Engine::UIBehaviour, public Engine::IDragHandler {
public:
    /// The handle that moves.
    STORED() Engine::Ref<Engine::RectTransform> rectMove;
    Engine::Ref<Engine::RectTransform> myRect;
    /// The area in whose space the finger is measured.
    STORED() Engine::Ref<Engine::RectTransform> rectParent;

    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnStart() override;
};

// FullMask: the tutorial guide's dark screen with a hole over its target. The hole is drawn by
// m_image's material from six floats (_PosX, _PosY: the centre in screen pixels; _Type: 1 circle
// of radius _Range, -1 rectangle of half size _Width x _Height, 0 no hole). Each lock closes the
// hole in from four times the target's size over 0.4 s.
//
//     mask:SetLockObject(button, 1, 1.2, Vector3(0, 0, 0))   -- a circle round the button; blocks input
//     mask:SetLockPos(Vector3(300, 500, 0), 80, 40, 2, 1)    -- a rectangle; input passes through
//     mask:SetLockObject(nil, 0, 1, Vector3(0, 0, 0))        -- no hole (stops a closing one)
//
// While locked onto an object the mask takes every pointer event, inside the hole too; after
// SetLockPos it takes none. The UI camera is the camera tagged "UICamera". Belongs to its object.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"

#include <array>

class SCRIPT() FullMask final : public Engine::UIBehaviour,
                                public Engine::IPointerClickHandler,
                                public Engine::IPointerDownHandler,
                                public Engine::IPointerUpHandler,
                                public Engine::IBeginDragHandler,
                                public Engine::IDragHandler,
                                public Engine::IEndDragHandler {
public:
    /// The full-screen dark image whose material draws the hole.
    STORED() Engine::Ref<Engine::Image> m_image;
    Engine::Ref<Engine::Material> m_maskMaterial;
    Engine::Ref<Engine::Camera> m_uiCamera;
    Engine::Ref<Engine::Canvas> m_canvas;
    float m_maxHeight = 0;
    float m_curRange = 0, m_curWidth = 0, m_curHeight = 0;
    float m_UIScale = 1;
    Engine::Ref<Engine::SceneObject> m_target;

    /// The world centre of the rectangle.
    static Engine::Vector3 GetCenter(const Engine::Ref<Engine::RectTransform>& rect);
    /// Locks onto a UI object (type 1 circle, 2 rectangle, sized by multiple); none clears the hole.
    void SetLockObject(const Engine::Ref<Engine::SceneObject>& obj, std::int32_t type, float multiple,
                       Engine::Vector3 offset);
    /// Locks a circle onto a point of the 3D scene (seen by the host canvas's camera).
    void SetLock3DObject(Engine::Vector3 position, float width, float height);
    /// Locks onto a screen position; input then passes through the whole mask.
    void SetLockPos(Engine::Vector3 position, float width, float height, std::int32_t type, float multiple);
    /// Kept for the scripts that call it; does nothing.
    void SetLockArea(float x, float y, float width, float height) {}

    NOSCRIPT void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) override { PassEvent(e); }
    NOSCRIPT void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& e) override { PassEvent(e); }
    NOSCRIPT void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& e) override { PassEvent(e); }
    NOSCRIPT void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& e) override { PassEvent(e); }
    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override { PassEvent(e); }
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override { PassEvent(e); }

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    /// The events end at the mask.
    void PassEvent(const Engine::Ref<Engine::PointerEventData>&) {}
    void Refresh(Engine::Vector3 position, float width, float height, std::int32_t type, float multiple);
    void Set(int id, float v);
    void StopTweens();

    static std::array<Engine::Vector3, 4> corners;
    int m_PosX = 0, m_PosY = 0, m_Width = 0, m_Height = 0, m_Type = 0, m_Range = 0;
    std::vector<Engine::Ref<Engine::Tween>> tweens_;
};

// Raycast filters and helpers placed by screen authors:
// - ZWIgnoreRaycast: no pointer ever hits its object or anything below it.
// - ZWRaycast, ZWEmpty4Raycast, EmptyRaycast: invisible graphics that take pointers over their
//   rectangle (a click area without a picture); they draw nothing.
// - ZWRectMask2D: a RectMask2D that carries the authors' two materials.
// - GraphicRaycasterClear: forgets the event system's last hits, so that closed screens are not
//   held by them.
// Each belongs to its object. Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"

class SCRIPT() ZWIgnoreRaycast final : public Engine::UIBehaviour, public Engine::ICanvasRaycastFilter {
public:
    NOSCRIPT bool IsRaycastLocationValid(Engine::Vector2, const Engine::Camera*) override { return false; }
};

/// An invisible graphic that takes pointers over its rectangle.
class SCRIPT() ZWRaycast : public Engine::MaskableGraphic {
public:
    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override { vh.Clear(); }
};

class SCRIPT() ZWEmpty4Raycast final : public ZWRaycast {};
class SCRIPT() EmptyRaycast final : public ZWRaycast {};

class SCRIPT() ZWRectMask2D final : public Engine::RectMask2D {
public:
    STORED() Engine::Ref<Engine::Material> mNormal;
    STORED() Engine::Ref<Engine::Material> mEmoji;
};

class SCRIPT(Lua) GraphicRaycasterClear final
    : public Util::SingleInstance::MonoSingleInstance<GraphicRaycasterClear> {
public:
    /// The raycaster on the same object.
    Engine::Ref<Engine::GraphicRaycaster> m_Raycaster;

    /// Empties the event system's remembered hits (the raycaster itself keeps none).
    void Clear();

protected:
    void OnAwake() override;
};

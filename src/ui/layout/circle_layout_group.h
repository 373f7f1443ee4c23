// CircleLayoutGroup: a layout group that places its children on a circle (Hypodispersion: evenly
// around it) or on an arc (Sector), each child's centre `radius` from the group's pivot. The
// children's anchors and pivots become their centres; their sizes stay. The group reports the
// extent of its children as its preferred size, `radius` as its minimum.
//
//     local ring = obj:AddComponent(Native.CircleLayoutGroup)
//     ring.radius = 200
//     ring.initAngle = 90                     -- the first child at the top, then anticlockwise
//     ring:CalculateRadial()                  -- now; the layout passes also place them
//
// Belongs to its object; main thread only.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/ui/layout.h"

class SCRIPT(Lua) CircleLayoutGroup : public Engine::LayoutGroup {
public:
    enum class SCRIPT(Lua) LayoutMode { Hypodispersion = 0, Sector = 1 };

    STORED() LayoutMode mode = LayoutMode::Hypodispersion;
    STORED() float radius = 0;
    /// The angle of the first child, in degrees.
    STORED() float initAngle = 0;
    /// On an arc: neighbours keepRadLenVal apart along it.
    STORED() bool keepRadLen = false;
    STORED() float keepRadLenVal = 0;
    /// The arc's width in degrees.
    STORED() float sectorAngle = 0;
    /// Centre the children on the arc.
    STORED() bool sectorAlignCenter = false;
    /// The sign of the step between neighbours (true: positive, anticlockwise).
    STORED() bool sectorClockwise = true;

    /// Places the children now.
    void CalculateRadial();

    NOSCRIPT void CalculateLayoutInputHorizontal() override;
    NOSCRIPT void CalculateLayoutInputVertical() override;
    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;

protected:
    void OnEnable() override;
};

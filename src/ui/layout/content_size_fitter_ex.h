// Content size fitters with a twist. ContentSizeFitterEx caps the preferred size at a maximum per
// axis (0 or less: no cap), so that a text box grows with its text up to a limit.
// ContentSizeFitterWithOffset pads the preferred size by m_Offset and keeps it at least
// m_MinSize. The minimum-size mode is the plain fitter's in both. Each belongs to its object.
//
//     local fit = label:AddComponent(Native.ContentSizeFitterEx)
//     fit.horizontalFit = Native.Engine.ContentSizeFitter.FitMode.PreferredSize
//     fit.m_HorizontalMaxSize = 600
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/ui/layout.h"

class SCRIPT(Lua) ContentSizeFitterEx : public Engine::ContentSizeFitter {
public:
    STORED() float m_HorizontalMaxSize = 0;
    STORED() float m_VerticalMaxSize = 0;

    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;

private:
    void Fit(int axis);
};

class SCRIPT(Lua) ContentSizeFitterWithOffset : public Engine::ContentSizeFitter {
public:
    /// Added to the preferred size.
    STORED() Engine::Vector2 m_Offset {};
    /// The smallest preferred-size result on each axis.
    STORED() Engine::Vector2 m_MinSize {};

    NOSCRIPT void SetLayoutHorizontal() override;
    NOSCRIPT void SetLayoutVertical() override;

private:
    void Fit(int axis);
};

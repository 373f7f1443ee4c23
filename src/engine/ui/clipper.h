// Clippers: components that cut what they draw to a rectangle of their own reckoning (particle
// and mesh renderers inside scrolled UI). A clipper registers while it has something to clip to;
// once a frame, after layout and before any canvas is brought up to date for drawing, the
// registry asks each one to clip (PerformClipping), so rectangles that moved this frame are
// followed in this very frame's picture.
//
// The registry holds bare pointers: a clipper unregisters itself when it is disabled or destroyed.
// Main thread only.
#pragma once
#include "engine/reflect/annotations.h"

#include <vector>

namespace Engine {

class NOSCRIPT IClipper {
public:
    virtual ~IClipper() = default;
    /// Brings the clip of whatever this clipper drives up to date.
    virtual void PerformClipping() = 0;
};

class NOSCRIPT ClipperRegistry {
public:
    /// Adds c once; registering again changes nothing.
    static void Register(IClipper* c);
    /// Removes c; unknown clippers are ignored. Safe inside the pass.
    static void Unregister(IClipper* c);
    static bool IsRegistered(const IClipper* c);
    /// Runs every registered clipper's PerformClipping, in the order they registered. Clippers
    /// added during the pass run from the next one; removed ones do not run.
    static void Cull();
    static int count();

private:
    static std::vector<IClipper*>& List();
};

} // namespace Engine

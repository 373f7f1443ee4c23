// RenderHost: what the render settings need of services that live outside them: the host's root
// component (its main camera and canvas, its UI scale), the asset service (the per-quality
// override assets) and the notch-handling package (its target resolution). Each is a callback
// that the service sets when it starts; an unset one answers as if the service were absent:
// no host root, no asset, nothing to tell.
//
//     RenderHost::loadAsset = [](std::string name) { return resources.Load(name); };
#pragma once
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/graphics/camera.h"
#include "engine/reflect/annotations.h"

#include <string>

namespace RPS {

class SCRIPT() RenderHost {
public:
    /// Whether the host's root component exists.
    static Engine::Callback<bool()> hostExists;
    /// The host root's main camera (the UI camera of the render settings).
    static Engine::Callback<Engine::Ref<Engine::Camera>()> cameraMain;
    /// Sets the plane distance of the host root's main canvas and returns the distance the
    /// canvas reads back; unset: there is no canvas.
    static Engine::Callback<float(float)> setCanvasPlaneDistance;
    /// The host root recomputes its UI scale from the render size (width, height).
    static Engine::Callback<void(float, float)> adaptUIScale;
    /// Loads an asset by logical name and keeps it loaded; none when there is no such asset.
    static Engine::Callback<Engine::Ref<Engine::Object>(std::string)> loadAsset;
    /// Lets go of an asset that loadAsset gave.
    static Engine::Callback<void(Engine::Ref<Engine::Object>)> releaseAsset;
    /// The notch-handling package's target screen resolution (x, y).
    static Engine::Callback<void(int, int)> notchTargetResolution;

    NOSCRIPT static bool HostExists() { return hostExists && hostExists(); }
    /// Every callback unset (tests).
    NOSCRIPT static void Reset();
};

} // namespace RPS

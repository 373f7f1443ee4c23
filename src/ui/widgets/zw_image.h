// ZWImage and ZWRawImage: the hub's images. ZWImage keeps, for the hub's scripts, whether its
// picture has loaded and from which path, and hands out the hub's shared placeholder sprite
// (the image of "ZWGameRoot/defaultImage" in the hub scene). Both belong to their object.
//
//     img.sprite = Native.ZWImage.GetDefaultImage()   -- until the real picture arrives
#pragma once
#include "engine/ui/image.h"

class SCRIPT() ZWImage final : public Engine::Image {
public:
    /// The placeholder, found once; none while the hub scene has no "ZWGameRoot/defaultImage".
    static Engine::Ref<Engine::Sprite> defaultImage;
    /// State kept for the hub's scripts.
    bool isLoad = false;
    std::string spritePath;

    /// The placeholder sprite, looked up at "ZWGameRoot/defaultImage" until found.
    static Engine::Ref<Engine::Sprite> GetDefaultImage();
};

class SCRIPT() ZWRawImage final : public Engine::RawImage {};

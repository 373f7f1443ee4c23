/*
 * Looks up the shared placeholder sprite on first need and keeps it, searching again on later
 * calls until one is found.
 */
#include "ui/widgets/zw_image.h"

#include "engine/scene/scene_object.h"

using namespace Engine;

Ref<Sprite> ZWImage::defaultImage;

Ref<Sprite> ZWImage::GetDefaultImage() {
    if (!defaultImage) {
        if (auto holder = SceneObject::Find("ZWGameRoot/defaultImage"))
            if (auto image = holder->GetComponent<Image>()) defaultImage = image->sprite();
    }
    return defaultImage;
}

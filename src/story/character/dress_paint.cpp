/*
 * Thin links between the scripts, the user interface and PaintableTexture, which does the storing
 * and painting.
 */
#include "story/character/dress_paint.h"

#include "engine/graphics/camera.h"
#include "story/character/painting.h"

using namespace Engine;

Ref<Sprite> P3dPaintHelper::GetSprite(const std::string& name) {
    return PaintableTexture::GetSprite(name);
}

void P3dPaintHelper::ClearTexture(const std::string& name) {
    PaintableTexture::ClearTexture(name, true);
}

void P3dPaintRawImage::OnStart() {
    _rawImage = GetComponent<RawImage>();
}

void P3dPaintRawImage::OnUpdate() {
    // Tried again each frame, since Current() is null until a texture is prepared. Once filled,
    // the image keeps its texture.
    if (_rawImage && !_rawImage->texture()) _rawImage->texture(PaintableTexture::Current());
}

void DragColorPanel::OnStart() {
    myRect = GetComponent<RectTransform>();
}

void DragColorPanel::OnDrag(const Ref<PointerEventData>& e) {
    if (!e || !rectMove || !rectParent || !myRect) return;
    Vector2 local;
    auto cam = Camera::main();
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rectParent, e->position, cam.Get(), local))
        return;
    // With the finger at (120, 40) and this panel at (100, 0), the handle goes to (20, 40).
    rectMove->anchoredPosition(local - myRect->anchoredPosition());
}

// Blurred pictures for the UI.
//
// BlurRawImage sits on a raw image inside a popup (below an object with a UIBaseTool) and shows
// a blurred snapshot of what lies behind the popup: when enabled it reuses a snapshot that
// another popup already shows, or puts the popup's root on the layer "UIPopUp" for two frames,
// so that the snapshot leaves the popup out, and takes one (ShotCameraBlur). It gives the
// snapshot up when disabled or destroyed.
//
// BlurSpriteRender replaces the picture of an image, sprite renderer or raw image on its object
// by a blurred copy (DoBlur; again every frame with UpdateMode) and puts the picture back when
// disabled. BlurCG shows a cheaply down- and up-scaled copy of its raw image's texture, made
// again whenever that texture changes.
//
//     local blur = panel:AddComponent(Native.BlurSpriteRender)
//     blur.iteration = 3
//     blur:DoBlur()
//
// Each belongs to its object. Main thread only.
#pragma once
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/sequence.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

class SCRIPT(Lua) BlurRawImage final : public Engine::UIBehaviour {
public:
    using Requires = std::tuple<Engine::RawImage>;
    /// Where the snapshot is shown (the own raw image).
    Engine::Ref<Engine::RawImage> m_image;
    /// The snapshot shown; none before it is taken.
    Engine::Ref<Engine::RenderTexture> m_texture;
    /// The local z given to the element when it is created.
    STORED() float ZPosition = 2;
    /// True: the snapshot is shown whole; false: only the part of the screen under the element.
    STORED() bool fullScrean = true;
    /// May show a snapshot that another popup already holds.
    STORED() bool bAlowedUserPreviw = true;
    /// The popup root whose layer is switched during the capture.
    Engine::Ref<Engine::SceneObject> m_root;
    Engine::Ref<Engine::RectTransform> m_rectTransform;
    /// The layers "UI" and "UIPopUp" (-1 when the app names no such layer).
    static inline int UI_LAYERMASK = 5;
    static inline int UIPOPUP_LAYERMASK = -1;

    /// The part of the snapshot shown: all of it, or the part under the element's rectangle.
    NOSCRIPT void RecalculateUv();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;

private:
    static Engine::Sequence Capture(Engine::Ref<BlurRawImage> self);
    void Restore();
};

class SCRIPT(Lua) BlurSpriteRender final : public Engine::Component {
public:
    enum class SCRIPT(Lua) RenderMode { None = 0, Image = 1, Texture = 2, SpriteRenderer = 3 };

    /// The working copy is the source size shifted right by this many bits; 0 or less shows the
    /// renderer's own picture.
    STORED() int downSample = 1;
    /// Blur pass pairs (at most 64 are drawn); 0 or less shows the renderer's own picture.
    STORED() int iteration = 5;
    /// Blur again every frame.
    STORED() bool UpdateMode = false;
    /// The renderer served; the own components when empty.
    STORED() Engine::Ref<Engine::Image> imageRender;
    STORED() Engine::Ref<Engine::RawImage> rawRender;
    STORED() Engine::Ref<Engine::SpriteRenderer> spriteRenderer;
    Engine::Ref<Engine::Sprite> originalSprite;
    Engine::Ref<Engine::Sprite> bluredSprite;
    Engine::Ref<Engine::Texture> originalTex;
    /// The blurred result shown.
    Engine::Ref<Engine::Texture2D> tex;
    RenderMode mode = RenderMode::None;

    void DoBlur();

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void SetUp();
    void ShowOriginal();
};

class SCRIPT(Lua) BlurCG final : public Engine::UIBehaviour {
public:
    /// Divisor of the intermediate size; 0 or less (or not a number) counts as 1.
    STORED() float downSample = 4;
    /// Kept for scripts; the blur does not use it.
    STORED() int iteration = 4;
    Engine::Ref<Engine::RawImage> m_image;
    /// The result shown, "Blur CG RT"; made once, at the first source's size.
    Engine::Ref<Engine::RenderTexture> texture_blur;
    /// The raw image's texture as last seen; shown again when disabled.
    Engine::Ref<Engine::Texture> _textureInLastCheck;

    /// Shows the blurred copy, made again when the raw image's texture changed.
    void Blur();
    /// Makes the blurred copy of the raw image's texture now and shows it.
    void Process();

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
};

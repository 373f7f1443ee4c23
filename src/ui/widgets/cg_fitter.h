// CGFitter: lays the picture on its object (an image or raw image) inside its parent's rectangle,
// keeping the picture's aspect: Fit shows it whole, Cut fills the parent and crops, moved by
// CutOffset. Flip turns it a quarter turn (for pictures drawn sideways).
//
//     fitter:Refit(1, 0, 120, false)     -- Cut, shifted up by 120 of the picture's pixels
//
// It lays out when enabled, on SetDirty and Refit, and in any frame in which the parent's size
// or the picture's texture changed. Nothing happens while it is inactive, without a picture, or
// for a picture of height 0. Belongs to its object. Main thread only.
#pragma once
#include "engine/math/vector.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

class SCRIPT() CGFitter final : public Engine::UIBehaviour {
public:
    enum class SCRIPT() LayoutMode { Fit = 0, Cut = 1 };

    STORED() LayoutMode m_LayoutMode = LayoutMode::Fit;
    STORED() bool m_Flip = false;
    STORED() Engine::Vector2 CutOffset;

    /// Stores the mode (1 Cut, else Fit), the offset and the flip, and lays out at once.
    void Refit(std::int32_t mode, float offsetX, float offsetY, bool flip);
    /// Lays out at once.
    void SetDirty();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Layout();
    Engine::Vector2 ParentSize() const;

    Engine::Vector2 lastParentSize_;
    const Engine::Texture* lastTexture_ = nullptr;
};

// Images that build their own meshes from a sprite:
// - FillImage: a nine-sliced image that fills horizontally from the left or right (fillAmount,
//   fillOrigin), cutting the column that the fill ends in.
// - ImageFilledAndSliced: a three-slice bar of width fillAmount x width anchored at the left,
//   whose end caps shrink equally when the bar is shorter than both together.
// - RepeatImage: count copies of one sprite in a row centred on the rectangle, step = copy width
//   minus m_Spacing (positive spacing overlaps them).
// - CircleImage: a disc of segements rim points whose first showPercent of the rim is grey, for
//   cool-down clocks; pointers hit it only inside the rim.
// All belong to their object, rebuild when the UI rebuilds their graphic, and draw nothing
// (CircleImage) or their base mesh without a sprite. Main thread only.
//
//     local bar = obj:AddComponent(Native.ImageFilledAndSliced)
//     bar.sprite = capsule; bar.type = Native.Engine.Image.Type.Sliced; bar.fillAmount = 0.4
#pragma once
#include "engine/ui/image.h"

#include <array>

/// Emits the quad (min, max) with uv (uvMin, uvMax) in the given colour: corners lower left,
/// upper left, upper right, lower right; triangles (0, 1, 2), (2, 3, 0).
NOSCRIPT void AddUIQuad(Engine::VertexHelper& vh, Engine::Vector2 min, Engine::Vector2 max,
                        Engine::Vector2 uvMin, Engine::Vector2 uvMax, Engine::Color32 color);

class SCRIPT() FillImage final : public Engine::Image {
public:
    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;

private:
    static std::array<Engine::Vector2, 4> s_VertScratch;
    static std::array<Engine::Vector2, 4> s_UVScratch;
};

class SCRIPT() ImageFilledAndSliced final : public Engine::Image {
public:
    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;
};

class SCRIPT() RepeatImage final : public Engine::MaskableGraphic,
                                   public Engine::ILayoutElement,
                                   public Engine::ICanvasRaycastFilter {
public:
    /// Copies drawn; negative values are ignored.
    STORED("m_Count") PROPERTY std::int32_t count() const noexcept { return m_Count; }
    PROPERTY void count(std::int32_t n);
    STORED("m_Sprite") PROPERTY Engine::Ref<Engine::Sprite> sprite() const noexcept { return m_Sprite; }
    PROPERTY void sprite(const Engine::Ref<Engine::Sprite>& s);
    /// Subtracted from the step between copies.
    STORED() float m_Spacing = 0;
    /// Copy 0 at the left (else at the right).
    STORED() bool m_Left2right = true;

    PROPERTY Engine::Ref<Engine::Texture> mainTexture() const override;
    /// Sprite pixels per canvas unit.
    PROPERTY float pixelsPerUnit() const;

    NOSCRIPT void CalculateLayoutInputHorizontal() override {}
    NOSCRIPT void CalculateLayoutInputVertical() override {}
    PROPERTY float minWidth() const override { return 0; }
    PROPERTY float preferredWidth() const override;
    PROPERTY float flexibleWidth() const override { return -1; }
    PROPERTY float minHeight() const override { return 0; }
    PROPERTY float preferredHeight() const override;
    PROPERTY float flexibleHeight() const override { return -1; }
    PROPERTY int layoutPriority() const override { return 0; }
    NOSCRIPT bool IsRaycastLocationValid(Engine::Vector2 screenPoint,
                                         const Engine::Camera* eventCamera) override;
    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;

private:
    /// Sprites with an alpha-split texture draw through a material of their own that reads the
    /// alpha from it ("Kalvet/UI Alpha Split"); a sprite without one leaves it as it is, none
    /// takes it away.
    void UpdateAlphaSplit();
    Engine::Ref<Engine::Sprite> m_Sprite;
    Engine::Ref<Engine::Material> alphaSplit_;
    std::int32_t m_Count = 1;
    mutable float m_CachedReferencePixelsPerUnit = 100;
};

class SCRIPT() CircleImage final : public Engine::Image {
public:
    /// Rim points; below 3 nothing is drawn.
    STORED() PROPERTY std::int32_t segements() const noexcept { return segements_; }
    PROPERTY void segements(std::int32_t n);
    /// 0 to 1: the part of the rim, counter-clockwise from +x, drawn grey.
    STORED() PROPERTY float showPercent() const noexcept { return showPercent_; }
    PROPERTY void showPercent(float p);
    /// Half the rectangle's shorter side, from the last rebuild.
    float radius = 0;
    Engine::Color32 GRAY_COLOR{60, 60, 60, 255};

    /// The centre's colour: white at showPercent 0, GRAY_COLOR at 1.
    Engine::Color32 GetOriginColor() const;
    /// Inside the rim of the last rebuild (the rectangle's own plane).
    NOSCRIPT bool IsRaycastLocationValid(Engine::Vector2 screenPoint,
                                         const Engine::Camera* eventCamera) override;
    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;
    /// The rim points of the last rebuild, for tools and tests.
    NOSCRIPT const std::vector<Engine::Vector3>& RimPoints() const noexcept { return _vertexList; }

private:
    std::vector<Engine::Vector3> _vertexList;
    std::int32_t segements_ = 60;
    float showPercent_ = 0;
};

// Effects on the meshes of images:
// - TileImage: tiles the nine slices of its object's image in the shader instead of with extra
//   quads. It makes the image Tiled and gives it the shared "UI_Default_Tile" material (the app's
//   own when it ships one, else the framework's), and writes into every slice's vertices how often
//   its inner part repeats (uv3), which region it is (normal) and its uv span (tangent).
// - ZWUIImageShadow: a copy of the mesh, drawn under it in `color`, moved by offset x 100 on its
//   upper corners, those corners faded out when `fade`.
// - ZWImageRoundCorner: rounds the corners of its object's graphic through a material made from
//   `_shader` (once), with radius `radial` and edge softness `fade`.
// Each belongs to its object. Main thread only.
#pragma once
#include "engine/graphics/shader.h"
#include "engine/ui/image.h"

#include <vector>

class SCRIPT() TileImage final : public Engine::BaseMeshEffect {
public:
    /// The image on the same object.
    Engine::Ref<Engine::Image> image;
    /// The shared tiling material.
    PROPERTY static Engine::Ref<Engine::Material> tileMat();
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static std::vector<Engine::UIVertex> m_VetexList;
    static Engine::Ref<Engine::Material> m_tileMat;
};

class SCRIPT() ZWUIImageShadow final : public Engine::BaseMeshEffect {
public:
    /// The shadow's upper corners are transparent.
    STORED() bool fade = true;
    STORED() Engine::Color color { 0, 0, 0, 1 };
    /// In hundredths of a canvas unit.
    STORED() Engine::Vector2 offset { 0, 0 };
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

class SCRIPT() ZWImageRoundCorner final : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<Engine::Shader> _shader;
    STORED() Engine::Vector2 imageSize;
    /// Corner radius, as a share of the shorter side.
    STORED() float radial = 0;
    /// Edge softness.
    STORED() float fade = 0.01f;
    /// The material it made, or none.
    Engine::Ref<Engine::Material> _mat;

    /// Writes the values into the material ("_R", "_Fade", "_Aspect", "_SpriteUV").
    void Apply();

protected:
    void OnEnable() override;
};

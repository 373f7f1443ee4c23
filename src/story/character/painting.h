// Painting on meshes, for the dress-design activity. A PaintableTexture sits on a renderer's
// object (a mesh or a skinned mesh): it copies the material's main texture into a render texture
// that the renderer then draws, and brushes paint into it at the UV that a ray hits. A texture with
// a save name keeps its picture in the preference store (as the Base64 text of a PNG) whenever a
// stroke ends, and takes it back when it starts again, after a restart too. A DragPainter paints
// where a finger drags over paintable meshes, seen through a camera; a SmoothDragPainter also
// fills the way between two frames' points with dabs and tells P3dPaintHelper when a stroke that
// began on the mesh ends.
//
//     local t = dress:AddComponent(Native.PaintableTexture); t.saveName = "Dress_01"
//     local brush = camera:AddComponent(Native.SmoothDragPainter)
//     brush.color = Native.Engine.Color(0.9, 0.2, 0.3, 1); brush.radius = 0.04
//     Native.P3dPaintHelper.onPaintOver = function() print("stroke done") end
//
// Hits are found on the CPU against the very vertices that are drawn (a skinned mesh's current
// pose). Painting needs the graphics device; without one nothing is painted or saved.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/math/color.h"
#include "engine/scene/component.h"

#include <string>
#include <vector>

class SCRIPT() PaintableTexture final : public Engine::Component {
public:
    /// The material's texture property that is painted.
    STORED() std::string slot = "_MainTex";
    /// The key of the saved picture in the preference store; empty: never saved.
    STORED() std::string saveName;
    /// The size of the painted texture when the material has no texture of its own.
    STORED() int width = 512;
    STORED() int height = 512;

    /// The texture that is painted (made when the component starts; none without a device).
    PROPERTY Engine::Ref<Engine::RenderTexture> current() const { return target_; }
    /// One dab of colour at uv, radius in UV units, hardness 0 (soft) to 1 (hard edge).
    void PaintAt(Engine::Vector2 uv, Engine::Color color, float radius, float hardness = 0.5f);
    /// Writes the picture to the preference store under saveName, and the store to disk.
    void Save();
    /// Whether something was painted since the last save.
    PROPERTY bool dirty() const noexcept { return dirty_; }

    /// The texture painted last (or started last), which may be none.
    PROPERTY static Engine::Ref<Engine::RenderTexture> Current();
    /// The saved picture of that name as a sprite over its whole texture, pivot in the middle;
    /// none when nothing (or nothing decodable) is saved. FormatError for text that is not Base64.
    static Engine::Ref<Engine::Sprite> GetSprite(const std::string& saveName);
    /// Forgets the saved picture of that name; with save, the store is written at once.
    static void ClearTexture(const std::string& saveName, bool save = true);

    /// The nearest hit of a world ray on any enabled paintable texture's mesh.
    NOSCRIPT static bool Raycast(const Engine::Ray& ray, Engine::Ref<PaintableTexture>& hit,
                                 Engine::Vector2& uv, float& distance);

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool Hit(const Engine::Ray& ray, Engine::Vector2& uv, float& distance);
    void Prepare();
    Engine::Ref<Engine::RenderTexture> target_;
    Engine::Ref<Engine::Material> material_;
    bool dirty_ = false;
    int registryIndex_ = -1;
};

/// Paints with finger 0 while it is down: one dab a frame where its ray meets a paintable mesh.
class SCRIPT() DragPainter : public Engine::Component {
public:
    /// None: the main camera.
    STORED() Engine::Ref<Engine::Camera> camera;
    STORED() Engine::Color color = Engine::Color(1, 0, 0, 1);
    /// In UV units.
    STORED() float radius = 0.03f;
    STORED() float hardness = 0.5f;

protected:
    void OnUpdate() override;
    void OnDisable() override;
    /// A dab at a screen point; whether it met a paintable mesh.
    bool PaintAtScreen(Engine::Vector2 point);
    virtual void OnStroke(Engine::Vector2 point, bool began);
    virtual void OnStrokeEnd();
    void SaveStroke();
    std::vector<Engine::Ref<PaintableTexture>> touched_;
    bool down_ = false;
};

/// A drag painter that fills the way between two points with dabs every `spacing` pixels, and
/// raises P3dPaintHelper.onPaintOver on the frame after a stroke ends, when its first point hit.
class SCRIPT() SmoothDragPainter final : public DragPainter {
public:
    STORED() float spacing = 4;

protected:
    void OnStroke(Engine::Vector2 point, bool began) override;
    void OnStrokeEnd() override;

private:
    Engine::Vector2 last_;
    bool firstHit_ = false;
};

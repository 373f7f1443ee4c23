// Renderers: components that draw something in the scene with materials.
//
// A renderer draws while it is enabled on an active object, for every camera whose culling mask
// holds its object's layer and whose view holds its bounds. Each material slot draws the
// submesh of the same index. Renderers sort by sorting layer, then sorting order, then render
// queue; canvases sort in the same space (SortingLayer values and orders), so a canvas and a
// renderer with the same layer and order compare by queue.
//
// sharedMaterial is the material asset itself; material() gives the renderer its own copy (made
// on the first call) so that a change touches this renderer only. A property block changes values
// for one renderer (or one slot) without any copy.
//
// Components on the renderer's object that also derive from VisibilityListener hear when the
// renderer becomes visible to some camera and when it stops being visible to all (checked
// after each frame's drawing).
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/sprite.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <string>
#include <vector>

namespace Engine {

class AppManifest;
class Sprite;
class Camera;

enum class SCRIPT() ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class VisibilityListener {
public:
    virtual ~VisibilityListener() = default;
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
};

/// Named sorting layers, back to front. "Default" always exists with id 0 and value 0; the app
/// names the others in its app.json ("sortingLayers": ["Background", "Default", "Effects"]), and
/// each sorts by its place: those before Default have negative values. A name that is no
/// sorting layer means Default: a renderer or canvas given one draws on Default.
class SCRIPT() SortingLayer {
public:
    /// Adds a layer in front of the others (or returns the id of an existing one of that name).
    static int Add(const std::string& name);
    static int NameToID(std::string_view name); ///< 0 when unknown
    static std::string IDToName(int id);        ///< "" when unknown
    /// The position that sorts; unknown ids sort as Default.
    static int GetLayerValueFromID(int id);
    /// The names, back to front.
    PROPERTY static std::vector<std::string> layers();
    /// Names the layers 6 to 31 and the sorting layers as the app's manifest says, in place of
    /// what an earlier app named. Runs by itself whenever a manifest becomes the current one;
    /// the packer calls it for the app that it packs, whose templates name them.
    NOSCRIPT static void UseNamesOf(const AppManifest& app);
};

class SCRIPT() Renderer : public Component {
public:
    ~Renderer() override;

    PROPERTY Ref<Material> sharedMaterial() const;
    PROPERTY void sharedMaterial(const Ref<Material>& m);
    STORED() PROPERTY const std::vector<Ref<Material>>& sharedMaterials() const noexcept {
        return materials_;
    }
    PROPERTY void sharedMaterials(std::vector<Ref<Material>> list);
    /// The renderer's own copy of slot 0, made on first call (none when the slot is empty).
    PROPERTY Ref<Material> material();
    PROPERTY void material(const Ref<Material>& m) { sharedMaterial(m); }
    /// Own copies of every slot.
    PROPERTY std::vector<Ref<Material>> materials();
    PROPERTY void materials(std::vector<Ref<Material>> list) { sharedMaterials(std::move(list)); }

    /// For every slot; none or an empty block clears every block.
    void SetPropertyBlock(const Ref<MaterialPropertyBlock>& block);
    /// For one slot; none or an empty block clears that slot's.
    void SetPropertyBlock(const Ref<MaterialPropertyBlock>& block, int materialIndex);
    /// Copies the block for every slot (or of one slot) into dest; empty when none is set.
    void GetPropertyBlock(const Ref<MaterialPropertyBlock>& dest) const;
    void GetPropertyBlock(const Ref<MaterialPropertyBlock>& dest, int materialIndex) const;
    bool HasPropertyBlock() const noexcept;

    PROPERTY int sortingLayerID() const noexcept { return sortingLayer_; }
    PROPERTY void sortingLayerID(int id) noexcept { sortingLayer_ = id; }
    STORED() PROPERTY std::string sortingLayerName() const { return SortingLayer::IDToName(sortingLayer_); }
    PROPERTY void sortingLayerName(std::string_view name) { sortingLayer_ = SortingLayer::NameToID(name); }
    STORED() PROPERTY int sortingOrder() const noexcept { return sortingOrder_; }
    PROPERTY void sortingOrder(int order) noexcept { sortingOrder_ = order; }
    STORED() PROPERTY std::uint32_t renderingLayerMask() const noexcept { return renderingLayers_; }
    PROPERTY void renderingLayerMask(std::uint32_t m) noexcept { renderingLayers_ = m; }
    STORED() PROPERTY ShadowCastingMode shadowCastingMode() const noexcept { return shadowCasting_; }
    PROPERTY void shadowCastingMode(ShadowCastingMode m) noexcept { shadowCasting_ = m; }
    STORED() PROPERTY bool receiveShadows() const noexcept { return receiveShadows_; }
    PROPERTY void receiveShadows(bool on) noexcept { receiveShadows_ = on; }
    PROPERTY bool forceRenderingOff() const noexcept { return forceOff_; }
    PROPERTY void forceRenderingOff(bool on) noexcept { forceOff_ = on; }

    /// Which of the scene's lightmaps (LightmapSettings::lightmaps) lights this renderer; -1 (or
    /// an index the list lacks): none. Shaders that read lightmaps (Kalvet/Lit) then take their
    /// light from it through the mesh's second UV set instead of the lights.
    STORED() PROPERTY int lightmapIndex() const noexcept { return lightmapIndex_; }
    PROPERTY void lightmapIndex(int index);
    /// Where the second UV set lies in the lightmap: scale x, scale y, offset x, offset y.
    STORED() PROPERTY Vector4 lightmapScaleOffset() const noexcept { return lightmapScaleOffset_; }
    PROPERTY void lightmapScaleOffset(Vector4 scaleOffset);
    /// Gives the shaders the lightmap in force; the lightmap list calls it when it changes.
    NOSCRIPT void RefreshLightmap();

    /// Seen by at least one camera in the last frame drawn.
    PROPERTY bool isVisible() const noexcept { return visible_; }
    /// The world box around what it draws.
    PROPERTY Bounds bounds() const;
    PROPERTY virtual Bounds localBounds() const;

    // For the renderer.
    NOSCRIPT virtual Mesh* DrawnMesh() = 0;
    /// Whether the slot's draw stays out of the capture slot's picture (a popup's UI).
    NOSCRIPT virtual bool LeftOutOfCapture(int slot) const {
        (void)slot;
        return false;
    }
    /// The bone matrices of a renderer drawn by a shader's skinned variant (into the renderer's
    /// space), for this frame; null for every other renderer.
    NOSCRIPT virtual const Matrix4x4* SkinMatrices(int& count) {
        count = 0;
        return nullptr;
    }
    /// The block of a slot: the slot's own, else the one for every slot; null when none.
    NOSCRIPT const PropertySheet* BlockFor(int slot) const noexcept;
    NOSCRIPT void NoteSeen(std::int64_t frame) noexcept { seenFrame_ = frame; }
    /// Raises the visibility notices after a frame's drawing.
    NOSCRIPT void UpdateVisibility(std::int64_t frame);
    NOSCRIPT int registryIndex = -1;

protected:
    Renderer() = default;
    void OnEnable() override;
    void OnDisable() override;
    /// Values that the renderer itself sets under the blocks (a sprite's texture and colour).
    PropertySheet ownValues_;
    /// Rebuilds what BlockFor gives after a block or ownValues_ changed.
    void RebuildBlocks();

private:
    std::vector<Ref<Material>> materials_;
    std::vector<bool> owned_;
    PropertySheet allSlots_;
    std::vector<PropertySheet> perSlot_;
    PropertySheet mergedAll_;
    std::vector<PropertySheet> merged_;
    int sortingLayer_ = 0, sortingOrder_ = 0;
    std::uint32_t renderingLayers_ = 1;
    ShadowCastingMode shadowCasting_ = ShadowCastingMode::On;
    bool receiveShadows_ = true;
    bool forceOff_ = false;
    bool visible_ = false;
    int lightmapIndex_ = -1;
    Vector4 lightmapScaleOffset_{1, 1, 0, 0};
    bool lightmapShown_ = false;
    std::int64_t seenFrame_ = -1;
};

/// Holds the mesh that a MeshRenderer on the same object draws.
class SCRIPT() MeshFilter final : public Component {
public:
    STORED() PROPERTY Ref<Mesh> sharedMesh() const noexcept { return mesh_; }
    PROPERTY void sharedMesh(const Ref<Mesh>& m) noexcept { mesh_ = m; }
    /// The filter's own copy of the mesh, made on first call.
    PROPERTY Ref<Mesh> mesh();
    PROPERTY void mesh(const Ref<Mesh>& m) noexcept { mesh_ = m, owned_ = false; }

private:
    Ref<Mesh> mesh_;
    bool owned_ = false;
};

class SCRIPT() MeshRenderer final : public Renderer {
public:
    using Requires = std::tuple<MeshFilter>;
    NOSCRIPT Mesh* DrawnMesh() override;

protected:
    void OnCreate() override;

private:
    Ref<MeshFilter> filter_;
};

/// Draws a sprite as a quad in the object's x-y plane, tinted by color. Without a material of
/// its own it uses the stock "Kalvet/Sprite" material, which blends by alpha.
class SCRIPT() SpriteRenderer final : public Renderer {
public:
    SpriteRenderer();
    STORED() PROPERTY Ref<Sprite> sprite() const noexcept { return sprite_; }
    PROPERTY void sprite(const Ref<Sprite>& s);
    STORED() PROPERTY Color color() const noexcept { return color_; }
    PROPERTY void color(Color c);
    STORED() PROPERTY bool flipX() const noexcept { return flipX_; }
    PROPERTY void flipX(bool on);
    STORED() PROPERTY bool flipY() const noexcept { return flipY_; }
    PROPERTY void flipY(bool on);
    NOSCRIPT Mesh* DrawnMesh() override;

private:
    void Rebuild();
    Ref<Sprite> sprite_;
    Color color_ = Color::white();
    bool flipX_ = false, flipY_ = false;
    bool dirty_ = true;
    Ref<Mesh> quad_;
};

namespace Internal {
/// Every enabled renderer, for the renderer's culling.
const std::vector<Renderer*>& AllRenderers() noexcept;
} // namespace Internal

} // namespace Engine

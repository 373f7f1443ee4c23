// Graphics: drawing outside cameras — copies between textures, full-screen passes, meshes now —
// and the frame's drawing, which the device runs from the frame loop.
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/render_texture.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"

namespace Engine {

class Mesh;

class SCRIPT() Graphics {
public:
    /// Draws source over dest (none: the screen) through material's pass (-1: every pass in
    /// order; no material: a plain copy), with source bound as "_MainTex". Source and dest may be
    /// the same texture.
    static void Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest,
                     const Ref<Material>& material = nullptr, int pass = -1);
    /// Copies every pixel; sizes must match (ArgumentError). Into a Texture2D the pixels also land
    /// in its readable copy.
    static void CopyTexture(const Ref<Texture>& source, const Ref<Texture>& dest);
    /// Copies a block of source to (destX, destY) of dest; the block must lie inside both.
    static void CopyTexture(const Ref<Texture>& source, const RectInt& block, const Ref<Texture>& dest,
                            int destX, int destY);
    /// Draws a mesh at once into RenderTexture::active() (or the screen) with the current view
    /// and projection (those of the last camera drawn, or set by SetViewProjection).
    static void DrawMeshNow(const Ref<Mesh>& mesh, const Matrix4x4& matrix, const Ref<Material>& material,
                            int pass = 0, int submesh = 0);
    static void SetViewProjection(const Matrix4x4& view, const Matrix4x4& projection);

    /// Draws every camera into its target and the screen; the device calls it each frame.
    NOSCRIPT static void RenderFrame();
    /// How many draw calls the last RenderFrame made (tests and benchmarks).
    PROPERTY static int drawCalls() noexcept;
    /// How many times the last RenderFrame set up a program, material, property block or pass:
    /// the draws that could not join the one before.
    PROPERTY static int batches() noexcept;
};

} // namespace Engine

// What the pipeline's files share. Internal to src/engine/graphics.
#pragma once
#include "engine/graphics/gl_api.h"
#include "engine/graphics/material.h"
#include "engine/graphics/render_pipeline.h"

namespace Engine::Internal {

/// Draws a full-screen triangle with material (none: a copy) into the bound target, source as
/// "_MainTex"; pass -1 draws every pass.
void DrawFullScreen(Texture* source, Material* material, int pass, const PropertySheet* extra = nullptr);
/// Binds a render texture (none: the screen) for drawing with a full viewport; false when it
/// cannot be made.
bool BindDrawTarget(RenderTexture* rt);
/// Sets the renderer's per-camera uniforms.
void SetViewGlobals(const Matrix4x4& view, const Matrix4x4& projection, Vector3 cameraPos, int width,
                    int height, float nearPlane, float farPlane);
/// One mesh draw with full state, outside the sorted lists.
void DrawMeshWith(Mesh& mesh, const Matrix4x4& matrix, Material& material, int pass, int submesh,
                  const PropertySheet* block);
void CountDraw() noexcept;
void RenderSingleCamera(Camera& camera);
void FrameEnded();

} // namespace Engine::Internal

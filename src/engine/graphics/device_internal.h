// What the renderer's files share about the device. Internal to src/engine/graphics.
#pragma once
#include "engine/graphics/gl_api.h"
#include "engine/graphics/gpu_resource.h"

namespace Engine::Internal {

/// The screen image: a framebuffer of Screen's size with colour, depth and stencil, rebuilt only
/// when the size changes.
GLuint ScreenFramebuffer();
GLuint ScreenColorTexture();
/// While fbo is not 0, ScreenFramebuffer gives it instead: a frame drawn again elsewhere.
void RedirectScreen(GLuint fbo);
void ReleaseScreenTarget();
/// How many times the screen image was made (an unchanged size makes it once).
int ScreenRebuilds();

/// Called by the device after it opened and before it closes.
void InstallFrameHooks();
void RemoveFrameHooks();
/// Reads the window's notices: quit, focus.
void PumpWindowEvents();

} // namespace Engine::Internal

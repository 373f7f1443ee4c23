// The OpenGL ES 3 interface and the renderer's cache of device state. Internal to
// src/engine/graphics: no other folder includes a GL header or calls GL.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GLES3/gl32.h>
// The extensions need the core header first.
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <string>

namespace Engine::Gl {

/// Reads the device's error flags; each error is recorded (GraphicsDevice::TakeErrors) and
/// logged with where it was found.
void Check(const char* where);
/// Records an error found another way (the debug output of the driver).
void RecordError(std::string text);

/// Fixed-function state as the renderer sets it; compared before each change so that drawing an
/// unchanged scene makes no redundant calls.
struct RasterState {
    bool blend = false;
    GLenum srcRgb = GL_ONE, dstRgb = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
    GLenum blendOp = GL_FUNC_ADD;
    bool depthTest = true;
    GLenum depthFunc = GL_LEQUAL;
    bool depthWrite = true;
    bool cull = true;
    GLenum cullFace = GL_BACK;
    bool colorWrite[4] = {true, true, true, true};
    bool stencil = false;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilRef = 0;
    GLuint stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    GLenum stencilFail = GL_KEEP, stencilZFail = GL_KEEP, stencilPass = GL_KEEP;
    float offsetFactor = 0, offsetUnits = 0;
    bool operator==(const RasterState&) const = default;
};

void UseProgram(GLuint program);
void BindVertexArray(GLuint vao);
void BindFramebuffer(GLuint fbo);
GLuint CurrentFramebuffer();
void Viewport(int x, int y, int w, int h);
void Scissor(bool on, int x = 0, int y = 0, int w = 0, int h = 0);
/// Whether the scissor is on, with its rectangle in `rect` (x, y, w, h).
bool ScissorBox(int rect[4]);
void ApplyRaster(const RasterState& s);
/// Binds a texture to a unit; target GL_TEXTURE_2D or GL_TEXTURE_3D.
void BindTexture(int unit, GLenum target, GLuint texture);
/// Forgets a texture that is being deleted so that its name is never assumed bound.
void ForgetTexture(GLuint texture);
void ForgetProgram(GLuint program);
void ForgetFramebuffer(GLuint fbo);
void ForgetVertexArray(GLuint vao);
/// Clears the bound target inside the current scissor; the write masks that the clear needs are
/// switched on (and stay on in the cache).
void Clear(bool color, bool depth, bool stencil, const float rgba[4], float depthValue = 1,
           int stencilValue = 0);
/// Forgets every cached value (after a context is made or the driver's state is unknown).
void ResetCache();

} // namespace Engine::Gl

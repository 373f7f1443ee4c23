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

namespace Engine::Gl {
/// Every call that the engine makes into the device's interface, and the read-backs among them:
/// tests compare the calls of two frames (see Internal::GlCalls).
extern std::uint64_t callCount;
extern std::uint64_t readBackCount;
} // namespace Engine::Gl

// Each interface function that the engine calls is counted on its way to the driver.
#define KALVET_GL_COUNTED(f, ...) (++::Engine::Gl::callCount, f(__VA_ARGS__))
#define glActiveTexture(...) KALVET_GL_COUNTED(glActiveTexture, __VA_ARGS__)
#define glAttachShader(...) KALVET_GL_COUNTED(glAttachShader, __VA_ARGS__)
#define glBindBuffer(...) KALVET_GL_COUNTED(glBindBuffer, __VA_ARGS__)
#define glBindBufferBase(...) KALVET_GL_COUNTED(glBindBufferBase, __VA_ARGS__)
#define glBindFramebuffer(...) KALVET_GL_COUNTED(glBindFramebuffer, __VA_ARGS__)
#define glBindRenderbuffer(...) KALVET_GL_COUNTED(glBindRenderbuffer, __VA_ARGS__)
#define glBindTexture(...) KALVET_GL_COUNTED(glBindTexture, __VA_ARGS__)
#define glBindVertexArray(...) KALVET_GL_COUNTED(glBindVertexArray, __VA_ARGS__)
#define glBlendEquation(...) KALVET_GL_COUNTED(glBlendEquation, __VA_ARGS__)
#define glBlendFuncSeparate(...) KALVET_GL_COUNTED(glBlendFuncSeparate, __VA_ARGS__)
#define glBlitFramebuffer(...) KALVET_GL_COUNTED(glBlitFramebuffer, __VA_ARGS__)
#define glBufferData(...) KALVET_GL_COUNTED(glBufferData, __VA_ARGS__)
#define glBufferSubData(...) KALVET_GL_COUNTED(glBufferSubData, __VA_ARGS__)
#define glCheckFramebufferStatus(...) KALVET_GL_COUNTED(glCheckFramebufferStatus, __VA_ARGS__)
#define glClear(...) KALVET_GL_COUNTED(glClear, __VA_ARGS__)
#define glClearColor(...) KALVET_GL_COUNTED(glClearColor, __VA_ARGS__)
#define glClearDepthf(...) KALVET_GL_COUNTED(glClearDepthf, __VA_ARGS__)
#define glClearStencil(...) KALVET_GL_COUNTED(glClearStencil, __VA_ARGS__)
#define glColorMask(...) KALVET_GL_COUNTED(glColorMask, __VA_ARGS__)
#define glCompileShader(...) KALVET_GL_COUNTED(glCompileShader, __VA_ARGS__)
#define glCreateProgram(...) KALVET_GL_COUNTED(glCreateProgram, __VA_ARGS__)
#define glCreateShader(...) KALVET_GL_COUNTED(glCreateShader, __VA_ARGS__)
#define glCullFace(...) KALVET_GL_COUNTED(glCullFace, __VA_ARGS__)
#define glDeleteBuffers(...) KALVET_GL_COUNTED(glDeleteBuffers, __VA_ARGS__)
#define glDeleteFramebuffers(...) KALVET_GL_COUNTED(glDeleteFramebuffers, __VA_ARGS__)
#define glDeleteProgram(...) KALVET_GL_COUNTED(glDeleteProgram, __VA_ARGS__)
#define glDeleteRenderbuffers(...) KALVET_GL_COUNTED(glDeleteRenderbuffers, __VA_ARGS__)
#define glDeleteShader(...) KALVET_GL_COUNTED(glDeleteShader, __VA_ARGS__)
#define glDeleteTextures(...) KALVET_GL_COUNTED(glDeleteTextures, __VA_ARGS__)
#define glDeleteVertexArrays(...) KALVET_GL_COUNTED(glDeleteVertexArrays, __VA_ARGS__)
#define glDepthFunc(...) KALVET_GL_COUNTED(glDepthFunc, __VA_ARGS__)
#define glDepthMask(...) KALVET_GL_COUNTED(glDepthMask, __VA_ARGS__)
#define glDisable(...) KALVET_GL_COUNTED(glDisable, __VA_ARGS__)
#define glDisableVertexAttribArray(...) KALVET_GL_COUNTED(glDisableVertexAttribArray, __VA_ARGS__)
#define glDrawBuffers(...) KALVET_GL_COUNTED(glDrawBuffers, __VA_ARGS__)
#define glDrawElements(...) KALVET_GL_COUNTED(glDrawElements, __VA_ARGS__)
#define glDrawElementsInstanced(...) KALVET_GL_COUNTED(glDrawElementsInstanced, __VA_ARGS__)
#define glEnable(...) KALVET_GL_COUNTED(glEnable, __VA_ARGS__)
#define glEnableVertexAttribArray(...) KALVET_GL_COUNTED(glEnableVertexAttribArray, __VA_ARGS__)
#define glFinish(...) KALVET_GL_COUNTED(glFinish, __VA_ARGS__)
#define glFramebufferRenderbuffer(...) KALVET_GL_COUNTED(glFramebufferRenderbuffer, __VA_ARGS__)
#define glFramebufferTexture2D(...) KALVET_GL_COUNTED(glFramebufferTexture2D, __VA_ARGS__)
#define glFrontFace(...) KALVET_GL_COUNTED(glFrontFace, __VA_ARGS__)
#define glGenBuffers(...) KALVET_GL_COUNTED(glGenBuffers, __VA_ARGS__)
#define glGenFramebuffers(...) KALVET_GL_COUNTED(glGenFramebuffers, __VA_ARGS__)
#define glGenRenderbuffers(...) KALVET_GL_COUNTED(glGenRenderbuffers, __VA_ARGS__)
#define glGenTextures(...) KALVET_GL_COUNTED(glGenTextures, __VA_ARGS__)
#define glGenVertexArrays(...) KALVET_GL_COUNTED(glGenVertexArrays, __VA_ARGS__)
#define glGenerateMipmap(...) KALVET_GL_COUNTED(glGenerateMipmap, __VA_ARGS__)
#define glGetActiveUniform(...) KALVET_GL_COUNTED(glGetActiveUniform, __VA_ARGS__)
#define glGetError(...) KALVET_GL_COUNTED(glGetError, __VA_ARGS__)
#define glGetIntegerv(...) KALVET_GL_COUNTED(glGetIntegerv, __VA_ARGS__)
#define glGetInternalformativ(...) KALVET_GL_COUNTED(glGetInternalformativ, __VA_ARGS__)
#define glGetProgramInfoLog(...) KALVET_GL_COUNTED(glGetProgramInfoLog, __VA_ARGS__)
#define glGetProgramiv(...) KALVET_GL_COUNTED(glGetProgramiv, __VA_ARGS__)
#define glGetShaderInfoLog(...) KALVET_GL_COUNTED(glGetShaderInfoLog, __VA_ARGS__)
#define glGetShaderiv(...) KALVET_GL_COUNTED(glGetShaderiv, __VA_ARGS__)
#define glGetString(...) KALVET_GL_COUNTED(glGetString, __VA_ARGS__)
#define glGetStringi(...) KALVET_GL_COUNTED(glGetStringi, __VA_ARGS__)
#define glGetUniformBlockIndex(...) KALVET_GL_COUNTED(glGetUniformBlockIndex, __VA_ARGS__)
#define glGetUniformLocation(...) KALVET_GL_COUNTED(glGetUniformLocation, __VA_ARGS__)
#define glLinkProgram(...) KALVET_GL_COUNTED(glLinkProgram, __VA_ARGS__)
#define glPixelStorei(...) KALVET_GL_COUNTED(glPixelStorei, __VA_ARGS__)
#define glPolygonOffset(...) KALVET_GL_COUNTED(glPolygonOffset, __VA_ARGS__)
#define glReadBuffer(...) KALVET_GL_COUNTED(glReadBuffer, __VA_ARGS__)
#define glReadPixels(...) (++::Engine::Gl::readBackCount, KALVET_GL_COUNTED(glReadPixels, __VA_ARGS__))
#define glRenderbufferStorage(...) KALVET_GL_COUNTED(glRenderbufferStorage, __VA_ARGS__)
#define glRenderbufferStorageMultisample(...) KALVET_GL_COUNTED(glRenderbufferStorageMultisample, __VA_ARGS__)
#define glScissor(...) KALVET_GL_COUNTED(glScissor, __VA_ARGS__)
#define glShaderSource(...) KALVET_GL_COUNTED(glShaderSource, __VA_ARGS__)
#define glStencilFunc(...) KALVET_GL_COUNTED(glStencilFunc, __VA_ARGS__)
#define glStencilMask(...) KALVET_GL_COUNTED(glStencilMask, __VA_ARGS__)
#define glStencilOp(...) KALVET_GL_COUNTED(glStencilOp, __VA_ARGS__)
#define glTexImage2D(...) KALVET_GL_COUNTED(glTexImage2D, __VA_ARGS__)
#define glTexImage3D(...) KALVET_GL_COUNTED(glTexImage3D, __VA_ARGS__)
#define glTexParameterf(...) KALVET_GL_COUNTED(glTexParameterf, __VA_ARGS__)
#define glTexParameteri(...) KALVET_GL_COUNTED(glTexParameteri, __VA_ARGS__)
#define glTexStorage2D(...) KALVET_GL_COUNTED(glTexStorage2D, __VA_ARGS__)
#define glTexSubImage2D(...) KALVET_GL_COUNTED(glTexSubImage2D, __VA_ARGS__)
#define glUniform1f(...) KALVET_GL_COUNTED(glUniform1f, __VA_ARGS__)
#define glUniform1fv(...) KALVET_GL_COUNTED(glUniform1fv, __VA_ARGS__)
#define glUniform1i(...) KALVET_GL_COUNTED(glUniform1i, __VA_ARGS__)
#define glUniform2f(...) KALVET_GL_COUNTED(glUniform2f, __VA_ARGS__)
#define glUniform3f(...) KALVET_GL_COUNTED(glUniform3f, __VA_ARGS__)
#define glUniform4f(...) KALVET_GL_COUNTED(glUniform4f, __VA_ARGS__)
#define glUniform4fv(...) KALVET_GL_COUNTED(glUniform4fv, __VA_ARGS__)
#define glUniformBlockBinding(...) KALVET_GL_COUNTED(glUniformBlockBinding, __VA_ARGS__)
#define glUniformMatrix3fv(...) KALVET_GL_COUNTED(glUniformMatrix3fv, __VA_ARGS__)
#define glUniformMatrix4fv(...) KALVET_GL_COUNTED(glUniformMatrix4fv, __VA_ARGS__)
#define glUseProgram(...) KALVET_GL_COUNTED(glUseProgram, __VA_ARGS__)
#define glVertexAttrib4f(...) KALVET_GL_COUNTED(glVertexAttrib4f, __VA_ARGS__)
#define glVertexAttribPointer(...) KALVET_GL_COUNTED(glVertexAttribPointer, __VA_ARGS__)
#define glViewport(...) KALVET_GL_COUNTED(glViewport, __VA_ARGS__)

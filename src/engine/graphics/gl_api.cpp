/*
 * Sits between the renderer and OpenGL ES, remembering in one shared cache what was last sent so
 * that a request matching it costs no driver call. The bind and state functions compare their
 * arguments with that cache, then update it and call GL. The cache holds true only while changes
 * to this state go through these functions and a deleted object is reported to its Forget
 * function. Clear goes through ApplyRaster to open the write masks it needs, and ResetCache
 * returns to the starting values, after which the next ApplyRaster sends its state in full.
 */
#include "engine/graphics/gl_api.h"

#include "engine/graphics/graphics_device.h"

#include <fmt/format.h>

namespace Engine::Gl {

// Raised by the counting macros just before the driver call, so a request that the cache filters
// out is not counted.
std::uint64_t callCount = 0;
std::uint64_t readBackCount = 0;

namespace {
struct Cache {
    GLuint program = 0, vao = 0, fbo = 0;
    // No valid viewport has a negative size, so the first Viewport call always reaches the driver.
    int vp[4] = {-1, -1, -1, -1};
    bool scissor = false;
    int sc[4] = {0, 0, 0, 0};
    RasterState raster;
    // While false, `raster` holds mere defaults and ApplyRaster compares nothing against it.
    bool rasterKnown = false;
    GLuint textures[32] = {};
    GLenum targets[32] = {};
    int activeUnit = -1;
};
Cache g;

const char* ErrorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "unknown GL error";
    }
}

void Enable(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}
} // namespace

void Check(const char* where) {
    // GL can hold several error flags and each glGetError returns and clears one. The limit of 8
    // ends the loop even if the driver keeps reporting errors.
    for (int i = 0; i < 8; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) return;
        RecordError(fmt::format("{} (0x{:04x}) in {}", ErrorName(e), static_cast<unsigned>(e), where));
    }
}

void RecordError(std::string text) {
    GraphicsDevice::NoteError(std::move(text));
}

void UseProgram(GLuint program) {
    if (g.program == program) return;
    g.program = program;
    glUseProgram(program);
}

void BindVertexArray(GLuint vao) {
    if (g.vao == vao) return;
    g.vao = vao;
    glBindVertexArray(vao);
}

void BindFramebuffer(GLuint fbo) {
    if (g.fbo == fbo) return;
    g.fbo = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

// Answers from the cache without a query to the driver.
GLuint CurrentFramebuffer() {
    return g.fbo;
}

void Viewport(int x, int y, int w, int h) {
    if (g.vp[0] == x && g.vp[1] == y && g.vp[2] == w && g.vp[3] == h) return;
    g.vp[0] = x, g.vp[1] = y, g.vp[2] = w, g.vp[3] = h;
    glViewport(x, y, w, h);
}

void Scissor(bool on, int x, int y, int w, int h) {
    if (on != g.scissor) {
        g.scissor = on;
        Enable(GL_SCISSOR_TEST, on);
    }
    // Switching off leaves the stored rectangle alone, so switching on again with the same one
    // sends only the enable.
    if (on && (g.sc[0] != x || g.sc[1] != y || g.sc[2] != w || g.sc[3] != h)) {
        g.sc[0] = x, g.sc[1] = y, g.sc[2] = w, g.sc[3] = h;
        glScissor(x, y, w, h);
    }
}

bool ScissorBox(int rect[4]) {
    for (int i = 0; i < 4; ++i) rect[i] = g.sc[i];
    return g.scissor;
}

void ApplyRaster(const RasterState& s) {
    RasterState& c = g.raster;
    bool all = !g.rasterKnown;
    if (all || s.blend != c.blend) Enable(GL_BLEND, s.blend);
    // Blend factors are not sent while blending is off, yet line by line the cache still takes
    // them over. Going from off to on therefore resends them even if they compare equal: on with
    // A, off with B, on with B must still send B.
    if (s.blend && (all || s.srcRgb != c.srcRgb || s.dstRgb != c.dstRgb || s.srcAlpha != c.srcAlpha ||
                    s.dstAlpha != c.dstAlpha || !c.blend))
        glBlendFuncSeparate(s.srcRgb, s.dstRgb, s.srcAlpha, s.dstAlpha);
    if (s.blend && (all || s.blendOp != c.blendOp || !c.blend)) glBlendEquation(s.blendOp);
    if (all || s.depthTest != c.depthTest) Enable(GL_DEPTH_TEST, s.depthTest);
    if (all || s.depthFunc != c.depthFunc) glDepthFunc(s.depthFunc);
    if (all || s.depthWrite != c.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (all || s.cull != c.cull) Enable(GL_CULL_FACE, s.cull);
    if (all || s.cullFace != c.cullFace) glCullFace(s.cullFace);
    if (all || s.colorWrite[0] != c.colorWrite[0] || s.colorWrite[1] != c.colorWrite[1] ||
        s.colorWrite[2] != c.colorWrite[2] || s.colorWrite[3] != c.colorWrite[3])
        glColorMask(s.colorWrite[0], s.colorWrite[1], s.colorWrite[2], s.colorWrite[3]);
    if (all || s.stencil != c.stencil) Enable(GL_STENCIL_TEST, s.stencil);
    if (all || s.stencilFunc != c.stencilFunc || s.stencilRef != c.stencilRef ||
        s.stencilReadMask != c.stencilReadMask)
        glStencilFunc(s.stencilFunc, s.stencilRef, s.stencilReadMask);
    if (all || s.stencilWriteMask != c.stencilWriteMask) glStencilMask(s.stencilWriteMask);
    if (all || s.stencilFail != c.stencilFail || s.stencilZFail != c.stencilZFail ||
        s.stencilPass != c.stencilPass)
        glStencilOp(s.stencilFail, s.stencilZFail, s.stencilPass);
    // A zero factor and zero units mean offset off. Re-enabling needs no extra test as blending
    // does, because the cached zeros differ from any values that turn it on.
    bool offset = s.offsetFactor != 0 || s.offsetUnits != 0;
    bool wasOffset = c.offsetFactor != 0 || c.offsetUnits != 0;
    if (all || offset != wasOffset) Enable(GL_POLYGON_OFFSET_FILL, offset);
    if (offset && (all || s.offsetFactor != c.offsetFactor || s.offsetUnits != c.offsetUnits))
        glPolygonOffset(s.offsetFactor, s.offsetUnits);
    c = s;
    g.rasterKnown = true;
}

void BindTexture(int unit, GLenum target, GLuint texture) {
    // A unit outside 0 to 31 has no cache slot; the call is ignored and the active unit stays.
    if (unit < 0 || unit >= 32) return;
    // The unit becomes active even when it holds the texture already: callers that upload
    // (glTexImage2D) act on the active unit's binding.
    if (g.activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        g.activeUnit = unit;
    }
    if (g.textures[unit] == texture && g.targets[unit] == target) return;
    // A unit holds one binding per target: drop the other target's so the cache stays exact.
    if (g.targets[unit] != 0 && g.targets[unit] != target && g.textures[unit] != 0)
        glBindTexture(g.targets[unit], 0);
    // For example, if unit 3 holds 2D texture 5 and 3D texture 7 is bound, the 2D binding is set
    // to 0 first, then 7 is bound.
    glBindTexture(target, texture);
    g.textures[unit] = texture;
    g.targets[unit] = target;
}

// GL may hand out a deleted name again, and a stale entry would make BindTexture skip the new
// texture. One texture can sit in several units, so the whole table is searched.
void ForgetTexture(GLuint texture) {
    for (int i = 0; i < 32; ++i)
        if (g.textures[i] == texture) g.textures[i] = 0, g.targets[i] = 0;
    // The driver unbinds a deleted texture from every unit; the active unit stays as it was.
}

void ForgetProgram(GLuint program) {
    if (g.program == program) g.program = 0;
}

// GL falls back to framebuffer 0 when the bound one is deleted, and the cache follows.
void ForgetFramebuffer(GLuint fbo) {
    if (g.fbo == fbo) g.fbo = 0;
}

void ForgetVertexArray(GLuint vao) {
    if (g.vao == vao) g.vao = 0;
}

void Clear(bool color, bool depth, bool stencil, const float rgba[4], float depthValue, int stencilValue) {
    GLbitfield bits = 0;
    // Must be a copy: changing the cached state itself would hide the difference from ApplyRaster,
    // and the masks would never be sent.
    RasterState s = g.raster;
    if (color) {
        bits |= GL_COLOR_BUFFER_BIT;
        s.colorWrite[0] = s.colorWrite[1] = s.colorWrite[2] = s.colorWrite[3] = true;
        // `rgba` is read only here, when colour is cleared.
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if (depth) {
        bits |= GL_DEPTH_BUFFER_BIT;
        s.depthWrite = true;
        glClearDepthf(depthValue);
    }
    if (stencil) {
        bits |= GL_STENCIL_BUFFER_BIT;
        s.stencilWriteMask = 0xFF;
        glClearStencil(stencilValue);
    }
    if (!bits) return;
    // glClear obeys the write masks, so they have to be open before it runs.
    ApplyRaster(s);
    glClear(bits);
}

void ResetCache() {
    g = Cache{};
}

} // namespace Engine::Gl

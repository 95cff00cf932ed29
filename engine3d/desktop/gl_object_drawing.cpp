// One sub-mesh through OpenGL vertex arrays: upload to the mesh's buffer
// objects when the driver has them (else arrays straight from memory), one
// or two texture units (or the dot3 and cel set-ups of the special light),
// the draw, the cel outline, and the state put back as it was.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "engine3d/desktop/gl_draw_backend.h"
#include "engine3d/draw_backend.h"
#include "engine3d/draw_effects.h"
#include "engine3d/mesh.h"
#include "media/desktop/gl_entry_points.h"
#include "media/desktop/opengl_rainbows.h"

namespace {

constexpr GLsizei kStride = static_cast<GLsizei>(sizeof(MeshVertex));

// The texture of a bound sprite: from the table when the draw has one, else
// the sprite's plain or mip-mapped texture. Numbers outside give none.
GLuint SpriteTexture(const OpenGLRainbows& renderer, const MeshDrawCall& call, int32_t sprite) {
    if (call.table) return sprite < call.tableCount ? call.table[sprite] : 0;
    if (!OpenGLRainbows::IsSpriteSlot(sprite)) return 0;
    const SpriteRecord& record = renderer.sprites[sprite];
    return renderer.boundTwin == 1 ? record.twinTexture : record.texture;
}

void SelectUnit(int unit) {
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (gl.glActiveTextureARB) gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

// Uploads the source into the mesh's buffer and binds it; the array
// pointers are then offsets into it.
void BindVertexBuffer(const MeshDrawCall& call) {
    uint32_t& name = call.staticSource ? call.mesh->staticBuffer : call.mesh->streamBuffer;
    const ptrdiff_t size = static_cast<ptrdiff_t>(call.count) * kStride;
    const GLenum usage = call.staticSource ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB;
    if (name == 0) {
        if (!gl.glGenBuffersARB || !gl.glBufferDataARB) return;
        gl.glGenBuffersARB(1, &name);
        gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, call.source, usage);
    } else if (!call.staticSource) {
        gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, call.source, usage);
    } else {
        // Frame 0 keeps its first upload until the mesh releases the buffer.
        gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    }
}

// Points the vertex array at the draw's positions: in the mesh's buffer
// object when the driver has them (then array offsets are relative to the
// buffer and the returned base is null), else straight from memory.
struct VertexSource {
    const char* base = nullptr;
    bool buffers = false;
};

VertexSource BindPositions(const MeshDrawCall& call) {
    VertexSource source;
    source.buffers = gl.glBindBufferARB != nullptr && gl.glGenBuffersARB && gl.glBufferDataARB;
    source.base = reinterpret_cast<const char*>(call.source);
    if (source.buffers) {
        BindVertexBuffer(call);
        source.base = nullptr;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, source.base + offsetof(MeshVertex, position));
    return source;
}

// Which client arrays a draw switched on, to switch them off again.
struct ArraysOn {
    bool secondUnit = false;
    bool firstUnit = false;
    bool colours = false;
};

void TexCoordArray(const char* base, size_t offset) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, base + offset);
}

// The bound sprites: the second on unit 1 (when there are two units), the
// first on unit 0; vertex colours when the mesh has them.
ArraysOn PlainUnits(const OpenGLRainbows& renderer, const MeshDrawCall& call, const char* base) {
    const bool units = gl.glClientActiveTextureARB != nullptr;
    ArraysOn on;
    if (renderer.boundSprite >= 0) {
        if (units && renderer.secondBoundSprite >= 0) {
            SelectUnit(1);
            glBindTexture(GL_TEXTURE_2D, SpriteTexture(renderer, call, renderer.secondBoundSprite));
            TexCoordArray(base, offsetof(MeshVertex, u));
            on.secondUnit = true;
        }
        if (units) SelectUnit(0);
        glBindTexture(GL_TEXTURE_2D, SpriteTexture(renderer, call, renderer.boundSprite));
        TexCoordArray(base, offsetof(MeshVertex, u));
        on.firstUnit = true;
    }
    if (call.mesh->hasVertexColours == 1) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, kStride, base + offsetof(MeshVertex, red));
        on.colours = true;
    }
    return on;
}

// Dot3: unit 0 takes the dot product of the per-vertex light vector (as the
// colour) with the normal map's texel, unit 1 modulates that by the picture.
// The textures are the ones the sprite binding left: with two sprites the
// normal map (the second) on unit 0 and the picture on unit 1.
ArraysOn Dot3Units(const char* base) {
    ArraysOn on;
    SelectUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    TexCoordArray(base, offsetof(MeshVertex, u));
    SelectUnit(0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGB_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PRIMARY_COLOR_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    TexCoordArray(base, offsetof(MeshVertex, u));
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, kStride, base + offsetof(MeshVertex, lightVector));
    on.secondUnit = on.firstUnit = on.colours = true;
    return on;
}

// Cel shading: the ramp texture on unit 1, read at the per-vertex (s, t) kept
// in the binormal's first two floats; the first sprite on unit 0.
ArraysOn CelUnits(const OpenGLRainbows& renderer, const MeshDrawCall& call, const char* base) {
    ArraysOn on;
    SelectUnit(1);
    glBindTexture(GL_TEXTURE_2D, call.mesh->celTexture);
    glEnable(GL_TEXTURE_2D);
    TexCoordArray(base, offsetof(MeshVertex, binormal));
    on.secondUnit = true;
    SelectUnit(0);
    if (renderer.boundSprite >= 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, SpriteTexture(renderer, call, renderer.boundSprite));
        TexCoordArray(base, offsetof(MeshVertex, u));
        on.firstUnit = true;
    }
    return on;
}

// Texturing off on both units.
void TexturingOff() {
    if (gl.glActiveTextureARB) {
        gl.glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisable(GL_TEXTURE_2D);
}

// Texturing off, then the renderer's sprite binding as it was (with the
// draw's texture table): takes the cel ramp off unit 1.
void RestoreSpriteTextures(OpenGLRainbows& renderer, const MeshDrawCall& call) {
    TexturingOff();
    renderer.BindSprite(renderer.boundSprite, renderer.secondBoundSprite, renderer.boundTwin, call.table);
}

}  // namespace

bool GlTakesEffectVertexValues() { return gl.glMultiTexCoord2fARB != nullptr; }

void GlDrawMesh(OpenGLRainbows& renderer, const MeshDrawCall& call) {
    glColor4f(1, 1, 1, renderer.drawingAlpha);
    const VertexSource source = BindPositions(call);
    const char* base = source.base;

    // The effects need the client texture unit switch; without it they draw plain.
    const bool units = gl.glClientActiveTextureARB != nullptr;
    ArraysOn on;
    if (units && call.effect == kEffectDot3) {
        on = Dot3Units(base);
    } else if (units && call.effect == kEffectCel) {
        on = CelUnits(renderer, call, base);
    } else {
        on = PlainUnits(renderer, call, base);
    }

    glEnable(GL_COLOR_MATERIAL);
    glPushMatrix();
    glMultMatrixf(call.world.m);
    const bool normals = call.lightMask != 0 || call.sphereMapping != 0;
    if (normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, kStride, base + offsetof(MeshVertex, normal));
    }
    if (call.sphereMapping) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    glDrawArrays(GL_TRIANGLES, 0, call.count);
    if (call.sphereMapping) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }

    glDisableClientState(GL_VERTEX_ARRAY);
    if (on.secondUnit) {
        SelectUnit(1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        SelectUnit(0);
    }
    if (on.firstUnit) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (on.colours) glDisableClientState(GL_COLOR_ARRAY);
    if (normals) glDisableClientState(GL_NORMAL_ARRAY);
    if (source.buffers) gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    if (gl.glActiveTextureARB) {
        gl.glActiveTextureARB(GL_TEXTURE1_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.glActiveTextureARB(GL_TEXTURE0_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    // Left on, the ramp would tint every later draw through unit 1.
    if (units && call.effect == kEffectCel) RestoreSpriteTextures(renderer, call);
    glPopMatrix();
    glColor4f(1, 1, 1, renderer.drawingAlpha);
}

void GlDrawCelOutline(OpenGLRainbows& renderer, const MeshDrawCall& call) {
    glPushMatrix();
    glMultMatrixf(call.world.m);
    // Refilling the stream buffer sizes it anew for the pushed-out vertices.
    const VertexSource source = BindPositions(call);
    TexturingOff();
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(0, 0, 0);
    // Where the shell meets the object it may lie at equal depth.
    glDepthFunc(GL_LEQUAL);
    glDrawArrays(GL_TRIANGLES, 0, call.count);
    glDepthFunc(GL_LESS);
    glDisableClientState(GL_VERTEX_ARRAY);

    renderer.BindSprite(renderer.boundSprite, renderer.secondBoundSprite, renderer.boundTwin, call.table);
    if (call.lightMask != 0) glEnable(GL_LIGHTING);
    if (source.buffers) gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glPopMatrix();
    glColor4f(1, 1, 1, renderer.drawingAlpha);
}

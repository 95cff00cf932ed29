// One sub-mesh through OpenGL vertex arrays: upload to the mesh's buffer
// objects when the driver has them (else arrays straight from memory), one
// or two texture units, the draw, and the state put back as it was.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "engine3d/desktop/gl_draw_backend.h"
#include "engine3d/draw_backend.h"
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

}  // namespace

void GlDrawMesh(OpenGLRainbows& renderer, const MeshDrawCall& call) {
    glColor4f(1, 1, 1, renderer.drawingAlpha);
    const bool buffers = gl.glBindBufferARB != nullptr && gl.glGenBuffersARB && gl.glBufferDataARB;
    const char* base = reinterpret_cast<const char*>(call.source);
    if (buffers) {
        BindVertexBuffer(call);
        base = nullptr;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, base + offsetof(MeshVertex, position));

    const bool units = gl.glClientActiveTextureARB != nullptr;
    bool secondUnit = false;
    bool firstUnit = false;
    if (renderer.boundSprite >= 0) {
        if (units && renderer.secondBoundSprite >= 0) {
            SelectUnit(1);
            glBindTexture(GL_TEXTURE_2D, SpriteTexture(renderer, call, renderer.secondBoundSprite));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, kStride, base + offsetof(MeshVertex, u));
            secondUnit = true;
        }
        if (units) SelectUnit(0);
        glBindTexture(GL_TEXTURE_2D, SpriteTexture(renderer, call, renderer.boundSprite));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, kStride, base + offsetof(MeshVertex, u));
        firstUnit = true;
    }
    const bool colours = call.mesh->hasVertexColours == 1;
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, kStride, base + offsetof(MeshVertex, red));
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
    if (secondUnit) {
        SelectUnit(1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        SelectUnit(0);
    }
    if (firstUnit) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (colours) glDisableClientState(GL_COLOR_ARRAY);
    if (normals) glDisableClientState(GL_NORMAL_ARRAY);
    if (buffers) gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    if (gl.glActiveTextureARB) {
        gl.glActiveTextureARB(GL_TEXTURE1_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.glActiveTextureARB(GL_TEXTURE0_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glPopMatrix();
    glColor4f(1, 1, 1, renderer.drawingAlpha);
}

// OpenGL for the drawing effects: the cel ramp texture, the stencil shadow
// pass (begin, and the darkening and restore at its end) and shadow volumes
// sent in immediate mode.
#include "engine3d/desktop/effects_gl.h"

#include <GL/gl.h>

#include "engine3d/draw_effects.h"
#include "engine3d/gpu_hooks.h"
#include "engine3d/mesh.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/shadow_volume.h"
#include "media/desktop/opengl_rainbows.h"

namespace {

// Set by InstallDesktopEffects. EndShadowPass draws its darkening rectangle through this renderer,
// so the shadow hooks are installed only while it is non-null.
OpenGLRainbows* effectsRenderer = nullptr;
// Rewritten on every volume drawn, so drawing allocates only while it grows.
ShadowVolumeGeometry volumeScratch;

// Resets unpack state to tightly packed rows with nothing skipped, so rgba is read as width*4
// bytes per row whatever earlier pixel-store calls set. Returns the new texture name and leaves it
// bound to GL_TEXTURE_2D.
uint32_t UploadCelTexture(int32_t width, int32_t height, const uint8_t* rgba) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // S clamps, so reads past either end take the edge texels instead of wrapping to the other
    // end; T repeats.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return name;
}

// Colour and depth writes go off, so the volumes change only the stencil buffer. DrawShadowVolume
// replaces the INVERT op set here with its own INCR and DECR ops.
void BeginShadowPass() {
    glShadeModel(GL_FLAT);
    glColorMask(0, 0, 0, 0);
    glEnable(GL_STENCIL_TEST);
    glDepthMask(0);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
}

// The order matters: depth and colour writes come back first, both matrices are saved before the
// 2D view replaces them, and the stencil is cleared last so the next pass counts from zero.
void EndShadowPass() {
    glCullFace(GL_BACK);
    glDepthMask(1);
    glDepthFunc(GL_LEQUAL);
    glColorMask(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // This replaces both 3D matrices; the pushes just above let the pops further down bring them
    // back.
    effectsRenderer->Setup2DView(0, 0, 0, 0);

    // Half-way to black wherever the stencil is not 0.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The renderer's drawing alpha and the GL colour both carry 0.5 for the rectangle, and both go
    // back to 1 right after it.
    effectsRenderer->drawingAlpha = 0.5f;
    glColor4f(1, 1, 1, 0.5f);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // A fixed 3000 by 2000 rectangle from the origin of the 2D view; only its pixels whose stencil
    // count is not 0 get darkened.
    effectsRenderer->RenderFilledRect(0, 0, 3000, 2000, 0);
    glDisable(GL_BLEND);
    effectsRenderer->drawingAlpha = 1.0f;
    glColor4f(1, 1, 1, 1);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // Leaves every stencil count at zero for the next shadow pass.
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

// Vertices with w 0 go out as homogeneous directions, so extruded edges reach infinitely far. Any
// other w is sent as a point with w 1: (1,2,3,0) becomes glVertex4f(1,2,3,0), while (1,2,3,5)
// becomes glVertex3f(1,2,3).
void SendVolume(const ShadowVolumeGeometry& geometry) {
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < geometry.quads.Count(); ++i) {
        const Vec4& p = geometry.quads[i];
        if (p.w == 0.0f) {
            glVertex4f(p.x, p.y, p.z, 0.0f);
        } else {
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    // Without caps there is no triangle batch to send.
    if (geometry.capTriangles.Count() == 0) return;
    glBegin(GL_TRIANGLES);
    for (int32_t i = 0; i < geometry.capTriangles.Count(); ++i) {
        const Vec4& p = geometry.capTriangles[i];
        if (p.w == 0.0f) {
            glVertex4f(p.x, p.y, p.z, 0.0f);
        } else {
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}

}  // namespace

// A null renderer nulls all four hooks, so EndShadowPass never runs without a renderer to draw
// through.
void InstallDesktopEffects(OpenGLRainbows* renderer) {
    effectsRenderer = renderer;
    meshGpuHooks.uploadCelTexture = renderer ? UploadCelTexture : nullptr;
    shadowPassHooks.begin = renderer ? BeginShadowPass : nullptr;
    shadowPassHooks.end = renderer ? EndShadowPass : nullptr;
    shadowPassHooks.drawVolume = renderer ? DrawMeshShadowVolume : nullptr;
}

// Builds the geometry once into the shared scratch, then sends it twice. For a pixel on a surface
// inside a volume, the front face in front of it passes the depth test (+1) and the back face
// behind it fails (no change), which leaves 1, so the pixel is darkened.
void DrawShadowVolume(const MeshObjectX& mesh, const MeshVertex* vertices, Vec3 light, bool caps) {
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    BuildShadowVolumeGeometry(mesh, vertices, light, caps, volumeScratch);

    // Front faces of the volume count up, back faces down.
    glEnable(GL_CULL_FACE);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glCullFace(GL_BACK);
    SendVolume(volumeScratch);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    glCullFace(GL_FRONT);
    SendVolume(volumeScratch);
}

void DrawMeshShadowVolume(MeshObjectX& mesh, int32_t firstFrame, const Matrix4& world, Vec3 light) {
    // An out-of-range frame index draws nothing.
    if (firstFrame < 0 || firstFrame >= mesh.frames.Count()) return;
    const MeshFrame& frame = mesh.frames[firstFrame];
    // The adjacency of frame 0 serves only frames with as many triangles.
    if (frame.renderVertices.Count() / 3 != mesh.edgeNeighbours.Count() / 3) return;
    // The world matrix is multiplied onto the current one, so the volume is built in the
    // sub-mesh's own space. The pop undoes it.
    glPushMatrix();
    glMultMatrixf(world.m);
    // The facing has to be computed before DrawShadowVolume, because that call uses the facing of
    // the last ComputeLightFacing.
    ComputeLightFacing(mesh, frame.renderVertices.Data(), light);
    DrawShadowVolume(mesh, frame.renderVertices.Data(), light, true);
    glPopMatrix();
}

// The debug shapes in OpenGL immediate mode. Each pauses lighting while some
// light is on, draws untextured (the axes keep the binding) and puts the
// colour back to white with the renderer's drawing alpha.
#include <GL/gl.h>

#include "engine3d/debug_shapes.h"
#include "engine3d/desktop/gl_draw_backend.h"
#include "engine3d/matrix4.h"
#include "media/desktop/opengl_rainbows.h"

namespace {

// 0xBBGGRR, red in the low byte.
void SetColour(uint32_t colour) {
    // For example, 0x0000FF gives red 1, green 0 and blue 0. glColor3f also sets alpha to 1.
    glColor3f(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
              static_cast<float>((colour >> 16) & 0xFF) / 255.0f);
}

// Puts back white with the renderer's alpha, so later textured draws are not tinted by the debug
// colour.
void RestoreColour(const OpenGLRainbows& renderer) { glColor4f(1, 1, 1, renderer.drawingAlpha); }

// Lighting is touched only when the caller says lights are on. This keeps ResumeLighting from
// switching lighting on in a scene that had it off.
void PauseLighting(bool lightsOn) {
    if (lightsOn) glDisable(GL_LIGHTING);
}

void ResumeLighting(bool lightsOn) {
    if (lightsOn) glEnable(GL_LIGHTING);
}

void Vertex(Vec3 p) { glVertex3f(p.x, p.y, p.z); }

}  // namespace

// Loads the camera matrix, so the axes sit at `at` in world space, scaled 20 times. Texturing is
// switched off only when a sprite is bound, and it is switched back on afterwards.
void GlDrawAxes(OpenGLRainbows& renderer, const Matrix4& camera, Vec3 at, bool lightsOn) {
    const bool textured = renderer.boundSprite >= 0;
    glPushMatrix();
    // World coordinates whatever entity transform is current.
    glLoadMatrixf(camera.m);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LINE_SMOOTH);
    if (textured) glDisable(GL_TEXTURE_2D);
    PauseLighting(lightsOn);
    glTranslatef(at.x, at.y, at.z);
    glScalef(20, 20, 20);
    // Strip 0 is drawn red, strip 1 green and strip 2 blue.
    static const float kAxisColours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        glColor3f(kAxisColours[axis][0], kAxisColours[axis][1], kAxisColours[axis][2]);
        glBegin(GL_LINE_STRIP);
        for (const Vec3& p : kAxisStrips[axis]) Vertex(p);
        glEnd();
    }
    ResumeLighting(lightsOn);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_COLOR_MATERIAL);
    if (textured) glEnable(GL_TEXTURE_2D);
    RestoreColour(renderer);
    glPopMatrix();
}

void GlDrawPoint(OpenGLRainbows& renderer, Vec3 point, uint32_t colour, float size, bool lightsOn) {
    glPushMatrix();
    glEnable(GL_COLOR_MATERIAL);
    SetColour(colour);
    glEnable(GL_POINT_SMOOTH);
    PauseLighting(lightsOn);
    // Binding sprite -1 leaves the point untextured, and the binding is not put back afterwards.
    renderer.BindSprite(-1, -1, 0, nullptr);
    glPointSize(size);
    glBegin(GL_POINTS);
    Vertex(point);
    glEnd();
    // Puts the point size back to 1, the GL default, so later points draw at that size.
    glPointSize(1);
    glDisable(GL_POINT_SMOOTH);
    RestoreColour(renderer);
    glDisable(GL_COLOR_MATERIAL);
    ResumeLighting(lightsOn);
    glPopMatrix();
}

void GlDrawLine(OpenGLRainbows& renderer, Vec3 from, Vec3 to, uint32_t colour, float width, bool lightsOn) {
    glPushMatrix();
    glEnable(GL_COLOR_MATERIAL);
    SetColour(colour);
    glEnable(GL_LINE_SMOOTH);
    PauseLighting(lightsOn);
    renderer.BindSprite(-1, -1, 0, nullptr);
    glLineWidth(width);
    glBegin(GL_LINES);
    Vertex(from);
    Vertex(to);
    glEnd();
    glLineWidth(1);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_COLOR_MATERIAL);
    ResumeLighting(lightsOn);
    RestoreColour(renderer);
    glPopMatrix();
}

// Draws each triangle as its own line loop through corners[3i] to corners[3i+2], so corners must
// hold 3*triangleCount points. Blending is switched off and left off.
void GlDrawSphereOutline(OpenGLRainbows& renderer, const Vec3* corners, int32_t triangleCount, uint32_t colour,
                         int16_t width, bool lightsOn) {
    PauseLighting(lightsOn);
    renderer.BindSprite(-1, -1, 0, nullptr);
    glDisable(GL_BLEND);
    glEnable(GL_COLOR_MATERIAL);
    glLineWidth(width);
    glPushMatrix();
    SetColour(colour);
    for (int32_t i = 0; i < triangleCount; ++i) {
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; ++k) Vertex(corners[3 * i + k]);
        glEnd();
    }
    glLineWidth(1);
    glDisable(GL_COLOR_MATERIAL);
    glPopMatrix();
    ResumeLighting(lightsOn);
    RestoreColour(renderer);
}

// Reads exactly 24 endpoints, taken in pairs, which gives 12 separate segments. Blending is left
// off, as in the sphere outline.
void GlDrawBoxOutline(OpenGLRainbows& renderer, const Vec3* ends, uint32_t colour, int16_t width, bool lightsOn) {
    renderer.BindSprite(-1, -1, 0, nullptr);
    glDisable(GL_BLEND);
    glEnable(GL_COLOR_MATERIAL);
    glLineWidth(width);
    glPushMatrix();
    SetColour(colour);
    PauseLighting(lightsOn);
    glBegin(GL_LINES);
    for (int i = 0; i < 24; ++i) Vertex(ends[i]);
    glEnd();
    glLineWidth(1);
    glDisable(GL_COLOR_MATERIAL);
    glPopMatrix();
    ResumeLighting(lightsOn);
    RestoreColour(renderer);
}

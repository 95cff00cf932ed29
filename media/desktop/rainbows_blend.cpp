// The alpha mode of the 2D commands: how sprites, layers and primitives
// blend with what is already drawn, and the drawing alpha they carry.
#include <GL/gl.h>

#include <cmath>

#include "media/desktop/opengl_rainbows.h"

void OpenGLRainbows::ApplyAlphaMode(float a) {
    float alpha = 1.0f;
    glEnable(GL_BLEND);
    if (a == 0.0f) {
        glDisable(GL_BLEND);
    } else {
        if (a > 0.0f)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Written so that a NaN level counts as full strength.
        alpha = std::fabs(a) < 1.0f ? std::fabs(a) : 1.0f;
    }
    drawingAlpha = alpha;
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
}

// OpenGL lights and fog for the 3D engine, and the hand-over of the shader
// entry points from the desktop renderer's table.
#include "engine3d/desktop/gl_lights_shaders.h"

#include <GL/gl.h>

#include "engine3d/light_setup.h"
#include "engine3d/shader_slot.h"
#include "media/desktop/gl_entry_points.h"

namespace {

// Light indices map onto GL_LIGHT0 + index, so an index must stay within the fixed-function lights
// GL offers.
class GlLightBackend : public LightBackend {
public:
    // lightingOff lets the caller drop GL_LIGHTING as well, as when the last light goes.
    void SwitchLightOff(int32_t index, bool lightingOff) override {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + index));
        if (lightingOff) glDisable(GL_LIGHTING);
    }

    // Colour material makes glColor drive the diffuse term. Every call re-enables lighting, the
    // light and colour material.
    void ApplyLight(const LightSetup& setup) override {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + setup.index);
        glEnable(GL_LIGHTING);
        glEnable(light);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        // GL keeps positions in eye space: they go through the model-view
        // matrix in force, which stays as it is.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLightf(light, GL_SPOT_CUTOFF, setup.cutoff);
        glLightfv(light, GL_POSITION, setup.position);
        // Only spot lights get a direction.
        if (setup.kind == LightKind::Spot) glLightfv(light, GL_SPOT_DIRECTION, setup.spotDirection);
        glLightfv(light, GL_DIFFUSE, setup.diffuse);
        glLightfv(light, GL_SPECULAR, setup.specular);
        glPopMatrix();
    }

    void DisableFog() override { glDisable(GL_FOG); }

    // Exponential fog uses only the density, and linear fog uses only start and end. The colour
    // applies to both.
    void ApplyFog(const FogSetup& setup) override {
        glEnable(GL_FOG);
        if (setup.exponential) {
            glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_EXP));
            glFogf(GL_FOG_DENSITY, setup.density);
        } else {
            glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_LINEAR));
            glFogf(GL_FOG_START, setup.start);
            glFogf(GL_FOG_END, setup.end);
        }
        glFogfv(GL_FOG_COLOR, setup.colour);
    }
};

GlLightBackend lightBackend;

}  // namespace

void InstallDesktopLightBackend() { SetLightBackend(&lightBackend); }

// Copies the pointers as gl holds them at call time. If gl is filled again later, this must be
// called again to pick up the new pointers.
void InstallDesktopShaderApi() {
    shaderApi.glCreateProgramObjectARB = gl.glCreateProgramObjectARB;
    shaderApi.glDeleteObjectARB = gl.glDeleteObjectARB;
    shaderApi.glCreateShaderObjectARB = gl.glCreateShaderObjectARB;
    shaderApi.glShaderSourceARB = gl.glShaderSourceARB;
    shaderApi.glCompileShaderARB = gl.glCompileShaderARB;
    shaderApi.glGetObjectParameterivARB = gl.glGetObjectParameterivARB;
    shaderApi.glAttachObjectARB = gl.glAttachObjectARB;
    shaderApi.glGetInfoLogARB = gl.glGetInfoLogARB;
    shaderApi.glLinkProgramARB = gl.glLinkProgramARB;
    shaderApi.glUseProgramObjectARB = gl.glUseProgramObjectARB;
    shaderApi.glGetUniformLocationARB = gl.glGetUniformLocationARB;
    shaderApi.glUniform1fARB = gl.glUniform1fARB;
    shaderApi.glUniform1iARB = gl.glUniform1iARB;
    shaderApi.glGetAttribLocationARB = gl.glGetAttribLocationARB;
    shaderApi.glVertexAttrib1fARB = gl.glVertexAttrib1fARB;
}

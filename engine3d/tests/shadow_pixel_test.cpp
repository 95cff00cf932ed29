// The stencil shadow pass in a real OpenGL context (run under xvfb-run): a
// square's volume, cast by a point light onto a white floor, leaves that
// floor region half-way to black and the rest untouched, and the end of the
// pass restores the 3D state.
#include <cmath>
#include <vector>

#include "engine3d/cel_shading.h"
#include "engine3d/draw_effects.h"
#include "engine3d/gpu_hooks.h"
#include "engine3d/projection.h"
#include "engine3d/tests/gl_scene_fixture.h"
#include "engine3d/tests/mesh_test_support.h"

namespace {

using mesh_test::Packed;

class EffectsPixelTest : public GlSceneTest {
protected:
    EffectsPixelTest() : GlSceneTest(320, 240) {}

    // A white floor at z -10 seen by a camera at the origin looking down -z.
    void DrawLitScene() {
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        Start3D(1, 100, 90);
        SetCamera(0, 0, 0, 0, 0, -1);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glVertex3f(-30, -30, -10);
        glVertex3f(30, -30, -10);
        glVertex3f(30, 30, -10);
        glVertex3f(-30, 30, -10);
        glEnd();
    }

    // Red channel at (x, y from the top).
    int Red(const std::vector<uint8_t>& rgb, int32_t x, int32_t y) const { return PixelAt(rgb, x, y).r; }
};

// A square from (-1, -1) to (1, 1) at z -5, wound clockwise seen from +z
// (the front faces of cull mode 1), built from packed bytes.
MeshObjectX Square() {
    MeshObjectX mesh;
    mesh_test::SetSingleFrame(mesh, {0xFFFFFF, kListMarker},
                              {Packed(9, 9, 9, 1), Packed(0, 0, 0, 0), Packed(0, 2, 0, 0), Packed(2, 2, 0, 0),
                               Packed(0, 0, 0, 0), Packed(2, 2, 0, 0), Packed(2, 0, 0, 0)});
    MeshFrame& frame = mesh.frames[0];
    frame.offset[0] = 1;
    frame.offset[1] = 1;
    frame.offset[2] = 5;
    mesh.BuildRenderData();
    return mesh;
}

TEST_F(EffectsPixelTest, VolumeDarkensTheShadowedFloorHalfWay) {
    DrawLitScene();
    ObjectSlot& slot = e->objectSlots[0];
    slot.subMeshes.push_back(Square());
    slot.subMeshes[0].ComputeFrameBounds();
    slot.valid = 1;
    // The shadow light (kind 3) at (2, 0, 0) starts the pass.
    e->SetCullMode(1);
    e->SetLight(-3, 0, 2, 0, 0, 0, 0, 0, 1, 0);
    ASSERT_TRUE(e->shadowPass);
    e->DrawObject(0, 0, 0, 0, false);
    // Nothing of the caster itself reaches the colour buffer.
    const std::vector<uint8_t> before = ReadScreen();
    for (int32_t y = 0; y < windowHeight; y += 7)
        for (int32_t x = 0; x < windowWidth; x += 7) ASSERT_EQ(Red(before, x, y), 255) << x << ", " << y;

    // The shadow on the floor: from the light through the square's corners,
    // x -4..0 and y -2..2 at z -10.
    float left = 0, top = 0, right = 0, bottom = 0, depth = 0;
    ASSERT_TRUE(ProjectToScreen(-4, 2, -10, left, top, depth));
    ASSERT_TRUE(ProjectToScreen(0, -2, -10, right, bottom, depth));
    e->SetShadowPass(false);
    const std::vector<uint8_t> rgb = ReadScreen();

    int32_t wrong = 0, shadowed = 0;
    for (int32_t y = 0; y < windowHeight; ++y) {
        for (int32_t x = 0; x < windowWidth; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool inside = cx > left + 1 && cx < right - 1 && cy > top + 1 && cy < bottom - 1;
            const bool outside = cx < left - 1 || cx > right + 1 || cy < top - 1 || cy > bottom + 1;
            const int red = Red(rgb, x, y);
            if (inside) {
                ++shadowed;
                if (std::abs(red - 127) > 1) ++wrong;
            } else if (outside && red != 255) {
                ++wrong;
            }
        }
    }
    EXPECT_GT(shadowed, 500);
    EXPECT_EQ(wrong, 0) << "shadow rectangle [" << left << ", " << right << "] x [" << top << ", " << bottom << "]";

    // The 3D state is back: depth test less, stencil off and cleared, white,
    // culling as the culling mode says.
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_TRUE(colour[0] == 1 && colour[1] == 1 && colour[2] == 1 && colour[3] == 1);
    GLubyte stencil = 9;
    glReadPixels(static_cast<GLint>((left + right) / 2), windowHeight / 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE,
                 &stencil);
    EXPECT_EQ(stencil, 0);
    slot.Clear();
}

TEST_F(EffectsPixelTest, EndingAPassThatIsNotRunningDrawsNothing) {
    DrawLitScene();
    e->SetShadowPass(false);
    const std::vector<uint8_t> rgb = ReadScreen();
    for (int32_t y = 0; y < windowHeight; y += 3)
        for (int32_t x = 0; x < windowWidth; x += 3) ASSERT_EQ(Red(rgb, x, y), 255) << x << ", " << y;
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);  // as the 3D start left it
}

TEST_F(EffectsPixelTest, CelTextureHoldsTheRampTexelsOfTheColourTable) {
    FreeCelRamp();
    MeshObjectX mesh;
    mesh.colours.Append(0xFF8040);
    mesh.colours.Append(0x0000FF);
    mesh.colours.Append(kListMarker);
    PrepareDrawEffect(mesh, kEffectCel, e->smoothingMode);
    ASSERT_NE(mesh.celTexture, 0u);
    EXPECT_FLOAT_EQ(mesh.celTexelStep, 0.25f);
    GLint bound = 0, width = 0, height = 0, wrapS = 0, wrapT = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), mesh.celTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_REPEAT);
    std::vector<uint8_t> texels(64 * 4 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    std::vector<uint8_t> expected(texels.size());
    FillCelRampTexels(celRamp.Data(), celRamp.Count(), mesh.colours.Data(), mesh.colours.Count(), 64, 4,
                      expected.data());
    EXPECT_EQ(texels, expected);
    EXPECT_EQ(texels[0], 64 * 100 / 255);  // red 64 at the lowest step of the default ramp
    // A new ramp deletes the texture; the next draw makes it anew.
    const uint8_t ramp[1] = {200};
    const MeshGpuHooks saved = meshGpuHooks;
    meshGpuHooks.releaseMeshObjects = [](uint32_t, uint32_t, uint32_t cel) { glDeleteTextures(1, &cel); };
    e->objectSlots[0].subMeshes.push_back(std::move(mesh));
    SetCelRamp(*e, ramp, 1);
    EXPECT_EQ(e->objectSlots[0].subMeshes[0].celTexture, 0u);
    meshGpuHooks = saved;
    e->objectSlots[0].subMeshes.clear();
    FreeCelRamp();
}

}  // namespace

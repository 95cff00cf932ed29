// Shader programs compiled, linked and used in a real OpenGL context.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine3d/light_shader_commands.h"
#include "engine3d/space_commands.h"
#include "engine3d/tests/gl_scene_fixture.h"
#include "platform/testing/scratch_folder.h"

namespace {

// Loads shader programs from source files written into each test's own scratch folder, then checks
// the outcome through pixel reads, GL state queries and the engine's shader slots. Every load
// reports through Collect into the shared messages list, which SetUp empties, so each case checks
// the exact count and order of texts. SetUp and TearDown both set shaderSupportMessagePending, so
// a case that meets missing support starts with that message still due. Cases use both the engine
// object's methods and the command-level wrappers such as UseShader and LoadShader.
std::vector<std::string> messages;
// The text is copied into a std::string, so stored messages outlive the buffer the loader passed
// in.
void Collect(const char* text) { messages.push_back(text); }

// Fixed-function transform only, so every case can pair it with any fragment source.
const char* const kVertex = "void main() { gl_Position = ftransform(); }\n";
// Red comes from the uniform and green is fixed at 0.5, so level 0.25 reads back near (64, 128,
// 0).
const char* const kUniformColour =
    "uniform float level;\nvoid main() { gl_FragColor = vec4(level, 0.5, 0.0, 1.0); }\n";
// Two samplers, used to check that the 3D start gives them texture units 0 and 1.
const char* const kSamplers =
    "uniform sampler2D TextureID1;\nuniform sampler2D TextureID2;\n"
    "void main() { gl_FragColor = texture2D(TextureID1, vec2(0.0)) + texture2D(TextureID2, vec2(0.0)); }\n";
// Uses an undeclared name, so compiling fails and the log is expected to mention it.
const char* const kBroken = "void main() { gl_FragColor = nope; }\n";
// Compiles but has no main, so only the link step fails.
const char* const kNoMain = "vec4 Helper() { return vec4(1.0); }\n";

class ShaderGlTest : public GlSceneTest {
protected:
    void SetUp() override {
        GlSceneTest::SetUp();
        // A skipped case returns before touching the shared message state.
        if (IsSkipped()) return;
        messages.clear();
        shaderSupportMessagePending = true;
    }
    void TearDown() override {
        shaderSupportMessagePending = true;
        GlSceneTest::TearDown();
    }

    // Writes a source file into the test's own folder and returns its path:
    // test cases run side by side, so fixed names in a shared folder clash.
    std::string Source(const std::string& name, const char* text) {
        // A file that cannot be opened is left unwritten and its path is still returned.
        const std::string path = scratch.Path(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fputs(text, f);
            std::fclose(f);
        }
        return path;
    }

    host::ScratchFolder scratch{"e3d-shader"};
};

TEST_F(ShaderGlTest, UniformColourIsSeenInTheReadBack) {
    const std::string vert = Source("a.vert", kVertex), frag = Source("a.frag", kUniformColour);
    ASSERT_TRUE(e->LoadShader(4, vert.c_str(), frag.c_str(), Collect));
    EXPECT_TRUE(messages.empty());
    UseShader(4);
    EXPECT_EQ(e->currentShader, 4);
    SetShaderUniform(StrVal("level"), 0.25);
    renderer->RenderFilledRect(0, 0, kWidth, kHeight, 0xFFFFFF);
    uint8_t rgb[3] = {};
    ReadPixel(kWidth / 2, kHeight / 2, rgb);
    // 0.25 and 0.5 of 255 give about 64 and 128; the white fill colour is replaced by the shader's
    // output.
    EXPECT_TRUE(PixelNear(rgb, 64, 128, 0));

    // Deselecting by 255 or -1 goes back to the fixed pipeline.
    for (double none : {255.0, -1.0}) {
        UseShader(4);
        UseShader(none);
        // Both values clear the engine's selection to -1 and unbind the GL program, leaving
        // program 0.
        EXPECT_EQ(e->currentShader, -1);
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0) << none;
    }
}

TEST_F(ShaderGlTest, CompileFailureGivesTheLogThenTheMessageAndStops) {
    const std::string broken = Source("b.vert", kBroken), frag = Source("b.frag", kUniformColour);
    // A fragment source as vertex shader fails to compile there.
    EXPECT_FALSE(e->LoadShader(2, broken.c_str(), frag.c_str(), Collect));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("nope"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[1], "vertex shader failed");
    // The vertex object stays in the slot, no fragment object is made after the failure, and no
    // program is linked.
    EXPECT_NE(e->shaderSlots[2].vertexShader, 0u);
    EXPECT_EQ(e->shaderSlots[2].fragmentShader, 0u) << "no fragment shader after a failed vertex shader";
    EXPECT_EQ(e->shaderSlots[2].program, 0u);

    messages.clear();
    // With no vertex file, the broken source fails as the fragment shader instead.
    EXPECT_FALSE(e->LoadShader(2, nullptr, broken.c_str(), Collect));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "fragment shader failed");
}

TEST_F(ShaderGlTest, LinkFailureGivesTheLogThenTheMessage) {
    const std::string frag = Source("c.frag", kNoMain);
    // The log comes first, then the fixed message, as with compile failures.
    EXPECT_FALSE(e->LoadShader(0, nullptr, frag.c_str(), Collect));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[0].empty());
    EXPECT_EQ(messages[1], "link shader failed");
    EXPECT_NE(e->shaderSlots[0].program, 0u) << "the failed program stays in the slot until the next load";
}

TEST_F(ShaderGlTest, FragmentAloneLinksAndMissingFilesAreSkipped) {
    const std::string frag = Source("d.frag", kUniformColour);
    const std::string missing = scratch.Path("missing.vert");
    struct Case {
        const char* vertex;
        const char* fragment;
        bool ok;
        bool program;
    };
    const Case cases[] = {
        {nullptr, frag.c_str(), true, true},
        {missing.c_str(), frag.c_str(), true, true},  // the missing vertex file is passed over
        {"", "", true, false},                        // no files: an empty slot
        {missing.c_str(), nullptr, false, false},     // named files, nothing made: no success
    };
    for (const Case& c : cases) {
        // Slot 9 is reloaded each time; the loads only ever name a missing vertex file or none, so
        // no vertex object is ever made there, and missing files add no message.
        EXPECT_EQ(e->LoadShader(9, c.vertex, c.fragment, Collect), c.ok) << (c.vertex ? c.vertex : "none");
        EXPECT_EQ(e->shaderSlots[9].vertexShader, 0u);
        EXPECT_EQ(e->shaderSlots[9].program != 0, c.program) << (c.vertex ? c.vertex : "none");
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShaderGlTest, LoadingAgainDeletesTheSlotsOldObjects) {
    const std::string vert = Source("e.vert", kVertex), frag = Source("e.frag", kUniformColour);
    ASSERT_TRUE(e->LoadShader(1, vert.c_str(), frag.c_str(), Collect));
    // A copy of the old handles, checked with glIsProgram and glIsShader after the reload deletes
    // them.
    const ShaderSlot old = e->shaderSlots[1];
    ASSERT_TRUE(e->LoadShader(1, nullptr, frag.c_str(), Collect));
    EXPECT_EQ(glIsProgram(old.program), GL_FALSE);
    EXPECT_EQ(glIsShader(old.vertexShader), GL_FALSE);
    EXPECT_EQ(glIsShader(old.fragmentShader), GL_FALSE);
    EXPECT_EQ(e->shaderSlots[1].vertexShader, 0u);
    // Freeing the slot zeroes its program handle.
    e->FreeShaderSlot(1);
    EXPECT_EQ(e->shaderSlots[1].program, 0u);
}

TEST_F(ShaderGlTest, SettersReportMissingNamesOnlyWithAProgramInUse) {
    const std::string frag = Source("f.frag", kUniformColour);
    // With no program in use, a missing uniform name is not reported.
    e->SetShaderUniformFloat("level", 1, Collect);
    EXPECT_TRUE(messages.empty()) << "no program in use";
    ASSERT_TRUE(e->LoadShader(3, nullptr, frag.c_str(), Collect));
    e->UseShader(3);
    e->SetShaderUniformInt("TextureID1", 0, Collect);
    e->SetShaderAttribute("weight", 1, Collect);
    e->SetShaderUniformFloat("level", 0.5f, Collect);
    // Each missing name gives two messages, a label and then the name; level exists in the
    // program, so its setter stays silent.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"undefined uniform:", "TextureID1", "undefined attrib:", "weight"}));
    // The 3D start sets sampler uniforms without messages.
    messages.clear();
    // The 3D start looks up sampler uniforms the program lacks without reporting them.
    Start3D(1, 100, 60);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShaderGlTest, StartSetsTheSamplerUniformsOfTheProgramInUse) {
    const std::string frag = Source("g.frag", kSamplers);
    ASSERT_TRUE(e->LoadShader(5, nullptr, frag.c_str(), Collect)) << (messages.empty() ? "" : messages[0]);
    UseShader(5);
    const GLuint program = e->shaderSlots[5].program;
    // Both samplers are set to unit 3 first, so reading 0 and 1 afterwards shows the 3D start
    // wrote them.
    glUniform1i(glGetUniformLocation(program, "TextureID1"), 3);
    glUniform1i(glGetUniformLocation(program, "TextureID2"), 3);
    Start3D(1, 100, 60);
    GLint first = -1, second = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "TextureID1"), &first);
    glGetUniformiv(program, glGetUniformLocation(program, "TextureID2"), &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(ShaderGlTest, MissingEntryPointReportsOnceAndSelectsNothing) {
    // One missing entry point is enough for loading to treat shader support as absent.
    shaderApi.glCompileShaderARB = nullptr;
    const std::string frag = Source("h.frag", kUniformColour);
    EXPECT_FALSE(e->LoadShader(0, nullptr, frag.c_str(), Collect));
    EXPECT_FALSE(e->LoadShader(0, nullptr, frag.c_str(), Collect));
    // Two failed loads give the support message only once.
    EXPECT_EQ(messages, std::vector<std::string>{"No OpenGL 2.0 Shader Support"});
    EXPECT_EQ(e->shaderSlots[0].program, 0u);
    // The command-level load returns 0 when support is missing.
    EXPECT_EQ(LoadShader(1, StrVal(""), StrVal(frag.c_str())), 0.0);
}

}  // namespace

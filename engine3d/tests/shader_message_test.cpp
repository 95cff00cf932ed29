// Shader loading without shader support, and the shader commands' messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/rainbows3d.h"
#include "engine3d/shader_slot.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"

namespace {

// Runs the shader commands on an engine made with no GL context and a default-constructed
// ShaderApi, so loading finds no shader support. SetUp resets the API and the pending support
// message; TearDown also turns debug mode off and removes the debug output sink.
std::vector<std::string> messages;
void Collect(const char* text) { messages.push_back(text); }

class ShaderMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        shaderApi = ShaderApi();
        shaderSupportMessagePending = true;
        messages.clear();
    }
    void TearDown() override {
        shaderSupportMessagePending = true;
        engine.debug = 0;
        SetDebugOutputSink(nullptr);
    }
    Rainbows3D e{nullptr};
};

TEST_F(ShaderMessageTest, MissingSupportIsReportedOncePerRun) {
    // Slot 255 is rejected without a message and without using up the pending one.
    EXPECT_FALSE(e.LoadShader(255, "a.vert", "a.frag", Collect));
    EXPECT_TRUE(messages.empty()) << "slot 255 is refused before anything else";
    // A load with no callback fails silently and leaves the message pending for the next load that
    // has one.
    EXPECT_FALSE(e.LoadShader(0, "a.vert", "a.frag", nullptr));
    EXPECT_TRUE(shaderSupportMessagePending) << "a silent load leaves the message for later";
    EXPECT_FALSE(e.LoadShader(0, "a.vert", "a.frag", Collect));
    EXPECT_FALSE(e.LoadShader(1, "a.vert", "a.frag", Collect));
    EXPECT_EQ(messages, std::vector<std::string>{"No OpenGL 2.0 Shader Support"});
}

TEST_F(ShaderMessageTest, WithoutSupportSelectionAndSettersChangeNothing) {
    e.currentShader = 3;
    // Without support, the deselect value leaves currentShader at 3.
    e.UseShader(0xFFFFFFFFu);
    EXPECT_EQ(e.currentShader, 3);
    e.SetShaderUniformFloat("x", 1, Collect);
    e.SetShaderAttribute("y", 1, Collect);
    EXPECT_TRUE(messages.empty());
}

std::vector<std::string> debugLines;
void CollectDebug(const char* text) { debugLines.push_back(text); }

// Output goes to the sink only in debug mode, with the prefix and trailing newline shown.
TEST_F(ShaderMessageTest, PrintShaderMessageOnlyInDebugMode) {
    debugLines.clear();
    SetDebugOutputSink(CollectDebug);
    PrintShaderMessage("vertex shader failed");
    EXPECT_TRUE(debugLines.empty());
    engine.debug = 1;
    PrintShaderMessage("vertex shader failed");
    EXPECT_EQ(debugLines, std::vector<std::string>{"TXvertex shader failed\n"});
}

}  // namespace

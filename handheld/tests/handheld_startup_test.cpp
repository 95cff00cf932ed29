// The handheld start-up's two ends in a child process over the simulated
// device: a display that cannot be set up ends the program in order, and a
// normal exit runs the program end before the display is restored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "handheld/renderer/opengl_rainbows.h"
#include "platform/device/sim_control.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/engine_state.h"
#include "runtime/lifecycle.h"

namespace {

class HandheldStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    device::sim::SimConfig config;
    config.root = root.Folder();
    device::sim::ResetSim(config);
  }

  // In the child: standard output and errors both go, unbuffered, to one file.
  void CaptureChildOutput() const {
    std::FILE* out = std::freopen(Output().c_str(), "w", stdout);
    if (!out) std::_Exit(2);
    setvbuf(stdout, nullptr, _IONBF, 0);
    dup2(fileno(stdout), STDERR_FILENO);
  }
  // The engine started with the program's own settings and this display size.
  void StartEngine(int32_t width, int32_t height) const {
    CaptureChildOutput();
    engine.width = width;
    engine.height = height;
    engine.framesPerSecond = 60;
    engine.fullScreen = 1;
    engine.hidePointer = 1;
    EngineStartup(0, 0, "", 0, "Spotwen");
  }
  std::string Output() const { return root.Path("output.txt"); }
  std::string ChildOutput() const {
    std::ifstream in(Output());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  host::ScratchFolder root{"spotwen-startup"};
};

TEST(HandheldDisplayStart, ARefusedDisplayAnswersZeroAndLeavesTheRendererUnready) {
  device::sim::ResetSim(device::sim::SimConfig());
  auto renderer = std::make_unique<OpenGLRainbows>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(renderer->CreateGameWindow(0, 640, 480, 0, 60, 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(renderer->displayReady, 0);
  EXPECT_EQ(device::sim::FrameCount(), 0);
}

TEST_F(HandheldStartup, ADisplayThatCannotBeSetUpEndsTheProgramInOrder) {
  EXPECT_EXIT(
      {
        StartEngine(640, 480);
        std::_Exit(3);  // start-up must not come back
      },
      ::testing::ExitedWithCode(0), "");
  const std::string output = ChildOutput();
  const size_t refused = output.find("Spotwen: the display could not be set up");
  ASSERT_NE(refused, std::string::npos) << output;
  const size_t shutdown = output.find("shutdown", refused);
  EXPECT_NE(shutdown, std::string::npos) << output;
  EXPECT_NE(output.find("exit\n", shutdown), std::string::npos) << output;
  EXPECT_EQ(output.find("Init OK"), std::string::npos) << output;
}

TEST_F(HandheldStartup, ANormalExitRunsTheProgramEndBeforeTheDisplayIsRestored) {
  EXPECT_EXIT(
      {
        StartEngine(320, 240);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string output = ChildOutput();
  const size_t init = output.find("Init OK");
  ASSERT_NE(init, std::string::npos) << output;
  const size_t shutdown = output.find("shutdown\n", init);
  ASSERT_NE(shutdown, std::string::npos) << output;
  EXPECT_NE(output.find("Cleaning up...", shutdown), std::string::npos) << output;
  // Every picture went back to upper memory while it was still open.
  EXPECT_EQ(output.find("UpperFree"), std::string::npos) << output;
}

}  // namespace

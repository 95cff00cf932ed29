// A simulated device whose root is a fresh temporary folder, with the SD
// card folder "/mnt/sd" in it and the game's folder "/mnt/sd/game" current;
// the handheld's file rules installed; a program end that unwinds.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "handheld/files/handheld_files.h"
#include "platform/device/sim_control.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/file_system_access.h"
#include "runtime/tests/archive_builder.h"

namespace card_test {

struct ProgramEnded {
  double code;
};

inline void ThrowOnProgramEnd() { throw ProgramEnded{engine.errorCode}; }

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device::sim::SimConfig config;
    config.root = root;
    device::sim::ResetSim(config);
    sd = root + "/mnt/sd";
    game = sd + "/game";
    ASSERT_EQ(0, mkdir((root + "/mnt").c_str(), 0755));
    ASSERT_EQ(0, mkdir(sd.c_str(), 0755));
    ASSERT_EQ(0, mkdir(game.c_str(), 0755));
    char* current = getcwd(nullptr, 0);
    previous = current ? current : "/";
    free(current);
    ASSERT_EQ(0, chdir(game.c_str()));
    InstallHandheldFiles();
    SetProgramEndHandler(ThrowOnProgramEnd);
    engine.errorCode = 0;
  }
  void TearDown() override {
    SetProgramEndHandler(nullptr);
    SetFileAccessRules(nullptr);
    SetMediaFileResolver(nullptr);
    ASSERT_EQ(0, chdir(previous.c_str()));
  }

  void Put(const std::string& path, const std::string& text) {
    archive_test::WriteFile(path, archive_test::Text(text));
  }
  std::string Get(const std::string& path) {
    archive_test::Bytes bytes = archive_test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
  }

  host::ScratchFolder scratch{"spotwen-card"};
  const std::string root = scratch.Folder();
  std::string sd;
  std::string game;
  std::string previous;
};

}  // namespace card_test

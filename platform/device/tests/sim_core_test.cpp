// The simulated device's core: physical memory and its mappings, device
// nodes and paths, shell and exec records, and the clocks.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "platform/device/sim_device.h"
#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"

namespace {

namespace sim = device::sim;

// Each case gets a fresh scratch root, a reset simulation and an open "/dev/mem" descriptor.
// TearDown closes the descriptor and drops the "/dev/counter" registration.
class SimCore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root has to be set before ResetSim, so that device paths resolve inside this case's
    // scratch folder.
    config.root = root.Folder();
    sim::ResetSim(config);
    memFd = device::Open("/dev/mem", O_RDWR);
    ASSERT_GE(memFd, 0);
  }
  void TearDown() override {
    device::Close(memFd);
    // Registrations outlive resets; this one points into its case's frame.
    sim::RemoveDeviceFile("/dev/counter");
  }

  host::ScratchFolder root{"spotwen-sim"};
  sim::SimConfig config;
  int memFd = -1;
};

// The window starts at 0x2000000 and the frame at 0x3101000. Frame byte 0 is therefore window byte
// 0x1101000, and frame[5] sits at byte offset 10.
TEST_F(SimCore, SeparateMappingsAliasOnePhysicalMemory) {
  auto* window = static_cast<uint8_t*>(device::MapMemory(memFd, 0x2000000, 0x2000000));
  auto* frame = static_cast<uint16_t*>(device::MapMemory(memFd, 0x3101000, 153600));
  ASSERT_NE(window, nullptr);
  ASSERT_NE(frame, nullptr);
  frame[5] = 0x1234;
  uint16_t throughWindow = 0;
  // Reads the two bytes frame[5] occupies through the other mapping.
  std::memcpy(&throughWindow, window + 0x1101000 + 10, 2);
  EXPECT_EQ(throughWindow, 0x1234);
  window[0x1101000] = 0x77;
  EXPECT_EQ(frame[0] & 0xFF, 0x77);
  EXPECT_EQ(*sim::PhysicalPointer(0x3101000), 0x77);
  // A reset zeroes memory seen through mappings made before it.
  sim::ResetSim(config);
  EXPECT_EQ(frame[5], 0);
}

// RAM spans up to 0x4000000, since the last page at 0x3FFF000 maps. The refused cases start below
// 0x2000000, run past the end, start 0x800 into a page, have zero length, or lie in register
// space.
TEST_F(SimCore, MappingsOutsideRamOrFromOtherNodesAreRefused) {
  struct Case {
    uint32_t physical;
    size_t length;
  };
  for (Case c : {Case{0x1000000, 4096}, Case{0x1FFF000, 0x2000}, Case{0x3FFF000, 0x2000},
                 Case{0x2000800, 4096}, Case{0x2000000, 0}, Case{0xC0000000, 0x10000}}) {
    SCOPED_TRACE(c.physical);
    EXPECT_EQ(device::MapMemory(memFd, c.physical, c.length), nullptr);
  }
  EXPECT_NE(device::MapMemory(memFd, 0x3FFF000, 0x1000), nullptr);
  // 12345 was never returned by Open, so it is not a "/dev/mem" descriptor.
  EXPECT_EQ(device::MapMemory(12345, 0x2000000, 4096), nullptr);
  // Only the exact register windows map: 0x10000 bytes at 0xC0000000 and 0x100 bytes at
  // 0xE0020000. One byte more, or another base, is refused.
  EXPECT_EQ(device::MapRegisters(memFd, 0xC0000000, 0x10001), nullptr);
  EXPECT_EQ(device::MapRegisters(memFd, 0xC0010000, 0x100), nullptr);
  EXPECT_EQ(device::MapRegisters(memFd, 0xE0020000, 0x200), nullptr);
  EXPECT_NE(device::MapRegisters(memFd, 0xC0000000, 0x10000), nullptr);
  EXPECT_NE(device::MapRegisters(memFd, 0xE0020000, 0x100), nullptr);
  // Refused mappings return null without recording a fault.
  EXPECT_TRUE(sim::Faults().empty());
}

// Each Read fills the whole buffer with the number of reads so far, so the second read gives bytes
// of 2. Ioctl returns request plus one. Write is not overridden, and the case expects it to return
// -1.
class CountingNode : public sim::DeviceFile {
 public:
  ssize_t Read(void* buffer, size_t size) override {
    std::memset(buffer, ++reads, size);
    return static_cast<ssize_t>(size);
  }
  int Ioctl(unsigned long request, void*) override { return static_cast<int>(request) + 1; }
  int reads = 0;
};

TEST_F(SimCore, RegisteredNodesOpenReadAndClose) {
  bool present = true;
  // The lambda captures present by reference, so clearing present later makes the factory return
  // null. The case expects both Open and Exists to report the node as missing then.
  sim::RegisterDeviceFile("/dev/counter", [&present](int) -> std::unique_ptr<sim::DeviceFile> {
    if (!present) return nullptr;
    return std::make_unique<CountingNode>();
  });
  EXPECT_TRUE(device::Exists("/dev/counter"));
  int fd = device::Open("/dev/counter", O_RDONLY);
  ASSERT_GE(fd, 0);
  uint8_t bytes[2] = {};
  EXPECT_EQ(device::Read(fd, bytes, 2), 2);
  EXPECT_EQ(device::Read(fd, bytes, 2), 2);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(device::Ioctl(fd, 0x306, nullptr), 0x307);
  EXPECT_EQ(device::Write(fd, bytes, 1), -1);
  EXPECT_EQ(device::Close(fd), 0);
  EXPECT_EQ(device::Close(fd), -1);
  EXPECT_EQ(device::Read(fd, bytes, 1), -1);
  // A node that is absent in the model does not open.
  present = false;
  EXPECT_FALSE(device::Exists("/dev/counter"));
  EXPECT_EQ(device::Open("/dev/counter", O_RDONLY), -1);
  EXPECT_EQ(device::Open("/dev/nothing", O_RDONLY), -1);
  EXPECT_FALSE(device::Exists("/dev/nothing"));
}

TEST_F(SimCore, DevicePathsLiveUnderTheRoot) {
  struct Case {
    const char* device;
    std::string host;
  };
  // The ".." steps stop at the root, "." and "x/.." fold away, a trailing slash stays, and a
  // relative path is returned unchanged.
  const Case cases[] = {
      {"/mnt/sd/x", config.root + "/mnt/sd/x"},
      {"/etc/pointercal", config.root + "/etc/pointercal"},
      {"/../../etc/passwd", config.root + "/etc/passwd"},
      {"/usr/./gp2x/../gp2x/", config.root + "/usr/gp2x/"},
      {"relative/name", "relative/name"},
  };
  for (const Case& c : cases) EXPECT_EQ(device::HostPath(c.device), c.host) << c.device;
  // A file under the root stands for a node nobody registered.
  mkdir((config.root + "/etc").c_str(), 0700);
  // No node is registered for this path, so Exists and Open fall back to the host file under the
  // root.
  std::ofstream(config.root + "/etc/open2x") << "x";
  EXPECT_TRUE(device::Exists("/etc/open2x"));
  EXPECT_FALSE(device::Exists("/etc/missing"));
  int fd = device::Open("/etc/open2x", O_RDONLY);
  ASSERT_GE(fd, 0);
  char byte = 0;
  EXPECT_EQ(device::Read(fd, &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  device::Close(fd);
}

// The card is FAT: one entry per name whatever its case; the rest of the
// device's file system tells cases apart.
TEST_F(SimCore, TheCardFindsAnExistingNameInAnyCase) {
  const std::string sd = config.root + "/mnt/sd";
  ASSERT_EQ(system(("mkdir -p '" + sd + "/Games' '" + config.root + "/etc'").c_str()), 0);
  std::ofstream(sd + "/SAVE.DAT") << "old";
  std::ofstream(config.root + "/etc/Pointercal") << "x";
  struct Case {
    const char* device;
    std::string host;
  };
  // Under /mnt/sd, an existing file or folder is matched whatever its case, and a new name keeps
  // the caller's spelling. Under /etc, names must match exactly, so "Pointercal" is not found.
  const Case cases[] = {
      {"/mnt/sd/save.dat", sd + "/SAVE.DAT"},
      {"/mnt/sd/GAMES/Save.Dat", sd + "/Games/Save.Dat"},  // a new file keeps its spelling
      {"/mnt/sd/new.txt", sd + "/new.txt"},
      {"/mnt/sd/games/../Save.dat", sd + "/SAVE.DAT"},
      {"/etc/pointercal", config.root + "/etc/pointercal"},
  };
  for (const Case& c : cases) EXPECT_EQ(device::HostPath(c.device), c.host) << c.device;

  // Because of case matching, truncating and writing "save.dat" overwrites SAVE.DAT instead of
  // adding a second entry.
  int fd = device::Open("/mnt/sd/save.dat", O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(device::Write(fd, "new", 3), 3);
  device::Close(fd);
  std::vector<std::string> entries;
  DIR* dir = opendir(sd.c_str());
  // Names starting with '.' are skipped, which includes "." and "..".
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') entries.push_back(entry->d_name);
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Games", "SAVE.DAT"}));
  std::string text;
  std::getline(std::ifstream(sd + "/SAVE.DAT"), text);
  EXPECT_EQ(text, "new");
}

TEST_F(SimCore, ShellCommandsAreRecordedNotRun) {
  std::string marker = config.root + "/ran";
  // Returns 0 and only records the command, which is why the marker is never created.
  EXPECT_EQ(device::System(("touch " + marker).c_str()), 0);
  EXPECT_EQ(device::System("/sbin/modprobe mmuhack"), 0);
  // Sync is recorded in the same log as the word "sync".
  device::Sync();
  EXPECT_EQ(sim::ShellLog(), (std::vector<std::string>{"touch " + marker, "/sbin/modprobe mmuhack", "sync"}));
  EXPECT_FALSE(device::Exists("/ran"));
}

TEST_F(SimCore, ExecStartsOnlyStandInsUnderTheRoot) {
  // Outside the root, missing, not executable: refused and recorded.
  std::ofstream(config.root + "/plain") << "#!/bin/sh\n";
  // Each refused call is still logged, with its path resolved under the root. Even "/bin/true"
  // maps to root/bin/true, and none of the records is marked started.
  EXPECT_EQ(device::Exec("/bin/true", "true"), -1);
  EXPECT_EQ(device::Exec("../../bin/true", "true"), -1);
  EXPECT_EQ(device::Exec("/usr/gp2x/gp2xmenu", "gp2xmenu"), -1);
  EXPECT_EQ(device::Exec("/plain", "plain"), -1);
  ASSERT_EQ(sim::ExecLog().size(), 4u);
  EXPECT_EQ(sim::ExecLog()[0].hostPath, config.root + "/bin/true");
  EXPECT_EQ(sim::ExecLog()[2].hostPath, config.root + "/usr/gp2x/gp2xmenu");
  for (const sim::ExecRecord& record : sim::ExecLog()) EXPECT_FALSE(record.started) << record.path;

  // A stand-in under the root really replaces the process (in a child).
  mkdir((config.root + "/usr").c_str(), 0700);
  mkdir((config.root + "/usr/gp2x").c_str(), 0700);
  std::string menu = config.root + "/usr/gp2x/gp2xmenu";
  std::ofstream(menu) << "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/marker\"\n";
  chmod(menu.c_str(), 0700);
  // The child runs Exec so that replacing the process cannot end the test run. The child exits
  // with 3 only if Exec returns. Exit status 0 plus the marker shows the script really ran.
  pid_t child = fork();
  if (child == 0) {
    device::Exec("/usr/gp2x/gp2xmenu", "gp2xmenu");
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream marker(config.root + "/usr/gp2x/marker");
  EXPECT_TRUE(marker.good());
}

TEST_F(SimCore, VirtualClockMovesOnlyWhenRead) {
  long s = 0;
  long us = 0;
  // In virtual mode every TimeOfDay read moves the clock one quantum. The first read returns the
  // fixed start second plus one quantum.
  device::TimeOfDay(&s, &us);
  EXPECT_EQ(s, 1172984767);
  EXPECT_EQ(us, sim::kVirtualQuantumMicroseconds);
  device::TimeOfDay(&s, &us);
  EXPECT_EQ(us, 2 * sim::kVirtualQuantumMicroseconds);
  // Sleeping 1.5 s moves the clock 1 s ahead and puts microseconds at 500000 plus the three quanta
  // read so far.
  device::SleepMicroseconds(1500000);
  device::TimeOfDay(&s, &us);
  EXPECT_EQ(s, 1172984768);
  EXPECT_EQ(us, 500000 + 3 * sim::kVirtualQuantumMicroseconds);
  EXPECT_EQ(device::Ticks(), 1500u);
  // A spin loop on the tick counter ends.
  uint32_t start = device::Ticks();
  int reads = 0;
  while (device::Ticks() - start < 10) ++reads;
  // Each Ticks read also advances the clock, so 10 ms of ticks takes a bounded number of reads.
  EXPECT_GT(reads, 450);
  EXPECT_LT(reads, 550);
}

TEST_F(SimCore, RealClockFollowsTheHost) {
  config.clock = sim::ClockMode::Real;
  sim::ResetSim(config);
  long s = 0;
  // A null microseconds pointer is accepted in real mode.
  device::TimeOfDay(&s, nullptr);
  EXPECT_NEAR(s, time(nullptr), 2);
  uint32_t before = device::Ticks();
  device::SleepMicroseconds(20000);
  // The bound is 19 rather than 20 to allow for millisecond truncation.
  EXPECT_GE(device::Ticks() - before, 19u);
}

TEST(SimConfigTest, EnvironmentChoosesRootModelClockAndWindow) {
  const host::SavedEnvironment environment{"SPOTWEN_SIM_ROOT", "SPOTWEN_SIM_MODEL", "SPOTWEN_SIM_CLOCK",
                                           "SPOTWEN_SIM_WINDOW"};
  setenv("SPOTWEN_SIM_ROOT", "/tmp/some-root", 1);
  setenv("SPOTWEN_SIM_MODEL", "F100", 1);
  unsetenv("SPOTWEN_SIM_CLOCK");
  setenv("SPOTWEN_SIM_WINDOW", "1", 1);
  // With SPOTWEN_SIM_CLOCK unset the clock is Real, and SPOTWEN_SIM_WINDOW "1" turns the window
  // on.
  sim::SimConfig config = sim::ConfigFromEnvironment();
  EXPECT_EQ(config.root, "/tmp/some-root");
  EXPECT_EQ(config.model, sim::Model::F100);
  EXPECT_TRUE(config.window);
  EXPECT_EQ(config.clock, sim::ClockMode::Real);
  setenv("SPOTWEN_SIM_CLOCK", "virtual", 1);
  unsetenv("SPOTWEN_SIM_MODEL");
  unsetenv("SPOTWEN_SIM_WINDOW");
  // With the model and window variables unset, the defaults are F200 and no window.
  config = sim::ConfigFromEnvironment();
  EXPECT_EQ(config.clock, sim::ClockMode::Virtual);
  EXPECT_EQ(config.model, sim::Model::F200);
  EXPECT_FALSE(config.window);
  // A relative root is the one beside the folder the program started in.
  setenv("SPOTWEN_SIM_ROOT", "some-root", 1);
  char* current = getcwd(nullptr, 0);
  // A relative root is joined to the current directory.
  EXPECT_EQ(sim::ConfigFromEnvironment().root, std::string(current) + "/some-root");
  free(current);
  unsetenv("SPOTWEN_SIM_ROOT");
  unsetenv("SPOTWEN_SIM_CLOCK");
  // Without a root the simulation uses "simroot" next to the program.
  sim::ResetSim(sim::ConfigFromEnvironment());
  EXPECT_EQ(sim::SimRoot().substr(sim::SimRoot().size() - 8), "/simroot");
}

}  // namespace

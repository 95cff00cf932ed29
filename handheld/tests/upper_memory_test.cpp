// Upper memory over the simulated device: block counts, first fit around the
// reserved runs, freeing, out-of-window pointers, the mmuhack branches and
// the aliasing of the frame buffers with their reserved runs.
#include "handheld/display/upper_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "platform/testing/scratch_folder.h"

namespace {

namespace sim = device::sim;

// Tests the upper-memory allocator on the simulated device. Each fixture test resets the simulator
// into its own scratch root, closes any window left mapped and maps a fresh one, so the block
// table holds only the reserved runs. The tests allocate, free and query through UpperMalloc,
// UpperFree, GetUpperSize and GetUpperPhysAddress, and compare block numbers taken from physical
// addresses. Failure messages are captured from stdout or stderr and then checked or dropped. Two
// tests outside the fixture call InitUpperMemory and CloseUpperMemory directly.
class UpperMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimConfig config;
    config.root = root.Folder();
    sim::ResetSim(config);
    // A window still mapped from an earlier test would make InitUpperMemory return at once (a
    // second call while mapped does nothing), so the freshly reset simulator would go unused.
    CloseUpperMemory();
    ASSERT_TRUE(InitUpperMemory());
    base = UpperMemoryBase();
  }
  void TearDown() override { CloseUpperMemory(); }

  // Turns a pointer into its block number from its physical address. With 1024-byte blocks, an
  // address 3000 bytes above the physical base is block 2.
  uint32_t Block(const void* p) { return (GetUpperPhysAddress(p) - kUpperPhysicalBase) / kUpperBlockSize; }

  host::ScratchFolder root{"spotwen-upper"};
  uint8_t* base = nullptr;
};

TEST_F(UpperMemory, FirstAllocationIsTheWindowBase) {
  void* p = UpperMalloc(100);
  EXPECT_EQ(p, base);
  EXPECT_EQ(GetUpperPhysAddress(p), 0x2000000u);
}

TEST_F(UpperMemory, RequestsTakeWholeBlocks) {
  struct Case {
    uint32_t bytes;
    int blocks;
  };
  // Each size rounds up to whole blocks: 1025 bytes need 2 blocks and 153600 bytes need exactly
  // 150.
  for (Case c : {Case{1, 1}, Case{1024, 1}, Case{1025, 2}, Case{153600, 150}}) {
    SCOPED_TRACE(c.bytes);
    void* p = UpperMalloc(c.bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetUpperSize(p), c.blocks * 1024);
    // The next allocation starts right behind the run.
    void* next = UpperMalloc(1);
    EXPECT_EQ(Block(next), Block(p) + c.blocks);
    UpperFree(next);
    // Freeing both runs empties the table again, so every case starts at block 0.
    UpperFree(p);
  }
}

TEST_F(UpperMemory, ZeroBytesAndTooLargeFail) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(UpperMalloc(0), nullptr);
  EXPECT_EQ(UpperMalloc(kUpperSize), nullptr);
  // The message has no newline, so two failures print it twice back to back. kUpperSize cannot fit
  // because the reserved runs take part of the window.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "UpperMalloc out of mem!UpperMalloc out of mem!");
}

TEST_F(UpperMemory, AllocationsSkipTheReservedRuns) {
  // The lower 16 MB are the first free area; a run that does not fit before
  // the first reserved run lands behind the frame buffers' neighbourhood.
  void* low = UpperMalloc(16383 * 1024);
  ASSERT_EQ(low, base);
  void* two = UpperMalloc(2048);
  ASSERT_NE(two, nullptr);
  // Blocks 16383 is free but two blocks do not fit before 16384; the gap
  // 16896..17411 holds them.
  EXPECT_EQ(Block(two), 16896u);
  void* big = UpperMalloc(600 * 1024);
  ASSERT_NE(big, nullptr);
  // 16898..17411 is too small (514 blocks), 17562..19971 takes it.
  EXPECT_EQ(Block(big), 17562u);
  // First fit scans from the bottom, so a one-block request takes the single block left at 16383.
  void* one = UpperMalloc(1);
  EXPECT_EQ(Block(one), 16383u);
}

TEST_F(UpperMemory, RemainderUpToTheTableEndFitsAndOneMoreFails) {
  // Behind the last reserved run (22528 + 32) everything is free to 32767.
  ASSERT_NE(UpperMalloc(16383 * 1024 + 1024), nullptr);  // 0..16383
  // This is 10208 blocks, 22560..32767. The earlier gaps hold at most 2410 blocks, so first fit
  // can only place it behind the last reserved run.
  void* tail = UpperMalloc((32768 - 22560) * 1024);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(Block(tail), 22560u);
  UpperFree(tail);
  testing::internal::CaptureStdout();
  // One block more than the tail area is larger than every free gap.
  EXPECT_EQ(UpperMalloc((32768 - 22560 + 1) * 1024), nullptr);
  testing::internal::GetCapturedStdout();
}

TEST_F(UpperMemory, FreeAndReuse) {
  void* a = UpperMalloc(4096);
  void* b = UpperMalloc(4096);
  UpperFree(a);
  UpperFree(a);  // twice: the table stays as after the first free
  EXPECT_EQ(GetUpperSize(a), 0);
  // a covered blocks 0..3 and b covers 4..7. The 2-block request takes 0..1 and leaves a hole at
  // 2..3.
  EXPECT_EQ(UpperMalloc(2048), a);  // first fit reuses the hole
  void* c = UpperMalloc(4096);
  // The 4-block run does not fit in the 2-block hole, so it goes right behind b.
  EXPECT_EQ(Block(c), Block(b) + 4);
  // A pointer into a later block of a run frees nothing.
  testing::internal::CaptureStderr();
  UpperFree(static_cast<uint8_t*>(b) + 1024);
  EXPECT_EQ(GetUpperSize(b), 4096);
  // A size is recorded only at the start of a run, so an inner block reports 0.
  EXPECT_EQ(GetUpperSize(static_cast<uint8_t*>(b) + 2048), 0);
  // Unaligned inside the first block still frees the run, with a message.
  UpperFree(static_cast<uint8_t*>(b) + 10);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetUpperSize(b), 0);
  EXPECT_NE(messages.find("delete error: "), std::string::npos);
}

TEST_F(UpperMemory, PointersOutsideTheWindowAreRefused) {
  void* a = UpperMalloc(1024);
  int onHeap = 0;
  testing::internal::CaptureStderr();
  UpperFree(&onHeap);
  UpperFree(nullptr);
  // base + kUpperSize is one past the window's last byte, so it counts as outside.
  UpperFree(base + kUpperSize);
  EXPECT_EQ(GetUpperSize(&onHeap), -1);
  EXPECT_EQ(GetUpperSize(base - 1), -1);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetUpperSize(a), 1024);
  EXPECT_NE(messages.find("UpperFree of not UpperMalloced mem: "), std::string::npos);
  EXPECT_NE(messages.find("GetUpperSize of not UpperMalloced mem: "), std::string::npos);
  // Pointers outside the window have no physical address and give 0.
  EXPECT_EQ(GetUpperPhysAddress(&onHeap), 0u);
}

TEST_F(UpperMemory, ReservedRunsCannotBeFreed) {
  testing::internal::CaptureStderr();
  // Each offset is the first block of a reserved run times 1024. For example 0x1000000 / 1024 =
  // 16384 and 0x1101000 / 1024 = 17412.
  for (uint32_t offset : {0x1000000u, 0x1101000u, 0x1381000u, 0x1600000u}) {
    UpperFree(base + offset);
    EXPECT_GT(GetUpperSize(base + offset), 0) << std::hex << offset;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetUpperSize(base + 0x1101000), 153600);
  // 0x2000000 + 0x1101000 = 0x3101000, the same physical address that is mapped in
  // FrameBufferMappingAliasesItsReservedRun.
  EXPECT_EQ(GetUpperPhysAddress(base + 0x1101000), 0x3101000u);
}

TEST_F(UpperMemory, RandomAllocationsNeverOverlap) {
  // A fixed seed makes every run take the same sequence of steps.
  std::mt19937 random(7);
  std::vector<std::pair<uint8_t*, int>> live;
  // Per block: 0 means free, 1 means handed out by this test, 2 means reserved.
  std::vector<uint8_t> owner(kUpperBlockCount, 0);
  auto mark = [&](uint8_t* p, int blocks, uint8_t value) {
    uint32_t first = Block(p);
    for (int k = 0; k < blocks; ++k) owner[first + k] = value;
  };
  // Reserved blocks count as owned.
  for (auto run : {std::pair<int, int>{16384, 512}, {17412, 150}, {19972, 150}, {22528, 32}}) {
    for (int k = 0; k < run.second; ++k) owner[run.first + k] = 2;
  }
  testing::internal::CaptureStdout();
  for (int step = 0; step < 2000; ++step) {
    // About one step in three frees a randomly chosen live run.
    if (!live.empty() && random() % 3 == 0) {
      size_t index = random() % live.size();
      mark(live[index].first, live[index].second, 0);
      UpperFree(live[index].first);
      live.erase(live.begin() + static_cast<long>(index));
      continue;
    }
    // Requests go up to 600 blocks, large enough to skip the smaller gaps.
    uint32_t bytes = 1 + random() % (600 * 1024);
    auto* p = static_cast<uint8_t*>(UpperMalloc(bytes));
    // Out of memory is allowed here; its message goes to the captured stdout.
    if (!p) continue;
    int blocks = GetUpperSize(p) / 1024;
    ASSERT_EQ(blocks, static_cast<int>((bytes + 1023) / 1024));
    for (int k = 0; k < blocks; ++k) ASSERT_EQ(owner[Block(p) + k], 0) << "overlap at step " << step;
    mark(p, blocks, 1);
    live.emplace_back(p, blocks);
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(UpperMemory, CallocClearsTheRequestedBytes) {
  auto* p = static_cast<uint8_t*>(UpperMalloc(2048));
  std::fill(p, p + 2048, 0xAB);
  UpperFree(p);
  auto* q = static_cast<uint8_t*>(UpperCalloc(1500));
  // First fit returns the 2-block hole that p left behind.
  ASSERT_EQ(q, p);
  EXPECT_EQ(std::count(q, q + 1500, 0), 1500);
  EXPECT_EQ(q[1500], 0xAB);  // the rest of the run is left as it was
}

TEST_F(UpperMemory, FrameBufferMappingAliasesItsReservedRun) {
  int fd = device::Open("/dev/mem", O_RDWR);
  // This physical address belongs to the reserved run at window offset 0x1101000, so both mappings
  // reach the same memory.
  auto* frame = static_cast<uint16_t*>(device::MapMemory(fd, 0x3101000, 153600));
  ASSERT_NE(frame, nullptr);
  frame[321] = 0xBEEF;
  uint16_t seen = 0;
  // Element 321 of a 16-bit array starts at byte 321 * 2 = 642.
  std::memcpy(&seen, base + 0x1101000 + 642, 2);
  EXPECT_EQ(seen, 0xBEEF);
  device::Close(fd);
}

TEST(UpperMemoryStart, MmuHackBranchesAreOnlyRecorded) {
  struct Case {
    const char* flagFile;
    std::vector<std::string> commands;
    const char* message;
  };
  // The Open2X flag leads to modprobe, an existing /dev/mmuhack needs no command, and with neither
  // file insmod runs and the failure is printed.
  const Case cases[] = {
      {"etc/open2x", {"/sbin/modprobe mmuhack"}, "On Open2X modprobing mmuhack.o\n"},
      {"dev/mmuhack", {}, ""},
      {nullptr, {"/sbin/insmod mmuhack.o"}, "MMU hack failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const host::ScratchFolder root("spotwen-upper");
    sim::SimConfig config;
    config.root = root.Folder();
    if (c.flagFile) {
      // Both folders are created before writing so that either flag path has a parent.
      mkdir((config.root + "/etc").c_str(), 0700);
      mkdir((config.root + "/dev").c_str(), 0700);
      std::ofstream(config.root + "/" + c.flagFile) << "";
    }
    sim::ResetSim(config);
    CloseUpperMemory();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitUpperMemory());
    std::string out = testing::internal::GetCapturedStdout();
    // Only the text before "Got /dev/mem at " is compared, because what follows it carries the
    // mapped address.
    EXPECT_EQ(out.substr(0, out.find("Got /dev/mem at ")), c.message);
    EXPECT_EQ(sim::ShellLog(), c.commands);
    // Commands go through the recorded shell only; nothing is executed directly.
    EXPECT_TRUE(sim::ExecLog().empty());
    // A second call while mapped does nothing.
    EXPECT_TRUE(InitUpperMemory());
    EXPECT_EQ(sim::ShellLog().size(), c.commands.size());
    CloseUpperMemory();
    EXPECT_EQ(UpperMemoryBase(), nullptr);
  }
}

TEST(UpperMemoryStart, NothingIsHandedOutBeforeTheWindowIsMapped) {
  // With no window mapped, allocation fails with the out-of-memory message, and every pointer
  // counts as outside the window.
  CloseUpperMemory();
  testing::internal::CaptureStdout();
  EXPECT_EQ(UpperMalloc(16), nullptr);
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStderr();
  int local = 0;
  UpperFree(&local);
  EXPECT_EQ(GetUpperSize(&local), -1);
  testing::internal::GetCapturedStderr();
}

}  // namespace

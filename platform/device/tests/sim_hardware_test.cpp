// The simulated hardware at register level: vertical sync, the shown-address
// latch and its frames, attached register ranges, the blitter's operations,
// busy bit and faults, and the window with its event pump.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "platform/device/sim_input.h"
#include "platform/testing/scratch_folder.h"

namespace {

namespace sim = device::sim;

class SimHardware : public ::testing::Test {
 protected:
  void SetUp() override { Start(sim::SimConfig()); }
  // Listeners and ranges outlive resets and point into the case's own frame.
  void TearDown() override {
    if (listener != 0) sim::RemovePresentListener(listener);
    if (attached) sim::DetachSystemRegisters(attached);
  }
  void Start(sim::SimConfig config) {
    config.root = root.Folder();
    sim::ResetSim(config);
    int fd = device::Open("/dev/mem", O_RDWR);
    system = device::MapRegisters(fd, 0xC0000000, 0x10000);
    blitter = device::MapRegisters(fd, 0xE0020000, 0x100);
  }
  void Show(uint32_t physical) {
    system->Write16(0x2912, static_cast<uint16_t>(physical));
    system->Write16(0x2914, static_cast<uint16_t>(physical >> 16));
  }
  void Poke(uint32_t physical, uint16_t value) { std::memcpy(sim::PhysicalPointer(physical), &value, 2); }
  uint16_t Peek(uint32_t physical) {
    uint16_t value = 0;
    std::memcpy(&value, sim::PhysicalPointer(physical), 2);
    return value;
  }
  struct Words {
    uint32_t dctrl, daddr, dpitch, sctrl, saddr, spitch, pcol, size, op;
  };
  void Blit(const Words& w) {
    const uint32_t values[][2] = {{0x00, w.dctrl}, {0x04, w.daddr}, {0x08, w.dpitch}, {0x0C, w.sctrl},
                                  {0x10, w.saddr}, {0x14, w.spitch}, {0x24, w.pcol},  {0x28, w.pcol},
                                  {0x2C, w.size},  {0x30, w.op}};
    for (const auto& v : values) blitter->Write32(v[0], v[1]);
    while (blitter->Read32(0x34) & 1) {
    }
    blitter->Write32(0x34, 1);
  }

  host::ScratchFolder root{"spotwen-hw"};
  int listener = 0;
  sim::RegisterRange* attached = nullptr;
  device::IoWindow* system = nullptr;
  device::IoWindow* blitter = nullptr;
};

TEST_F(SimHardware, VerticalSyncRisesOncePerRefresh) {
  // Count the polls between two rising edges of bit 0x10.
  auto high = [this] { return (system->Read16(0x1182) & 0x10) != 0; };
  while (high()) {
  }
  while (!high()) {
  }
  int polls = 0;
  int fallingEdges = 0;
  bool last = true;
  for (;;) {
    bool now = high();
    ++polls;
    if (last && !now) ++fallingEdges;
    if (!last && now) break;
    last = now;
  }
  EXPECT_EQ(fallingEdges, 1);
  EXPECT_NEAR(polls, sim::kRefreshMicroseconds / sim::kVirtualQuantumMicroseconds, 2);
  // Other bits of the register read back what was written.
  system->Write16(0x1182, 0x0103);
  EXPECT_EQ(system->Read16(0x1182) & ~0x10, 0x0103);
}

TEST_F(SimHardware, TheHighAddressHalfPresentsAFrame) {
  std::vector<int> heard;
  listener = sim::AddPresentListener([&heard](int count) { heard.push_back(count); });
  Poke(0x3101000, 0x1111);
  Poke(0x3101000 + 153598, 0x2222);
  system->Write16(0x2912, 0x1000);
  EXPECT_EQ(sim::FrameCount(), 0);  // the low half alone shows nothing
  system->Write16(0x2914, 0x0310);
  EXPECT_EQ(sim::FrameCount(), 1);
  EXPECT_EQ(sim::ShownAddress(), 0x3101000u);
  std::vector<uint16_t> frame = sim::Frame(0);
  ASSERT_EQ(frame.size(), 76800u);
  EXPECT_EQ(frame.front(), 0x1111);
  EXPECT_EQ(frame.back(), 0x2222);
  // The kept frame is the picture at the flip; the shown frame is live.
  Poke(0x3101000, 0x3333);
  EXPECT_EQ(sim::Frame(0)[0], 0x1111);
  EXPECT_EQ(sim::ShownFrame()[0], 0x3333);
  Show(0x3381000);
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
  EXPECT_TRUE(sim::Faults().empty());
  // A removed listener hears no more frames.
  sim::RemovePresentListener(listener);
  listener = 0;
  Show(0x3101000);
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST_F(SimHardware, OnlyTheLastFramesAreKept) {
  sim::SimConfig config;
  config.keptFrames = 2;
  Start(config);
  for (uint16_t n = 0; n < 5; ++n) {
    Poke(0x3101000, n);
    Show(0x3101000);
  }
  EXPECT_EQ(sim::FrameCount(), 5);
  EXPECT_TRUE(sim::Frame(2).empty());
  EXPECT_TRUE(sim::Frame(5).empty());
  EXPECT_EQ(sim::Frame(3)[0], 3);
  EXPECT_EQ(sim::Frame(4)[0], 4);
}

TEST_F(SimHardware, ShowingAnAddressOutsideRamIsAFault) {
  Show(0x3FFF000);
  EXPECT_EQ(sim::FrameCount(), 1);
  EXPECT_EQ(sim::Faults().size(), 1u);
}

class Recorder : public sim::RegisterRange {
 public:
  uint16_t Read16(uint32_t offset) override { return static_cast<uint16_t>(offset + 1); }
  void Write16(uint32_t offset, uint16_t value) override { writes.push_back({offset, value}); }
  std::vector<std::pair<uint32_t, uint16_t>> writes;
};

TEST_F(SimHardware, AttachedRangesTakeTheirOffsets) {
  // Clear of the I2C controller at 0xD00, which the input nodes attach for good.
  Recorder recorder;
  sim::AttachSystemRegisters(0xE00, 0xE08, &recorder);
  attached = &recorder;
  system->Write16(0xE00, 0xF0);
  system->Write16(0xE06, 0xEF);
  system->Write16(0xE08, 0x55);
  EXPECT_EQ(system->Read16(0xE04), 0xE05);
  EXPECT_EQ(system->Read16(0xE08), 0x55);
  EXPECT_EQ(system->Read16(0xDFE), 0);
  EXPECT_EQ(recorder.writes, (std::vector<std::pair<uint32_t, uint16_t>>{{0xE00, 0xF0}, {0xE06, 0xEF}}));
  EXPECT_EQ(sim::Reg16(0xE00), 0);
  // Bad offsets are faults and change nothing.
  system->Write16(0x10000, 1);
  system->Read16(0x1181);
  EXPECT_EQ(sim::Faults().size(), 2u);
  // Detached, the offsets are plain registers.
  sim::DetachSystemRegisters(&recorder);
  attached = nullptr;
  system->Write16(0xE04, 0x77);
  EXPECT_EQ(system->Read16(0xE04), 0x77);
  EXPECT_EQ(recorder.writes.size(), 2u);
}

TEST_F(SimHardware, BlitterFillsAndCopiesByRasterOperation) {
  const uint32_t back = 0x3381000;
  Show(0x3101000);
  // Fill 3 x 2 from the second pixel of a word (control bit 0x10).
  Blit({0x30, back + 640, 640, 0, 0, 0, 0xABCD, 0x20003, 0x7F0});
  EXPECT_EQ(Peek(back + 640), 0);
  EXPECT_EQ(Peek(back + 642), 0xABCD);
  EXPECT_EQ(Peek(back + 646), 0xABCD);
  EXPECT_EQ(Peek(back + 648), 0);
  EXPECT_EQ(Peek(back + 1282), 0xABCD);
  EXPECT_EQ(Peek(back + 1922), 0);
  // A source of 3 pixels per row, pitch 6, starting at its second pixel.
  const uint32_t source = 0x2000000;
  const uint16_t pixels[] = {1, 2, 3, 4, 5, 6};
  std::memcpy(sim::PhysicalPointer(source), pixels, sizeof pixels);
  Blit({0x20, back + 4000, 640, 0x1B0, source, 6, 0, 0x20002, 0x7CC});
  EXPECT_EQ(Peek(back + 4000), 2);
  EXPECT_EQ(Peek(back + 4002), 3);
  EXPECT_EQ(Peek(back + 4640), 5);
  EXPECT_EQ(Peek(back + 4642), 6);
  // The key (high half, bit 0x800) skips equal source pixels.
  Blit({0x20, back + 8000, 640, 0x1A0, source, 6, 0, 0x10003, (2u << 16) | 0xFCC});
  EXPECT_EQ(Peek(back + 8000), 1);
  EXPECT_EQ(Peek(back + 8002), 0);
  EXPECT_EQ(Peek(back + 8004), 3);
  // 0xAA writes nothing, wherever it points.
  Blit({0x60, 0x3101000, 4, 0x120, 0, 0, 0xFFFFFFFF, 0x10020, 0x7AA});
  EXPECT_EQ(Peek(0x3101000), 0);
  EXPECT_EQ(sim::BlitLog().size(), 4u);
  EXPECT_EQ(sim::BlitLog()[1].sourceControl, 0x1B0u);
  EXPECT_TRUE(sim::Faults().empty());
}

TEST_F(SimHardware, BlitterFaults) {
  const uint32_t back = 0x3381000;
  Show(0x3101000);
  struct Case {
    const char* name;
    Words words;
  };
  const Case cases[] = {
      {"write into the shown buffer", {0x20, 0x3101000, 640, 0, 0, 0, 1, 0x10001, 0x7F0}},
      {"write past the back buffer", {0x20, back + 153600 - 4, 640, 0, 0, 0, 1, 0x10004, 0x7F0}},
      {"write into plain memory", {0x20, 0x2000000, 640, 0, 0, 0, 1, 0x10001, 0x7F0}},
      {"read outside RAM", {0x20, back, 640, 0x1A0, 0x1000000, 8, 0, 0x10001, 0x7CC}},
      {"unknown operation", {0x20, back, 640, 0, 0, 0, 1, 0x10001, 0x766}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = sim::Faults().size();
    Poke(0x3101000, 0x7777);
    Blit(c.words);
    EXPECT_EQ(sim::Faults().size(), before + 1);
    EXPECT_EQ(Peek(0x3101000), 0x7777);
    EXPECT_EQ(Peek(0x2000000), 0);
  }
  // Starting again before the busy bit has cleared.
  blitter->Write32(0x30, 0x7AA);
  blitter->Write32(0x34, 1);
  blitter->Write32(0x34, 1);
  EXPECT_NE(sim::Faults().back().find("busy"), std::string::npos);
}

TEST_F(SimHardware, BusyBitReadsSetForTheConfiguredReads) {
  sim::SimConfig config;
  config.busyReads = 3;
  Start(config);
  blitter->Write32(0x30, 0x7AA);
  EXPECT_EQ(blitter->Read32(0x34), 0u);
  blitter->Write32(0x34, 1);
  std::vector<uint32_t> reads;
  for (int i = 0; i < 5; ++i) reads.push_back(blitter->Read32(0x34));
  EXPECT_EQ(reads, (std::vector<uint32_t>{1, 1, 1, 0, 0}));
  EXPECT_EQ(blitter->Read32(0x30), 0x7AAu);  // registers keep their values
}

// A simulation that shows its frames in a window (in virtual time). Under
// Xvfb this opens a real window; elsewhere SDL's dummy driver.
void StartWithWindow(const std::string& root) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  sim::SimConfig config;
  config.root = root;
  config.window = true;
  sim::ResetSim(config);
}

TEST(SimWindow, ShowsFramesAndPumpsInput) {
  const host::ScratchFolder root("spotwen-window");
  StartWithWindow(root.Folder());
  EXPECT_EQ(sim::WindowPixel(0, 0), -1);  // opened by the first frame
  int fd = device::Open("/dev/mem", O_RDWR);
  auto* frame = static_cast<uint16_t*>(device::MapMemory(fd, 0x3101000, 153600));
  ASSERT_NE(frame, nullptr);
  frame[0] = 0xF800;               // red
  frame[120 * 320 + 160] = 0x07E0;  // green
  frame[239 * 320 + 319] = 0x001F;  // blue
  device::IoWindow* system = device::MapRegisters(fd, 0xC0000000, 0x10000);
  system->Write16(0x2912, 0x1000);
  system->Write16(0x2914, 0x0310);
  ASSERT_NE(sim::WindowPixel(0, 0), -1) << SDL_GetError();
  EXPECT_EQ(sim::WindowPixel(1, 1), 0xF80000);
  EXPECT_EQ(sim::WindowPixel(321, 241), 0x00FC00);
  EXPECT_EQ(sim::WindowPixel(639, 479), 0x0000F8);
  EXPECT_EQ(sim::WindowPixel(2, 0), 0);

  // The real pointer may lie over the new window: its motion must not move
  // the position the pushed click gives.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  sim::PumpHostEvents();
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&event);
  event = {};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 101;
  event.button.y = 479;
  SDL_PushEvent(&event);
  event = {};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  sim::PumpHostEvents();
  const sim::HostInput& input = sim::CurrentHostInput();
  EXPECT_TRUE(input.keysDown[SDLK_RETURN]);
  EXPECT_TRUE(input.mouseDown);
  EXPECT_EQ(input.mouseX, 50);
  EXPECT_EQ(input.mouseY, 239);
  EXPECT_TRUE(input.quitRequested);
  event = {};
  event.type = SDL_KEYUP;
  event.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&event);
  sim::PumpHostEvents();
  EXPECT_FALSE(sim::CurrentHostInput().keysDown[SDLK_RETURN]);
  EXPECT_TRUE(sim::Faults().empty());
}

// Escape tapped in the window between two polls: pressed and released
// before any read, it still holds both volume buttons until the next frame
// is presented, or for a while when none is.
TEST(SimWindow, AKeyTapShorterThanAPollIsSeenUntilTheNextFrame) {
  const host::ScratchFolder root("spotwen-window");
  StartWithWindow(root.Folder());
  int fd = device::Open("/dev/mem", O_RDWR);
  device::IoWindow* system = device::MapRegisters(fd, 0xC0000000, 0x10000);
  auto present = [system] {
    system->Write16(0x2912, 0x1000);
    system->Write16(0x2914, 0x0310);
  };
  present();
  ASSERT_NE(sim::WindowPixel(0, 0), -1) << SDL_GetError();
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  sim::PumpHostEvents();
  auto tap = [](SDLKey key) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
  };
  const uint32_t escape = sim::kSimVolumeUp | sim::kSimVolumeDown;

  tap(SDLK_ESCAPE);
  EXPECT_EQ(sim::CurrentButtonWord(), escape);
  EXPECT_EQ(sim::CurrentButtonWord(), escape);  // every read of this frame
  present();
  EXPECT_EQ(sim::CurrentButtonWord(), 0u);

  // A key still held stays down across frames; its tap does not outlive it.
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_z;
  SDL_PushEvent(&event);
  present();
  present();
  EXPECT_EQ(sim::CurrentButtonWord(), sim::kSimA);
  event.type = SDL_KEYUP;
  SDL_PushEvent(&event);
  EXPECT_EQ(sim::CurrentButtonWord(), 0u);

  // Without presentations (a program waiting for a key) a tap lasts a while.
  tap(SDLK_RETURN);
  EXPECT_EQ(sim::CurrentButtonWord(), sim::kSimStart);
  sim::AdvanceClock(sim::kTapHoldMicroseconds);
  EXPECT_EQ(sim::CurrentButtonWord(), 0u);
  EXPECT_TRUE(sim::Faults().empty());
}

// A left click in the window, pressed and released within one event pump
// (a click of a few milliseconds), reaches the touch screen's next read even
// when frames are presented before it, then lets go at the frame after that
// read; a held press stays down.
TEST(SimWindow, AClickShorterThanAPollIsSeenByTheNextTouchRead) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const host::ScratchFolder root("spotwen-window");
  StartWithWindow(root.Folder());
  int fd = device::Open("/dev/mem", O_RDWR);
  device::IoWindow* system = device::MapRegisters(fd, 0xC0000000, 0x10000);
  auto present = [system] {
    system->Write16(0x2912, 0x1000);
    system->Write16(0x2914, 0x0310);
  };
  present();
  ASSERT_NE(sim::WindowPixel(0, 0), -1) << SDL_GetError();
  auto touch = sim::OpenTouchNode();
  // Where a read of the touch screen is pressed, in device pixels.
  auto read = [&touch](int& x, int& y) {
    uint8_t sample[16] = {};
    if (touch->Read(sample, sizeof sample) != 16 || (sample[0] | sample[1]) == 0) return false;
    const sim::SimCalibration c;
    x = static_cast<int>((static_cast<int64_t>(c.a) * (sample[2] | sample[3] << 8) + c.c) >> 16);
    y = static_cast<int>((static_cast<int64_t>(c.e) * (sample[4] | sample[5] << 8) + c.f) >> 16);
    return true;
  };
  auto button = [](Uint8 type, int x, int y) {
    SDL_Event event = {};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<Uint16>(x);
    event.button.y = static_cast<Uint16>(y);
    SDL_PushEvent(&event);
  };
  int x = 0, y = 0;

  // Clicked twice within one pump: one tap, at the press.
  button(SDL_MOUSEBUTTONDOWN, 101, 201);
  button(SDL_MOUSEBUTTONUP, 103, 203);
  button(SDL_MOUSEBUTTONDOWN, 101, 201);
  button(SDL_MOUSEBUTTONUP, 103, 203);
  sim::PumpHostEvents();
  present();
  present();  // frames that no touch read saw
  ASSERT_TRUE(read(x, y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 100);
  EXPECT_TRUE(read(x, y));  // every read of the frame
  present();
  EXPECT_FALSE(read(x, y));

  // A held press stays down across frames and ends with its release.
  button(SDL_MOUSEBUTTONDOWN, 301, 41);
  present();
  EXPECT_TRUE(read(x, y));
  present();
  present();
  ASSERT_TRUE(read(x, y));
  EXPECT_EQ(x, 150);
  button(SDL_MOUSEBUTTONUP, 301, 41);
  sim::PumpHostEvents();
  EXPECT_FALSE(read(x, y));

  // Without presentations or reads a click lasts a while.
  button(SDL_MOUSEBUTTONDOWN, 11, 11);
  button(SDL_MOUSEBUTTONUP, 11, 11);
  sim::PumpHostEvents();
  EXPECT_TRUE(sim::CurrentTouch(x, y));
  sim::AdvanceClock(sim::kTapHoldMicroseconds);
  sim::PumpHostEvents();
  EXPECT_FALSE(sim::CurrentTouch(x, y));
  EXPECT_TRUE(sim::Faults().empty());
}

}  // namespace

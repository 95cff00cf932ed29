// The display over the simulated device: start-up and shutdown register
// words, flips at vertical sync, the blitter's words for every operation,
// odd-pixel addresses, fills with clipping and blending, and lines.
#include "handheld/display/handheld_video.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "handheld/display/upper_memory.h"
#include "handheld/soft_gl/soft_gl.h"
#include "platform/device/sim_control.h"
#include "platform/testing/scratch_folder.h"

namespace {

namespace sim = device::sim;

using Pixels = std::vector<uint16_t>;

// Each test starts from a fresh simulated device rooted in a scratch folder, with upper memory
// closed, a zeroed video record and the display started at 320x240. Any fault the simulator
// recorded during the test fails it in TearDown.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimConfig config;
    config.root = root.Folder();
    sim::ResetSim(config);
    // Closing upper memory before start-up makes the depth buffer the first allocation, at the
    // base address the start-up test checks.
    CloseUpperMemory();
    handheldVideo = HandheldVideo();
    // Garbage in the second frame buffer shows that start-up clears it.
    std::memset(sim::PhysicalPointer(kSecondFrameBufferPhys), 0x5A, kFrameBufferBytes);
    // Start-up's printed lines are kept so the start-up test can look for them.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitVideo(&handheldVideo, 0, 320, 240, 0));
    startOutput = testing::internal::GetCapturedStdout();
  }
  void TearDown() override { EXPECT_EQ(sim::Faults(), std::vector<std::string>()); }

  host::ScratchFolder root{"spotwen-video"};

  // The back buffer is read through its physical address with a pitch of 640 bytes: 320 two-byte
  // pixels per row.
  static Pixels Back() { return sim::PhysicalPixels(BackBufferPhysAddress(), 320, 240, 640); }
  // Row-major index into Back(): (7, 20) is element 20 * 320 + 7 = 6407.
  static uint16_t BackAt(int x, int y) { return Back()[static_cast<size_t>(y) * 320 + x]; }
  // The set of (x, y) in the back buffer holding the colour.
  static std::set<std::pair<int, int>> Where(uint16_t color) {
    std::set<std::pair<int, int>> found;
    Pixels back = Back();
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (back[static_cast<size_t>(y) * 320 + x] == color) found.insert({x, y});
      }
    }
    return found;
  }
  // The cells with x in [x, x + w) and y in [y, y + h). A zero or negative w or h gives the empty
  // set, which the clipping cases use for fills that draw nothing.
  static std::set<std::pair<int, int>> Rect(int x, int y, int w, int h) {
    std::set<std::pair<int, int>> cells;
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) cells.insert({i, j});
    }
    return cells;
  }

  std::string startOutput;
};

// Every blitter operation is followed by this second record. Fields it leaves alone keep the
// values of the operation before it.
sim::BlitRecord Finishing(const sim::BlitRecord& before) {
  sim::BlitRecord r = before;
  r.destControl = 0x60;
  r.destAddress = 0x3101000;
  r.destPitch = 4;
  r.sourceControl = 0x120;
  r.patternControl = 0x30;
  r.patternColour0 = r.patternColour1 = 0xFFFFFFFF;
  r.size = 0x10020;
  r.operation = 0x7AA;
  return r;
}

// The count is compared first so a missing or extra operation stops the check. Then each record is
// compared as Describe text, tagged with its index.
void ExpectLog(const std::vector<sim::BlitRecord>& expected) {
  const auto& log = sim::BlitLog();
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(sim::Describe(log[i]), sim::Describe(expected[i])) << "operation " << i;
  }
}

// 0x3101000 is the first frame buffer and 0x3381000 the second, as the shown-address and
// back-buffer checks establish.
TEST_F(Display, StartUpShowsTheFirstBufferAndClearsTheSecond) {
  EXPECT_EQ(sim::ShownAddress(), 0x3101000u);
  EXPECT_EQ(sim::FrameCount(), 1);
  EXPECT_EQ(BackBufferPhysAddress(), 0x3381000u);
  // Every pixel is 0 even though SetUp filled the second buffer with 0x5A bytes.
  EXPECT_EQ(Where(0).size(), 320u * 240u);
  // The record's pointers are mappings of the two frame buffers.
  handheldVideo.backBuffer[7] = 0xABCD;
  handheldVideo.frontBuffer[9] = 0xDCBA;
  EXPECT_EQ(sim::PhysicalPixels(0x3381000, 8, 1, 640)[7], 0xABCD);
  EXPECT_EQ(sim::PhysicalPixels(0x3101000, 10, 1, 640)[9], 0xDCBA);
  // The depth buffer is the first allocation.
  EXPECT_EQ(GetUpperPhysAddress(handheldVideo.depthBuffer), 0x2000000u);
  EXPECT_EQ(GetUpperSize(handheldVideo.depthBuffer), 153600);
  EXPECT_EQ(handheldVideo.clipWidth, 320);
  EXPECT_EQ(handheldVideo.clipHeight, 240);
  EXPECT_EQ(handheldVideo.pixelCount, 76800);
  EXPECT_EQ(handheldVideo.swappedAxes, 0);
  // The front end draws into the back buffer with the depth buffer.
  EXPECT_EQ(softgl::softGLState.raster.colorBuffer, handheldVideo.backBuffer);
  EXPECT_EQ(softgl::softGLState.raster.depthBuffer, handheldVideo.depthBuffer);
  EXPECT_EQ(softgl::softGLState.raster.pitch, 320);
  struct Reg {
    uint32_t offset;
    uint16_t value;
  };
  // Each listed register offset must hold its word after start-up. Shutdown later restores 0x0904,
  // 0x090A and 0x0910.
  for (Reg r : {Reg{0x0904, 0x0302 | 0x0400}, Reg{0x090A, 0xFFFF}, Reg{0x0910, 0x5904}, Reg{0x290E, 0x1000},
                Reg{0x2910, 0x0310}, Reg{0x2912, 0x1000}, Reg{0x2914, 0x0310}}) {
    EXPECT_EQ(sim::Reg16(r.offset), r.value) << std::hex << r.offset;
  }
  // Fields not set here stay at the BlitRecord defaults. clear copies touch, so it keeps
  // sourceControl 0x100.
  sim::BlitRecord touch;
  touch.destControl = 0x60;
  touch.destAddress = 0x3101000;
  touch.sourceControl = 0x100;
  touch.size = 0x10008;
  touch.operation = 0x3AA;
  sim::BlitRecord clear = touch;
  clear.destControl = 0x20;
  clear.destAddress = 0x3381000;
  clear.destPitch = 640;
  clear.patternControl = 0x30;
  // Size packs height above width: 0xF00140 is 0xF0 = 240 rows of 0x140 = 320 pixels.
  clear.size = 0xF00140;
  clear.operation = 0x3F0;
  ExpectLog({touch, clear, Finishing(clear)});
  EXPECT_NE(startOutput.find("Got blitter at: "), std::string::npos);
  EXPECT_NE(startOutput.find("BackBuffer is "), std::string::npos);
}

TEST_F(Display, FlipsAlternateAtVerticalSync) {
  handheldVideo.backBuffer[0] = 0x1234;
  handheldVideo.blendAlpha = 7;
  // A non-default blend and pixel routine show that a flip puts back alpha 0 and StorePixel.
  handheldVideo.pixelRoutine = [](uint16_t*, uint16_t) {};
  FlipFrameBuffers(&handheldVideo);
  EXPECT_EQ(sim::ShownAddress(), 0x3381000u);
  // Frame(1) is the first picture shown after start-up's, and it carries the pixel written before
  // the flip.
  EXPECT_EQ(sim::Frame(1)[0], 0x1234);
  EXPECT_EQ(BackBufferPhysAddress(), 0x3101000u);
  EXPECT_EQ(handheldVideo.backBuffer[0], 0);
  handheldVideo.backBuffer[0] = 0x4321;
  EXPECT_EQ(sim::PhysicalPixels(0x3101000, 1, 1, 640)[0], 0x4321);
  EXPECT_EQ(handheldVideo.blendAlpha, 0);
  EXPECT_EQ(handheldVideo.pixelRoutine, &StorePixel);
  EXPECT_EQ(softgl::softGLState.raster.colorBuffer, handheldVideo.backBuffer);
  // The new address is written at the rising edge of the vertical-sync bit.
  int64_t phase = (sim::NowMicroseconds() - sim::kVirtualEpochMicroseconds) % sim::kRefreshMicroseconds;
  EXPECT_GE(phase, sim::kRefreshMicroseconds - sim::kBlankMicroseconds);
  EXPECT_LT(phase, sim::kRefreshMicroseconds - sim::kBlankMicroseconds + 3 * sim::kVirtualQuantumMicroseconds);
  FlipFrameBuffers(&handheldVideo);
  EXPECT_EQ(sim::ShownAddress(), 0x3101000u);
  EXPECT_EQ(BackBufferPhysAddress(), 0x3381000u);
  // Many flips: one refresh each, never a hang.
  int64_t before = sim::NowMicroseconds();
  for (int i = 0; i < 100; ++i) FlipFrameBuffers(&handheldVideo);
  // 103 frames: 1 at start-up, 2 single flips and 100 in the loop.
  EXPECT_EQ(sim::FrameCount(), 103);
  // The elapsed time must be within one refresh of 100 refreshes, so each flip waits exactly one
  // vertical sync.
  EXPECT_NEAR(static_cast<double>(sim::NowMicroseconds() - before), 100.0 * sim::kRefreshMicroseconds,
              sim::kRefreshMicroseconds);
  // An even number of flips since the last check leaves the first buffer shown again.
  EXPECT_EQ(sim::ShownAddress(), 0x3101000u);
}

// Called while the first buffer is already shown, it adds no frame. After a flip to the second
// buffer it flips back, for 3 frames in all.
TEST_F(Display, ShowFirstFrameBufferFlipsOnlyFromTheSecond) {
  ShowFirstFrameBuffer();
  EXPECT_EQ(sim::FrameCount(), 1);
  handheldVideo.blendAlpha = 9;
  FlipFrameBuffers(&handheldVideo);
  handheldVideo.blendAlpha = 9;
  ShowFirstFrameBuffer();
  EXPECT_EQ(sim::ShownAddress(), 0x3101000u);
  EXPECT_EQ(sim::FrameCount(), 3);
  EXPECT_EQ(handheldVideo.blendAlpha, 9);  // the plain flip leaves the blend
}

TEST_F(Display, ShutdownRestoresTheRegisters) {
  // One flip first, so the second buffer is on screen when shutdown runs.
  FlipFrameBuffers(&handheldVideo);
  testing::internal::CaptureStdout();
  ShutdownVideo(&handheldVideo);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cleaning up...");
  // The 0x0400 bit set at start-up is cleared again.
  EXPECT_EQ(sim::Reg16(0x0904), 0x0302);
  EXPECT_EQ(sim::Reg16(0x090A), 0x00F0);
  EXPECT_EQ(sim::Reg16(0x0910), 0x4904);
  EXPECT_EQ(sim::ShownAddress(), 0x3381000u);  // the last picture stays on screen
  EXPECT_EQ(handheldVideo.depthBuffer, nullptr);
  EXPECT_EQ(handheldVideo.backBuffer, nullptr);
  EXPECT_EQ(UpperMemoryBase(), nullptr);
}

TEST_F(Display, TheDisplayClockSetsTheModeRegister) {
  struct Case {
    int n;
    uint16_t word;
  };
  // 239 gives the start-up word; from 716 on the product passes 32 bits.
  const Case cases[] = {{239, 0x5904}, {0, 0xF804}, {60, 0x1004}, {1000, 0x8E04}, {100000, 0xEA04}};
  // Each n is written and register 0x0910 read back. The low byte is 0x04 in every case.
  for (const Case& c : cases) {
    SetDisplayClock(c.n);
    EXPECT_EQ(sim::Reg16(0x0910), c.word) << c.n;
  }
}

TEST_F(Display, CloseGivesTheDepthBufferBack) {
  uint16_t* depth = handheldVideo.depthBuffer;
  ASSERT_NE(depth, nullptr);
  CloseVideo(&handheldVideo);
  EXPECT_EQ(handheldVideo.depthBuffer, nullptr);
  EXPECT_EQ(handheldVideo.backBuffer, nullptr);
  // The second close runs on a record whose pointers are already null.
  CloseVideo(&handheldVideo);  // a second close has nothing to give back
  // The depth buffer's blocks are free again: the same request gets them.
  EXPECT_EQ(UpperMalloc(320 * 240 * 2), depth);
  EXPECT_EQ(sim::ShownAddress(), 0x3101000u);
}

TEST_F(Display, BlitterWordsForEveryOperation) {
  // A 5-pixel-wide picture: its rows are not 4-byte aligned.
  auto* source = static_cast<uint16_t*>(UpperMalloc(5 * 4 * 2));
  for (int i = 0; i < 20; ++i) source[i] = static_cast<uint16_t>(0x100 + i);
  // Index 7 is row 1, x 2.
  source[5 + 2] = 0xF810;  // one key-coloured pixel
  uint32_t phys = GetUpperPhysAddress(source);
  const uint32_t back = 0x3381000;

  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<void(sim::BlitRecord&)> words;
  };
  // run issues one operation. words edits a copy of the previous record into the expected one.
  const Case cases[] = {
      {"clear", [] { ClearBackBuffer(&handheldVideo); },
       [&](sim::BlitRecord& r) {
         r.destControl = 0x20, r.destAddress = back, r.destPitch = 640, r.patternControl = 0x30;
         r.patternColour0 = r.patternColour1 = 0, r.size = 0xF00140, r.operation = 0x3F0;
       }},
      {"fill at odd x", [] { VideoFillRect(&handheldVideo, 5, 3, 10, 2, 0xF800); },
       [&](sim::BlitRecord& r) {
         // x 5 is byte 10 of the row, so the address is rounded down to byte 8 and destControl
         // 0x30 replaces the 0x20 used when the start is even. 0x2000A is 2 rows of 10 pixels.
         r.destControl = 0x30, r.destAddress = back + 640 * 3 + 8, r.destPitch = 640, r.sourceControl = 0;
         r.patternControl = 0x30, r.patternColour0 = r.patternColour1 = 0xF800, r.size = 0x2000A;
         r.operation = 0x7F0;
       }},
      {"fill at even x", [] { BlitterFill(6, 0, 1, 1, 0x07E0); },
       [&](sim::BlitRecord& r) {
         // x 6 is byte 12, already even, so destControl stays 0x20. 0x10001 is a single pixel.
         r.destControl = 0x20, r.destAddress = back + 12, r.destPitch = 640, r.sourceControl = 0;
         r.patternControl = 0x30, r.patternColour0 = r.patternColour1 = 0x07E0, r.size = 0x10001;
         r.operation = 0x7F0;
       }},
      // Source x 1 of row 1 lies at byte 12: an even address, so no flag.
      {"copy", [phys] { BlitterCopy(phys, 1, 1, 10, 7, 20, 3, 2); },
       [&](sim::BlitRecord& r) {
         // Destination x 7 is byte 14, rounded down to 12, so the odd flag 0x30 is set. 0x20003 is
         // 2 rows of 3 pixels.
         r.destControl = 0x30, r.destAddress = back + 640 * 20 + 12, r.destPitch = 640;
         // sourceControl 0x1A0 is the source setting without the odd-start flag.
         r.sourceControl = 0x1A0, r.sourceAddress = phys + 12, r.sourcePitch = 10, r.patternControl = 0;
         r.size = 0x20003, r.operation = 0x7CC;
       }},
      // Source x 0 of row 1 lies at byte 10: the second half of a word.
      {"keyed copy", [phys] { BlitterCopyKeyed(phys, 0, 1, 10, 100, 50, 4, 1, 0xF810); },
       [&](sim::BlitRecord& r) {
         r.destControl = 0x20, r.destAddress = back + 640 * 50 + 200, r.destPitch = 640;
         // Byte 10 is rounded down to 8, and 0x1B0 adds the odd-start flag to 0x1A0. Destination x
         // 100 is byte 200, so destControl stays 0x20.
         r.sourceControl = 0x1B0, r.sourceAddress = phys + 8, r.sourcePitch = 10, r.patternControl = 0;
         // The key colour 0xF810 sits in the operation word's upper 16 bits.
         r.size = 0x10004, r.operation = 0xF8100FCC;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The simulator keeps the last register words, so each expected record starts from the
    // previous case's finishing record.
    sim::BlitRecord before = sim::BlitLog().back();
    sim::ClearBlitLog();
    c.run();
    sim::BlitRecord expected = before;
    c.words(expected);
    ExpectLog({expected, Finishing(expected)});
  }
  // What the copies put on the screen.
  EXPECT_EQ(BackAt(7, 20), 0x106);
  EXPECT_EQ(BackAt(9, 21), 0x10D);
  // The keyed copy reads row 1 from x 0: elements 5, 6, 7 and 8. Element 7 holds the key.
  EXPECT_EQ(BackAt(100, 50), 0x105);
  EXPECT_EQ(BackAt(102, 50), 0);  // the key-coloured pixel was skipped
  EXPECT_EQ(BackAt(103, 50), 0x108);
  // Only the odd-x fill used 0xF800, and it covers exactly its 10x2 rectangle.
  EXPECT_EQ(Where(0xF800), Rect(5, 3, 10, 2));
}

TEST_F(Display, FillsAreNormalisedAndClipped) {
  struct Case {
    int clipX, clipY, clipW, clipH;
    int x, y, w, h;
    std::set<std::pair<int, int>> filled;
  };
  // Fill coordinates are relative to the clip origin. Clip (20, 30) plus (95, 45) starts at (115,
  // 75), and the clip's right and bottom edges at 120 and 80 cut it to 5x5. A negative width or
  // height flips the rectangle: x 50 with width -10 covers 40 to 49.
  const Case cases[] = {
      {0, 0, 320, 240, 50, 10, -10, 5, Rect(40, 10, 10, 5)},
      {0, 0, 320, 240, 10, 20, 3, -4, Rect(10, 16, 3, 4)},
      {20, 30, 100, 50, -5, -5, 200, 200, Rect(20, 30, 100, 50)},
      {20, 30, 100, 50, 95, 45, 10, 10, Rect(115, 75, 5, 5)},
      {0, 0, 320, 240, 310, 235, 50, 50, Rect(310, 235, 10, 5)},
      {0, 0, 320, 240, -20, 0, 10, 10, {}},
      {0, 0, 320, 240, 10, 10, 0, 5, {}},
      // A clip rectangle reaching past the screen does not take the fill along.
      {300, 0, 100, 240, 0, 0, 100, 2, Rect(300, 0, 20, 2)},
  };
  // A new colour per case keeps earlier fills out of each case's Where.
  uint16_t color = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    handheldVideo.clipX = c.clipX, handheldVideo.clipY = c.clipY;
    handheldVideo.clipWidth = c.clipW, handheldVideo.clipHeight = c.clipH;
    ++color;
    VideoFillRect(&handheldVideo, c.x, c.y, c.w, c.h, color);
    EXPECT_EQ(Where(color), c.filled);
  }
}

TEST_F(Display, BlendedFillsGoThroughThePixelRoutine) {
  // The pixel routine is a lambda without captures so it can convert to a function pointer. The
  // counter is therefore static, and it is reset because a static keeps its value between runs.
  static int calls = 0;
  calls = 0;
  // A nonzero blend makes the fill skip the blitter: no operations are logged. The routine runs
  // once per pixel, 5 * 6 = 30 times.
  handheldVideo.blendAlpha = -128;
  handheldVideo.pixelRoutine = [](uint16_t* pixel, uint16_t color) {
    ++calls;
    *pixel = static_cast<uint16_t>(color + 1);
  };
  sim::ClearBlitLog();
  VideoFillRect(&handheldVideo, 3, 4, 5, 6, 0x40);
  EXPECT_EQ(sim::BlitCount(), 0u);
  EXPECT_EQ(calls, 30);
  EXPECT_EQ(Where(0x41), Rect(3, 4, 5, 6));
}

TEST_F(Display, LinesAreDrawnPointByPoint) {
  using Points = std::set<std::pair<int, int>>;
  struct Case {
    int clipX, clipY;
    int x0, y0, x1, y1;
    Points drawn;
  };
  // A line gets one point per step along its longer axis. (0,0)-(3,1) gives four points, the same
  // in either direction. The clip-origin case maps x -12..-8 to screen -2..2 at y 100, and only
  // 0..2 remain.
  const Case cases[] = {
      {0, 0, 5, 5, 5, 5, {{5, 5}}},
      {0, 0, 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
      {0, 0, 0, 3, 2, 0, {{0, 3}, {1, 2}, {1, 1}, {2, 0}}},
      // The clip origin moves the line; the screen, not the clip, cuts it.
      {10, 100, -12, 0, -8, 0, {{0, 100}, {1, 100}, {2, 100}}},
      {0, 0, 318, 239, 322, 239, {{318, 239}, {319, 239}}},
  };
  uint16_t color = 0x300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    handheldVideo.clipX = c.clipX, handheldVideo.clipY = c.clipY;
    // The 5x5 clip size is set in every case, yet the line at x 318 still reaches 319. Only the
    // screen edge cuts lines.
    handheldVideo.clipWidth = 5, handheldVideo.clipHeight = 5;
    ++color;
    VideoDrawLine(&handheldVideo, c.x0, c.y0, c.x1, c.y1, color);
    EXPECT_EQ(Where(color), c.drawn);
  }
}

// A 640x480 request does not fit the 320x240 frame buffers. Start-up fails without showing a
// frame.
TEST(DisplayStart, SizesBeyondTheFrameBuffersAreRefused) {
  const host::ScratchFolder root("spotwen-video");
  sim::SimConfig config;
  config.root = root.Folder();
  sim::ResetSim(config);
  testing::internal::CaptureStdout();
  HandheldVideo video;
  EXPECT_FALSE(InitVideo(&video, 0, 640, 480, 0));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim::FrameCount(), 0);
  // Nothing mapped: flips and fills do nothing and never wait.
  FlipFrameBuffers(&video);
  // The refused record has no mapped buffers, so the flip issues no blitter operation.
  EXPECT_EQ(sim::BlitCount(), 0u);
}

}  // namespace

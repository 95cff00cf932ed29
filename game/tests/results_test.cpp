// The results ranking and line text, and the board's pure pieces: the
// volume bar (with the doubles' own rounding) and the bob height.
#include <gtest/gtest.h>

#include <vector>

#include "game/board.h"
#include "game/results.h"

namespace {

// Loads the totals into a ValArray, lets RankPlayers fill order, and hands back order's elements,
// which the tests read as player indices from first place down.
std::vector<double> Rank(std::vector<double> totals) {
    ValArray array, order;
    ValArrayFill(array, static_cast<int>(totals.size()), totals.data());
    RankPlayers(array, order);
    std::vector<double> out;
    for (int i = 0; i < order.d1; ++i) out.push_back(*ValArrayElement(order, i));
    return out;
}

}  // namespace

TEST(ResultsTable, RanksFastestFirstAndKeepsTiesInPlayerOrder) {
    EXPECT_EQ(Rank({5000}), (std::vector<double>{0}));
    // The ranks follow the totals upwards: player 1's 4000 first, then player 2's 7000, then
    // player 0's 9000; equal totals, as in the next two cases, keep the lower index first.
    EXPECT_EQ(Rank({9000, 4000, 7000}), (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(Rank({3000, 3000}), (std::vector<double>{0, 1}));
    EXPECT_EQ(Rank({8000, 2000, 8000, 2000}), (std::vector<double>{1, 3, 0, 2}));
}

TEST(ResultsTable, LineTextIsSecondsPerPick) {
    // The text is the total per pick in seconds with one decimal: 15000 / 3 = 5000 ms gives 5.0,
    // 4067 ms rounds to 4.1, and 123456 / 2 = 61728 ms gives 61.7.
    EXPECT_STREQ(StrValCStr(ResultText(15000, 3)), "     5.0 sec.");
    EXPECT_STREQ(StrValCStr(ResultText(4067, 1)), "     4.1 sec.");
    EXPECT_STREQ(StrValCStr(ResultText(123456, 2)), "    61.7 sec.");
}

TEST(BoardVolume, BarShowsTheVolumeInTenths) {
    struct Case {
        double volume;
        const char* bar;
    };
    double fiveDown = 0.5;
    for (int i = 0; i < 5; ++i) fiveDown -= 0.1;  // 2.78e-17, not 0
    const Case cases[] = {
        {0.5, "[~~~~~|....]"}, {1.0, "[~~~~~|~~~~]"}, {0.0, "[.....|....]"},
        {fiveDown, "[~....|....]"}, {0.30000000000000004, "[~~~~.|....]"},
    };
    // The expected bars fill a cell for each started tenth, so fiveDown's tiny leftover shows one
    // cell and 0.30000000000000004 shows four.
    for (const Case& c : cases) EXPECT_STREQ(StrValCStr(VolumeBarText(c.volume)), c.bar) << c.volume;
}

TEST(BoardBob, AmplitudeFollowsTheSlideOffset) {
    for (double t = 0; t < 600; t += 7) {
        EXPECT_LE(BobHeight(t, 1, 2, 4), 4 / 2.7 + 1e-12);
        EXPECT_LE(BobHeight(t, 1, 2, 0), 18.0);
        EXPECT_GE(BobHeight(t, 1, 2, 0), 0.0);
    }
    // sin(0.6 t + 35 (c + r)) in degrees: t = 150 ms, c + r = 0 gives sin 90 = 1.
    EXPECT_NEAR(BobHeight(150, 0, 0, 0), 18, 1e-9);
    EXPECT_NEAR(BobHeight(150, 0, 0, -100), 18, 1e-9);
    // A positive offset caps the peak at offset / 2.7, so 27 gives 10, while zero and negative
    // offsets keep the full 18.
    EXPECT_NEAR(BobHeight(150, 0, 0, 27), 10, 1e-9);
}

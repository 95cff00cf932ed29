// The field model: cell geometry against the known table, field invariants
// over many seeds, the nearest-cell radius and the pick test.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/field.h"
#include "runtime/random.h"

namespace {

ValArray Grid(int columns, int rows) {
    ValArray grid;
    ValArrayDim(grid, columns, rows);
    return grid;
}

double& At(ValArray& grid, int c, int r) { return *ValArrayElement(grid, c, r); }

// timesByFace counts the cells showing each face; facesByTimes then counts how many faces appear
// once, twice or three times.
struct Census {
    int visible = 0;
    int hidden = 0;
    std::map<int, int> timesByFace;  // face -> cells
    std::map<int, int> facesByTimes;  // times -> faces
};

// d1 is the column count and d2 the row count; every hidden cell must hold exactly -1 and sit at
// an x that CellHidden rejects.
Census Count(ValArray& faces) {
    Census census;
    for (int c = 0; c < faces.d1; ++c)
        for (int r = 0; r < faces.d2; ++r) {
            const double face = At(faces, c, r);
            if (face < 0) {
                ++census.hidden;
                EXPECT_EQ(face, -1);
                EXPECT_TRUE(CellHidden(CellScreenX(faces, c, r)));
                continue;
            }
            ++census.visible;
            ++census.timesByFace[static_cast<int>(face)];
        }
    for (auto& entry : census.timesByFace) ++census.facesByTimes[entry.second];
    return census;
}

}  // namespace

TEST(FieldGeometry, PositionsMatchTheTable) {
    struct Row {
        int columns, rows, row;
        std::vector<double> x;
    };
    // Cells step evenly along each row: 9 x 4 row 0 steps 25.6 from 33.6, row 3 steps 64 from
    // -132, and 5 x 3 row 0 steps 46.08 from 41.84.
    const Row table[] = {
        {9, 4, 0, {33.6, 59.2, 84.8, 110.4, 136, 161.6, 187.2, 212.8, 238.4}},
        {9, 4, 1, {-21.6, 16.8, 55.2, 93.6, 132, 170.4, 208.8, 247.2, 285.6}},
        {9, 4, 2, {-76.8, -25.6, 25.6, 76.8, 128, 179.2, 230.4, 281.6, 332.8}},
        {9, 4, 3, {-132, -68, -4, 60, 124, 188, 252, 316, 380}},
        {5, 3, 0, {41.84, 87.92, 134, 180.08, 226.16}},
        {5, 3, 1, {-8.24, 60.88, 130, 199.12, 268.24}},
        {5, 3, 2, {-58.32, 33.84, 126, 218.16, 310.32}},
    };
    for (const Row& row : table) {
        ValArray faces = Grid(row.columns, row.rows);
        for (int c = 0; c < row.columns; ++c)
            EXPECT_NEAR(CellScreenX(faces, c, row.row), row.x[c], 1e-9) << row.columns << "x" << row.rows << " c" << c;
        EXPECT_EQ(RowScreenY(row.row), 30 * row.row + 92);
    }
    // The visibility edges: -4 shows, -21.6 and 281.6 do not.
    EXPECT_FALSE(CellHidden(-4));
    // The left edge is -16 itself; on the right, 272 shows and 281.6 does not. With these edges
    // the 9 x 4 table keeps 9 + 7 + 5 + 5 = 26 cells and the 5 x 3 one keeps 5 + 5 + 3 = 13, the
    // visible counts checked below.
    EXPECT_FALSE(CellHidden(-16));
    EXPECT_TRUE(CellHidden(-16.01));
    EXPECT_FALSE(CellHidden(272));
    EXPECT_TRUE(CellHidden(281.6));
}

TEST(FieldBuild, InvariantsHoldOverManySeeds) {
    for (int difficulty = 0; difficulty <= 2; ++difficulty) {
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            IsaacSeed(seed * 7919u);
            ValArray faces, picks;
            // The picks start as a 2 x 2 grid holding a 1, so the test checks that BuildField
            // resizes them to the field and clears every pick.
            ValArrayDim(picks, 2, 2);
            At(picks, 0, 0) = 1;
            BuildField(faces, picks, difficulty);
            ASSERT_EQ(faces.d1, difficulty == 0 ? 5 : 9);
            ASSERT_EQ(faces.d2, difficulty == 0 ? 3 : 4);
            ASSERT_EQ(picks.d1, faces.d1);
            ASSERT_EQ(picks.d2, faces.d2);
            for (int c = 0; c < picks.d1; ++c)
                for (int r = 0; r < picks.d2; ++r) ASSERT_EQ(At(picks, c, r), 0);

            const Census census = Count(faces);
            ASSERT_EQ(census.visible, difficulty == 0 ? 13 : 26) << "seed " << seed;
            std::map<int, int> expected;
            // Maps times to a number of faces: easy has one face three times and 10 once (13
            // cells); hard has one face three times, 10 twice and 3 once, 3 + 20 + 3 = 26.
            if (difficulty == 0) expected = {{3, 1}, {1, 10}};
            if (difficulty == 1) expected = {{3, 1}, {1, 23}};
            if (difficulty == 2) expected = {{3, 1}, {2, 10}, {1, 3}};
            ASSERT_EQ(census.facesByTimes, expected) << "difficulty " << difficulty << " seed " << seed;
            for (auto& entry : census.timesByFace) {
                ASSERT_GE(entry.first, 0);
                // Easy fields use faces below 13, the others faces below 63.
                ASSERT_LT(entry.first, difficulty == 0 ? 13 : 63);
            }
        }
    }
}

TEST(FieldBuild, UsesOneRandomNumberForTheBaseAndFourPerSwap) {
    // A test that precomputes a field from a seed relies on this count.
    // Seeding mixes in what earlier passes left, so start both runs from one state.
    IsaacSeed(42);
    const IsaacState start = IsaacGlobalState();
    // 4005 = 1 + 4 x 1001: at difficulty 1 BuildField is expected to draw exactly that many
    // numbers, so its next draw must equal the 4006th from the same state.
    for (int i = 0; i < 4005; ++i) IsaacGenerate();
    const uint32_t expected = IsaacGenerate();
    IsaacGlobalState() = start;
    ValArray faces, picks;
    BuildField(faces, picks, 1);
    EXPECT_EQ(IsaacGenerate(), expected);
}

TEST(FieldPick, NearestCellWithinThirtyTwoPixels) {
    ValArray faces = Grid(5, 3);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 3; ++r) At(faces, c, r) = -1;
    At(faces, 2, 1) = 7;  // alone: centre (130 + 32, 140)
    EXPECT_EQ(FindNearestCell(faces, 162, 140), 2 + 1 * 5);
    // 31 pixels off the centre still finds cell 7, and 32 off does not: the radius is strictly
    // below 32.
    EXPECT_EQ(FindNearestCell(faces, 162 + 31, 140), 7);
    EXPECT_EQ(FindNearestCell(faces, 162, 140 - 32), -1);
    EXPECT_EQ(FindNearestCell(faces, 162 + 32, 140), -1);
    // A hidden cell is never found, even right on its centre.
    EXPECT_EQ(FindNearestCell(faces, CellScreenX(faces, 0, 2) + 32, 170), -1);

    // Of two cells the nearer wins; a tie goes to the one met first
    // (columns ascending, rows descending).
    At(faces, 2, 0) = 3;  // centre (134 + 32, 110)
    // From (164, 128) cell 7's centre is about 12.2 away and cell 2's about 18.1, so 7 wins; from
    // (165, 112) cell 2 is about 2.2 away.
    EXPECT_EQ(FindNearestCell(faces, 164, 128), 2 + 1 * 5);
    EXPECT_EQ(FindNearestCell(faces, 165, 112), 2);
}

TEST(FieldPick, CompletePickNeedsThreeEqualFaces) {
    ValArray faces = Grid(5, 3);
    ValArray picks = Grid(5, 3);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 3; ++r) At(faces, c, r) = c + 5 * r;
    At(faces, 4, 2) = At(faces, 1, 1) = At(faces, 3, 0) = 20;

    EXPECT_EQ(CheckPick(faces, picks), 0);  // nothing picked
    At(picks, 4, 2) = 1;
    At(picks, 1, 1) = 1;
    EXPECT_EQ(CheckPick(faces, picks), 0);  // two of three
    At(picks, 3, 0) = 1;
    EXPECT_EQ(CheckPick(faces, picks), 1);
    At(picks, 0, 0) = 1;
    EXPECT_EQ(CheckPick(faces, picks), 0);  // three plus another face
    At(picks, 0, 0) = 0;
    At(picks, 1, 1) = 0;
    At(picks, 2, 2) = 1;
    EXPECT_EQ(CheckPick(faces, picks), 0);  // two equal and one other
}

TEST(FieldPick, FillSetsEveryCell) {
    ValArray grid = Grid(9, 4);
    // Checked on all 36 cells of a 9 x 4 grid, so a fill that stopped at one row or one column
    // would fail.
    FillArray2D(grid, 1);
    for (int c = 0; c < 9; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(At(grid, c, r), 1);
}

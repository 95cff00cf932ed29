// Entity transform stack: composition order, rotations, push and pop, the
// rebuild of a level that was already built, and the level limits.
#include <cmath>
#include <vector>

#include "engine3d/space_commands.h"
#include "runtime/valarray.h"
#include "space_fixture.h"

namespace {

using EntityMatrixTest = SpaceTest;

struct RotationCase {
    const char* name;
    float angle, x, y, z;
    Vec3 image;  // where (1, 0, 0) goes
};

TEST_F(EntityMatrixTest, RotationsMapTheXAxis) {
    const float c30 = std::cos(30 * 3.14159265f / 180), s30 = std::sin(30 * 3.14159265f / 180);
    const RotationCase cases[] = {
        {"z +90", 90, 0, 0, 1, {0, 1, 0}},
        {"z with negative axis turns back", 90, 0, 0, -5, {0, -1, 0}},
        {"y +90", 90, 0, 1, 0, {0, 0, -1}},
        {"zero axis is skipped", 30, 0, 0, 0, {1, 0, 0}},
        {"axis too short is skipped", 30, 0.00005f, 0, 0.00005f, {1, 0, 0}},
        {"a short pure axis still turns", 30, 0.00005f, 0, 0, {1, 0, 0}},
        {"general axis like glRotatef", 120, 1, 1, 1, {0, 1, 0}},
        {"general axis in the xy plane", 90, 1, 1, 0, {0.5f, 0.5f, -0.70710678f}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        e.ResetEntityStack();
        e.RotateEntity(c.angle, c.x, c.y, c.z);
        EXPECT_TRUE(NearVec(Apply({1, 0, 0}), c.image));
    }
    // The short pure x axis turns y towards z.
    e.ResetEntityStack();
    e.RotateEntity(30, 0.00005f, 0, 0);
    EXPECT_TRUE(NearVec(Apply({0, 1, 0}), {0, c30, s30}));
}

TEST_F(EntityMatrixTest, MoveRotateScaleApplyScaleFirstThenRotationsInOrderThenMove) {
    e.MoveEntity(1, 2, 3);
    EXPECT_TRUE(NearMatrix((e.BuildEntityMatrix(), e.CurrentEntity().worldMatrix), TranslationMatrix(1, 2, 3), 0));
    e.ScaleEntity(1, 1, 1);  // unit scale: only a rebuild
    EXPECT_TRUE(NearMatrix((e.BuildEntityMatrix(), e.CurrentEntity().worldMatrix), TranslationMatrix(1, 2, 3), 0));

    e.MoveEntity(10, 0, 0);
    e.ScaleEntity(2, 2, 2);
    e.RotateEntity(90, 0, 0, 1);  // first: x -> y
    e.RotateEntity(90, 1, 0, 0);  // then: y -> z
    EXPECT_TRUE(NearVec(Apply({1, 0, 0}), {10, 0, 2}));
}

TEST_F(EntityMatrixTest, GivenMatricesActAfterTheMoveLastGivenFirst) {
    e.MoveEntity(1, 0, 0);
    e.AddEntityMatrix(TranslationMatrix(0, 5, 0));
    e.AddEntityMatrix(ScaleMatrix(3, 3, 3));
    // (0,0,0) -> move (1,0,0) -> scale x3 (3,0,0) -> move (3,5,0)
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {3, 5, 0}));
}

TEST_F(EntityMatrixTest, ABuiltLevelGivenAnotherRotationAppliesItsPartsOnceMore) {
    e.MoveEntity(1, 0, 0);
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {1, 0, 0}));
    e.RotateEntity(0, 0, 0, 1);  // keeps the built matrix and builds on top of it
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {2, 0, 0}));
    e.MoveEntity(1, 0, 0);  // move starts afresh
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {1, 0, 0}));
}

TEST_F(EntityMatrixTest, PushStartsFromTheParentAndPopReturnsOrResets) {
    e.MoveEntity(5, 0, 0);
    e.RotateEntity(90, 0, 0, 1);
    e.PushEntity();
    EXPECT_EQ(e.entityLevel, 1);
    EXPECT_TRUE(NearVec(Apply({1, 0, 0}), {5, 1, 0}));
    e.MoveEntity(1, 0, 0);  // relative to the parent: its x axis is world y
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {5, 1, 0}));

    e.PopEntity();
    EXPECT_EQ(e.entityLevel, 0);
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {5, 0, 0}));
    e.PopEntity();  // at the bottom: back to identity, level stays 0
    EXPECT_EQ(e.entityLevel, 0);
    EXPECT_TRUE(NearMatrix(e.CurrentEntity().worldMatrix, IdentityMatrix(), 0));
    EXPECT_EQ(e.CurrentEntity().rotationCount, 0);
}

TEST_F(EntityMatrixTest, LimitsOfLevelsRotationsAndMatricesHoldWithoutOverflow) {
    for (int i = 0; i < 20; ++i) {
        e.MoveEntity(1, 0, 0);
        e.PushEntity();
    }
    EXPECT_EQ(e.entityLevel, kEntityLevels - 1);
    // Each level moves 1 further than its parent; refused pushes only rebuild
    // the top level, which ends 16 along.
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {16, 0, 0}));

    e.ResetEntityStack();
    for (int i = 0; i < 20; ++i) e.RotateEntity(90, 0, 0, 1);
    EXPECT_EQ(e.CurrentEntity().rotationCount, kEntityRotations);
    EXPECT_TRUE(NearVec(Apply({1, 0, 0}), {1, 0, 0}));  // 16 quarter turns

    e.ResetEntityStack();
    for (int i = 0; i < 20; ++i) e.AddEntityMatrix(TranslationMatrix(1, 0, 0));
    EXPECT_EQ(e.CurrentEntity().matrixCount, kEntityMatrices);
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {16, 0, 0}));
}

TEST_F(EntityMatrixTest, MatrixCommandTakesOnlyOneDimensionalArraysOfSixteen) {
    ValArray matrix;
    ValArrayDim(matrix, 16);
    const double columns[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    for (int k = 0; k < 16; ++k) matrix.data[k] = columns[k];
    AddEntityMatrix(matrix);
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {7, 8, 9}));

    ValArray wrongSize;
    ValArrayDim(wrongSize, 15);
    ValArray twoDimensions;
    ValArrayDim(twoDimensions, 4, 4);
    for (ValArray* refused : {&wrongSize, &twoDimensions}) {
        AddEntityMatrix(*refused);
        EXPECT_EQ(e.CurrentEntity().matrixCount, 1);
    }
}

TEST_F(EntityMatrixTest, CommandsConvertTheirNumbersAndReachTheCurrentLevel) {
    MoveEntity(1, 2, 3);
    PushEntity();
    ScaleEntity(2, 1, 1);
    RotateEntity(90, 0, 0, 1);
    EXPECT_TRUE(NearVec(Apply({1, 0, 0}), {1, 4, 3}));
    PopEntity();
    EXPECT_TRUE(NearVec(Apply({0, 0, 0}), {1, 2, 3}));
}

}  // namespace

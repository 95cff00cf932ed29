// Collision queries over a frame's triangles placed by an entity matrix, and
// the sphere against the current entity's box.
#include <vector>

#include "engine3d/frame_queries.h"
#include "engine3d/space_commands.h"
#include "space_fixture.h"

namespace {

// A frame made of whole triangles, with a bounding sphere given by the test.
struct TestFrame {
    std::vector<Vec3> points;
    float radius = 0;
    Vec3 centre = {0, 0, 0};

    FrameGeometry Geometry() const {
        FrameGeometry g;
        g.positions = points.data();
        g.strideBytes = sizeof(Vec3);
        g.vertexCount = static_cast<int32_t>(points.size());
        g.radius = radius;
        g.centre = centre;
        return g;
    }
};

const Vec3 kCorner[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Copies of the corner triangle at the given heights.
TestFrame Layers(std::initializer_list<float> heights) {
    TestFrame frame;
    for (float z : heights)
        for (const Vec3& p : kCorner) frame.points.push_back({p.x, p.y, z});
    frame.radius = 100;
    return frame;
}

TEST(CollisionFrame, TooFewVerticesNeverHit) {
    TestFrame frame;
    frame.points = {{0, 0, 0}, {1, 0, 0}};
    frame.radius = 10;
    const FrameGeometry g = frame.Geometry();
    const Matrix4 world = IdentityMatrix();
    EXPECT_FALSE(FrameHitsSphere(g, world, 5, {0, 0, 0}));
    EXPECT_FALSE(FrameHitsBox(g, world, {0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {0, 0, 5}));
    EXPECT_EQ(FrameRayDistance(g, world, {0, 0, 5}, {0, 0, -1}), 0.0f);
    EXPECT_EQ(FrameHitsCone(g, world, {0, 0, 5}, {0, 0, -1}, 30), 0.0f);
}

TEST(CollisionFrame, ShapesMeetAMovedEntitysTriangle) {
    TestFrame frame = Layers({0});
    frame.radius = 1;
    const FrameGeometry g = frame.Geometry();
    const Matrix4 world = TranslationMatrix(10, 0, 0);
    EXPECT_TRUE(FrameHitsSphere(g, world, 0.5f, {10.2f, 0.2f, 0.3f}));
    EXPECT_FALSE(FrameHitsSphere(g, world, 0.5f, {0.2f, 0.2f, 0.3f}));
    EXPECT_FLOAT_EQ(FrameRayDistance(g, world, {10.2f, 0.2f, 5}, {0, 0, -1}), 5);
    EXPECT_EQ(FrameHitsCone(g, world, {10.2f, 0.2f, 5}, {0, 0, -1}, 10), 1.0f);
    EXPECT_EQ(FrameHitsCone(g, world, {10.2f, 0.2f, 5}, {0, 0, 1}, 10), 0.0f);
    EXPECT_TRUE(FrameHitsBox(g, world, {10.2f, 0.2f, 0.5f}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0}));
    EXPECT_FALSE(FrameHitsBox(g, world, {10.2f, 0.2f, 0.6f}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0}));
}

TEST(CollisionFrame, ShapesFollowATurnedEntity) {
    TestFrame frame = Layers({0});
    frame.radius = 1;
    Matrix4 world{};
    EntityRotationMatrix(90, 0, 0, 1, world);  // the triangle now lies in x <= 0
    world = MultiplyMatrices(TranslationMatrix(0, 0, 2), world);
    EXPECT_FLOAT_EQ(FrameRayDistance(frame.Geometry(), world, {-0.2f, 0.2f, 5}, {0, 0, -1}), 3);
    EXPECT_EQ(FrameRayDistance(frame.Geometry(), world, {0.2f, 0.2f, 5}, {0, 0, -1}), 0.0f);
    // A thin box along world y, standing on the triangle's world position.
    EXPECT_TRUE(FrameHitsBox(frame.Geometry(), world, {-0.2f, 0.5f, 2.1f}, {0, 0.5f, 0}, {0.05f, 0, 0},
                             {0, 0, 0.1f}));
}

TEST(CollisionFrame, RayKeepsTheNearestHitAheadElseTheNearestBehind) {
    struct Case {
        const char* name;
        std::initializer_list<float> heights;
        Vec3 direction;
        float distance;
    };
    const Case cases[] = {
        {"ahead wins", {-2, 3, 1.5f}, {0, 0, 1}, 1.5f},
        {"only behind", {-3, -2, -5}, {0, 0, 1}, -2},
        {"long direction counts world units", {-2, 3, 1.5f}, {0, 0, -3}, 2},
        {"short direction too", {-2, 3, 1.5f}, {0, 0, -0.25f}, 2},
        {"none", {}, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        TestFrame frame = Layers(c.heights);
        frame.points.push_back({0, 0, 0});  // a single vertex more never forms a triangle
        if (frame.points.size() < 3) frame.points.assign(3, {5, 5, 5});
        EXPECT_FLOAT_EQ(FrameRayDistance(frame.Geometry(), IdentityMatrix(), {0.2f, 0.2f, 0}, c.direction),
                        c.distance)
            << c.name;
    }
}

TEST(CollisionFrame, RayDistancesCombineAcrossSubMeshes) {
    struct Case {
        std::initializer_list<float> results;
        float combined;
    };
    const Case cases[] = {{{-2, 3, 1.5f}, 1.5f}, {{-2, -1}, -1}, {{0, -1, 0}, -1}, {{0, 0}, 0}, {{4, -1, 0}, 4}};
    for (const Case& c : cases) {
        float kept = 0;
        for (float r : c.results) kept = NearerRayDistance(kept, r);
        EXPECT_EQ(kept, c.combined);
    }
}

TEST(CollisionFrame, SphereAcceptsAtOnceAroundTheFirstVertex) {
    TestFrame frame = Layers({0});
    frame.radius = 1;
    const FrameGeometry g = frame.Geometry();
    // Exactly one radius above the first vertex: the plane test alone would
    // miss (the plane lies at exactly the radius).
    EXPECT_TRUE(FrameHitsSphere(g, IdentityMatrix(), 1, {0, 0, 1}));
    EXPECT_FALSE(FrameHitsSphere(g, IdentityMatrix(), 1, {0.5f, 0.2f, 1}));
}

TEST(CollisionFrame, BoundingSphereUsesTheSumOfTheRadii) {
    TestFrame frame;
    frame.points = {{0.9f, -0.1f, -0.1f}, {0.9f, 0.1f, -0.1f}, {0.9f, 0, 0.2f}};
    frame.radius = 1;
    const FrameGeometry g = frame.Geometry();
    const Vec3 u{0.6f, 0, 0}, v{0, 0.6f, 0}, w{0, 0, 0.6f};
    EXPECT_TRUE(FrameHitsBox(g, IdentityMatrix(), {1.5f, 0, 0}, u, v, w));
    EXPECT_FALSE(FrameHitsBox(g, IdentityMatrix(), {1.51f, 0, 0}, u, v, w));
    // Beyond the bounding spheres no triangle is looked at: a frame whose
    // triangle lies outside its stated sphere is not found there.
    frame.radius = 0.1f;
    EXPECT_FALSE(FrameHitsBox(frame.Geometry(), IdentityMatrix(), {1.5f, 0, 0}, u, v, w));
}

TEST(CollisionFrame, ConeBoundingTestKeepsFramesAtTheRimOfTheirSphere) {
    // A triangle at the inner rim of a bounding sphere of radius 1 centred
    // 1.5 off the cone's axis: the cone (10 degrees, radius 0.88 at depth 5)
    // reaches it.
    TestFrame frame;
    frame.points = {{0.5f, -0.1f, 0}, {0.7f, -0.1f, 0}, {0.6f, 0.1f, 0}};
    frame.radius = 1;
    frame.centre = {1.5f, 0, 0};
    EXPECT_EQ(FrameHitsCone(frame.Geometry(), IdentityMatrix(), {0, 0, 5}, {0, 0, -1}, 10), 1.0f);
    // Behind the apex: turned away.
    EXPECT_EQ(FrameHitsCone(frame.Geometry(), IdentityMatrix(), {0, 0, -5}, {0, 0, -1}, 10), 0.0f);
}

using CollisionEntityBoxTest = SpaceTest;

TEST_F(CollisionEntityBoxTest, SphereAgainstATurnedAndMovedEntitysBox) {
    e.MoveEntity(5, 6, 7);
    e.RotateEntity(90, 0, 0, 1);  // the entity's x axis along world y
    struct Case {
        Vec3 centre;
        bool hits;
    };
    const Case cases[] = {{{5, 8.4f, 7}, true}, {{5, 8.6f, 7}, false}, {{7.4f, 6, 7}, false}, {{5.8f, 6, 7}, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(e.SphereHitsEntityBox(c.centre.x, c.centre.y, c.centre.z, 0.5f, 2, 0.5f, 0.5f), c.hits)
            << c.centre.x << ", " << c.centre.y;
        EXPECT_EQ(CollideEntityBox(c.centre.x, c.centre.y, c.centre.z, 0.5, 4, 1, 1), c.hits ? 1.0 : 0.0);
    }
}

}  // namespace

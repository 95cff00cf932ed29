// Collision and picking geometry: the edge cases of each test, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine3d/collision_geometry.h"

namespace {

// A right triangle with unit legs in the z = 0 plane, shared by several tables below.
const Vec3 kTriangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(CollisionPolygon, PointInPolygonCases) {
    const Vec3 square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    struct Case {
        const char* name;
        Vec3 p;
        const Vec3* polygon;
        int32_t count;
        bool inside;
    };
    // Inside counts only in the polygon's plane: a point on an edge counts as inside, a point on a
    // vertex does not, and an empty vertex list is never entered.
    const Case cases[] = {
        {"centre of the triangle", {0.2f, 0.2f, 0}, kTriangle, 3, true},
        {"middle of an edge adds pi", {0.5f, 0, 0}, kTriangle, 3, true},
        {"middle of the long edge", {0.5f, 0.5f, 0}, kTriangle, 3, true},
        {"on a vertex", {0, 0, 0}, kTriangle, 3, false},
        {"outside", {1, 1, 0}, kTriangle, 3, false},
        {"0.5 above the plane", {0.2f, 0.2f, 0.5f}, kTriangle, 3, false},
        {"no vertices", {0.2f, 0.2f, 0}, kTriangle, 0, false},
        {"inside a square", {1.5f, 0.3f, 0}, square, 4, true},
        {"mid edge of a square", {2, 1, 0}, square, 4, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PointInPolygon(c.p, c.polygon, c.count), c.inside) << c.name;
}

TEST(CollisionPolygon, ThresholdIsNinetyNinePercentOfAFullTurn) {
    float threshold = 6.2203536f;
    uint32_t bits = 0;
    // The literal is checked by its bit pattern so that a drift of the constant by even one unit
    // in the last place shows up.
    std::memcpy(&bits, &threshold, 4);
    EXPECT_EQ(bits, 0x40C70D23u);
    // A point barely above the triangle still sees almost a full turn.
    EXPECT_TRUE(PointInPolygon({0.3f, 0.3f, 0.005f}, kTriangle, 3));
}

TEST(CollisionPlane, LinePlaneHitIgnoresTheNormalsLengthAndTheSegmentEnds) {
    struct Case {
        const char* name;
        Vec3 n;
        float d;
        Vec3 p0, p1, hit;
    };
    // The plane is n · p + d = 0, so n (0, 0, 2) with d -2 is z = 1, the same plane as the unit
    // case below, and the line through p0 and p1 runs on past both ends.
    const Case cases[] = {
        {"long normal", {0, 0, 2}, -2, {0, 0, 4}, {0, 0, 0}, {0, 0, 1}},
        {"hit beyond the segment", {0, 0, 1}, -1, {0, 0, 4}, {0, 0, 3}, {0, 0, 1}},
        {"parallel gives the start", {0, 0, 1}, -1, {3, 4, 5}, {6, 4, 5}, {3, 4, 5}},
        {"oblique", {1, 0, 0}, 0, {-1, 0, 0}, {1, 2, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // hit starts at (9, 9, 9) so a case that writes nothing would show.
        Vec3 hit{9, 9, 9};
        LinePlaneHit(hit, c.n, c.p0, c.p1, c.d);
        EXPECT_NEAR(hit.x, c.hit.x, 1e-5f) << c.name;
        EXPECT_NEAR(hit.y, c.hit.y, 1e-5f) << c.name;
        EXPECT_NEAR(hit.z, c.hit.z, 1e-5f) << c.name;
    }
}

TEST(CollisionPlane, SegmentCrossesPolygonNeedsEndsStrictlyOnBothSides) {
    struct Case {
        const char* name;
        Vec3 p0, p1;
        bool crosses;
    };
    // An end lying on the plane counts on neither side, so touching the plane is not a crossing.
    const Case cases[] = {
        {"through the inside", {0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, true},
        {"through the plane outside", {2, 2, 1}, {2, 2, -1}, false},
        {"one end on the plane", {0.2f, 0.2f, 0}, {0.2f, 0.2f, -1}, false},
        {"both ends on one side", {0.2f, 0.2f, 1}, {0.2f, 0.2f, 2}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SegmentCrossesPolygon(kTriangle, c.p0, c.p1, 3), c.crosses) << c.name;
}

TEST(CollisionPlane, ClassifySpherePlaneAroundTheRadius) {
    const float distances[] = {-2, -1, -0.5f, 0, 0.5f, 1, 2};
    const int32_t classes[] = {0, 0, 1, 1, 1, 0, 2};
    for (int i = 0; i < 7; ++i) {
        float distance = 99;
        // The distance written back is the centre's signed offset along the normal from the plane
        // through (5, 5, 0); the table gives 1 strictly within the radius, 2 at distance 2, and 0
        // at -2, -1 and 1.
        EXPECT_EQ(ClassifySpherePlane({0, 0, distances[i]}, {0, 0, 1}, {5, 5, 0}, 1, distance), classes[i])
            << distances[i];
        EXPECT_EQ(distance, distances[i]);
    }
}

TEST(CollisionEdge, ClosestPointOnEdgeClampsToTheEnds) {
    struct Case {
        const char* name;
        Vec3 a, b, p, closest;
    };
    // Projection onto the edge is clamped to its ends, and an edge shorter than 1e-8, or of zero
    // length, gives its first end whatever the point.
    const Case cases[] = {
        {"before the start", {0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {0, 0, 0}},
        {"beside the middle", {0, 0, 0}, {2, 0, 0}, {1.5f, 3, 0}, {1.5f, 0, 0}},
        {"past the end", {0, 0, 0}, {2, 0, 0}, {5, -1, 0}, {2, 0, 0}},
        {"edge shorter than 1e-8", {1, 1, 1}, {1, 1, 1.000000001f}, {7, 7, 7}, {1, 1, 1}},
        {"point edge", {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const Vec3 x = ClosestPointOnEdge(c.a, c.b, c.p);
        EXPECT_NEAR(x.x, c.closest.x, 1e-6f) << c.name;
        EXPECT_NEAR(x.y, c.closest.y, 1e-6f) << c.name;
        EXPECT_NEAR(x.z, c.closest.z, 1e-6f) << c.name;
    }
    // With no edges nothing can touch, even at radius 100; (0.5, -0.5, 0) is exactly 0.5 from the
    // edge on the x axis, so radius 0.51 touches and 0.5 does not.
    EXPECT_FALSE(SphereTouchesPolygonEdges({0, 0, 0}, kTriangle, 0, 100));
    EXPECT_TRUE(SphereTouchesPolygonEdges({0.5f, -0.5f, 0}, kTriangle, 3, 0.51f));
    EXPECT_FALSE(SphereTouchesPolygonEdges({0.5f, -0.5f, 0}, kTriangle, 3, 0.5f));  // strictly closer
}

TEST(CollisionSphere, SphereAgainstTriangle) {
    const Vec3 big[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    struct Case {
        const char* name;
        Vec3 centre;
        float radius;
        bool hits;
    };
    // The plane test is strict, so a centre exactly one radius away misses; (5.35355, 5.35355) is
    // (10.7071 - 10)/sqrt 2, about 0.5, from the long edge x + y = 10, while (6.1, 6.1) is about
    // 1.56 away.
    const Case cases[] = {
        {"over the face", {2, 2, 0.5f}, 1, true},
        {"plane too far", {2, 2, 1.5f}, 1, false},
        {"plane at exactly the radius", {2, 2, 1}, 1, false},
        {"beside the long edge, in the plane", {5.35355f, 5.35355f, 0}, 1, true},
        {"beside the long edge, out of reach", {6.1f, 6.1f, 0}, 1, false},
        {"near a corner, off the plane", {-0.3f, -0.3f, 0.3f}, 0.6f, true},
        {"below the face", {3, 3, -0.9f}, 1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(SphereHitsTriangle(big, c.centre, 3, c.radius), c.hits) << c.name;
}

TEST(CollisionBox, BoxAgainstTriangleBySeparatingAxes) {
    const Vec3 big[3] = {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}};
    const Vec3 u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
    struct Case {
        const char* name;
        Vec3 centre;
        bool hits;
    };
    // The slanted edge lies on 2x + y = 5; the cube reaches 3/sqrt 5, about 1.34, along its
    // normal, while (4, 3) is 6/sqrt 5, about 2.68, away and (2.9, 2) only 2.8/sqrt 5, about 1.25.
    const Case cases[] = {
        {"face in the triangle's plane", {0, 0, 1}, true},
        {"moved away by 0.0001", {0, 0, 1.0001f}, false},
        {"from below", {0, 0, -1}, true},
        {"straddling", {0, 0, 0.3f}, true},
        {"beside a slanted edge", {4, 3, 0}, false},
        {"corner over the slanted edge", {2.9f, 2, 0}, true},
    };
    // u, v and w are the box's half-axes, so these cases use a cube of half-size 1 whose bottom
    // face at z = 1 touches the plane and counts as a hit.
    for (const Case& c : cases)
        EXPECT_EQ(BoxHitsTriangle(c.centre, u, v, w, big[0], big[1], big[2]), c.hits) << c.name;
    // A turned, long, thin box reaching the triangle along its diagonal.
    const float k = 0.70710678f;
    // The thin box reaches 0.6 either way in z, so centred at 0.5 it dips to -0.1 through the
    // plane, while at 0.7 its lowest point stays 0.1 above.
    EXPECT_TRUE(BoxHitsTriangle({-3, -3, 0.5f}, {k * 3, k * 3, 0}, {-k * 0.1f, k * 0.1f, 0}, {0, 0, 0.6f}, big[0],
                                big[1], big[2]));
    EXPECT_FALSE(BoxHitsTriangle({-3, -3, 0.7f}, {k * 3, k * 3, 0}, {-k * 0.1f, k * 0.1f, 0}, {0, 0, 0.6f}, big[0],
                                 big[1], big[2]));
}

TEST(CollisionRay, SignedDistanceInLengthsOfTheGivenDirection) {
    struct Case {
        const char* name;
        Vec3 p0, p1;
        float distance;
    };
    // Distances count steps of p1 - p0, so doubling the step turns 5 into 2.5; from (0, 0, 2) the
    // step (0.1, 0.1, -1) reaches z = 0 after 2 steps at (0.2, 0.2); behind gives a negative
    // value, and misses, parallel rays and a start on the plane give 0.
    const Case cases[] = {
        {"ahead", {0.2f, 0.2f, 5}, {0.2f, 0.2f, 4}, 5},
        {"ahead, doubled direction", {0.2f, 0.2f, 5}, {0.2f, 0.2f, 3}, 2.5f},
        {"behind", {0.2f, 0.2f, -3}, {0.2f, 0.2f, -4}, -3},
        {"through an edge", {0, 0.5f, 2}, {0, 0.5f, 1}, 2},
        {"through a vertex", {1, 0, 2}, {1, 0, 1}, 2},
        {"start on the plane", {0.2f, 0.2f, 0}, {0.2f, 0.2f, -1}, 0},
        {"misses beside", {0.8f, 0.8f, 5}, {0.8f, 0.8f, 4}, 0},
        {"parallel", {0.2f, 0.2f, 1}, {1.2f, 0.2f, 1}, 0},
        {"slanted", {0, 0, 2}, {0.1f, 0.1f, 1}, 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(RayTriangleDistance(kTriangle, c.p0, c.p1), c.distance, 1e-5f) << c.name;
    const Vec3 degenerate[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    // Three collinear vertices form no plane, and the result is 0 as for a miss.
    EXPECT_EQ(RayTriangleDistance(degenerate, {0, 0, 5}, {0, 0, 4}), 0.0f);
}

TEST(CollisionCone, ConeAgainstTriangle) {
    const Vec3 large[3] = {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}};
    struct Case {
        const char* name;
        Vec3 axis, apex;
        float cosine;
        const Vec3* triangle;
        bool hits;
    };
    // The cosine is of the cone's half-angle, so cos10 gives a cone 10 degrees either side of the
    // axis.
    const float cos10 = std::cos(10 * 3.14159265f / 180);
    const Case cases[] = {
        {"narrow cone onto a large face", {0, 0, -1}, {0, 0, 5}, 0.99f, large, true},
        {"same cone turned away", {0, 0, 1}, {0, 0, 5}, 0.99f, large, false},
        {"beside a small triangle", {0, 0, -1}, {3, 3, 5}, cos10, kTriangle, false},
        {"small triangle under the axis", {0, 0, -1}, {0.2f, 0.2f, 5}, cos10, kTriangle, true},
        {"vertex inside the cone", {0, 0, -1}, {0, 0, 5}, 0.9f, kTriangle, true},
        {"edge crossing the cone", {1, 0, 0}, {-5, 0.5f, 0.1f}, 0.999f, kTriangle, true},
        {"beside the cone", {0, 0, -1}, {5, 5, 5}, 0.99f, kTriangle, false},
    };
    // In the edge case the apex sits 5 units back along +x and 0.1 above the plane; every vertex
    // is about 0.51 off the axis, outside the narrow cone, so only the edge on the y axis, passing
    // 0.1 from the axis, can give the hit.
    for (const Case& c : cases) EXPECT_EQ(ConeHitsTriangle(c.axis, c.apex, c.cosine, c.triangle), c.hits) << c.name;
}

TEST(CollisionBox, SphereAgainstAxisAlignedBox) {
    struct Case {
        Vec3 centre;
        float radiusSquared;
        bool hits;
    };
    const Case cases[] = {
        {{2, 0, 0}, 1, true},       {{2.01f, 0, 0}, 1, false}, {{0.5f, 0.5f, 0.5f}, 0, true},
        {{-2, 0, 0}, 1, true},      {{2, 2, 0}, 1.9f, false},  {{2, 2, 0}, 2, true},
        {{0, 0, -3}, 3.9f, false},
    };
    // The box is centred on the origin with half-extents 1 and squared distance is compared
    // inclusively: (2, 0, 0) is 1 away, (2, 2, 0) is 2 from the corner (1, 1, 0), (0, 0, -3) is 4
    // away, and a centre inside hits even with radius 0.
    for (const Case& c : cases)
        EXPECT_EQ(SphereHitsBox(c.centre, c.radiusSquared, 1, 1, 1), c.hits)
            << c.centre.x << ", " << c.centre.y << ", " << c.centre.z;
}

}  // namespace

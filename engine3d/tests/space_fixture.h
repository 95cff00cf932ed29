// A Rainbows3D over the plain matrix store, installed as the engine's 3D
// object, for the entity, camera, frustum and projection tests.
#pragma once

#include <gtest/gtest.h>

#include "engine3d/rainbows3d.h"
#include "engine3d/view_backend.h"
#include "runtime/engine_state.h"

// Fixture for the 3D tests: each test gets its own matrix store and Rainbows3D. SetUp installs
// both, so engine code that reaches GetViewBackend() or engine.rainbows3D works on these members
// and the test can read back what was loaded.
class SpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetViewBackend(&backend);
        engine.rainbows3D = &e;
    }
    // The engine pointer is cleared first and then the backend is uninstalled. After that, nothing
    // global refers to this fixture's members, and GetViewBackend() falls back to the default
    // matrix store.
    void TearDown() override {
        engine.rainbows3D = nullptr;
        SetViewBackend(nullptr);
    }

    // The current level's world matrix applied to a point.
    Vec3 Apply(Vec3 p) {
        // The matrix is rebuilt before it is read, so the result follows whatever the test last
        // changed. With w = 1 the translation is added, and the result's w is dropped without any
        // division.
        e.BuildEntityMatrix();
        const Vec4 out = TransformVector(e.CurrentEntity().worldMatrix, {p.x, p.y, p.z, 1});
        return {out.x, out.y, out.z};
    }

    // SetViewBackend does not take ownership; the fixture keeps it alive for the whole test.
    MatrixViewBackend backend;
    Rainbows3D e{nullptr};
};

// Each component is compared with its own absolute tolerance; on failure the message gives both
// vectors.
inline ::testing::AssertionResult NearVec(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.z
                                         << "), expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

// Reports only the first of the 16 entries that is out of tolerance, using its index into m.
inline ::testing::AssertionResult NearMatrix(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual.m[i] - expected.m[i]) > tolerance)
            return ::testing::AssertionFailure() << "entry " << i << ": got " << actual.m[i] << ", expected "
                                                 << expected.m[i];
    }
    return ::testing::AssertionSuccess();
}

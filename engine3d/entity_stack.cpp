// The entity transform stack: building a level's world matrix from its
// position, rotations, scale and given matrices, and the entity commands'
// effect on the levels.
#include "engine3d/entity_transform.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/view_backend.h"

// The matrix is marked valid because identity is already what the empty parts compose to. The
// rotation and matrix arrays keep their old entries, hidden by the zero counts.
void EntityTransform::Reset() {
    matrixCount = 0;
    rotationCount = 0;
    scale[0] = scale[1] = scale[2] = 1.0f;
    position[0] = position[1] = position[2] = 0.0f;
    worldMatrix = IdentityMatrix();
    worldValid = 1;
}

// The build starts from the stored worldMatrix, which is the parent's matrix as set by a move, a
// scale or a push, not from identity.
void EntityTransform::Build() {
    if (worldValid == 1) return;
    Matrix4 w = worldMatrix;
    for (int32_t k = 0; k < matrixCount; ++k) w = MultiplyMatrices(w, matrices[k]);
    if (position[0] != 0 || position[1] != 0 || position[2] != 0)
        w = MultiplyMatrices(w, TranslationMatrix(position[0], position[1], position[2]));
    // Rotations are multiplied in from the last added to the first, so the first one given acts
    // first on a scaled vertex; with A then B added the product is w·B·A·S.
    for (int32_t i = rotationCount - 1; i >= 0; --i) {
        const EntityRotation& r = rotations[i];
        Matrix4 rotation{};
        // A rotation for which EntityRotationMatrix reports false adds nothing to the product.
        if (EntityRotationMatrix(r.angle, r.x, r.y, r.z, rotation)) w = MultiplyMatrices(w, rotation);
    }
    if (scale[0] != 1 || scale[1] != 1 || scale[2] != 1) w = MultiplyMatrices(w, ScaleMatrix(scale[0], scale[1], scale[2]));
    worldMatrix = w;
    worldValid = 1;
}

void Rainbows3D::BuildEntityMatrix() { CurrentEntity().Build(); }

void Rainbows3D::MultEntityMatrix() {
    BuildEntityMatrix();
    GetViewBackend().MultiplyModelView(CurrentEntity().worldMatrix);
}

namespace {

// Move and scale restart the level from its parent's matrix.
void RestartFromParent(Rainbows3D& e) {
    EntityTransform& level = e.CurrentEntity();
    // Level 0 restarts from identity. Higher levels read the parent's stored matrix, which
    // PushEntity built before the level was entered.
    level.worldMatrix = e.entityLevel > 0 ? e.entities[e.entityLevel - 1].worldMatrix : IdentityMatrix();
    level.worldValid = 0;
    level.rotationCount = 0;
    level.matrixCount = 0;
}

}  // namespace

void Rainbows3D::MoveEntity(float x, float y, float z) {
    // Rotations and given matrices are cleared, but the scale survives a move and the position
    // survives a scale, so move then scale keeps both.
    RestartFromParent(*this);
    EntityTransform& level = CurrentEntity();
    level.position[0] = x, level.position[1] = y, level.position[2] = z;
}

void Rainbows3D::ScaleEntity(float x, float y, float z) {
    RestartFromParent(*this);
    EntityTransform& level = CurrentEntity();
    level.scale[0] = x, level.scale[1] = y, level.scale[2] = z;
}

void Rainbows3D::RotateEntity(float angle, float x, float y, float z) {
    EntityTransform& level = CurrentEntity();
    level.worldValid = 0;
    // The level is invalidated even when a seventeenth rotation is dropped; the same holds for
    // matrices below.
    if (level.rotationCount >= kEntityRotations) return;
    level.rotations[level.rotationCount++] = {angle, x, y, z};
}

void Rainbows3D::AddEntityMatrix(const Matrix4& matrix) {
    EntityTransform& level = CurrentEntity();
    level.worldValid = 0;
    if (level.matrixCount >= kEntityMatrices) return;
    level.matrices[level.matrixCount++] = matrix;
}

void Rainbows3D::PushEntity() {
    BuildEntityMatrix();
    // At the top level the push is ignored and the level stays where it is, though its matrix has
    // been built.
    if (entityLevel >= kEntityLevels - 1) return;
    const Matrix4 parent = CurrentEntity().worldMatrix;
    ++entityLevel;
    EntityTransform& level = CurrentEntity();
    level.Reset();
    // Reset left the level valid, so a child with no parts of its own draws with exactly its
    // parent's matrix.
    level.worldMatrix = parent;
}

void Rainbows3D::PopEntity() {
    // Popping keeps the lower level's built matrix as it was; only at level 0 does a pop reset to
    // identity.
    if (entityLevel > 0) {
        --entityLevel;
        return;
    }
    entities[0].Reset();
}

void Rainbows3D::ResetEntityStack() {
    entityLevel = 0;
    entities[0].Reset();
}

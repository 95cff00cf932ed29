// Collision queries against the current entity: shapes given in world
// coordinates are mapped into the entity's space once and tested there.
#include "engine3d/collision_geometry.h"
#include "engine3d/object_space.h"
#include "engine3d/rainbows3d.h"

bool Rainbows3D::SphereHitsEntityBox(float x, float y, float z, float radius, float hx, float hy, float hz) {
    BuildEntityMatrix();
    const ObjectSpace space(CurrentEntity().worldMatrix);
    return SphereHitsBox(space.Point({x, y, z}), radius * radius, hx, hy, hz);
}

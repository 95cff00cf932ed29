// The BASIC-facing 3D commands for scenes, the camera, entity transforms,
// culling, picking and collision. Numbers arrive as doubles and are
// converted here; the work is done by the Rainbows3D object.
#pragma once

#include "runtime/valarray.h"

void Start3D(double nearZ, double farZ, double fieldOfView);
void End3D();
void ClearDepth();
void SetCamera(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ);
void SetCameraUp(double x, double y, double z);
void SetCulling(double mode);

void MoveEntity(double x, double y, double z);
void ScaleEntity(double x, double y, double z);
void RotateEntity(double angle, double x, double y, double z);
// Takes only a one-dimensional array of exactly 16 elements (column-major).
void AddEntityMatrix(ValArray& matrix);
void PushEntity();
void PopEntity();

// The outputs change only when the point can be projected.
void ProjectPoint(double x, double y, double z, double& screenX, double& screenY, double& depth);
void UnprojectPoint(double screenX, double screenY, double depth, double& x, double& y, double& z);
// Truth of a hit against frame `frame` of the object in `slot`, placed by
// the current entity.
double CollideSphere(double slot, double frame, double radius, double x, double y, double z);
double CollideBox(double slot, double frame, double x, double y, double z, double sizeX, double sizeY, double sizeZ);
// Distance along the ray in world units: nearest hit ahead, else the nearest
// behind as a negative number; 0 when nothing is hit.
double CastRay(double slot, double frame, double x, double y, double z, double dx, double dy, double dz);
double CollideEntityBox(double x, double y, double z, double radius, double sizeX, double sizeY, double sizeZ);

// The culling mode last given to SetCulling (0 after Start3D).
extern int32_t savedCullMode;

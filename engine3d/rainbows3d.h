// Rainbows3D: the single 3D engine object. Start-up creates it with the 2D
// renderer and never frees it; the frame step ends its shadow pass and
// deselects its shader once a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/object_slot.h"

#include "engine3d/entity_transform.h"
#include "engine3d/shader_slot.h"

class OpenGLRainbows;

class Rainbows3D {
public:
    explicit Rainbows3D(OpenGLRainbows* renderer);

    // Switching the pass off ends the stencil-shadow pass; same state: nothing.
    void SetShadowPass(bool on);
    // Slots below 255 make that shader current; anything else selects none.
    // Without shader support nothing changes (shaders.cpp).
    void UseShader(uint32_t slot);

    // Stores the culling mode and applies it: 0 none, 1 clockwise front
    // faces, -1 counter-clockwise; other values are only stored.
    void SetCullMode(int32_t mode);
    void ClearDepthBuffer();

    // Entity transform stack (entity_stack.cpp).
    void BuildEntityMatrix();
    void MultEntityMatrix();
    void MoveEntity(float x, float y, float z);
    void ScaleEntity(float x, float y, float z);
    void RotateEntity(float angle, float x, float y, float z);
    // A 17th and later matrix on one level is ignored, like a 17th rotation.
    void AddEntityMatrix(const Matrix4& matrix);
    // A push at the top level rebuilds that level and stays there.
    void PushEntity();
    void PopEntity();
    void ResetEntityStack();
    EntityTransform& CurrentEntity() { return entities[entityLevel]; }

    // Camera, projection and frustum (camera.cpp).
    void SetCameraUp(float x, float y, float z);
    void SetCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ);
    void Begin3D(float nearZ, float farZ, float fieldOfView);
    void ExtractFrustumPlanes();

    // Lights and fog (lights.cpp). Light numbers 0 and up address the eight
    // lights (number & 7); negative numbers set the special light whose
    // effect shadowLightKind names. A colour of -1 switches fog off.
    void SetLight(int32_t light, uint32_t colour, float x, float y, float z, float dirX, float dirY, float dirZ,
                  float angle, int32_t debug);
    // A directional light from the camera's side towards the origin.
    void SetCameraLight(int32_t light, uint32_t colour);
    void SetFog(uint32_t colour, int32_t exponential, float a, float b);

    // Shader programs (shaders.cpp). Messages go to the function given;
    // none means silence.
    bool LoadShader(uint32_t slot, const char* vertexFile, const char* fragmentFile, ShaderMessageFn message);
    void FreeShaderSlot(uint32_t slot);
    void SetShaderUniformFloat(const char* name, float value, ShaderMessageFn message);
    void SetShaderUniformInt(const char* name, int32_t value, ShaderMessageFn message);
    void SetShaderAttribute(const char* name, float value, ShaderMessageFn message);

    // Collision queries in the current entity's space (object_queries.cpp).
    // A sphere against the box of half sizes hx, hy, hz centred on the
    // entity's origin and aligned with its axes.
    bool SphereHitsEntityBox(float x, float y, float z, float radius, float hx, float hy, float hz);
    // Shapes in world coordinates against the render triangles of one frame
    // of a sub-mesh placed by the current entity; a frame number out of range
    // or a frame of fewer than 3 render vertices never hits. The slot forms
    // ask each sub-mesh in order; a slot number out of range never hits.
    bool SubMeshHitsBox(const MeshObjectX& mesh, uint32_t frame, Vec3 centre, Vec3 a1, Vec3 a2, Vec3 a3);
    bool ObjectHitsBox(int32_t slot, int32_t frame, Vec3 centre, Vec3 a1, Vec3 a2, Vec3 a3);
    bool SubMeshHitsSphere(const MeshObjectX& mesh, uint32_t frame, float radius, float x, float y, float z);
    bool ObjectHitsSphere(int32_t slot, int32_t frame, float radius, float x, float y, float z);
    // Distance to the nearest hit ahead, else the nearest behind (negative);
    // 0 for none.
    float SubMeshRayDistance(const MeshObjectX& mesh, uint32_t frame, float x, float y, float z, float dx, float dy,
                             float dz);
    float ObjectRayDistance(int32_t slot, int32_t frame, float x, float y, float z, float dx, float dy, float dz);
    // 1 or 0: the cone from the apex along the direction, half angle in degrees.
    float SubMeshHitsCone(const MeshObjectX& mesh, uint32_t frame, float x, float y, float z, float dx, float dy,
                          float dz, float halfAngle);
    float ObjectHitsCone(int32_t slot, int32_t frame, float x, float y, float z, float dx, float dy, float dz,
                         float halfAngle);
    // Objects built by code (built_object.cpp). The slot must be 0..4095;
    // other numbers are ignored.
    void NewObject(int32_t slot, int32_t primitiveType);
    void BeginPrimitive(int32_t primitiveType);
    void AddObjectVertex(float x, float y, float z, float u, float v, uint32_t colour);
    void FinishObject();

    // Object files (object_loading.cpp): 1 when the slot holds an object
    // afterwards, else 0. SaveObject writes the first sub-mesh; 1 when the
    // file was written, 0 otherwise (a slot without sub-mesh writes nothing).
    int32_t LoadObject(const char* file, int32_t slot);
    int32_t SaveObject(const char* file, int32_t slot);

    // The slot of that number, or null outside 0..4095.
    ObjectSlot* Slot(int32_t slot);

    // Drawing objects (object_drawing.cpp). A slot outside 0..4095 or an
    // empty one draws nothing. A model slot binds each sub-mesh's textures
    // from its own list; a plain one draws with the textures bound before.
    void DrawObject(int32_t slot, int32_t startFrame, int32_t endFrame, float t, bool loop);
    // One sub-mesh at the current entity transform, frames blended as
    // PickFrames says; table (tableCount names) maps sprite numbers to
    // textures, null for the renderer's sprites.
    void DrawMeshFrame(MeshObjectX& mesh, int32_t startFrame, int32_t endFrame, float t, bool loop,
                       const uint32_t* table, int32_t tableCount);
    void SetTextureOffset(float u, float v);

    // Debug shapes (debug_drawing.cpp); colours are 0xBBGGRR.
    void DrawAxes(float x, float y, float z);
    void DrawDebugPoint(const float point[3], int32_t colour, float size);
    void DrawDebugLine(const float from[3], const float to[3], int32_t colour, float width);
    void DrawDebugSphere(const float centre[3], float radius, int32_t colour, int16_t width);
    void DrawDebugBox(const float centre[3], const float a[3], const float b[3], const float c[3], int32_t colour,
                      int16_t width);

    OpenGLRainbows* renderer;
    bool shadowPass = false;
    int32_t currentShader = -1;
    ShaderSlot shaderSlots[kShaderSlotCount];

    // Planes right, left, bottom, top, far, near (a, b, c, d) in world space,
    // (a, b, c) of unit length; inside is a*x + b*y + c*z + d > 0.
    float frustumPlanes[6][4] = {};
    int8_t cullMode = 0;
    EntityTransform entities[kEntityLevels];
    int32_t entityLevel = 0;
    Matrix4 cameraMatrix = IdentityMatrix();  // world to eye, as set with the camera
    float textureOffsetU = 0.0f;
    float textureOffsetV = 0.0f;
    uint8_t lightMask = 0;
    uint8_t sphereMapping = 0;
    uint8_t shadowCasting = 0;
    // The special light's effect: 1 dot3 bump mapping, 2 cel shading,
    // 3 stencil shadow volumes; and its position.
    uint8_t shadowLightKind = 0;
    float shadowLightPos[3] = {0, 0, 0};
    float cameraUp[3] = {0, 1, 0};
    float cameraEye[3] = {0, 0, 0};
    float viewConeTan = 0.0f;  // tangent of the field of view + 5 degrees, at most 89
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    std::vector<ObjectSlot> objectSlots;
    // How objects built by code get normals: 0 none, 1 per run position,
    // 2 smoothed by position.
    int32_t smoothingMode = 2;
};

// False when the sphere lies wholly outside one frustum plane; touching a
// plane from outside at exactly the radius counts as outside.
bool SphereInFrustum(const Rainbows3D& engine3d, float x, float y, float z, float radius);
// The frustum planes of projection x modelView, in the order and form of
// Rainbows3D::frustumPlanes; a plane with a zero normal stays unnormalised.
void FrustumPlanesOf(const Matrix4& projection, const Matrix4& modelView, float planes[6][4]);

// Makes the 3D texture selection use the mip-mapped twin textures.
void SetTextureMipmap(double flag);
extern int32_t textureMipmap;
// The 3D texture selection: the sprites bound on texture units 0 and 1 when
// objects are drawn, -1 for none.
extern int32_t selectedTexture;
extern int32_t selectedTexture2;

// Clipping of a batch against the view volume -w <= x, y, z <= w, in clip
// space before projection, its x and y planes drawn in where the viewport
// reaches past what the triangle set-up holds: triangles become fans over
// the clipped polygon, segments are trimmed at both ends, points outside
// are dropped.
#include "swr/vertex_processor.h"

namespace swr {

namespace {

// Distance of v from a plane; below 0 is outside, 0 on the plane is inside.
// The x and y planes lie at reach[plane] times w (1.0: the volume's faces).
inline i32 PlaneDistance(const RasterVertex& v, int plane, const i32* reach) {
  switch (plane) {
    case 0: return WrapSub(FixedMul(reach[0], v.w), v.x);
    case 1: return WrapAdd(FixedMul(reach[1], v.w), v.x);
    case 2: return WrapSub(FixedMul(reach[2], v.w), v.y);
    case 3: return WrapAdd(FixedMul(reach[3], v.w), v.y);
    case 4: return WrapSub(v.w, v.z);
    default: return WrapAdd(v.w, v.z);
  }
}

// One bit per plane in plane order, set where the distance is negative.
inline u32 Outcode(const RasterVertex& v, const i32* reach) {
  auto outside = [](i32 d) { return static_cast<u32>(d) >> 31; };
  return outside(WrapSub(FixedMul(reach[0], v.w), v.x)) | outside(WrapAdd(FixedMul(reach[1], v.w), v.x)) << 1 |
         outside(WrapSub(FixedMul(reach[2], v.w), v.y)) << 2 | outside(WrapAdd(FixedMul(reach[3], v.w), v.y)) << 3 |
         outside(WrapSub(v.w, v.z)) << 4 | outside(WrapAdd(v.w, v.z)) << 5;
}

// The outcode where every side plane lies at 1.0 times w, as in any viewport
// inside the guard: the products by the reach fold away.
inline u32 FaceOutcode(const RasterVertex& v) {
  static constexpr i32 kFaces[4] = {kFixedOne, kFixedOne, kFixedOne, kFixedOne};
  return Outcode(v, kFaces);
}

// The 8.24 part of the way from distance d1 to d2 where the distance is 0,
// by one 64-bit division: exact to the format's last bit however far apart
// the distances are. Held to [0, 1.0] so a new vertex never leaves its edge.
inline i32 ClipFraction(i32 d1, i32 d2) {
  i64 span = i64{d1} - d2;
  if (span == 0) return 0;
  i64 t = i64{d1} * kClipFractionOne / span;
  if (t < 0) return 0;
  if (t > kClipFractionOne) return kClipFractionOne;
  return static_cast<i32>(t);
}

// a + t * (b - a) with t in 8.24.
inline i32 Lerp(i32 t, i32 a, i32 b) {
  return WrapAdd(a, static_cast<i32>((static_cast<i64>(t) * WrapSub(b, a)) >> 24));
}

}  // namespace

i32 VertexProcessor::AddClipVertex(i32 t, i32 a, i32 b) {
  if (outputCount >= kVertexPoolSize) return -1;
  i32 s = outputCount++;
  if (firstCutSlot > s) firstCutSlot = s;
  RasterVertex& n = outputs[s];
  const RasterVertex& va = outputs[a];
  const RasterVertex& vb = outputs[b];
  n.x = Lerp(t, va.x, vb.x);
  n.y = Lerp(t, va.y, vb.y);
  n.z = Lerp(t, va.z, vb.z);
  n.w = Lerp(t, va.w, vb.w);
  i32 count = rasterizer->GetVaryingCount();
  if (count > 8) count = 8;
  for (i32 j = 0; j < count; ++j) n.varying[j] = Lerp(t, va.varying[j], vb.varying[j]);
  return s;
}

void VertexProcessor::ClipTriangles() {
  if (outputCount == 0) return;
  u32 mask = 0;
  const bool onFaces = sideReach[0] == kFixedOne && sideReach[1] == kFixedOne && sideReach[2] == kFixedOne &&
                       sideReach[3] == kFixedOne;
  if (onFaces) {
    for (i32 s = 0; s < outputCount; ++s) mask |= FaceOutcode(outputs[s]);
  } else {
    for (i32 s = 0; s < outputCount; ++s) mask |= Outcode(outputs[s], sideReach);
  }
  if (mask == 0) return;
  // Fan triangles appended below lie past the entries read here.
  const u32 entries = static_cast<u32>(indexCount);
  for (u32 i = 0; i + 3 <= entries; i += 3) ClipOneTriangle(static_cast<i32>(i), mask);
}

// Sutherland-Hodgman over the planes of the mask. A triangle whose polygon
// would outgrow its lists, the pool or the index list is dropped whole.
bool VertexProcessor::ClipOneTriangle(i32 entry, u32 mask) {
  i32 listA[kMaxClipPolygon + 1] = {indices[entry], indices[entry + 1], indices[entry + 2]};
  i32 listB[kMaxClipPolygon + 1] = {};
  indices[entry] = indices[entry + 1] = indices[entry + 2] = -1;
  if (listA[0] < 0 || listA[1] < 0 || listA[2] < 0) return false;
  i32* p = listA;
  i32* q = listB;
  i32 n = 3;
  for (int plane = 0; plane < kClipPlaneCount; ++plane) {
    if ((mask & (1u << plane)) == 0) continue;
    p[n] = p[0];
    i32 k = 0;
    i32 dPrev = PlaneDistance(outputs[p[0]], plane, sideReach);
    for (i32 j = 1; j <= n; ++j) {
      i32 prev = p[j - 1];
      i32 cur = p[j];
      i32 dCur = PlaneDistance(outputs[cur], plane, sideReach);
      if (dPrev >= 0) {
        if (k >= kMaxClipPolygon) return false;
        q[k++] = prev;
      }
      if ((dCur <= 0 && dPrev > 0) || (dCur > 0 && dPrev <= 0)) {
        if (k >= kMaxClipPolygon) return false;
        i32 s = dCur >= 0 ? AddClipVertex(ClipFraction(dPrev, dCur), prev, cur)
                          : AddClipVertex(ClipFraction(dCur, dPrev), cur, prev);
        if (s < 0) return false;
        q[k++] = s;
      }
      dPrev = dCur;
    }
    if (k < 3) return false;
    i32* done = p;
    p = q;
    q = done;
    n = k;
  }
  if (indexCount + 3 * (n - 3) > kIndexListSize) return false;
  indices[entry] = p[0];
  indices[entry + 1] = p[1];
  indices[entry + 2] = p[2];
  // The fan keeps the winding of the triangle it replaces.
  for (i32 m = 3; m < n; ++m) {
    indices[indexCount++] = p[0];
    indices[indexCount++] = p[m - 1];
    indices[indexCount++] = p[m];
  }
  return true;
}

void VertexProcessor::ClipLines() {
  u8 codes[kVertexPoolSize];
  u32 mask = 0;
  for (i32 s = 0; s < outputCount; ++s) {
    codes[s] = static_cast<u8>(Outcode(outputs[s], sideReach));
    mask |= codes[s];
  }
  if (mask == 0 || indexCount == 0) return;
  const i32 entries = indexCount;
  for (i32 i = 0; i + 2 <= entries; i += 2) {
    i32 a = indices[i];
    i32 b = indices[i + 1];
    indices[i] = indices[i + 1] = -1;
    if (a < 0 || b < 0) continue;
    i32 ta = 0;
    i32 tb = 0;
    bool dropped = false;
    for (int plane = 0; plane < kClipPlaneCount && !dropped; ++plane) {
      if ((mask & (1u << plane)) == 0) continue;
      i32 da = PlaneDistance(outputs[a], plane, sideReach);
      i32 db = PlaneDistance(outputs[b], plane, sideReach);
      if (da < 0 && db < 0) {
        dropped = true;
        break;
      }
      if (da < 0) {
        i32 t = ClipFraction(da, db);
        ta = t > ta ? t : ta;
      }
      if (db < 0) {
        i32 t = ClipFraction(db, da);
        tb = t > tb ? t : tb;
      }
      dropped = ta + tb >= kClipFractionOne;  // the two cuts meet
    }
    if (dropped) continue;
    i32 first = codes[a] != 0 ? AddClipVertex(ta, a, b) : a;
    i32 second = codes[b] != 0 ? AddClipVertex(tb, b, a) : b;
    if (first < 0 || second < 0) continue;
    indices[i] = first;
    indices[i + 1] = second;
  }
}

void VertexProcessor::RejectOutsidePoints() {
  u8 codes[kVertexPoolSize];
  u32 mask = 0;
  for (i32 s = 0; s < outputCount; ++s) {
    codes[s] = static_cast<u8>(Outcode(outputs[s], sideReach));
    mask |= codes[s];
  }
  if (mask == 0) return;
  for (i32 i = 0; i < indexCount; ++i) {
    if (indices[i] >= 0 && codes[indices[i]] != 0) indices[i] = -1;
  }
}

}  // namespace swr

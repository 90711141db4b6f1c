#pragma once
/// @file
/// The volume the current GL matrices project onto the screen (or onto a
/// shadow map), as six planes in the coordinates of the current modelview:
/// world coordinates under a view matrix alone, an object's own coordinates
/// once its transform is multiplied in.
#include "math/matrix.h"
#include "math/vector.h"

namespace QELEngine {

/// Six planes for culling spheres and boxes; empty (every test passes) until extracted.
class Frustum {
public:
    /// Planes from the GL projection and modelview matrices now current.
    void extract();
    /// Planes of the clip matrix `clip` = projection x modelview, for callers
    /// that already read the matrices back.
    void extract(const Mat4& clip);
    /// False when the sphere lies wholly outside a plane; touching from
    /// outside counts as inside.
    bool sphereInside(const Vec3& center, float radius) const;
    /// False when every corner of the box lies outside or on some plane.
    bool boxInside(const Vec3& boxMin, const Vec3& boxMax) const;

    /// Right, left, bottom, top, far, near: (a, b, c, d) with (a, b, c) of
    /// length 1, positive distance inside.
    double planes[6][4] = {};
};

} // namespace QELEngine

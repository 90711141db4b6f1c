#pragma once
#include "math/vector.h"

namespace QELEngine {

struct TangentBasis {
    Vec3 tangent;
    Vec3 binormal;
};

/// Texture-space directions of the triangle (p0, p1, p2) with texture
/// coordinates (uv0, uv1, uv2), not normalised. The tangent is flipped when
/// the basis is mirrored against the vertex normal `n`; a triangle whose
/// texture coordinates enclose no area gives zero vectors.
TangentBasis computeTangentBasis(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& n,
                                 const Vec2& uv0, const Vec2& uv1, const Vec2& uv2);

} // namespace QELEngine

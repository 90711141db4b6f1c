#pragma once
/// @file
/// Per-triangle tangent frames, from which models build the per-vertex
/// frames their normal maps are read in, and the picking of a mesh's parts
/// by a sphere.
#include "math/vector.h"

namespace QELEngine {

/// The directions in which a triangle's texture coordinates u and v grow.
struct TangentBasis {
    Vec3 tangent;  ///< along u
    Vec3 binormal; ///< along v
};

/// Texture-space directions of the triangle (p0, p1, p2) with texture
/// coordinates (uv0, uv1, uv2), not normalised. The tangent is flipped when
/// the basis is mirrored against the vertex normal `n`; a triangle whose
/// texture coordinates enclose no area gives zero vectors.
TangentBasis computeTangentBasis(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& n,
                                 const Vec2& uv0, const Vec2& uv1, const Vec2& uv2);

/// Picks the parts of a mesh by a sphere: those whose bounding spheres
/// reach into it (`inside` set), or those that stay out of it.
struct SphereSelection {
    ///@{
    /// The sphere.
    Vec3 center;
    float radius = 0;
    ///@}
    bool inside = true; ///< pick the parts that reach into it; false, those that do not
    /// Whether a part bounded by the sphere (`partCenter`, `partRadius`) is picked.
    bool picks(const Vec3& partCenter, float partRadius) const
    {
        return (length(partCenter - center) <= partRadius + radius) == inside;
    }
};

} // namespace QELEngine

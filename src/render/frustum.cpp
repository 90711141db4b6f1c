/*
 * Turns a clip matrix into six planes and tests bounds against one plane at a time, so a volume
 * outside the frustum but not wholly beyond any single plane still passes. Bounds must use the
 * coordinates of the last extracted matrix.
 */
#include "render/frustum.h"

#include "gl/draw.h"

#include <cmath>

namespace QELEngine {

void Frustum::extract()
{
    extract(currentMvpMatrix());
}

void Frustum::extract(const Mat4& c)
{
    auto row = [&c](int k, int i) { return static_cast<double>(c[k + 4 * i]); };
    // Each plane is row 3 plus or minus one of the other rows.
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    // Clip space keeps -w <= x <= w, so p = 0 gives w - x >= 0, the right plane.
    const double signs[6] = {-1, 1, 1, -1, -1, 1};
    for (int p = 0; p < 6; ++p) {
        for (int i = 0; i < 4; ++i)
            planes[p][i] = row(3, i) + signs[p] * row(rows[p], i);
        // Unit normals make plane values distances, which sphereInside can compare with a radius.
        const double len =
            std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] + planes[p][2] * planes[p][2]);
        if (len > 0)
            for (double& v : planes[p])
                v /= len;
    }
}

bool Frustum::sphereInside(const Vec3& center, float radius) const
{
    for (const auto& p : planes)
        if (p[0] * center.x + p[1] * center.y + p[2] * center.z + p[3] < -static_cast<double>(radius))
            return false;
    return true;
}

bool Frustum::boxInside(const Vec3& boxMin, const Vec3& boxMax) const
{
    for (const auto& p : planes) {
        bool anyInside = false;
        // The bits of corner choose max or min per axis: 5 is (max, min, max).
        for (int corner = 0; corner < 8 && !anyInside; ++corner) {
            const double x = (corner & 1) ? boxMax.x : boxMin.x;
            const double y = (corner & 2) ? boxMax.y : boxMin.y;
            const double z = (corner & 4) ? boxMax.z : boxMin.z;
            anyInside = p[0] * x + p[1] * y + p[2] * z + p[3] > 0;
        }
        if (!anyInside)
            return false;
    }
    return true;
}

} // namespace QELEngine

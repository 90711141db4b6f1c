#pragma once
// Points on a torus around the y axis (ring radius R, tube radius r): a
// concave cloud whose convex hull has many points, for physics tests and
// benchmarks. Header-only so the benchmarks can share it.
#include "math/vector.h"

#include <cmath>
#include <vector>

namespace QELTest {

inline std::vector<QELEngine::Vec3> torusPoints(float R, float r, int rings, int sides)
{
    std::vector<QELEngine::Vec3> points;
    points.reserve(static_cast<size_t>(rings) * sides);
    for (int i = 0; i < rings; ++i) {
        const float u = 2 * float(M_PI) * i / rings;
        for (int j = 0; j < sides; ++j) {
            const float v = 2 * float(M_PI) * j / sides;
            const float d = R + r * std::cos(v);
            points.emplace_back(d * std::cos(u), r * std::sin(v), d * std::sin(u));
        }
    }
    return points;
}

} // namespace QELTest

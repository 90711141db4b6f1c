/*
 * Builds and combines the 4x4 matrices used for placement, viewing and projection, and works out
 * the texture directions of single triangles. Nothing here keeps state: each function computes its
 * result from its arguments alone. The composite builders chain simpler ones with operator*, whose
 * right-hand factor reaches a point first, so the order of factors carries meaning throughout.
 * Degenerate input is mostly answered with a fixed fallback, such as the identity or a zero
 * vector, instead of an error.
 */
#include "math/geometry.h"
#include "math/matrix.h"

#include <cmath>

namespace QELEngine {

namespace {
// Compared with a length in normalize, but with a texture-space area in computeTangentBasis, so a
// change affects both.
constexpr float kEpsilon = 0.000001f;
}

float length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 normalize(const Vec3& v)
{
    const float len = length(v);
    // Keeps the division below away from zero; callers get a unit vector even for a zero one.
    if (len < kEpsilon)
        return {0, 1, 0};
    return v / len;
}

float toRadians(float degrees)
{
    return static_cast<float>(degrees * 0.017453292522222223);
}

Mat4 identityMatrix()
{
    // The braces matter: a plain Mat4 starts uninitialised, and only the diagonal is set below.
    Mat4 r{};
    r[0] = r[5] = r[10] = r[15] = 1;
    return r;
}

Mat4 fromRows(float m00, float m01, float m02, float m03,
              float m10, float m11, float m12, float m13,
              float m20, float m21, float m22, float m23,
              float m30, float m31, float m32, float m33)
{
    // Each line here is one column, so the arguments appear transposed.
    return Mat4{{m00, m10, m20, m30,
                 m01, m11, m21, m31,
                 m02, m12, m22, m32,
                 m03, m13, m23, m33}};
}

Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[row + 4 * c] = a[row] * b[4 * c] + a[row + 4] * b[1 + 4 * c] +
                             a[row + 8] * b[2 + 4 * c] + a[row + 12] * b[3 + 4 * c];
    return r;
}

Vec3 transformPoint(const Mat4& m, const Vec3& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Mat4 translationMatrix(const Vec3& v)
{
    Mat4 r = identityMatrix();
    r[12] = v.x;
    r[13] = v.y;
    r[14] = v.z;
    return r;
}

Mat4 affineInverse(const Mat4& m)
{
    // The 3 x 3 part by its cofactors, then the translation moved back.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
    const float ca = e * k - f * h, cb = -(d * k - f * g), cc = d * h - e * g;
    const float det = a * ca + b * cb + c * cc;
    // An exact zero test, not kEpsilon: a uniform scale of 0.001 has a determinant near 1e-9 and
    // must still invert.
    if (det == 0 || !std::isfinite(det))
        return identityMatrix();
    const float s = 1 / det;
    Mat4 r = fromRows(ca * s, -(b * k - c * h) * s, (b * f - c * e) * s, 0, //
                      cb * s, (a * k - c * g) * s, -(a * f - c * d) * s, 0, //
                      cc * s, -(a * h - b * g) * s, (a * e - b * d) * s, 0, //
                      0, 0, 0, 1);
    // r has no translation yet, so this applies only the inverted 3 x 3 part. For a scale of 2
    // moved by x = 4, t.x is 2 and the inverse moves by -2.
    const Vec3 t = transformPoint(r, Vec3(m[12], m[13], m[14]));
    r[12] = -t.x;
    r[13] = -t.y;
    r[14] = -t.z;
    return r;
}

Mat4 scaleMatrix(const Vec3& v)
{
    Mat4 r = identityMatrix();
    r[0] = v.x;
    r[5] = v.y;
    r[10] = v.z;
    return r;
}

Mat4 rotationMatrix(float angle, const Vec3& axis)
{
    const float theta = toRadians(angle);
    // The formula below is a pure rotation only for an axis of length 1.
    const float c = std::cos(theta), s = std::sin(theta), g = 1 - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Mat4 r = identityMatrix();
    r[0] = c + x * x * g;
    r[1] = x * y * g + z * s;
    r[2] = x * z * g - y * s;
    r[4] = x * y * g - z * s;
    r[5] = c + y * y * g;
    r[6] = y * z * g + x * s;
    r[8] = x * z * g + y * s;
    r[9] = y * z * g - x * s;
    r[10] = c + z * z * g;
    return r;
}

Mat4 lookAtMatrix(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    // Points from the target back to the eye, because the view looks down its negative z axis.
    const Vec3 f = normalize(eye - target);
    const Vec3 s = normalize(cross(up, f));
    const Vec3 u = normalize(cross(f, s));
    Mat4 r = identityMatrix();
    r[0] = s.x; r[4] = s.y; r[8] = s.z;
    r[1] = u.x; r[5] = u.y; r[9] = u.z;
    r[2] = f.x; r[6] = f.y; r[10] = f.z;
    // The eye must move to the origin before the axes turn, hence the translation on the right.
    return r * translationMatrix(-eye);
}

Mat4 perspectiveMatrix(float fovy, float aspect, float zNear, float zFar)
{
    const float h = toRadians(fovy / 2);
    const float sh = std::sin(h);
    const float depth = zFar - zNear;
    if (depth == 0 || sh == 0 || aspect == 0)
        return identityMatrix();
    const float cot = std::cos(h) / sh;
    Mat4 r{};
    r[0] = cot / aspect;
    r[5] = cot;
    r[10] = -(zFar + zNear) / depth;
    // Makes w equal to -z, so the later divide shrinks distant points. With zNear 1 and zFar 3, z
    // = -1 ends at depth -1 and z = -3 at depth 1.
    r[11] = -1;
    r[14] = -2 * zNear * zFar / depth;
    return r;
}

Mat4 orthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Each pair of bounds must differ, as the differences are divisors. With left 0 and right 800,
    // x = 0 maps to -1 and x = 800 to 1.
    Mat4 r{};
    r[0] = 2 / (right - left);
    r[5] = 2 / (top - bottom);
    r[10] = -2 / (zFar - zNear);
    r[12] = -(right + left) / (right - left);
    r[13] = -(top + bottom) / (top - bottom);
    r[14] = -(zFar + zNear) / (zFar - zNear);
    r[15] = 1;
    return r;
}

Mat4 cubeFaceMatrix(int face, const Vec3& position)
{
    const Vec3 xAxis(1, 0, 0), yAxis(0, 1, 0);
    Mat4 m = identityMatrix();
    switch (face) {
    // The flip about x acts first and the turn about y second: +X survives the flip, then lands on
    // -z, the viewing direction.
    case 0: m = m * rotationMatrix(90, yAxis);  m = m * rotationMatrix(180, xAxis); break;
    case 1: m = m * rotationMatrix(-90, yAxis); m = m * rotationMatrix(180, xAxis); break;
    case 2: m = m * rotationMatrix(-90, xAxis); break;
    case 3: m = m * rotationMatrix(90, xAxis);  break;
    case 4: m = m * rotationMatrix(180, xAxis); break;
    case 5: m = m * rotationMatrix(180, xAxis); m = m * rotationMatrix(180, yAxis); break;
    default: break;
    }
    return m * translationMatrix(-position);
}

Mat4 shadowBiasMatrix()
{
    // Scaling comes first, then the offset, which is multiplied by w and so holds before the
    // divide: x = -w gives 0, x = w gives w.
    return translationMatrix({0.5f, 0.5f, 1}) * scaleMatrix({0.5f, 0.5f, 0});
}

TangentBasis computeTangentBasis(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& n,
                                 const Vec2& uv0, const Vec2& uv1, const Vec2& uv2)
{
    const float pa[3] = {p0.x, p0.y, p0.z};
    const float pb[3] = {p1.x, p1.y, p1.z};
    const float pc[3] = {p2.x, p2.y, p2.z};
    float t[3], b[3];
    // Each pass treats one coordinate as a plane over (u, v); the plane's normal c gives the
    // slopes. If x grows by 2 while u grows by 1, and v leaves x alone, c is (1, -2, 0) and t[0]
    // is 2.
    for (int k = 0; k < 3; ++k) {
        const Vec3 e1(pb[k] - pa[k], uv1.x - uv0.x, uv1.y - uv0.y);
        const Vec3 e2(pc[k] - pa[k], uv2.x - uv0.x, uv2.y - uv0.y);
        const Vec3 c = cross(e1, e2);
        // c.x is twice the signed texture-space area, the same in all three passes, so the vectors
        // are zeroed as a whole.
        if (std::fabs(c.x) > kEpsilon) {
            t[k] = -c.y / c.x;
            b[k] = -c.z / c.x;
        } else {
            t[k] = b[k] = 0;
        }
    }
    TangentBasis basis{{t[0], t[1], t[2]}, {b[0], b[1], b[2]}};
    // Negating one vector is enough to reverse the cross product; zero vectors give 0 and stay
    // unchanged.
    if (dot(n, cross(basis.tangent, basis.binormal)) < 0)
        basis.tangent = -basis.tangent;
    return basis;
}

} // namespace QELEngine

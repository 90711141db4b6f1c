// Vectors, matrices and the tangent basis against values worked out by hand
// or by an independent formula.
#include "math/geometry.h"
#include "math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QELEngine;

namespace {

constexpr float kTol = 1e-5f;

void expectVec(const Vec3& v, float x, float y, float z, float tol = kTol)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Element-wise comparison; `expected` is written column-major like Mat4.
void expectMat(const Mat4& m, const float (&expected)[16], float tol = kTol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], tol) << "element " << i;
}

Vec4 apply(const Mat4& m, const Vec4& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] * p.w,
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] * p.w,
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] * p.w,
            m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15] * p.w};
}

} // namespace

TEST(Vectors, NormalizeFallsBackBelowThreshold)
{
    struct Case {
        Vec3 in;
        Vec3 out;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 0}},
        {{0.0000005f, 0, 0}, {0, 1, 0}},      // half the threshold
        {{0, 0, 2}, {0, 0, 1}},
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, -0.00001f, 0}, {0, -1, 0}},      // just above the threshold
    };
    for (const Case& c : cases)
        expectVec(normalize(c.in), c.out.x, c.out.y, c.out.z);
}

TEST(Vectors, ArithmeticAndCross)
{
    expectVec(cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    expectVec(cross({0, 1, 0}, {1, 0, 0}), 0, 0, -1);
    expectVec(Vec3(1, 2, 3) - Vec3(3, 2, 1), -2, 0, 2);
    expectVec(-Vec3(1, -2, 3) / 2, -0.5f, 1, -1.5f);
    EXPECT_FLOAT_EQ(length({2, 3, 6}), 7);
    const Vec4 colour = Vec4(1, 0.5f, 0.25f, 1) * 0.8f;
    EXPECT_FLOAT_EQ(colour.y, 0.4f);
    EXPECT_FLOAT_EQ(colour.w, 0.8f);
}

TEST(Matrices, LayoutAndProduct)
{
    const Mat4 rows = fromRows(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    EXPECT_EQ(rows[1], 4);
    EXPECT_EQ(rows[4], 1);
    EXPECT_EQ(rows[12], 3);

    const Mat4 ts = translationMatrix({1, 2, 3}) * scaleMatrix({2, 2, 2});
    expectVec(transformPoint(ts, {1, 1, 1}), 3, 4, 5);
    // (a·b)·p = a·(b·p) with two non-commuting matrices.
    const Mat4 a = rotationMatrix(30, {0, 0, 1}), b = translationMatrix({5, 0, 0});
    const Vec3 p(1, 2, 3);
    const Vec3 lhs = transformPoint(a * b, p), rhs = transformPoint(a, transformPoint(b, p));
    expectVec(lhs, rhs.x, rhs.y, rhs.z);
    expectVec(getTranslation(ts), 1, 2, 3);
}

TEST(Matrices, RotationFollowsTheGlRotateTable)
{
    expectVec(transformPoint(rotationMatrix(90, {0, 0, 1}), {1, 0, 0}), 0, 1, 0);
    expectVec(transformPoint(rotationMatrix(90, {1, 0, 0}), {0, 1, 0}), 0, 0, 1);
    // An axis of length √2 is used as it is: with c = 0, s = 1, g = 1 the
    // table gives these elements (a normalised axis would give 0.5 on the diagonal).
    const Mat4 r = rotationMatrix(90, {1, 1, 0});
    const float expected[16] = {1, 1, -1, 0,  1, 1, 1, 0,  1, -1, 0, 0,  0, 0, 0, 1};
    expectMat(r, expected);
}

TEST(Matrices, ProjectionsMatchTheirGlCounterparts)
{
    const Mat4 p = perspectiveMatrix(60, 4.0f / 3.0f, 1, 500);
    const float root3 = std::sqrt(3.0f);
    EXPECT_NEAR(p[5], root3, kTol);
    EXPECT_NEAR(p[0], root3 * 0.75f, kTol);
    EXPECT_NEAR(p[10], -501.0f / 499.0f, kTol);
    EXPECT_NEAR(p[14], -1000.0f / 499.0f, kTol);
    EXPECT_EQ(p[11], -1);
    EXPECT_EQ(p[15], 0);

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMat(perspectiveMatrix(60, 1, 5, 5), identity); // near = far
    expectMat(perspectiveMatrix(0, 1, 1, 10), identity); // no field of view
    expectMat(perspectiveMatrix(60, 0, 1, 10), identity); // no aspect

    // The GUI projection: window pixels with y down.
    const Mat4 o = orthoMatrix(0, 800, 600, 0, 0, 1);
    const float ortho[16] = {2.0f / 800, 0, 0, 0,  0, -2.0f / 600, 0, 0,  0, 0, -2, 0,  -1, 1, -1, 1};
    expectMat(o, ortho);
    const Vec4 corner = apply(o, {800, 600, 0, 1});
    EXPECT_NEAR(corner.x, 1, kTol);
    EXPECT_NEAR(corner.y, -1, kTol);
}

TEST(Matrices, LookAt)
{
    const float translated[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    expectMat(lookAtMatrix({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), translated);

    // Looking along +x from the origin: the target lands on the -z axis.
    const Mat4 v = lookAtMatrix({0, 0, 0}, {10, 0, 0}, {0, 1, 0});
    expectVec(transformPoint(v, {10, 0, 0}), 0, 0, -10);
    expectVec(transformPoint(v, {0, 1, 0}), 0, 1, 0);

    // Degenerate inputs still give finite matrices.
    const Mat4 same = lookAtMatrix({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
    const Mat4 parallel = lookAtMatrix({0, 0, 0}, {0, 5, 0}, {0, 1, 0});
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(same[i]));
        EXPECT_TRUE(std::isfinite(parallel[i]));
    }
}

TEST(Matrices, CubeFacesLookAlongTheirAxes)
{
    // Face i must see the point one unit along its axis straight ahead (on
    // -z in view space), the order being +X, -X, +Y, -Y, +Z, -Z.
    const Vec3 centre(10, 20, 30);
    const Vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face) {
        const Vec3 seen = transformPoint(cubeFaceMatrix(face, centre), centre + axes[face]);
        expectVec(seen, 0, 0, -1);
    }
    // The up vectors follow the GL cube-map convention: -y for the side
    // faces, +z for +Y and -z for -Y.
    const Vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    for (int face = 0; face < 6; ++face) {
        const Vec3 up = transformPoint(cubeFaceMatrix(face, {0, 0, 0}), ups[face]);
        expectVec(up, 0, 1, 0);
    }
    expectVec(getTranslation(cubeFaceMatrix(9, {1, 2, 3})), -1, -2, -3); // unknown face: translation only
}

TEST(Matrices, ShadowBias)
{
    const Mat4 bias = shadowBiasMatrix();
    const float expected[16] = {0.5f, 0, 0, 0,  0, 0.5f, 0, 0,  0, 0, 0, 0,  0.5f, 0.5f, 1, 1};
    expectMat(bias, expected);
    const Vec4 p = apply(bias, {-1, -1, 0.3f, 1});
    EXPECT_NEAR(p.x, 0, kTol);
    EXPECT_NEAR(p.y, 0, kTol);
    EXPECT_NEAR(p.z, 1, kTol);
    EXPECT_NEAR(p.w, 1, kTol);
}

// Against the product with the matrix itself, which must give the identity
// and take every point back where it was.
TEST(Matrices, AffineInverse)
{
    struct Case {
        const char* name;
        Mat4 m;
    } const cases[] = {
        {"identity", identityMatrix()},
        {"translation", translationMatrix(Vec3(3, -4, 5))},
        {"rotation about a slanted axis", rotationMatrix(37, normalize(Vec3(1, 2, -3)))},
        {"uneven scale", scaleMatrix(Vec3(2, 0.5f, 10))},
        {"placed, turned and stretched",
         translationMatrix(Vec3(-10, 60, 7)) * rotationMatrix(-120, Vec3(0, 1, 0)) * scaleMatrix(Vec3(3, 3, 0.25f))},
        {"sheared", fromRows(1, 0.5f, 0, 2, 0, 1, 0, 0, 0.25f, 0, 1, -1, 0, 0, 0, 1)},
    };
    const Vec3 points[] = {{0, 0, 0}, {1, 2, 3}, {-50, 7, 0.5f}};
    for (const Case& c : cases) {
        const Mat4 inverse = affineInverse(c.m);
        const Mat4 product = c.m * inverse;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        SCOPED_TRACE(c.name);
        expectMat(product, identity, 1e-4f);
        for (const Vec3& p : points) {
            const Vec3 back = transformPoint(inverse, transformPoint(c.m, p));
            expectVec(back, p.x, p.y, p.z, 1e-3f);
        }
    }
    // A matrix that flattens space has no inverse: the identity stands in.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMat(affineInverse(scaleMatrix(Vec3(1, 0, 1))), identity);
}

TEST(Geometry, TangentBasis)
{
    struct Case {
        const char* name;
        Vec2 uv0, uv1, uv2;
        Vec3 tangent, binormal;
    } cases[] = {
        // Texture axes aligned with x and y.
        {"aligned", {0, 0}, {1, 0}, {0, 1}, {1, 0, 0}, {0, 1, 0}},
        // u mirrored: the basis turns left-handed, so only the tangent flips back.
        {"mirrored", {0, 0}, {-1, 0}, {0, 1}, {1, 0, 0}, {0, 1, 0}},
        // Texture scaled by 2 along u: the tangent halves.
        {"scaled", {0, 0}, {2, 0}, {0, 1}, {0.5f, 0, 0}, {0, 1, 0}},
        // All texture coordinates equal: no area, zero vectors.
        {"degenerate", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}},
    };
    const Vec3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), n(0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TangentBasis basis = computeTangentBasis(p0, p1, p2, n, c.uv0, c.uv1, c.uv2);
        expectVec(basis.tangent, c.tangent.x, c.tangent.y, c.tangent.z);
        expectVec(basis.binormal, c.binormal.x, c.binormal.y, c.binormal.z);
    }
    // The mirrored case before the flip: T would be (-1, 0, 0).
    const TangentBasis flipped = computeTangentBasis(p0, p1, p2, {0, 0, -1}, {0, 0}, {1, 0}, {0, 1});
    expectVec(flipped.tangent, -1, 0, 0);
    expectVec(flipped.binormal, 0, 1, 0);
}

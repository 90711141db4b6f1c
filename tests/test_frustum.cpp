// The view frustum: planes from the clip matrix, and the sphere and box
// tests every pass culls with, at the edges where a touch decides.
#include "math/matrix.h"
#include "render/frustum.h"
#include "support/content_support.h"

#include <gtest/gtest.h>

using namespace QELEngine;

namespace {

// A box-shaped view: x and y from -8 to 8, z from -1 to -65 (bounds whose
// matrix elements are exact in binary, so that touching means touching).
Frustum orthoFrustum()
{
    Frustum f;
    f.extract(orthoMatrix(-8, 8, -8, 8, 1, 65));
    return f;
}

} // namespace

TEST(FrustumTest, PlanesAreUnitLengthInTheDocumentedOrder)
{
    const Frustum f = orthoFrustum();
    // Right, left, bottom, top, far, near: the point just inside each.
    const Vec3 inside[6] = {{7.875f, 0, -50}, {-7.875f, 0, -50}, {0, -7.875f, -50},
                            {0, 7.875f, -50}, {0, 0, -64.875f}, {0, 0, -1.125f}};
    for (int p = 0; p < 6; ++p) {
        const double* plane = f.planes[p];
        EXPECT_NEAR(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2], 1.0, 1e-9) << "plane " << p;
        const double d = plane[0] * inside[p].x + plane[1] * inside[p].y + plane[2] * inside[p].z + plane[3];
        EXPECT_NEAR(d, 0.125, 1e-6) << "plane " << p;
    }
}

TEST(FrustumTest, SpheresTouchingFromOutsideCountAsInside)
{
    const Frustum f = orthoFrustum();
    struct Case {
        Vec3 center;
        float radius;
        bool inside;
    } cases[] = {
        {{0, 0, -30}, 1, true},        // well inside
        {{10, 0, -30}, 2, true},       // centre exactly one radius beyond the right plane
        {{10.01f, 0, -30}, 2, false},  // a little farther out
        {{-10, 0, -30}, 2, true},      // the same on the left
        {{0, 0, 3}, 4, true},          // touches the near plane from behind the camera
        {{0, 0, 3}, 3.9f, false},      // stops short of it
        {{30, 30, -30}, 5, false},     // off a corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.sphereInside(c.center, c.radius), c.inside)
            << c.center.x << " " << c.center.y << " " << c.center.z << " r " << c.radius;
}

TEST(FrustumTest, BoxesNeedACornerStrictlyInsideEveryPlane)
{
    const Frustum f = orthoFrustum();
    struct Case {
        Vec3 min, max;
        bool inside;
    } cases[] = {
        {{-1, -1, -31}, {1, 1, -29}, true},
        {{8, -1, -31}, {8, 1, -29}, false},    // all eight corners on the right plane
        {{7, -1, -31}, {8, 1, -29}, true},     // one side inside
        {{8, -1, -31}, {12, 1, -29}, false},   // touching from outside
        {{-50, -50, -200}, {50, 50, 50}, true}, // the frustum inside the box
        {{-1, -1, -300}, {1, 1, -65}, false},  // beyond the far plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.boxInside(c.min, c.max), c.inside) << c.min.x << ".." << c.max.x << " z " << c.min.z;
}

TEST(FrustumTest, LightSphereBehindThePerspectiveCameraIsOutside)
{
    Frustum f;
    f.extract(perspectiveMatrix(60, 4.0f / 3.0f, 1, 500) * lookAtMatrix({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
    EXPECT_FALSE(f.sphereInside({0, 0, 300}, 200));  // wholly behind
    EXPECT_TRUE(f.sphereInside({0, 0, 150}, 200));   // reaches round the camera
    EXPECT_TRUE(f.sphereInside({0, 0, -300}, 200));  // ahead
}

// extract() reads the same planes back from the GL matrices.
class FrustumOnDriverTest : public QELTest::ContentTest {};

TEST_F(FrustumOnDriverTest, ExtractReadsTheCurrentMatrices)
{
    const Mat4 projection = perspectiveMatrix(60, 1, 1, 100);
    const Mat4 view = lookAtMatrix({5, 2, 1}, {0, 0, -20}, {0, 1, 0});
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.data());
    Frustum fromGl, fromMatrix;
    fromGl.extract();
    fromMatrix.extract(projection * view);
    for (int p = 0; p < 6; ++p)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(fromGl.planes[p][i], fromMatrix.planes[p][i], 1e-5);
}

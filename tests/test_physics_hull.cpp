// A convex hull's support point, asked of the collision shape behind the
// physics interface: for every direction it is a farthest vertex of the
// hull, whatever the direction (on a cell's edge, along an axis, of any
// length) and whichever direction was asked before.
#include "physics/newton_internal.h"
#include "support/torus.h"

#include <LinearMath/btConvexHullComputer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

std::vector<btVector3> toBullet(const std::vector<Vec3>& points)
{
    std::vector<btVector3> out;
    for (const Vec3& p : points)
        out.emplace_back(p.x, p.y, p.z);
    return out;
}

// Points on a sphere, spread by the golden angle: a hull of many small
// triangles with no two faces alike.
std::vector<btVector3> spherePoints(int count, btScalar radius)
{
    std::vector<btVector3> out;
    for (int i = 0; i < count; ++i) {
        const btScalar y = 1 - 2 * (btScalar(i) + btScalar(0.5)) / btScalar(count);
        const btScalar r = std::sqrt(1 - y * y), a = btScalar(i) * btScalar(2.399963);
        out.emplace_back(radius * r * std::cos(a), radius * y, radius * r * std::sin(a));
    }
    return out;
}

// A box of the given half sizes with a grid of points on each face: large
// flat faces whose normals lie on the cube map's axes and whose points tie.
std::vector<btVector3> griddedBox(const btVector3& half, int perSide)
{
    std::vector<btVector3> out;
    for (int i = 0; i <= perSide; ++i)
        for (int j = 0; j <= perSide; ++j)
            for (int k = 0; k <= perSide; ++k) {
                if (i % perSide && j % perSide && k % perSide)
                    continue; // inside
                out.emplace_back(half.x() * (2 * btScalar(i) / perSide - 1), half.y() * (2 * btScalar(j) / perSide - 1),
                                 half.z() * (2 * btScalar(k) / perSide - 1));
            }
    return out;
}

// Directions to ask: the axes, the cube's corners, directions on the
// cube map's cell edges and corners (multiples of 1/8 across a face), with
// zero coordinates, tiny and huge, and random ones.
std::vector<btVector3> directions()
{
    std::vector<btVector3> out;
    for (int axis = 0; axis < 3; ++axis)
        for (btScalar sign : {btScalar(-1), btScalar(1)}) {
            for (int u = -8; u <= 8; ++u)
                for (int v = -8; v <= 8; ++v) {
                    btVector3 d;
                    d[axis] = sign;
                    d[(axis + 1) % 3] = btScalar(u) / 8;
                    d[(axis + 2) % 3] = btScalar(v) / 8;
                    out.push_back(d);
                }
        }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    for (int i = 0; i < 20000; ++i) {
        btVector3 d(coordinate(random), coordinate(random), coordinate(random));
        if (i % 5 == 0)
            d[i % 3] = 0;
        if (i % 7 == 0)
            d *= btScalar(1e-4);
        if (i % 11 == 0)
            d *= btScalar(1e4);
        out.push_back(d);
    }
    return out;
}

} // namespace

TEST(HullSupportTest, SupportPointIsAFarthestVertexInEveryDirection)
{
    struct Case {
        std::string name;
        std::vector<btVector3> points;
    } cases[] = {
        {"benchmark torus", toBullet(QELTest::torusPoints(6, 2.5f, 25, 20))},
        {"test torus", toBullet(QELTest::torusPoints(8, 2, 30, 20))},
        {"sphere of 600 points", spherePoints(600, 3)},
        {"box with gridded faces", griddedBox({4, 1, 2}, 6)},
        {"flat box", griddedBox({5, 0.05f, 5}, 3)},
        {"unit cube", griddedBox({0.5f, 0.5f, 0.5f}, 1)},
        {"points in one place", std::vector<btVector3>(5, btVector3(1, 2, 3))},
    };
    const std::vector<btVector3> asked = directions();
    NewtonWorld* world = NewtonCreate(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewtonCollision* collision =
            NewtonCreateConvexHull(world, int(c.points.size()), &c.points[0].getX(), sizeof(btVector3), nullptr);
        ASSERT_EQ(collision->kind, NewtonCollision::Kind::Hull);
        const auto* shape = dynamic_cast<const btConvexShape*>(collision->shape.get());
        ASSERT_NE(shape, nullptr);
        // The vertices the shape is made of: the hull of its core's points.
        btConvexHullComputer hull;
        hull.compute(&collision->hullPoints[0].getX(), sizeof(btVector3), int(collision->hullPoints.size()), 0, 0);
        ASSERT_GT(hull.vertices.size(), 0);
        btScalar extent = 0;
        for (int i = 0; i < hull.vertices.size(); ++i)
            extent = std::max(extent, hull.vertices[i].length());

        int wrong = 0;
        btVector3 firstWrong(0, 0, 0);
        for (const btVector3& d : asked) {
            btScalar farthest = hull.vertices[0].dot(d);
            for (int i = 1; i < hull.vertices.size(); ++i)
                farthest = std::max(farthest, hull.vertices[i].dot(d));
            const btVector3 support = shape->localGetSupportingVertexWithoutMargin(d);
            // Only the rounding of the dot products: the support point is
            // a vertex, so it is never farther.
            if (std::fabs(support.dot(d) - farthest) > btScalar(1e-5) * d.length() * (1 + extent)) {
                if (wrong++ == 0)
                    firstWrong = d;
            }
        }
        EXPECT_EQ(wrong, 0) << "first wrong direction (" << firstWrong.x() << ", " << firstWrong.y() << ", "
                            << firstWrong.z() << ") of " << asked.size() << ", hull of "
                            << hull.vertices.size() << " vertices";

        // A direction of zero length gives a point of the hull, not garbage.
        const btVector3 any = shape->localGetSupportingVertexWithoutMargin(btVector3(0, 0, 0));
        btScalar nearest = BT_LARGE_FLOAT;
        for (int i = 0; i < hull.vertices.size(); ++i)
            nearest = std::min(nearest, (hull.vertices[i] - any).length());
        EXPECT_LT(nearest, btScalar(1e-4));
        NewtonReleaseCollision(world, collision);
    }
    NewtonDestroy(world);
}

#pragma once
/// @file
/// A rigid body of the physics world: a box, an ellipsoid, a convex hull or a
/// static triangle mesh, the forces added to it during a frame, and the sound
/// source its hard impacts play.
#include "math/matrix.h"
#include "math/vector.h"
#include "physics/newton.h"

#include <AL/al.h>

namespace QELEngine {

/// A body in the PhysSystem's world. The world owns it (PhysSystem::bodies)
/// and frees it with itself; objects and cameras only point at it.
class PhysBody {
public:
    /// All creators need PhysSystem::create() first. A mass of 0 or less
    /// makes a body that never moves and ignores every force.
    static PhysBody* createBox(const Vec3& size, float mass);
    /// An ellipsoid with the three radii.
    static PhysBody* createSphere(const Vec3& radii, float mass);
    /// Convex hull of `count` tightly packed points.
    static PhysBody* createConvexHull(const Vec3* points, int count, float mass);
    /// Static triangle mesh: corners 3k, 3k+1, 3k+2 form triangle k; a
    /// trailing incomplete triangle is ignored.
    static PhysBody* createTree(const Vec3* corners, int count);

    /// The body's placement (column-major, translation in 12 to 14).
    void getMatrix(Mat4& out) const;
    /// Adds a × mass to the force of the next PhysSystem::update, which
    /// applies it on each of its steps; the motion does not depend on the
    /// mass.
    void addAcceleration(const Vec3& a);

    NewtonBody* newtonBody = nullptr; ///< its user data points back here
    ALuint* impactSource = nullptr;    ///< played by hard impacts; not owned
    Vec3 force;                        ///< accumulated since the last update
    /// The body keeps no speed from one step to the next: each step starts
    /// it from rest, so a constant push moves it the same distance per
    /// second at any frame rate (the free camera rides such a body).
    bool stopEachStep = false;

private:
    PhysBody() = default;
    /// A new record, listed in the system so that its force is cleared
    /// after every update.
    static PhysBody* allocate();
    static PhysBody* createConvex(NewtonCollision* shape, float mass);
};

} // namespace QELEngine

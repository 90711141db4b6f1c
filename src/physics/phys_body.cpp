/*
 * Builds bodies and ties each PhysBody record to its Newton body. The convex creators hand a new
 * shape to createConvex, while createTree builds its mesh itself; both list the record in the
 * PhysSystem, which must already exist. The user data set here is how the step's force callback
 * finds the force gathered by addAcceleration.
 */
#include "physics/phys_body.h"

#include "physics/phys_system.h"

namespace QELEngine {

// Points and corners go to the library as packed float triples.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 must be three packed floats");

PhysBody* PhysBody::allocate()
{
    PhysBody* pb = new PhysBody();
    PhysSystem::get()->bodies.push_back(pb);
    return pb;
}

PhysBody* PhysBody::createConvex(NewtonCollision* shape, float mass)
{
    NewtonWorld* world = PhysSystem::get()->world;
    PhysBody* pb = allocate();

    Vec3 inertia, origin;
    NewtonConvexCollisionCalculateInertialMatrix(shape, &inertia.x, &origin.x);
    pb->newtonBody = NewtonCreateBody(world, shape);
    // The body holds its own reference to the shape, so the creator's can go.
    NewtonReleaseCollision(world, shape);

    NewtonBodySetUserData(pb->newtonBody, pb);
    // Only stored while the body is static; the mass change below re-adds the body and applies it,
    // keeping the body active so that its force callback runs on each step.
    NewtonBodySetAutoFreeze(pb->newtonBody, 0);
    if (mass > 0) {
        // The inertia is per unit mass: 0.5 at mass 4 becomes 2.
        NewtonBodySetMassMatrix(pb->newtonBody, mass, inertia.x * mass, inertia.y * mass, inertia.z * mass);
        NewtonBodySetCentreOfMass(pb->newtonBody, &origin.x);
        NewtonBodySetForceAndTorqueCallback(pb->newtonBody, PhysSystem::applyForces);
    }
    return pb;
}

PhysBody* PhysBody::createBox(const Vec3& size, float mass)
{
    NewtonWorld* world = PhysSystem::get()->world;
    return createConvex(NewtonCreateBox(world, size.x, size.y, size.z, nullptr), mass);
}

PhysBody* PhysBody::createSphere(const Vec3& radii, float mass)
{
    NewtonWorld* world = PhysSystem::get()->world;
    return createConvex(NewtonCreateSphere(world, radii.x, radii.y, radii.z, nullptr), mass);
}

PhysBody* PhysBody::createConvexHull(const Vec3* points, int count, float mass)
{
    NewtonWorld* world = PhysSystem::get()->world;
    return createConvex(NewtonCreateConvexHull(world, count, points ? &points->x : nullptr, sizeof(Vec3), nullptr),
                        mass);
}

PhysBody* PhysBody::createTree(const Vec3* corners, int count)
{
    NewtonWorld* world = PhysSystem::get()->world;
    PhysBody* pb = allocate();

    NewtonCollision* shape = NewtonCreateTreeCollision(world, nullptr);
    NewtonTreeCollisionBeginBuild(shape);
    // With 7 corners, i takes 0 and 3; at 6 the test 8 < 7 fails.
    for (int i = 0; i + 2 < count; i += 3)
        NewtonTreeCollisionAddFace(shape, 3, &corners[i].x, sizeof(Vec3), 1);
    NewtonTreeCollisionEndBuild(shape, 1);

    pb->newtonBody = NewtonCreateBody(world, shape);
    NewtonReleaseCollision(world, shape);
    // A tree stays static whatever its mass.
    NewtonBodySetMassMatrix(pb->newtonBody, 1, 1, 1, 1);
    NewtonBodySetUserData(pb->newtonBody, pb);
    return pb;
}

void PhysBody::getMatrix(Mat4& out) const
{
    out = identityMatrix();
    NewtonBodyGetMatrix(newtonBody, out.data());
}

void PhysBody::addAcceleration(const Vec3& a)
{
    float mass = 0, ixx = 0, iyy = 0, izz = 0;
    NewtonBodyGetMassMatrix(newtonBody, &mass, &ixx, &iyy, &izz);
    force = force + a * mass;
}

} // namespace QELEngine

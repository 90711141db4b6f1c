#pragma once
// The records behind the opaque handles of physics/newton.h. Private to the
// two files that implement the interface over Bullet.
#include "physics/newton.h"

// Inline virtuals of Bullet's shapes are compiled here when a shape is
// subclassed (newton_shapes.cpp), and GCC takes btBoxShape::getPlane's
// plane, which the switch it calls fills for every face, for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#pragma GCC diagnostic pop

#include <memory>
#include <vector>

namespace QELEngine {

struct NewtonCollision {
    enum class Kind { Box, Ellipsoid, Hull, Tree };

    NewtonWorld* world = nullptr;
    Kind kind = Kind::Box;
    // The creator's reference plus one per body; the shape dies at zero.
    int refCount = 1;
    std::unique_ptr<btCollisionShape> shape;
    // Mass properties per unit mass, in the shape's frame.
    btVector3 inertia{0, 0, 0};
    btVector3 centreOfMass{0, 0, 0};
    // Radius of the largest sphere around the centre of mass that fits in
    // the shape: how far a body may sink into a surface before its centre
    // passes it. Scales the body's continuous collision and, for a smooth
    // shape, its rolling resistance.
    btScalar innerRadius = 0;
    // Hull: the vertices of the collision shape's core and the margin around
    // it, kept so that a body with its own centre of mass can get a copy
    // shifted into that frame.
    std::vector<btVector3> hullPoints;
    btScalar hullMargin = 0;
    // Hull: the shape moved so that the hull's own centre of mass is at its
    // origin, shared by the bodies whose centre is that one.
    std::unique_ptr<btCollisionShape> centredShape;
    // What a convex shape was made from (a box's edges, an ellipsoid's
    // radii, a hull's points): a shape made again from the same is found
    // and shared, so that a scene of many copies of one model keeps one
    // shape in the cache, not one per body.
    std::vector<btVector3> source;
    // Tree: triangles gathered between BeginBuild and EndBuild.
    std::unique_ptr<btTriangleMesh> mesh;
    bool built = false;
};

struct NewtonBody {
    NewtonWorld* world = nullptr;
    NewtonCollision* collision = nullptr;
    std::unique_ptr<btRigidBody> rigid;
    // A shape of the body's own when its centre of mass is off the shape's
    // origin (Bullet puts the centre of mass at the body origin).
    std::unique_ptr<btCollisionShape> ownShape;
    btVector3 centreOfMass{0, 0, 0};            // in the body's frame
    float mass = 0, Ixx = 0, Iyy = 0, Izz = 0;  // as given by the caller
    void* userData = nullptr;
    NewtonApplyForceAndTorque forceCallback = nullptr;
    btVector3 stepForce{0, 0, 0};
    bool dynamic = false;       // in Bullet's world as a moving body
    bool autoFreeze = true;     // may go to sleep when at rest
    bool leftWorld = false;     // frozen after leaving the world box
};

struct NewtonContact {
    btManifoldPoint* point = nullptr;
    float normalSpeed = 0;
};

// The pair whose contacts are being reported; the process callback reads
// the current point through it.
struct NewtonMaterial {
    NewtonWorld* world = nullptr;
    void* userData = nullptr;
    const NewtonContact* contact = nullptr;
};

// Bullet's discrete world with two hooks: the contact callbacks run after
// collision detection and before the solver, while every body still has
// the velocity it entered the step with; and a fast body's continuous
// collision only clamps its motion (see createPredictiveContacts).
class NewtonDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    NewtonDynamicsWorld(NewtonWorld* owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                        btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), owner_(owner)
    {
    }
    void solveConstraints(btContactSolverInfo& solverInfo) override;

protected:
    // Bullet would add a contact ahead of a fast body, at the point its
    // sweep meets, and the material's elasticity would bounce the body off
    // it before it arrives. Without it the body's motion stops at that
    // point (btDiscreteDynamicsWorld::integrateTransforms) with its speed
    // kept, and the next step's real contact bounces it and is heard.
    void createPredictiveContacts(btScalar) override {}

private:
    NewtonWorld* owner_;
};

// Contacts between our own convex shapes (ellipsoids and hulls) and any
// convex shape. Bullet adds points around the first contact by turning a
// shape slightly, so that a flat face resting on a face gets a patch of
// points at once; a smooth shape touches at one point, and the extra points
// would give a resting ellipsoid leverage it does not have and set it
// rocking, so pairs with a smooth shape keep the one point.
struct ConvexContactCreate : btConvexConvexAlgorithm::CreateFunc {
    using btConvexConvexAlgorithm::CreateFunc::CreateFunc;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
};

// Rejects every pair while the material is not collidable.
struct NoCollisionFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return false; }
};

struct NewtonWorld {
    NewtonWorld();
    ~NewtonWorld();

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    NewtonDynamicsWorld dynamics{this, &dispatcher, &broadphase, &solver, &configuration};
    NoCollisionFilter noCollision;
    btGjkEpaPenetrationDepthSolver penetration;
    ConvexContactCreate convexContact{&penetration};

    std::vector<NewtonBody*> bodies;
    std::vector<NewtonCollision*> collisions; // every live shape, for NewtonDestroy
    btVector3 minPoint{-100, -100, -100};
    btVector3 maxPoint{100, 100, 100};

    // The one material pair.
    float softness = 0.1f;
    float elasticity = 0.4f;
    float staticFriction = 0.9f;
    float kineticFriction = 0.5f;
    bool collidable = true;
    void* callbackUserData = nullptr;
    NewtonContactBegin contactBegin = nullptr;
    NewtonContactProcess contactProcess = nullptr;
    NewtonContactEnd contactEnd = nullptr;
    NewtonMaterial material;

    // Called by the dynamics world between collision detection and solving.
    void reportContacts();
};

// Shape helpers shared by the world code (newton_shapes.cpp).
void releaseCollision(NewtonCollision* collision);
// A sphere or an ellipsoid: a shape without flat faces or edges.
bool isSmooth(const btCollisionShape* shape);
// Ends a tree's build if the caller did not.
void finishTree(NewtonCollision* collision);
// The shape a body with the given centre of mass collides with: the shared
// shape when the centre is at the shape's origin, otherwise a shape of its
// own stored in the body.
btCollisionShape* shapeForBody(NewtonBody* body);

} // namespace QELEngine

// World, bodies, material and stepping of the physics interface over Bullet.
#include "physics/newton_internal.h"

#include <algorithm>

namespace QELEngine {

namespace {

// Below this tangential speed at a contact point the surfaces count as
// sticking and the static friction coefficient applies; above it, the
// kinetic one.
constexpr btScalar kStickingSpeed = btScalar(0.1);

// The search for a patch of contact points between convex shapes: this
// many slight turns of one shape, made while fewer than this many points
// are known (see NewtonWorld::NewtonWorld).
constexpr int kPatchTurns = 3;
constexpr int kPatchPoints = 3;

// Continuous collision, as fractions of a body's inner radius. A body that
// moves less than kSweptMotion of it in a step sinks at most that far into
// a surface before its contact is found, which keeps its centre on the
// near side even of a single triangle. A faster body sweeps a sphere of
// kSweptSphere of it along its motion and stops where that sphere meets
// something.
constexpr btScalar kSweptMotion = btScalar(0.5);
constexpr btScalar kSweptSphere = btScalar(0.9);

// Rolling and turning resistance at the contact point of a smooth body, as
// a fraction of its inner radius: the most torque the contact takes to stop
// the body rocking, rolling or spinning is this length times the normal
// force. Without it an ellipsoid never came to rest and a ball never
// stopped rolling.
constexpr btScalar kRollingResistance = btScalar(0.02);

NewtonWorld* worldOf(const NewtonWorld* world)
{
    return const_cast<NewtonWorld*>(world);
}

NewtonBody* bodyOf(const NewtonBody* body)
{
    return const_cast<NewtonBody*>(body);
}

// Column-major 16 floats (rotation and translation only) to a transform.
btTransform toTransform(const float* m)
{
    return btTransform(btMatrix3x3(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]),
                       btVector3(m[12], m[13], m[14]));
}

void fromTransform(const btTransform& t, float* m)
{
    const btMatrix3x3& r = t.getBasis();
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row)
            m[row + 4 * c] = float(r[row][c]);
        m[3 + 4 * c] = 0;
    }
    m[12] = float(t.getOrigin().x());
    m[13] = float(t.getOrigin().y());
    m[14] = float(t.getOrigin().z());
    m[15] = 1;
}

// The caller's frame of a body; Bullet keeps the frame of its centre of mass.
btTransform bodyFrame(const NewtonBody* b)
{
    btTransform t = b->rigid->getWorldTransform();
    t.setOrigin(t.getOrigin() - t.getBasis() * b->centreOfMass);
    return t;
}

void setBodyFrame(NewtonBody* b, const btTransform& frame)
{
    btTransform t = frame;
    t.setOrigin(frame.getOrigin() + frame.getBasis() * b->centreOfMass);
    b->rigid->setWorldTransform(t);
    b->rigid->setInterpolationWorldTransform(t);
}

void restoreActivation(NewtonBody* b)
{
    if (b->dynamic)
        b->rigid->forceActivationState(b->autoFreeze ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

// Applies mass, inertia and shape changes that Bullet only takes from a
// body outside its world (its broadphase group and cached pairs depend on
// whether it moves and what it is made of).
template <typename Change>
void reinsert(NewtonBody* b, Change change)
{
    btDiscreteDynamicsWorld& dynamics = b->world->dynamics;
    dynamics.removeRigidBody(b->rigid.get());
    change();
    dynamics.addRigidBody(b->rigid.get());
    restoreActivation(b);
}

// Continuous collision for a moving body, from the inner radius of its
// shape about the body's own centre of mass.
void setContinuousCollision(NewtonBody* b)
{
    const NewtonCollision* c = b->collision;
    const btScalar inner =
        b->dynamic ? std::max(c->innerRadius - (b->centreOfMass - c->centreOfMass).length(), btScalar(0)) : 0;
    b->rigid->setCcdMotionThreshold(inner * kSweptMotion);
    b->rigid->setCcdSweptSphereRadius(inner * kSweptSphere);
}

// Makes the body move with the given mass and inertia, or stand still.
void applyMass(NewtonBody* b, bool dynamic)
{
    btRigidBody* rigid = b->rigid.get();
    if (dynamic) {
        rigid->setMassProps(b->mass, btVector3(b->Ixx, b->Iyy, b->Izz));
    } else {
        rigid->setMassProps(0, btVector3(0, 0, 0));
        rigid->setLinearVelocity(btVector3(0, 0, 0));
        rigid->setAngularVelocity(btVector3(0, 0, 0));
    }
    rigid->updateInertiaTensor();
    b->dynamic = dynamic;
    setContinuousCollision(b);
}

// Rolling and turning resistance of a pair's contact points: for a pair
// with a smooth body, which touches at one point, the smaller moving body's
// inner radius times kRollingResistance. Faces and edges resist both by the
// friction at their several points.
btScalar rollingResistance(const NewtonBody* b0, const NewtonBody* b1)
{
    if (!isSmooth(b0->rigid->getCollisionShape()) && !isSmooth(b1->rigid->getCollisionShape()))
        return 0;
    const btScalar r0 = b0->dynamic ? b0->collision->innerRadius : 0;
    const btScalar r1 = b1->dynamic ? b1->collision->innerRadius : 0;
    return kRollingResistance * (r0 > 0 && r1 > 0 ? std::min(r0, r1) : std::max(r0, r1));
}

bool outside(const NewtonWorld* w, const btVector3& p)
{
    return p.x() < w->minPoint.x() || p.y() < w->minPoint.y() || p.z() < w->minPoint.z() ||
           p.x() > w->maxPoint.x() || p.y() > w->maxPoint.y() || p.z() > w->maxPoint.z();
}

} // namespace

NewtonWorld::NewtonWorld()
{
    // No force acts unless a force callback sets it.
    dynamics.setGravity(btVector3(0, 0, 0));
    // A convex body meeting a face or a triangle gets a patch of contact
    // points in its first step (Bullet perturbs the shape and repeats the
    // closest-point search while fewer than three points are known), so a
    // box landing flat lands flat instead of tipping over one corner.
    configuration.setConvexConvexMultipointIterations(kPatchTurns, kPatchPoints);
    // Pairs with one of our own convex shapes decide per pair: no patch for
    // a smooth shape (ConvexContactCreate).
    convexContact.m_numPerturbationIterations = kPatchTurns;
    convexContact.m_minimumPointsPerturbationThreshold = kPatchPoints;
    for (int type = 0; type < CONCAVE_SHAPES_START_HERE; ++type) {
        dispatcher.registerCollisionCreateFunc(CUSTOM_CONVEX_SHAPE_TYPE, type, &convexContact);
        dispatcher.registerCollisionCreateFunc(type, CUSTOM_CONVEX_SHAPE_TYPE, &convexContact);
    }
    material.world = this;
}

btCollisionAlgorithm* ConvexContactCreate::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                    const btCollisionObjectWrapper* body0,
                                                                    const btCollisionObjectWrapper* body1)
{
    const bool smooth = isSmooth(body0->getCollisionShape()) || isSmooth(body1->getCollisionShape());
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
    return new (memory) btConvexConvexAlgorithm(info.m_manifold, info, body0, body1, m_pdSolver,
                                                smooth ? 0 : m_numPerturbationIterations,
                                                m_minimumPointsPerturbationThreshold);
}

NewtonWorld::~NewtonWorld() = default;

void NewtonDynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    owner_->reportContacts();
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

// Runs the contact callbacks for every touching pair and sets the material
// on every contact point. How the material maps onto Bullet:
// - elasticity is the restitution of the contact;
// - static and kinetic friction become the Coulomb friction of the point,
//   the static coefficient while the surfaces stick (tangential speed below
//   kStickingSpeed), the kinetic one while they slide;
// - softness is the contact's error reduction: the fraction of the
//   penetration the solver removes per step (low is soft and spongy).
// A smooth body's contact also resists rolling and turning (see
// rollingResistance), which the material does not describe.
void NewtonWorld::reportContacts()
{
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0)
            continue;
        if (!collidable) {
            m->clearManifold();
            continue;
        }
        const btRigidBody* a = btRigidBody::upcast(m->getBody0());
        const btRigidBody* b = btRigidBody::upcast(m->getBody1());
        if (!a || !b)
            continue;
        const NewtonBody* body0 = static_cast<const NewtonBody*>(a->getUserPointer());
        const NewtonBody* body1 = static_cast<const NewtonBody*>(b->getUserPointer());
        const btScalar rolling = rollingResistance(body0, body1);
        material.userData = callbackUserData;
        material.contact = nullptr;
        if (contactBegin && !contactBegin(&material, body0, body1)) {
            m->clearManifold();
            continue;
        }
        for (int j = 0; j < m->getNumContacts();) {
            btManifoldPoint& p = m->getContactPoint(j);
            const btVector3 va = a->getVelocityInLocalPoint(p.getPositionWorldOnA() - a->getCenterOfMassPosition());
            const btVector3 vb = b->getVelocityInLocalPoint(p.getPositionWorldOnB() - b->getCenterOfMassPosition());
            // The normal points from body1 towards body0, so closing makes
            // the relative velocity along it negative.
            const btVector3 relative = va - vb;
            const btScalar along = relative.dot(p.m_normalWorldOnB);
            const btScalar tangential = (relative - p.m_normalWorldOnB * along).length();

            p.m_combinedRestitution = elasticity;
            p.m_combinedFriction = tangential < kStickingSpeed ? staticFriction : kineticFriction;
            p.m_contactERP = softness;
            p.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
            p.m_combinedRollingFriction = rolling;
            p.m_combinedSpinningFriction = rolling;

            if (contactProcess) {
                NewtonContact contact;
                contact.point = &p;
                contact.normalSpeed = float(-along);
                material.contact = &contact;
                const int keep = contactProcess(&material, &contact);
                material.contact = nullptr;
                if (!keep) {
                    m->removeContactPoint(j); // the last point moves into slot j
                    continue;
                }
            }
            ++j;
        }
        if (contactEnd)
            contactEnd(&material);
    }
}

NewtonWorld* NewtonCreate(NewtonAllocMemory, NewtonFreeMemory)
{
    return new NewtonWorld();
}

void NewtonDestroy(const NewtonWorld* world)
{
    NewtonWorld* w = worldOf(world);
    for (NewtonBody* b : w->bodies) {
        w->dynamics.removeRigidBody(b->rigid.get());
        delete b;
    }
    for (NewtonCollision* c : w->collisions)
        delete c;
    delete w;
}

void NewtonSetWorldSize(const NewtonWorld* world, const float* minPoint, const float* maxPoint)
{
    NewtonWorld* w = worldOf(world);
    w->minPoint = btVector3(minPoint[0], minPoint[1], minPoint[2]);
    w->maxPoint = btVector3(maxPoint[0], maxPoint[1], maxPoint[2]);
}

void NewtonUpdate(const NewtonWorld* world, float timestep)
{
    NewtonWorld* w = worldOf(world);
    for (NewtonBody* b : w->bodies) {
        if (!b->dynamic)
            continue;
        btRigidBody* rigid = b->rigid.get();
        if (outside(w, rigid->getCenterOfMassPosition())) {
            // Left the world: frozen where it is, no longer simulated.
            b->leftWorld = true;
            reinsert(b, [b] { applyMass(b, false); });
            continue;
        }
        if (b->forceCallback && rigid->isActive()) {
            b->stepForce.setZero();
            b->forceCallback(b);
            rigid->applyCentralForce(b->stepForce);
        }
    }
    // One step of exactly `timestep`; Bullet clears the forces after it.
    w->dynamics.stepSimulation(timestep, 0);
}

int NewtonMaterialGetDefaultGroupID(const NewtonWorld*)
{
    return 0;
}

void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int, int, float value)
{
    worldOf(world)->softness = std::min(std::max(value, 0.0f), 1.0f);
}

void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int, int, float elasticCoef)
{
    worldOf(world)->elasticity = std::max(elasticCoef, 0.0f);
}

void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int, int, int state)
{
    NewtonWorld* w = worldOf(world);
    w->collidable = state != 0;
    w->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(w->collidable ? nullptr : &w->noCollision);
}

void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int, int, float staticFriction,
                                      float kineticFriction)
{
    NewtonWorld* w = worldOf(world);
    w->staticFriction = std::max(staticFriction, 0.0f);
    w->kineticFriction = std::max(kineticFriction, 0.0f);
}

void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int, int, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process,
                                        NewtonContactEnd end)
{
    NewtonWorld* w = worldOf(world);
    w->callbackUserData = userData;
    w->contactBegin = begin;
    w->contactProcess = process;
    w->contactEnd = end;
}

float NewtonMaterialGetContactNormalSpeed(const NewtonMaterial*, const NewtonContact* contact)
{
    return contact ? contact->normalSpeed : 0.0f;
}

void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, float* position, float* normal)
{
    btVector3 p(0, 0, 0), n(0, 1, 0);
    if (material && material->contact) {
        const btManifoldPoint& point = *material->contact->point;
        p = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * btScalar(0.5);
        n = point.m_normalWorldOnB;
    }
    for (int k = 0; k < 3; ++k) {
        position[k] = float(p[k]);
        normal[k] = float(n[k]);
    }
}

NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision)
{
    NewtonWorld* w = worldOf(world);
    NewtonCollision* c = const_cast<NewtonCollision*>(collision);
    finishTree(c);
    ++c->refCount;

    NewtonBody* b = new NewtonBody();
    b->world = w;
    b->collision = c;
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c->shape.get());
    b->rigid.reset(new btRigidBody(info));
    b->rigid->setUserPointer(b);
    w->bodies.push_back(b);
    w->dynamics.addRigidBody(b->rigid.get());
    return b;
}

void NewtonBodySetUserData(const NewtonBody* body, void* userData)
{
    bodyOf(body)->userData = userData;
}

void* NewtonBodyGetUserData(const NewtonBody* body)
{
    return body->userData;
}

void NewtonBodySetAutoFreeze(const NewtonBody* body, int state)
{
    NewtonBody* b = bodyOf(body);
    b->autoFreeze = state != 0;
    restoreActivation(b);
}

void NewtonBodySetMassMatrix(const NewtonBody* body, float mass, float Ixx, float Iyy, float Izz)
{
    NewtonBody* b = bodyOf(body);
    b->mass = mass;
    b->Ixx = Ixx;
    b->Iyy = Iyy;
    b->Izz = Izz;
    const bool dynamic = mass > 0 && b->collision->kind != NewtonCollision::Kind::Tree && !b->leftWorld;
    if (dynamic == b->dynamic)
        applyMass(b, dynamic);
    else
        reinsert(b, [b, dynamic] { applyMass(b, dynamic); });
}

void NewtonBodyGetMassMatrix(const NewtonBody* body, float* mass, float* Ixx, float* Iyy, float* Izz)
{
    *mass = body->mass;
    *Ixx = body->Ixx;
    *Iyy = body->Iyy;
    *Izz = body->Izz;
}

void NewtonBodySetCentreOfMass(const NewtonBody* body, const float* com)
{
    NewtonBody* b = bodyOf(body);
    if (b->collision->kind == NewtonCollision::Kind::Tree)
        return; // a tree never moves, so its centre of mass has no effect
    const btTransform frame = bodyFrame(b);
    reinsert(b, [b, com, &frame] {
        b->centreOfMass = btVector3(com[0], com[1], com[2]);
        b->rigid->setCollisionShape(shapeForBody(b));
        setBodyFrame(b, frame);
    });
    setContinuousCollision(b);
}

void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback)
{
    bodyOf(body)->forceCallback = callback;
}

void NewtonBodySetForce(const NewtonBody* body, const float* force)
{
    bodyOf(body)->stepForce = btVector3(force[0], force[1], force[2]);
}

void NewtonBodyGetMatrix(const NewtonBody* body, float* matrix)
{
    fromTransform(bodyFrame(body), matrix);
}

void NewtonBodySetMatrix(const NewtonBody* body, const float* matrix)
{
    NewtonBody* b = bodyOf(body);
    setBodyFrame(b, toTransform(matrix));
    b->world->dynamics.updateSingleAabb(b->rigid.get());
    if (b->dynamic)
        b->rigid->activate();
}

void NewtonBodySetVelocity(const NewtonBody* body, const float* velocity)
{
    NewtonBody* b = bodyOf(body);
    if (!b->dynamic)
        return; // a body that does not move has no velocity
    b->rigid->setLinearVelocity(btVector3(velocity[0], velocity[1], velocity[2]));
    b->rigid->activate();
}

} // namespace QELEngine

#pragma once
/// @file
/// The rigid-body library interface the engine is written against: a small
/// C-style API of opaque handles, float vectors and 16-float column-major
/// matrices (the layout of Mat4, translation in elements 12 to 14). It is
/// implemented by this engine over Bullet (newton_world.cpp,
/// newton_shapes.cpp); nothing outside src/physics sees Bullet.
///
/// Callbacks run inside NewtonUpdate on the caller's thread. Within a step:
/// the force callback once for each dynamic body that has one, then for each
/// touching pair contact begin, process once per contact point, and end, all
/// before the solver resolves the contacts.

namespace QELEngine {

struct NewtonWorld;
struct NewtonBody;
struct NewtonCollision;
struct NewtonMaterial;
struct NewtonContact;

/// An allocator for NewtonCreate (not used).
using NewtonAllocMemory = void* (*)(int sizeInBytes);
/// The matching free for NewtonCreate (not used).
using NewtonFreeMemory = void (*)(void* ptr, int sizeInBytes);
/// Called once per step for a dynamic body; it sets the step's force with NewtonBodySetForce.
using NewtonApplyForceAndTorque = void (*)(const NewtonBody* body);
/// Return 1 to keep the pair (or the point), 0 to drop it from this step.
using NewtonContactBegin = int (*)(const NewtonMaterial* material, const NewtonBody* body0,
                                   const NewtonBody* body1);
/// Called for each contact point of a kept pair; return as NewtonContactBegin.
using NewtonContactProcess = int (*)(const NewtonMaterial* material, const NewtonContact* contact);
/// Called once per kept pair after its points.
using NewtonContactEnd = void (*)(const NewtonMaterial* material);
/// Accepted by NewtonCreateTreeCollision for the interface's sake; never called.
using NewtonTreeCollisionCallback = void (*)(const NewtonBody* bodyWithTreeCollision,
                                             const NewtonBody* body, const float* vertex,
                                             int vertexStrideInBytes, int indexCount,
                                             const int* indexArray);

/// World. The allocator pair is accepted for the interface's sake; memory
/// always comes from the C++ heap.
NewtonWorld* NewtonCreate(NewtonAllocMemory malloc, NewtonFreeMemory mfree);
/// Frees every body and every shape, released or not.
void NewtonDestroy(const NewtonWorld* world);
/// A dynamic body whose position leaves this box is frozen where it is.
void NewtonSetWorldSize(const NewtonWorld* world, const float* minPoint, const float* maxPoint);
/// Advances the world by `timestep` seconds, running the callbacks above.
void NewtonUpdate(const NewtonWorld* world, float timestep);

/// Materials. There is one group, the default one, so every call configures
/// the one pair that all bodies share.
int NewtonMaterialGetDefaultGroupID(const NewtonWorld* world);
/// Contact softness, clamped to 0..1: how much of the overlap the solver removes less quickly.
void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, float value);
/// Restitution of contacts: 0 dead, 1 fully elastic.
void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, float elasticCoef);
/// 0 lets bodies pass through each other.
void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state);
/// Static and kinetic friction coefficients of contacts.
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, float staticFriction,
                                      float kineticFriction);
/// The contact callbacks (any may be null); `userData` is not kept.
void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process,
                                        NewtonContactEnd end);
/// Speed at which the two bodies approach each other along the contact
/// normal at this point, taken before the solver acts: positive when closing,
/// zero or less for a resting or separating contact.
float NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact* contact);
/// Position and unit normal of the contact point being processed.
void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, float* position,
                                               float* normal);

/// Shapes. An offset matrix other than null is not supported and ignored.
NewtonCollision* NewtonCreateBox(const NewtonWorld* world, float dx, float dy, float dz,
                                 const float* offsetMatrix);
/// An ellipsoid with three radii.
NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, float radiusX, float radiusY, float radiusZ,
                                    const float* offsetMatrix);
/// The convex hull of `count` points, `strideInBytes` apart.
NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const float* vertexCloud,
                                        int strideInBytes, const float* offsetMatrix);
/// An empty static triangle mesh, filled between BeginBuild and EndBuild.
NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world, NewtonTreeCollisionCallback userCallback);
/// Starts adding faces to a tree.
void NewtonTreeCollisionBeginBuild(const NewtonCollision* treeCollision);
/// A face of three or more corners (fanned into triangles).
void NewtonTreeCollisionAddFace(const NewtonCollision* treeCollision, int vertexCount, const float* vertexPtr,
                                int strideInBytes, int faceAttribute);
/// Ends adding faces; the tree can then be given to a body. `optimize` is ignored.
void NewtonTreeCollisionEndBuild(const NewtonCollision* treeCollision, int optimize);
/// Drops the caller's reference to a shape; bodies keep theirs.
void NewtonReleaseCollision(const NewtonWorld* world, const NewtonCollision* collision);
/// Principal moments of inertia per unit mass about the centre of mass, and
/// the centre of mass, both in the shape's frame. Zero for a tree.
void NewtonConvexCollisionCalculateInertialMatrix(const NewtonCollision* collision, float* inertia,
                                                  float* origin);

/// Bodies. A new body has no mass (it does not move), no force callback and
/// the identity matrix; it keeps a reference to its shape.
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision);
/// Attaches a pointer of the caller's to the body (PhysBody puts itself there).
void NewtonBodySetUserData(const NewtonBody* body, void* userData);
/// What NewtonBodySetUserData attached; null before.
void* NewtonBodyGetUserData(const NewtonBody* body);
/// 0: the body never goes to sleep.
void NewtonBodySetAutoFreeze(const NewtonBody* body, int state);
/// A mass of 0 or less makes the body static; a body on a tree never moves.
void NewtonBodySetMassMatrix(const NewtonBody* body, float mass, float Ixx, float Iyy, float Izz);
/// The values NewtonBodySetMassMatrix was given.
void NewtonBodyGetMassMatrix(const NewtonBody* body, float* mass, float* Ixx, float* Iyy, float* Izz);
/// Centre of mass in the body's frame; the body's matrix stays the frame's.
void NewtonBodySetCentreOfMass(const NewtonBody* body, const float* com);
/// The callback that sets the body's force each step; null for none.
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback);
/// Only inside the force callback: the force on the centre of mass for this step.
void NewtonBodySetForce(const NewtonBody* body, const float* force);
/// The body's placement as 16 floats (see the top of this file).
void NewtonBodyGetMatrix(const NewtonBody* body, float* matrix);
/// Moves the body to a placement of 16 floats, waking it.
void NewtonBodySetMatrix(const NewtonBody* body, const float* matrix);
/// Sets the linear velocity (three floats, units per second); ignored for a static body.
void NewtonBodySetVelocity(const NewtonBody* body, const float* velocity);

} // namespace QELEngine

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

using NewtonAllocMemory = void* (*)(int sizeInBytes);
using NewtonFreeMemory = void (*)(void* ptr, int sizeInBytes);
using NewtonApplyForceAndTorque = void (*)(const NewtonBody* body);
/// Return 1 to keep the pair (or the point), 0 to drop it from this step.
using NewtonContactBegin = int (*)(const NewtonMaterial* material, const NewtonBody* body0,
                                   const NewtonBody* body1);
using NewtonContactProcess = int (*)(const NewtonMaterial* material, const NewtonContact* contact);
using NewtonContactEnd = void (*)(const NewtonMaterial* material);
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
void NewtonUpdate(const NewtonWorld* world, float timestep);

/// Materials. There is one group, the default one, so every call configures
/// the one pair that all bodies share.
int NewtonMaterialGetDefaultGroupID(const NewtonWorld* world);
void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, float value);
void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, float elasticCoef);
void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state);
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, float staticFriction,
                                      float kineticFriction);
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
NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const float* vertexCloud,
                                        int strideInBytes, const float* offsetMatrix);
NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world, NewtonTreeCollisionCallback userCallback);
void NewtonTreeCollisionBeginBuild(const NewtonCollision* treeCollision);
/// A face of three or more corners (fanned into triangles).
void NewtonTreeCollisionAddFace(const NewtonCollision* treeCollision, int vertexCount, const float* vertexPtr,
                                int strideInBytes, int faceAttribute);
void NewtonTreeCollisionEndBuild(const NewtonCollision* treeCollision, int optimize);
void NewtonReleaseCollision(const NewtonWorld* world, const NewtonCollision* collision);
/// Principal moments of inertia per unit mass about the centre of mass, and
/// the centre of mass, both in the shape's frame. Zero for a tree.
void NewtonConvexCollisionCalculateInertialMatrix(const NewtonCollision* collision, float* inertia,
                                                  float* origin);

/// Bodies. A new body has no mass (it does not move), no force callback and
/// the identity matrix; it keeps a reference to its shape.
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision);
void NewtonBodySetUserData(const NewtonBody* body, void* userData);
void* NewtonBodyGetUserData(const NewtonBody* body);
/// 0: the body never goes to sleep.
void NewtonBodySetAutoFreeze(const NewtonBody* body, int state);
/// A mass of 0 or less makes the body static; a body on a tree never moves.
void NewtonBodySetMassMatrix(const NewtonBody* body, float mass, float Ixx, float Iyy, float Izz);
void NewtonBodyGetMassMatrix(const NewtonBody* body, float* mass, float* Ixx, float* Iyy, float* Izz);
/// Centre of mass in the body's frame; the body's matrix stays the frame's.
void NewtonBodySetCentreOfMass(const NewtonBody* body, const float* com);
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback);
/// Only inside the force callback: the force on the centre of mass for this step.
void NewtonBodySetForce(const NewtonBody* body, const float* force);
void NewtonBodyGetMatrix(const NewtonBody* body, float* matrix);
void NewtonBodySetMatrix(const NewtonBody* body, const float* matrix);
void NewtonBodySetVelocity(const NewtonBody* body, const float* velocity);

} // namespace QELEngine

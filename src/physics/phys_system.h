#pragma once
/// @file
/// The one physics world: the material every body shares, fixed 12 ms steps
/// taken from the frame time, and impact sounds for hard contacts.
#include "math/vector.h"
#include "physics/newton.h"

#include <vector>

namespace QELEngine {

class PhysBody;

/// The physics world, made once by Engine::create and deleted by Engine::destroy.
class PhysSystem {
public:
    /// First call: creates the world and its material and logs the creation
    /// block. Later calls return the instance.
    static PhysSystem* create();
    /// The instance, or null before create.
    static PhysSystem* get();
    /// Destroys the world with every body and shape in it, and frees the
    /// PhysBody records with their impact sound sources: pointers to them
    /// that objects still hold are dead from then on.
    ~PhysSystem();

    /// Advances the world by `frameMs` milliseconds in whole 12 ms steps;
    /// the remainder waits for the next frame. No update simulates more than
    /// kMaxUpdateMs (remainder included): the time beyond is dropped. The
    /// forces added since the previous update act on every one of these
    /// steps and are cleared at the end, whether a step ran or not.
    void update(float frameMs);

    /// Force callback of every dynamic body: hands the body's accumulated
    /// force to the step, first stopping a body that keeps no speed.
    static void applyForces(const NewtonBody* body);
    /// Contact callbacks: find the fastest contact point of a touching pair
    /// and, above kImpactSpeed, play both bodies' impact sounds there.
    ///@{
    static int contactBegin(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1);
    static int contactProcess(const NewtonMaterial* material, const NewtonContact* contact);
    static void contactEnd(const NewtonMaterial* material);
    ///@}

    static constexpr float kStepMs = 12.0f; ///< the fixed simulation step, milliseconds
    /// The most simulated time one update catches up: 20 steps.
    static constexpr float kMaxUpdateMs = 250.0f;
    /// Normal speed (units per second) an impact must exceed to be heard.
    static constexpr float kImpactSpeed = 15.0f;

    NewtonWorld* world = nullptr; ///< owned
    /// Edges of the box around the origin that bodies may move in; a body
    /// that leaves it freezes.
    Vec3 worldSize;
    float timeAccumulator = 0; ///< frame time not yet simulated, milliseconds
    int defaultMaterial = 0;   ///< the material group every body is in
    ///@{
    /// Scratch state of the contact callbacks, meaningful between a begin
    /// and its end.
    PhysBody* contactBody0 = nullptr;
    PhysBody* contactBody1 = nullptr;
    float contactSpeed = 0;
    Vec3 contactNormal;
    Vec3 contactPosition;
    ///@}
    /// Every body made in this world, whose forces update clears; owned.
    std::vector<PhysBody*> bodies;

private:
    PhysSystem() = default;
};

} // namespace QELEngine

#include "physics/phys_system.h"

#include "audio/al_sound.h"
#include "core/log.h"
#include "physics/phys_body.h"

namespace QELEngine {

namespace {
PhysSystem* g_physSystem = nullptr;
} // namespace

PhysSystem* PhysSystem::get()
{
    return g_physSystem;
}

PhysSystem* PhysSystem::create()
{
    if (g_physSystem)
        return g_physSystem;
    PhysSystem* ps = g_physSystem = new PhysSystem();

    logMessage("PhysSystem::create()");
    logMessage("{");
    logMessage("}\n");

    ps->world = NewtonCreate(nullptr, nullptr);
    ps->worldSize = Vec3(10000, 10000, 10000);
    const Vec3 minPoint = ps->worldSize * -0.5f;
    const Vec3 maxPoint = ps->worldSize * 0.5f;
    NewtonSetWorldSize(ps->world, &minPoint.x, &maxPoint.x);

    ps->timeAccumulator = 0;
    const int id = ps->defaultMaterial = NewtonMaterialGetDefaultGroupID(ps->world);
    NewtonMaterialSetDefaultSoftness(ps->world, id, id, 0.05f);
    NewtonMaterialSetDefaultElasticity(ps->world, id, id, 0.4f);
    NewtonMaterialSetDefaultCollidable(ps->world, id, id, 1);
    NewtonMaterialSetDefaultFriction(ps->world, id, id, 1.0f, 0.5f);
    NewtonMaterialSetCollisionCallback(ps->world, id, id, nullptr, contactBegin, contactProcess, contactEnd);
    return ps;
}

PhysSystem::~PhysSystem()
{
    if (world)
        NewtonDestroy(world);
    for (PhysBody* body : bodies) {
        if (body->impactSource)
            releaseSource(body->impactSource);
        delete body;
    }
    bodies.clear();
    if (g_physSystem == this)
        g_physSystem = nullptr;
}

void PhysSystem::update(float frameMs)
{
    // A frame time that is not a positive number (a clock that went back)
    // advances nothing, rather than leaving a debt or a NaN that would stop
    // the world for good.
    if (frameMs > 0)
        timeAccumulator += frameMs;
    // After a pause (a stopped process, a debugger, a suspended machine) the
    // frame time can be minutes: catching up would run thousands of steps in
    // one frame. The world simulates at most kMaxUpdateMs per update and the
    // rest of the pause is dropped, so it slows down instead of freezing.
    if (timeAccumulator > kMaxUpdateMs)
        timeAccumulator = kMaxUpdateMs;
    while (timeAccumulator > kStepMs) {
        NewtonUpdate(world, kStepMs / 1000.0f);
        timeAccumulator -= kStepMs;
    }
    // Every force is a push that lasts one frame: it has acted on each of
    // this frame's steps and on none after, and a frame without a step
    // drops it, so the motion does not depend on the frame rate.
    for (PhysBody* body : bodies)
        body->force = Vec3(0, 0, 0);
}

void PhysSystem::applyForces(const NewtonBody* body)
{
    PhysBody* pb = static_cast<PhysBody*>(NewtonBodyGetUserData(body));
    if (pb->stopEachStep) {
        const Vec3 still(0, 0, 0);
        NewtonBodySetVelocity(body, &still.x);
    }
    NewtonBodySetForce(body, &pb->force.x);
}

int PhysSystem::contactBegin(const NewtonMaterial*, const NewtonBody* body0, const NewtonBody* body1)
{
    PhysSystem* ps = g_physSystem;
    ps->contactBody0 = static_cast<PhysBody*>(NewtonBodyGetUserData(body0));
    ps->contactBody1 = static_cast<PhysBody*>(NewtonBodyGetUserData(body1));
    ps->contactSpeed = 0;
    return 1;
}

int PhysSystem::contactProcess(const NewtonMaterial* material, const NewtonContact* contact)
{
    PhysSystem* ps = g_physSystem;
    const float speed = NewtonMaterialGetContactNormalSpeed(material, contact);
    if (speed > ps->contactSpeed) {
        ps->contactSpeed = speed;
        NewtonMaterialGetContactPositionAndNormal(material, &ps->contactPosition.x, &ps->contactNormal.x);
    }
    return 1;
}

void PhysSystem::contactEnd(const NewtonMaterial*)
{
    PhysSystem* ps = g_physSystem;
    if (!(ps->contactSpeed > kImpactSpeed))
        return;
    for (PhysBody* body : {ps->contactBody0, ps->contactBody1}) {
        if (body && body->impactSource)
            playImpact(*body->impactSource, ps->contactPosition);
    }
}

} // namespace QELEngine

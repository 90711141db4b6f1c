/*
 * Runs a physics world in frames of a chosen length. Each frame accelerates the bodies registered
 * as falling and then updates the system, which carries time too short for a step over to the next
 * frame.
 */
#include "support/phys_scene.h"

#include "math/matrix.h"
#include "physics/newton.h"

namespace QELTest {

using namespace QELEngine;

PhysScene::PhysScene()
{
    system = PhysSystem::create();
    // With 1 ms waiting, every 12 ms frame runs exactly one step.
    system->update(1);
}

PhysScene::~PhysScene()
{
    delete system;
}

PhysBody* PhysScene::addFloor(float halfSize, float y)
{
    const float h = halfSize;
    // Both triangles are wound so that their normals point up.
    const Vec3 corners[6] = {{-h, y, -h}, {-h, y, h}, {h, y, h}, {-h, y, -h}, {h, y, h}, {h, y, -h}};
    return PhysBody::createTree(corners, 6);
}

PhysBody* PhysScene::addBoxFloor(float halfSize, float y)
{
    PhysBody* floor = PhysBody::createBox({2 * halfSize, 10, 2 * halfSize}, 0);
    place(floor, {0, y - 5, 0});
    return floor;
}

void PhysScene::step(int count)
{
    for (int i = 0; i < count; ++i)
        frame(12);
}

void PhysScene::frame(float frameMs)
{
    for (PhysBody* body : falling_)
        body->addAcceleration(gravity);
    system->update(frameMs);
}

PhysScene::Run PhysScene::runFrames(float frameMs, float totalMs)
{
    const float waiting = system->timeAccumulator;
    float elapsed = 0;
    for (; elapsed < totalMs; elapsed += frameMs)
        frame(frameMs);
    // Time waiting before, plus time added, minus time still waiting is what was simulated: 1 + 30
    // - 7 = 24 ms, two steps of 12 ms.
    return {elapsed / 1000, (waiting + elapsed - system->timeAccumulator) / 1000};
}

void place(PhysBody* body, const Vec3& position)
{
    const Mat4 m = translationMatrix(position);
    NewtonBodySetMatrix(body->newtonBody, m.data());
}

Vec3 positionOf(const PhysBody* body)
{
    Mat4 m;
    body->getMatrix(m);
    return getTranslation(m);
}

} // namespace QELTest

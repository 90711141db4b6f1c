#pragma once
// A physics world for tests: PhysSystem with a flat static floor, bodies
// placed by position, and stepping one fixed step at a time.
#include "math/vector.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"

#include <vector>

namespace QELTest {

class PhysScene {
public:
    PhysScene();
    // The world and its bodies go with the scene, so that a test can build
    // several worlds in turn.
    ~PhysScene();
    PhysScene(const PhysScene&) = delete;
    PhysScene& operator=(const PhysScene&) = delete;

    // A floor of two triangles spanning ±halfSize in x and z at height y.
    QELEngine::PhysBody* addFloor(float halfSize = 200, float y = 0);
    // The same floor as the top face of a static box 10 units thick.
    QELEngine::PhysBody* addBoxFloor(float halfSize = 200, float y = 0);
    // Bodies in `falling` get `gravity` before every step, as the renderer
    // gives it once per frame.
    void addFalling(QELEngine::PhysBody* body) { falling_.push_back(body); }
    // Runs `count` frames that each take exactly one 12 ms step.
    void step(int count = 1);
    // One frame of `frameMs`: gravity for the falling bodies, then the update.
    void frame(float frameMs);
    // Frames of `frameMs` until at least `totalMs` have passed.
    struct Run {
        float frameSeconds;     // the frames' time
        float simulatedSeconds; // the whole steps run meanwhile
    };
    Run runFrames(float frameMs, float totalMs);

    QELEngine::PhysSystem* system = nullptr;
    QELEngine::Vec3 gravity{0, -9.8f, 0};

private:
    std::vector<QELEngine::PhysBody*> falling_;
};

void place(QELEngine::PhysBody* body, const QELEngine::Vec3& position);
QELEngine::Vec3 positionOf(const QELEngine::PhysBody* body);

} // namespace QELTest

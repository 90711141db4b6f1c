// The physics world: fixed stepping, falling and resting bodies, forces,
// shapes and their mass properties, the impact speed the contact callbacks
// read, and the world's bounds.
#include "math/matrix.h"
#include "physics/newton.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "support/phys_scene.h"
#include "support/torus.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

using namespace QELEngine;
using QELTest::PhysScene;
using QELTest::place;
using QELTest::positionOf;

TEST(PhysSystemTest, CreateLogsBlockAndKeepsOneInstance)
{
    QELTest::TempDir dir;
    PhysSystem* ps = PhysSystem::create();
    EXPECT_EQ(PhysSystem::create(), ps);
    EXPECT_EQ(PhysSystem::get(), ps);
    EXPECT_EQ(QELTest::readLines("qel_log.txt"), (std::vector<std::string>{"PhysSystem::create()", "{", "}", ""}));
    EXPECT_EQ(ps->worldSize.x, 10000);
    EXPECT_EQ(ps->timeAccumulator, 0);
    EXPECT_EQ(ps->defaultMaterial, NewtonMaterialGetDefaultGroupID(ps->world));
    delete ps;
    EXPECT_EQ(PhysSystem::get(), nullptr);
}

// Whole 12 ms steps only, the rest carried to the next update. A pause (a
// stopped process, a debugger, a suspended machine) ends in one frame
// minutes long; catching all of it up ran thousands of steps in that frame,
// so at most 250 ms are simulated per update and the rest is dropped.
TEST(PhysSystemTest, FixedStepsTakeWholeTwelveMillisecondsOnlyAndAQuarterSecondAtMost)
{
    const float nan = std::nanf("");
    struct Case {
        std::vector<float> frames;
        int steps;
        float left;
    } cases[] = {
        {{5, 5}, 0, 10},
        {{5, 5, 5}, 1, 3},
        {{12}, 0, 12},
        {{13}, 1, 1},
        {{100}, 8, 4},
        {{24, 0.5f}, 2, 0.5f},
        {{238}, 19, 10},
        {{250}, 20, 10},
        {{251}, 20, 10},              // the cap holds the remainder too
        {{120000}, 20, 10},           // two minutes stopped
        {{5, 120000}, 20, 10},        // the carried time counts towards the cap
        {{120000, 5}, 21, 3},         // the next frame steps as usual
        {{120000, 120000}, 40, 10},
        {{-50, 13}, 1, 1},            // a clock that went back advances nothing
        {{-2147483648.0f, 13}, 1, 1}, // not even a debt to work off
        {{nan, 13}, 1, 1},            // nor stops the world for good
    };
    QELTest::TempDir dir;
    PhysSystem* ps = PhysSystem::create();
    // A body gliding at 1 unit per second in empty space counts the steps.
    PhysBody* body = PhysBody::createBox({1, 1, 1}, 1);
    const float velocity[3] = {1, 0, 0};
    for (const Case& c : cases) {
        ps->timeAccumulator = 0;
        place(body, {0, 0, 0});
        NewtonBodySetVelocity(body->newtonBody, velocity);
        for (float frame : c.frames)
            ps->update(frame);
        EXPECT_NEAR(positionOf(body).x, c.steps * 0.012f, 1e-4f) << c.frames.front() << " first of " << c.frames.size();
        EXPECT_FLOAT_EQ(ps->timeAccumulator, c.left) << c.frames.front() << " first of " << c.frames.size();
    }
}

TEST(DynamicsTest, DroppedBoxHitsAtFallSpeedAndComesToRest)
{
    QELTest::TempDir dir;
    PhysScene scene;
    scene.addFloor();
    PhysBody* box = PhysBody::createBox({10, 10, 10}, 1);
    place(box, {0, 90, 0});
    scene.addFalling(box);

    // contactSpeed holds the fastest point of the step's one touching pair.
    float impact = 0;
    int steps = 0;
    for (; steps < 400 && impact == 0; ++steps) {
        scene.step();
        impact = scene.system->contactSpeed;
    }
    const float expected = std::sqrt(2 * 9.8f * 85); // the bottom face falls 85 units
    EXPECT_NEAR(impact, expected, 0.1f * expected);

    // Elasticity 0.4: it leaves the floor at 0.4 of its speed, which lifts
    // it (0.4 v)² / 2g = 13.6 units.
    float top = 0;
    for (int i = 0; i < 200; ++i) {
        scene.step();
        top = std::max(top, positionOf(box).y - 5);
    }
    EXPECT_NEAR(top, 13.6f, 2.0f);

    scene.step(800);
    const Vec3 rest = positionOf(box);
    EXPECT_NEAR(rest.y, 5, 0.5f);
    // Its bounces (elasticity 0.4) may carry it a little, never far away.
    EXPECT_LT(std::fabs(rest.x) + std::fabs(rest.z), 10);

    // At rest nothing approaches: the callbacks read no positive speed worth hearing.
    float resting = 0;
    for (int i = 0; i < 50; ++i) {
        scene.step();
        resting = std::max(resting, scene.system->contactSpeed);
    }
    EXPECT_LT(resting, 0.05f);
    EXPECT_NEAR(positionOf(box).y, 5, 0.5f);
}

TEST(DynamicsTest, FallDoesNotDependOnMass)
{
    QELTest::TempDir dir;
    PhysScene scene;
    PhysBody* light = PhysBody::createBox({1, 1, 1}, 1);
    PhysBody* heavy = PhysBody::createBox({1, 1, 1}, 10);
    place(light, {-10, 0, 0});
    place(heavy, {10, 0, 0});
    scene.addFalling(light);
    scene.addFalling(heavy);
    scene.step(100);
    // 1.2 s of free fall from rest: about 9.8 × 1.2² / 2.
    EXPECT_NEAR(positionOf(light).y, -7.1f, 0.1f);
    EXPECT_NEAR(positionOf(heavy).y, positionOf(light).y, 1e-4f);
}

TEST(DynamicsTest, StaticFrictionHoldsAndKineticFrictionSlides)
{
    // A 30° slope falling towards +x: tan 30° = 0.58 lies between the
    // kinetic (0.5) and the static (1.0) coefficient.
    const float angle = 30, slope = std::tan(angle * float(M_PI) / 180);
    const Vec3 down = normalize(Vec3(1, -slope, 0));
    const Vec3 normal = normalize(Vec3(slope, 1, 0));
    struct Case {
        float pushSpeed; // along the slope, downwards
        bool slides;
    } cases[] = {{0, false}, {5, true}};
    QELTest::TempDir dir;
    PhysScene scene;
    const float h = 100;
    const Vec3 corners[6] = {{-h, slope * h, -h}, {-h, slope * h, h}, {h, -slope * h, h},
                             {-h, slope * h, -h}, {h, -slope * h, h}, {h, -slope * h, -h}};
    PhysBody::createTree(corners, 6);

    std::vector<PhysBody*> boxes;
    for (size_t i = 0; i < 2; ++i) {
        PhysBody* box = PhysBody::createBox({2, 2, 2}, 1);
        const Vec3 at = Vec3(0, 0, -20 + 40.0f * i) + normal * 1.0f;
        const Mat4 m = translationMatrix(at) * rotationMatrix(-angle, {0, 0, 1});
        NewtonBodySetMatrix(box->newtonBody, m.data());
        const Vec3 v = down * cases[i].pushSpeed;
        NewtonBodySetVelocity(box->newtonBody, &v.x);
        scene.addFalling(box);
        boxes.push_back(box);
    }
    std::vector<Vec3> start;
    for (PhysBody* box : boxes)
        start.push_back(positionOf(box));
    scene.step(84); // about one second
    for (size_t i = 0; i < boxes.size(); ++i) {
        const float travelled = dot(positionOf(boxes[i]) - start[i], down);
        if (cases[i].slides)
            EXPECT_GT(travelled, 5) << "sliding box slowed down: static friction while sliding";
        else
            EXPECT_LT(travelled, 0.1f) << "resting box slipped: kinetic friction at rest";
    }
}

TEST(DynamicsTest, MasslessConvexBodyNeverMoves)
{
    QELTest::TempDir dir;
    PhysScene scene;
    PhysBody* fixed = PhysBody::createBox({10, 10, 10}, 0);
    place(fixed, {0, 0, 0});
    scene.addFalling(fixed);
    fixed->addAcceleration({100, 0, 0});
    EXPECT_EQ(fixed->force.x, 0); // no mass, no force

    PhysBody* falling = PhysBody::createBox({4, 4, 4}, 5);
    place(falling, {0, 30, 0});
    scene.addFalling(falling);
    scene.step(400);

    const Vec3 p = positionOf(fixed);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 0);
    EXPECT_NEAR(positionOf(falling).y, 7, 0.5f); // resting on top of it
}

TEST(DynamicsTest, FrameForcesActOnEveryStepOfTheNextUpdateOnly)
{
    struct Case {
        float frameMs;
        int steps; // run by that frame, from 1 ms waiting
    } cases[] = {{12, 1}, {30, 2}, {100, 8}, {5, 0}};
    QELTest::TempDir dir;
    PhysScene scene;
    PhysBody* body = PhysBody::createBox({1, 1, 1}, 2);
    const Vec3 still(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameMs);
        place(body, {0, 0, 0});
        NewtonBodySetVelocity(body->newtonBody, &still.x);
        scene.system->timeAccumulator = 1;
        body->addAcceleration({4, 0, 0});
        body->addAcceleration({6, 0, 0}); // two calls add up: 10 × mass 2
        EXPECT_FLOAT_EQ(body->force.x, 20);
        scene.system->update(c.frameMs);
        EXPECT_EQ(body->force.x, 0); // cleared, with or without a step

        // 10 units/s² on each of the frame's steps and none after: the body
        // glides on at 0.12 units/s per step that ran.
        const float x = positionOf(body).x;
        scene.system->timeAccumulator = 1;
        scene.system->update(12);
        EXPECT_NEAR(positionOf(body).x - x, c.steps * 0.12f * 0.012f, 1e-6f);
    }
}

TEST(DynamicsTest, FallDoesNotDependOnTheFrameRate)
{
    const float frameTimes[] = {5, 12, 16, 33, 70, 100};
    QELTest::TempDir dir;
    PhysScene scene;
    PhysBody* body = PhysBody::createSphere({1, 1, 1}, 1);
    scene.addFalling(body);
    const Vec3 still(0, 0, 0);
    for (float frameMs : frameTimes) {
        SCOPED_TRACE(frameMs);
        place(body, {0, 0, 0});
        NewtonBodySetVelocity(body->newtonBody, &still.x);
        // Gravity is added once per frame, as the renderer does.
        const float t = scene.runFrames(frameMs, 1000).simulatedSeconds;
        const float fall = 0.5f * 9.8f * t * t;
        EXPECT_NEAR(-positionOf(body).y, fall, 0.02f * fall);
    }
}

TEST(DynamicsTest, BodyThatStopsEachStepMovesEvenlyAtEveryFrameRate)
{
    const float frameTimes[] = {5, 16, 33, 70, 100};
    QELTest::TempDir dir;
    PhysScene scene;
    // The free camera's body: light, pushed only by its own movement.
    PhysBody* body = PhysBody::createSphere({5, 5, 5}, 0.001f);
    body->stopEachStep = true;
    scene.gravity = Vec3(0, 0, 100);
    scene.addFalling(body);

    // Distance per second of frames, over the first and the second second.
    auto run = [&](float frameMs, float& first, float& second) {
        place(body, {0, 0, 0});
        const Vec3 speed(0, 0, 50); // a speed it must not keep
        NewtonBodySetVelocity(body->newtonBody, &speed.x);
        scene.system->timeAccumulator = 0;
        float z = positionOf(body).z;
        for (float* rate : {&first, &second}) {
            const float seconds = scene.runFrames(frameMs, 1000).frameSeconds;
            *rate = (positionOf(body).z - z) / seconds;
            z = positionOf(body).z;
        }
    };
    float reference = 0, unused = 0;
    run(12, reference, unused);
    ASSERT_GT(reference, 0);
    for (float frameMs : frameTimes) {
        SCOPED_TRACE(frameMs);
        float first = 0, second = 0;
        run(frameMs, first, second);
        EXPECT_NEAR(first, reference, 0.02f * reference);
        // No speed is kept, so the body does not gather pace.
        EXPECT_NEAR(second, reference, 0.02f * reference);
    }
}

TEST(DynamicsTest, TreeUsesWholeTrianglesOnly)
{
    QELTest::TempDir dir;
    PhysScene scene;
    // Two floor triangles far apart; the seventh corner starts no third one.
    const Vec3 corners[7] = {{-60, 0, -10}, {-60, 0, 10}, {-40, 0, 0},
                             {40, 0, -10},  {40, 0, 10},  {60, 0, 0},
                             {0, 0, 0}};
    PhysBody::createTree(corners, 7);

    struct Case {
        float x;
        bool lands;
    } cases[] = {{-52, true}, {48, true}, {0, false}};
    std::vector<PhysBody*> boxes;
    for (const Case& c : cases) {
        PhysBody* box = PhysBody::createBox({2, 2, 2}, 1);
        place(box, {c.x, 5, 0});
        scene.addFalling(box);
        boxes.push_back(box);
    }
    scene.step(300);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const float y = positionOf(boxes[i]).y;
        if (cases[i].lands)
            EXPECT_NEAR(y, 1, 0.3f) << "box at x = " << cases[i].x;
        else
            EXPECT_LT(y, -20) << "box at x = " << cases[i].x;
    }
}

// The level is a static triangle mesh; a static box floor is the reference
// for when contacts come and where bodies end.
enum class Floor { Mesh, Box };

const char* floorName(Floor floor)
{
    return floor == Floor::Mesh ? "mesh floor" : "box floor";
}

PhysBody* addFloor(PhysScene& scene, Floor floor, float halfSize = 200)
{
    return floor == Floor::Mesh ? scene.addFloor(halfSize) : scene.addBoxFloor(halfSize);
}

TEST(LevelTest, ContactComesBeforeTheBodySinksIn)
{
    QELTest::TempDir dir;
    for (Floor floor : {Floor::Mesh, Floor::Box}) {
        SCOPED_TRACE(floorName(floor));
        PhysScene scene;
        addFloor(scene, floor);
        // 0.001 above the floor at 15 units/s: a step's travel is 0.18.
        PhysBody* ball = PhysBody::createSphere({0.5f, 0.5f, 0.5f}, 1);
        place(ball, {10, 0.501f, -20});
        const Vec3 down(0, -15, 0);
        NewtonBodySetVelocity(ball->newtonBody, &down.x);
        scene.addFalling(ball);
        scene.step();
        EXPECT_NEAR(scene.system->contactSpeed, 15, 0.5f); // met in this step
        EXPECT_GT(positionOf(ball).y - 0.5f, -0.005f);
    }
}

TEST(LevelTest, FastBodiesRestOnTheirExtentOnMeshAndBoxFloors)
{
    // The demo's bodies and a small ball, thrown down from 3 units above
    // the floor at up to 60 units/s: none passes through a floor of single
    // triangles or sinks into it, and each comes to rest on its own extent
    // on both floors. A torus landing flat at speed may bounce up onto its
    // rim and wobble there for long (its first contact points seldom lie
    // evenly under it), so it is held to rest only when set down.
    const std::vector<Vec3> torus = QELTest::torusPoints(4.5f, 2.5f, 25, 20); // outer radius 7
    std::vector<Vec3> unitCube;
    for (int i = 0; i < 8; ++i)
        unitCube.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    struct Body {
        const char* name;
        std::function<PhysBody*()> make;
        float extent;       // from the body's origin down to the floor at rest
        float restsUpTo;    // the fastest drop after which it surely comes to rest
    } bodies[] = {
        {"box 10", [] { return PhysBody::createBox({10, 10, 10}, 1); }, 5, 60},
        {"sphere 5", [] { return PhysBody::createSphere({5, 5, 5}, 1); }, 5, 60},
        {"torus hull", [&] { return PhysBody::createConvexHull(torus.data(), int(torus.size()), 10); }, 2.5f, 0},
        {"camera sphere", [] { return PhysBody::createSphere({5, 5, 5}, 0.001f); }, 5, 60},
        {"ball 0.5", [] { return PhysBody::createSphere({0.5f, 0.5f, 0.5f}, 1); }, 0.5f, 60},
        {"cube hull 1", [&] { return PhysBody::createConvexHull(unitCube.data(), 8, 1); }, 0.5f, 60},
    };
    const float speeds[] = {0, 15, 30, 46, 60};
    QELTest::TempDir dir;
    for (Floor floor : {Floor::Mesh, Floor::Box}) {
        PhysScene scene;
        addFloor(scene, floor, 300);
        // One body per cell, far enough apart that bounces never meet.
        std::vector<PhysBody*> dropped;
        for (size_t s = 0; s < std::size(speeds); ++s) {
            for (size_t b = 0; b < std::size(bodies); ++b) {
                PhysBody* body = bodies[b].make();
                place(body, {-150 + 60.0f * b, bodies[b].extent + 3, -120 + 60.0f * s});
                const Vec3 velocity(0, -speeds[s], 0);
                NewtonBodySetVelocity(body->newtonBody, &velocity.x);
                scene.addFalling(body);
                dropped.push_back(body);
            }
        }
        scene.step(1500); // 18 s: the bounces have died out
        for (size_t s = 0; s < std::size(speeds); ++s) {
            for (size_t b = 0; b < std::size(bodies); ++b) {
                SCOPED_TRACE(testing::Message() << bodies[b].name << " at " << speeds[s] << " units/s on the "
                                                << floorName(floor));
                const float y = positionOf(dropped[s * std::size(bodies) + b]).y;
                EXPECT_GT(y, bodies[b].extent - 0.005f);
                if (speeds[s] <= bodies[b].restsUpTo)
                    EXPECT_NEAR(y, bodies[b].extent, 0.005f);
            }
        }
    }
}

TEST(ShapesTest, InertiaPerUnitMassAndCentreOfMass)
{
    QELTest::TempDir dir;
    NewtonWorld* world = PhysSystem::create()->world;
    // A cube of edge 2 given as the corners of a hull, moved to (1, 2, 3).
    std::vector<Vec3> cube;
    for (int i = 0; i < 8; ++i)
        cube.emplace_back(1 + ((i & 1) ? 1 : -1), 2 + ((i & 2) ? 1 : -1), 3 + ((i & 4) ? 1 : -1));
    cube.emplace_back(1, 2, 3); // an inner point changes nothing

    struct Case {
        const char* name;
        NewtonCollision* shape;
        Vec3 inertia;
        Vec3 origin;
    } cases[] = {
        {"box 2×4×6", NewtonCreateBox(world, 2, 4, 6, nullptr), {52 / 12.f, 40 / 12.f, 20 / 12.f}, {0, 0, 0}},
        {"sphere 3", NewtonCreateSphere(world, 3, 3, 3, nullptr), {3.6f, 3.6f, 3.6f}, {0, 0, 0}},
        {"ellipsoid 1×2×3", NewtonCreateSphere(world, 1, 2, 3, nullptr), {13 / 5.f, 10 / 5.f, 5 / 5.f}, {0, 0, 0}},
        {"hull cube", NewtonCreateConvexHull(world, 9, &cube[0].x, 12, nullptr), {8 / 12.f, 8 / 12.f, 8 / 12.f},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 inertia, origin;
        NewtonConvexCollisionCalculateInertialMatrix(c.shape, &inertia.x, &origin.x);
        EXPECT_NEAR(inertia.x, c.inertia.x, 1e-4f);
        EXPECT_NEAR(inertia.y, c.inertia.y, 1e-4f);
        EXPECT_NEAR(inertia.z, c.inertia.z, 1e-4f);
        EXPECT_NEAR(origin.x, c.origin.x, 1e-4f);
        EXPECT_NEAR(origin.y, c.origin.y, 1e-4f);
        EXPECT_NEAR(origin.z, c.origin.z, 1e-4f);
        NewtonReleaseCollision(world, c.shape);
    }
}

TEST(ShapesTest, BodiesRestOnTheirTrueExtent)
{
    QELTest::TempDir dir;
    PhysScene scene;
    scene.addFloor();
    // Ellipsoid lying on its shortest radius.
    PhysBody* ellipsoid = PhysBody::createSphere({3, 2, 4}, 1);
    place(ellipsoid, {-40, 10, 0});
    // A 600-point torus lying flat rests on its tube.
    const std::vector<Vec3> torus = QELTest::torusPoints(8, 2, 30, 20);
    PhysBody* ring = PhysBody::createConvexHull(torus.data(), int(torus.size()), 1);
    place(ring, {0, 10, 0});
    // A hull whose points sit off the body's origin: the matrix stays the
    // body's frame, not its centre of mass.
    std::vector<Vec3> offsetCube;
    for (int i = 0; i < 8; ++i)
        offsetCube.emplace_back(3 + ((i & 1) ? 1 : -1), (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
    PhysBody* offset = PhysBody::createConvexHull(offsetCube.data(), 8, 1);
    place(offset, {40, 10, 0});
    EXPECT_NEAR(positionOf(offset).x, 40, 1e-5f);
    EXPECT_NEAR(positionOf(offset).y, 10, 1e-5f);
    // A small hull, set down gently, rests on its faces, not on a collision
    // margin around them.
    std::vector<Vec3> unitCube;
    for (int i = 0; i < 8; ++i)
        unitCube.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    PhysBody* cube = PhysBody::createConvexHull(unitCube.data(), 8, 1);
    place(cube, {80, 0.6f, 0});

    for (PhysBody* b : {ellipsoid, ring, offset, cube})
        scene.addFalling(b);
    scene.step(500);

    const Vec3 e = positionOf(ellipsoid), r = positionOf(ring), o = positionOf(offset), c = positionOf(cube);
    EXPECT_NEAR(e.y, 2, 0.005f);
    EXPECT_NEAR(e.x, -40, 3);
    EXPECT_NEAR(r.y, 2, 0.005f);
    EXPECT_NEAR(r.x, 0, 3);
    EXPECT_NEAR(o.y, 1, 0.005f);
    EXPECT_NEAR(o.x, 40, 1);
    EXPECT_NEAR(c.y, 0.5f, 0.005f);
    EXPECT_NEAR(c.x, 80, 1);
}

// Shapes made again from the same sizes or points (bodies of one model)
// share one shape; other sizes or points get their own, and every body
// still rests on its own extent.
TEST(ShapesTest, ShapesOfTheSameSizeOrPointsAreSharedOthersAreNot)
{
    QELTest::TempDir dir;
    PhysScene scene;
    scene.addFloor();
    NewtonWorld* world = scene.system->world;
    std::vector<Vec3> small, large; // cubes of edge 1 and 2
    for (int i = 0; i < 8; ++i) {
        small.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        large.push_back(small.back() * 2.0f);
    }
    // Each kind made twice alike, then once different, with the inertia
    // per unit mass (x) of the first and of the different one.
    struct Case {
        const char* name;
        std::function<NewtonCollision*(bool)> make;
        float inertia, otherInertia;
    } cases[] = {
        {"hull", [&](bool other) { return NewtonCreateConvexHull(world, 8, other ? &large[0].x : &small[0].x, 12,
                                                                nullptr); },
         2 / 12.f, 8 / 12.f},
        {"box", [&](bool other) { return NewtonCreateBox(world, 1, 1, other ? 2 : 1, nullptr); }, 2 / 12.f,
         5 / 12.f},
        {"sphere", [&](bool other) { return NewtonCreateSphere(world, 1, 1, other ? 2 : 1, nullptr); }, 2 / 5.f,
         5 / 5.f},
        {"ellipsoid", [&](bool other) { return NewtonCreateSphere(world, 1, 2, other ? 4 : 3, nullptr); },
         13 / 5.f, 20 / 5.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewtonCollision* first = c.make(false);
        NewtonCollision* again = c.make(false);
        NewtonCollision* other = c.make(true);
        EXPECT_EQ(first, again);
        EXPECT_NE(first, other);
        Vec3 inertia, origin;
        NewtonConvexCollisionCalculateInertialMatrix(other, &inertia.x, &origin.x);
        EXPECT_NEAR(inertia.x, c.otherInertia, 1e-4f);
        NewtonReleaseCollision(world, first);
        NewtonReleaseCollision(world, other);
        // The second handle still holds the shared shape after the first let go.
        NewtonConvexCollisionCalculateInertialMatrix(again, &inertia.x, &origin.x);
        EXPECT_NEAR(inertia.x, c.inertia, 1e-4f);
        NewtonReleaseCollision(world, again);
    }

    const std::vector<Vec3> torus = QELTest::torusPoints(8, 2, 30, 20);
    struct Body {
        const std::vector<Vec3>* points;
        float extent;
    } bodies[] = {{&small, 0.5f}, {&large, 1}, {&torus, 2}};
    std::vector<PhysBody*> dropped;
    for (int copy = 0; copy < 2; ++copy) {
        for (size_t k = 0; k < std::size(bodies); ++k) {
            PhysBody* body = PhysBody::createConvexHull(bodies[k].points->data(), int(bodies[k].points->size()), 1);
            place(body, {-60 + 40.0f * k, bodies[k].extent + 1, 40.0f * copy});
            scene.addFalling(body);
            dropped.push_back(body);
        }
    }
    scene.step(500);
    for (size_t i = 0; i < dropped.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(positionOf(dropped[i]).y, bodies[i % std::size(bodies)].extent, 0.005f);
    }
}

TEST(ShapesTest, EllipsoidLandingFlatComesToRest)
{
    QELTest::TempDir dir;
    for (Floor floor : {Floor::Mesh, Floor::Box}) {
        SCOPED_TRACE(floorName(floor));
        PhysScene scene;
        addFloor(scene, floor);
        PhysBody* ellipsoid = PhysBody::createSphere({1, 0.5f, 1}, 1);
        place(ellipsoid, {10, 2, -20});
        scene.addFalling(ellipsoid);
        int steps = 0;
        for (; steps < 200 && scene.system->contactSpeed == 0; ++steps)
            scene.step();
        ASSERT_LT(steps, 200) << "never landed";

        // From 2 s to 5 s after landing its placement holds still.
        scene.step(167);
        Mat4 settled, now;
        ellipsoid->getMatrix(settled);
        float change = 0;
        for (int i = 0; i < 250; ++i) {
            scene.step();
            ellipsoid->getMatrix(now);
            for (int k = 0; k < 16; ++k)
                change = std::max(change, std::fabs(now[k] - settled[k]));
        }
        EXPECT_LT(change, 0.001f);
        EXPECT_NEAR(getTranslation(now).y, 0.5f, 0.005f); // flat on its short radius
    }
}

TEST(ShapesTest, BodyLeavingTheWorldIsFrozen)
{
    QELTest::TempDir dir;
    PhysScene scene;
    PhysBody* body = PhysBody::createSphere({1, 1, 1}, 1);
    place(body, {4900, 0, 0});
    const float velocity[3] = {1000, 0, 0};
    NewtonBodySetVelocity(body->newtonBody, velocity);
    scene.step(30);
    const float stopped = positionOf(body).x;
    EXPECT_GT(stopped, 5000);
    EXPECT_LT(stopped, 5000 + 12.1f);
    scene.step(10);
    EXPECT_EQ(positionOf(body).x, stopped);
}

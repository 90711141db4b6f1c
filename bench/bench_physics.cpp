// One 12 ms physics step of the demo's world (15 dynamic bodies: boxes of
// edge 10, spheres of radius 5 and 500-point torus hulls, a camera sphere
// of mass 0.001, a static level of 21,544 triangles), and of the same world
// with 100 and 1,000 bodies. Bodies never sleep. "LayerThrow" steps the
// bodies while they are thrown down at the level at 60 units/s, again and
// again: the demo's bodies, and balls of radius 0.5, which move far enough
// in a step to sweep along their motion (continuous collision).
//
// When Bullet's headers are on the include path, the same scenes are also
// stepped on Bullet directly: "RawSame" with our layer's collision settings
// and the torus hull cut down to its supporting points in 42 directions
// (Bullet's hull shape tries every point, where ours climbs the hull's
// edges and keeps them all), "RawDefault" with Bullet's defaults and the
// full 500-point hulls, for reference.
#include "math/matrix.h"
#include "physics/newton.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "support/torus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#if __has_include(<btBulletDynamicsCommon.h>)
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>
#define QEL_BENCH_RAW_BULLET 1
#endif

using namespace QELEngine;

namespace {

constexpr float kLevelSize = 600; // the room spans ±300 in x and z
constexpr float kWallHeight = 80;
constexpr int kWarmUpSteps = 250; // 3 s: everything has landed
const Vec3 kGravity(0, -9.8f, 0);

enum class Kind { Box, Sphere, Torus, Ball };

struct Placed {
    Kind kind;
    Vec3 position;
};

void addQuad(std::vector<Vec3>& corners, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    corners.insert(corners.end(), {a, b, c, a, c, d});
}

// Corners of the level's triangles, three per triangle: an indoor room
// like the demo's, with a floor of 30-unit tiles, four walls, and along the
// walls eighteen finely tessellated pillars that carry most of the
// triangles (21,544 in all).
std::vector<Vec3> levelCorners()
{
    std::vector<Vec3> corners;
    const float h = kLevelSize / 2;
    const int tiles = 20;
    const float tile = kLevelSize / tiles;
    for (int i = 0; i < tiles; ++i) {
        for (int j = 0; j < tiles; ++j) {
            const float x = -h + i * tile, z = -h + j * tile;
            addQuad(corners, {x, 0, z}, {x, 0, z + tile}, {x + tile, 0, z + tile}, {x + tile, 0, z});
        }
    }
    const Vec3 room[4] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    const Vec3 up(0, kWallHeight, 0);
    for (int k = 0; k < 4; ++k)
        addQuad(corners, room[k], room[(k + 1) % 4], room[(k + 1) % 4] + up, room[k] + up);

    const int segments = 48, stacks = 12;
    const float radius = 6, height = kWallHeight;
    for (int p = 0; p < 18; ++p) {
        const float along = -240 + (p % 9) * 60.0f;
        const Vec3 centre = p < 9 ? Vec3(along, 0, -280) : Vec3(along, 0, 280);
        for (int s = 0; s < segments; ++s) {
            const float a0 = 2 * float(M_PI) * s / segments, a1 = 2 * float(M_PI) * (s + 1) / segments;
            for (int t = 0; t < stacks; ++t) {
                const float y0 = height * t / stacks, y1 = height * (t + 1) / stacks;
                auto at = [&](float a, float y) {
                    return centre + Vec3(radius * std::cos(a), y, radius * std::sin(a));
                };
                addQuad(corners, at(a0, y0), at(a1, y0), at(a1, y1), at(a0, y1));
            }
        }
    }
    return corners;
}

// A torus-like cloud of 500 points around the y axis.
std::vector<Vec3> torusPoints() { return QELTest::torusPoints(6, 2.5f, 25, 20); }

// Boxes, spheres and tori in turn on a grid 15 units apart, in layers.
std::vector<Placed> placements(int count)
{
    std::vector<Placed> out;
    const int perRow = 30;
    const int perLayer = perRow * perRow;
    for (int n = 0; n < count; ++n) {
        const int layer = n / perLayer, cell = n % perLayer;
        const int side = std::min(count, perLayer) <= 16 ? 4 : perRow;
        const float x = (cell % side - side / 2) * 15.0f;
        const float z = (cell / side - side / 2) * 15.0f;
        out.push_back({Kind(n % 3), Vec3(x, 20 + layer * 15.0f, z)});
    }
    return out;
}

const Vec3 kCameraPosition(0, 40, -100);

// --- Our layer -----------------------------------------------------------

struct LayerScene {
    // The demo's bodies, or as many balls of radius 0.5 in their places.
    explicit LayerScene(int count, bool balls = false) : start(placements(count))
    {
        system = PhysSystem::create();
        const std::vector<Vec3> level = levelCorners();
        PhysBody::createTree(level.data(), int(level.size()));
        const std::vector<Vec3> torus = torusPoints();
        for (const Placed& p : start) {
            const Kind kind = balls ? Kind::Ball : p.kind;
            PhysBody* body = kind == Kind::Box      ? PhysBody::createBox({10, 10, 10}, 1)
                             : kind == Kind::Sphere ? PhysBody::createSphere({5, 5, 5}, 1)
                             : kind == Kind::Ball   ? PhysBody::createSphere({0.5f, 0.5f, 0.5f}, 1)
                                                    : PhysBody::createConvexHull(torus.data(), int(torus.size()), 1);
            place(body, p.position);
            bodies.push_back(body);
        }
        // The camera rides a light sphere that only its own movement pushes.
        place(PhysBody::createSphere({5, 5, 5}, 0.001f), kCameraPosition);
        system->update(1); // from here every 12 ms frame is one step
        for (int i = 0; i < kWarmUpSteps; ++i)
            step();
    }
    ~LayerScene() { delete system; }

    static void place(PhysBody* body, const Vec3& position)
    {
        const Mat4 m = translationMatrix(position);
        NewtonBodySetMatrix(body->newtonBody, m.data());
    }

    // One frame as the engine runs it: gravity for every object, one step.
    void step()
    {
        for (PhysBody* body : bodies)
            body->addAcceleration(kGravity);
        system->update(12);
    }

    // Every body back 20 units above its first place, thrown down at 60
    // units/s: it meets the level about 50 steps later.
    void throwDown()
    {
        const Vec3 down(0, -60, 0);
        for (size_t i = 0; i < bodies.size(); ++i) {
            place(bodies[i], start[i].position + Vec3(0, 20, 0));
            NewtonBodySetVelocity(bodies[i]->newtonBody, &down.x);
        }
    }

    std::vector<Placed> start;
    PhysSystem* system = nullptr;
    std::vector<PhysBody*> bodies;
};

void BM_LayerStep(benchmark::State& state)
{
    LayerScene scene(int(state.range(0)));
    for (auto _ : state)
        scene.step();
    state.counters["bodies"] = double(state.range(0));
}

// Steps of bodies thrown at the level, thrown again every 60 steps.
// range(1): 0 the demo's bodies, 1 balls of radius 0.5.
void BM_LayerThrow(benchmark::State& state)
{
    LayerScene scene(int(state.range(0)), state.range(1) != 0);
    int steps = 0;
    for (auto _ : state) {
        if (steps++ % 60 == 0) {
            state.PauseTiming();
            scene.throwDown();
            state.ResumeTiming();
        }
        scene.step();
    }
    state.counters["bodies"] = double(state.range(0));
}

#ifdef QEL_BENCH_RAW_BULLET

// --- Bullet directly -----------------------------------------------------

struct RawScene {
    RawScene(int count, bool sameAsLayer)
    {
        world.setGravity(btVector3(0, 0, 0));
        if (sameAsLayer) {
            // The layer's collision setting and, as near as Bullet's own
            // per-body values allow, its material: elasticity 0.4, friction
            // 1.0 at rest, softness 0.05.
            configuration.setConvexConvexMultipointIterations(3, 3);
            world.getSolverInfo().m_erp = 0.05f;
            world.getSolverInfo().m_erp2 = 0.05f;
            restitution = 0.4f;
            friction = 1.0f;
        }

        for (const Vec3& c : levelCorners())
            corners.push_back(btVector3(c.x, c.y, c.z));
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
            mesh.addTriangle(corners[i], corners[i + 1], corners[i + 2], false);
        level.reset(new btBvhTriangleMeshShape(&mesh, true, true));
        add(level.get(), 0, btVector3(0, 0, 0))->setRestitution(1);

        boxShape.reset(new btBoxShape(btVector3(5, 5, 5)));
        sphereShape.reset(new btSphereShape(5));
        torusShape.reset(makeTorus(sameAsLayer));

        for (const Placed& p : placements(count)) {
            btCollisionShape* shape = p.kind == Kind::Box      ? boxShape.get()
                                      : p.kind == Kind::Sphere ? sphereShape.get()
                                                               : torusShape.get();
            dynamic.push_back(add(shape, 1, btVector3(p.position.x, p.position.y, p.position.z)));
        }
        add(sphereShape.get(), 0.001f, btVector3(kCameraPosition.x, kCameraPosition.y, kCameraPosition.z));
        for (int i = 0; i < kWarmUpSteps; ++i)
            step();
    }
    ~RawScene()
    {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }

    static btCollisionShape* makeTorus(bool reduced)
    {
        std::vector<btVector3> points;
        for (const Vec3& p : torusPoints())
            points.push_back(btVector3(p.x, p.y, p.z));
        if (!reduced)
            return new btConvexHullShape(&points[0].getX(), int(points.size()), sizeof(btVector3));
        btConvexHullComputer hull;
        hull.compute(&points[0].getX(), sizeof(btVector3), int(points.size()), 0, 0);
        btConvexHullShape full(&hull.vertices[0].getX(), hull.vertices.size(), sizeof(btVector3));
        full.setMargin(0);
        btShapeHull shapeHull(&full);
        shapeHull.buildHull(0);
        return new btConvexHullShape(&shapeHull.getVertexPointer()->getX(), shapeHull.numVertices(),
                                     sizeof(btVector3));
    }

    btRigidBody* add(btCollisionShape* shape, float mass, const btVector3& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.emplace_back(new btRigidBody(info));
        btRigidBody* body = bodies.back().get();
        if (mass > 0)
            body->setActivationState(DISABLE_DEACTIVATION);
        body->setRestitution(restitution);
        body->setFriction(friction);
        world.addRigidBody(body);
        return body;
    }

    void step()
    {
        for (btRigidBody* body : dynamic)
            body->applyCentralForce(btVector3(0, kGravity.y, 0) / body->getInvMass());
        world.stepSimulation(0.012f, 0);
    }

    float restitution = 0; // Bullet's defaults
    float friction = 0.5f;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btAlignedObjectArray<btVector3> corners;
    btTriangleMesh mesh{true, false};
    std::unique_ptr<btCollisionShape> level, boxShape, sphereShape, torusShape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> dynamic;
};

void BM_RawSameStep(benchmark::State& state)
{
    RawScene scene(int(state.range(0)), true);
    for (auto _ : state)
        scene.step();
    state.counters["bodies"] = double(state.range(0));
}

void BM_RawDefaultStep(benchmark::State& state)
{
    RawScene scene(int(state.range(0)), false);
    for (auto _ : state)
        scene.step();
    state.counters["bodies"] = double(state.range(0));
}

#endif

} // namespace

BENCHMARK(BM_LayerStep)->Arg(15)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerStep)->Arg(100)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerStep)->Arg(1000)->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerThrow)->Args({15, 0})->Iterations(2400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerThrow)->Args({15, 1})->Iterations(2400)->Unit(benchmark::kMillisecond);
#ifdef QEL_BENCH_RAW_BULLET
BENCHMARK(BM_RawSameStep)->Arg(15)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSameStep)->Arg(100)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSameStep)->Arg(1000)->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDefaultStep)->Arg(15)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDefaultStep)->Arg(100)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDefaultStep)->Arg(1000)->Iterations(150)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();

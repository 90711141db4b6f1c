// What more lights and more bodies cost, on the demo's atrium seen from the
// demo's camera, at the repository's settings (1024 x 768, 3 x 3 filtered
// shadows, specular), with the renderer's defaults.
//
// Lights: 1, 4 and 16 shadow-casting point lights spread through the
// atrium, all in view ("BM_LightsInView/N"); then 16 of which 15 are out of
// view or behind the walls ("BM_LightsMostlyHidden"), which should cost
// about what one light does, as the frustum test and the occlusion query
// leave them out. The first light in view is folded into the base pass.
//
// Bodies: 15, 150 and 1,500 bodies falling into the basin, simulated and
// drawn ("BM_Bodies/N"), with the frame split into the physics step (one
// 12 ms step a frame, so that a slow frame does not take more steps), the
// shadow maps and the drawing. Needs an X display (run under xvfb-run).
#include "core/engine.h"
#include "physics/newton.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/object.h"

#include "demo_run.h"
#include "frame_measure.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace QELEngine;

namespace {

std::vector<Light*> g_demoLights; // the demo's own, put back after each case

// Times frames of the engine's loop with the physics stepped by hand, and
// reports the medians of the whole frame and of its parts.
void measureFrames(benchmark::State& state, int warmFrames)
{
    Engine* engine = QELBench::demoEngine();
    Renderer* r = Renderer::get();
    for (int i = 0; i < warmFrames; ++i)
        QELBench::demoFrame();
    r->timeStages = true;
    std::vector<double> whole, physics, shadows, drawing, sceneDraws, shadowDraws;
    for (auto _ : state) {
        const double start = nowMs();
        engine->windowSystem->update();
        const double physicsStart = nowMs();
        PhysSystem::get()->update(12);
        physics.push_back(nowMs() - physicsStart);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        r->render();
        win32::SwapBuffers(engine->windowSystem->deviceContext);
        glFinish();
        whole.push_back(nowMs() - start);
        const RenderStageTimes& t = r->stageTimes;
        shadows.push_back(t.shadows);
        drawing.push_back(t.windowScene + t.sceneTexture + t.particles + t.water + t.bloom);
        sceneDraws.push_back(r->drawCounts.sceneDraws);
        shadowDraws.push_back(r->drawCounts.shadowDraws);
    }
    r->timeStages = false;
    state.counters["frame_ms"] = median(whole);
    state.counters["physics_ms"] = median(physics);
    state.counters["shadows_ms"] = median(shadows);
    state.counters["drawing_ms"] = median(drawing);
    state.counters["scene_draws"] = median(sceneDraws);
    state.counters["shadow_draws"] = median(shadowDraws);
}

// Point lights of radius 80 on a grid in front of the camera, inside the
// courtyard: all of them in view.
std::vector<Light*> lightsInView(int count)
{
    const Camera* camera = Renderer::get()->camera;
    const Vec3 eye = camera->getPosition(), ahead = normalize(camera->getDirection());
    const Vec3 side = normalize(cross(ahead, Vec3(0, 1, 0)));
    std::vector<Light*> lights;
    const int perRow = count < 4 ? 1 : 4;
    for (int i = 0; i < count; ++i) {
        LightOmni* light = new LightOmni();
        const int row = i / perRow, column = i % perRow;
        const float across = perRow == 1 ? 0 : (column - 1.5f) * 22;
        light->position = eye + ahead * (40.0f + 22 * row) + side * across + Vec3(0, 15, 0);
        light->radius = 80;
        light->color = Vec3(0.6f, 0.6f, 0.6f);
        lights.push_back(light);
    }
    return lights;
}

// Frames with these lights in place of the demo's, how many of them the
// last frame found visible; then the demo's light again.
void measureWithLights(benchmark::State& state, std::vector<Light*>& lights)
{
    Renderer::get()->lights.assign(lights.begin(), lights.end());
    measureFrames(state, 5);
    int visible = 0;
    for (const Light* light : lights)
        visible += light->visible ? 1 : 0;
    state.counters["lights_visible"] = visible;
    Renderer::get()->lights = g_demoLights;
    for (Light* light : lights)
        delete light;
    lights.clear();
}

void BM_LightsInView(benchmark::State& state)
{
    std::vector<Light*> lights = lightsInView(static_cast<int>(state.range(0)));
    measureWithLights(state, lights);
}
BENCHMARK(BM_LightsInView)->Arg(1)->Arg(4)->Arg(16)->Iterations(40)->Unit(benchmark::kMillisecond);

// One light in view, and fifteen small ones that light nothing the camera
// sees: behind it, or outside the courtyard's side walls.
void BM_LightsMostlyHidden(benchmark::State& state)
{
    std::vector<Light*> lights = lightsInView(1);
    const Camera* camera = Renderer::get()->camera;
    const Vec3 eye = camera->getPosition(), ahead = normalize(camera->getDirection());
    for (int i = 0; i < 15; ++i) {
        LightOmni* light = new LightOmni();
        if (i % 2 == 0)
            light->position = eye - ahead * (30.0f + 10 * i) + Vec3(0, 10, 0); // behind the camera
        else
            light->position = Vec3(i % 4 == 1 ? 100.0f : -100.0f, 20, -10.0f * i); // beyond a side wall
        light->radius = 30;
        lights.push_back(light);
    }
    measureWithLights(state, lights);
}
BENCHMARK(BM_LightsMostlyHidden)->Iterations(40)->Unit(benchmark::kMillisecond);

// The demo's fifteen bodies and more of the same kinds, all dropped anew in
// layers in front of the camera; measured while they fall and pile up.
void BM_Bodies(benchmark::State& state)
{
    Renderer* r = Renderer::get();
    const size_t before = r->objects.size();
    std::vector<Object*> falling;
    for (Object* object : r->objects) {
        float mass = 0, ixx, iyy, izz;
        if (object && object->getBody())
            NewtonBodyGetMassMatrix(object->getBody()->newtonBody, &mass, &ixx, &iyy, &izz);
        if (mass > 0)
            falling.push_back(object);
    }
    const char* const models[3] = {"cube.qmdl", "sphere.qmdl", "torus.qmdl"};
    for (int i = static_cast<int>(falling.size()); i < state.range(0); ++i) {
        ObjectMesh* body = new ObjectMesh(models[i % 3]);
        body->setMaterial("grid.qmtr", "*");
        if (i % 3 == 0)
            body->setBody(PhysBody::createBox(Vec3(10, 10, 10), 10));
        else if (i % 3 == 1)
            body->setBody(PhysBody::createSphere(Vec3(5, 5, 5), 10));
        else
            body->createConvexBody(10);
        r->objects.push_back(body);
        falling.push_back(body);
    }
    // Eight by eight a layer, 12 units apart (a body is 10 across), over the
    // basin in front of the camera and up from its height: apart from each
    // other and from the courtyard's walls when they start.
    const Camera* camera = r->camera;
    const Vec3 eye = camera->getPosition();
    const Vec3 ahead = normalize(Vec3(camera->getDirection().x, 0, camera->getDirection().z));
    const Vec3 side = normalize(cross(ahead, Vec3(0, 1, 0)));
    for (size_t i = 0; i < falling.size(); ++i) {
        const int layer = static_cast<int>(i / 64), cell = static_cast<int>(i % 64);
        falling[i]->setTransform(translationMatrix(eye + ahead * (30.0f + 12 * (cell / 8)) +
                                                   side * (-42.0f + 12 * (cell % 8)) + Vec3(0, 12.0f * layer, 0)));
    }
    measureFrames(state, 3);
    for (size_t i = before; i < r->objects.size(); ++i)
        delete r->objects[i];
    r->objects.resize(before);
}
BENCHMARK(BM_Bodies)->Arg(15)->Arg(150)->Arg(1500)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_scale needs an X display: run it under xvfb-run\n");
        return 1;
    }
    if (!QELBench::startDemo("qel_bench_scale"))
        return 1;
    // The demo's bodies come down first, as in bench_demo.
    const double start = nowMs();
    while (nowMs() - start < 12000)
        QELBench::demoFrame();
    g_demoLights = Renderer::get()->lights;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QELBench::endDemo();
    return 0;
}

// The renderer's frame on a reference scene at 1024 x 768: the demo's
// atrium (37,000 triangles) and fifteen bodies (about 60,000 triangles in
// all), one point light with 512-texel cube shadows filtered 3 x 3,
// specular light, the water plane and two smoke systems, with bloom off
// and on. Reports the median
// frame time, its split by stage, and how the CPU time divides between the
// engine's own code and the driver. Needs an X display (run under
// xvfb-run) and the repository as working directory.
#include "core/config.h"
#include "core/engine.h"
#include "gl/gl.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/particle_system.h"

#include "frame_measure.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QELEngine;

namespace {

class StillCamera : public CameraFree {
public:
    void update() override {}
};

Engine* g_engine = nullptr;
std::vector<ParticleSystem*> g_smoke;

bool buildScene()
{
    char pattern[] = "/tmp/qel_bench_render_XXXXXX";
    if (!mkdtemp(pattern) || symlink(QEL_SOURCE_DIR "/data", (std::string(pattern) + "/data").c_str()) != 0 ||
        chdir(pattern) != 0)
        return false;
    std::ofstream("qel_conf.txt") << "window_width = 1024\nwindow_height = 768\nwindow_bpp = 32\nwindow_zdepth = 24\n"
                                     "window_fullscreen = 0\nlight_specular = 1\nlight_shadowtype = 3\n"
                                     "light_shadowsize = 512\neffect_hdr = 0\ndebug_wireframe = 0\n";
    g_engine = Engine::create();
    Renderer* r = Renderer::create();
    delete r->camera;
    // Along the court over the basin, the bodies and both smoke plumes in view.
    StillCamera* camera = new StillCamera();
    camera->position = Vec3(0, 35, -95);
    camera->direction = normalize(Vec3(0, -22, 90));
    r->camera = camera;

    ObjectMesh* level = new ObjectMesh("sponza.qmdl");
    level->setMaterialList("sponza.qmtrlst");
    level->setTransform(translationMatrix(Vec3(0, -10, 0)));
    r->objects.push_back(level);
    const char* models[3] = {"cube.qmdl", "sphere.qmdl", "torus.qmdl"};
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < 5; ++i) {
            ObjectMesh* body = new ObjectMesh(models[kind]);
            body->setMaterial("grid.qmtr", "*");
            body->setTransform(translationMatrix(Vec3(-20.0f + 12 * i, 2.0f + 4 * kind, -10.0f + 6 * kind)));
            r->objects.push_back(body);
        }

    LightOmni* light = new LightOmni();
    light->position = Vec3(0, 60, 0);
    r->lights.push_back(light);
    r->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    r->water = new WaterPlane();
    r->water->halfSize = 400;
    r->water->height = 10;
    for (int i = 0; i < 2; ++i) {
        ParticleSystem* smoke = new ParticleSystem("data/textures/smoke.png");
        smoke->setPosition(Vec3(i ? -60.0f : 60.0f, 60, 0));
        smoke->setColor(i ? Vec3(1, 1, 0.7f) : Vec3(1, 0.5f, 1));
        smoke->velocity = Vec3(i ? 10.0f : -10.0f, 0, 0);
        smoke->acceleration = Vec3(i ? 0.5f : -0.5f, 1, i ? 0.5f : -0.7f);
        smoke->spread = 0.1f;
        smoke->lifetime = 10000;
        r->particleSystems.push_back(smoke);
        g_smoke.push_back(smoke);
    }
    return true;
}

void setHdr(bool on)
{
    Config::get()->setBool("effect_hdr", on);
}

// Whole frames as the main loop runs them, swap included.
void BM_Frame(benchmark::State& state)
{
    setHdr(state.range(0) != 0);
    std::vector<double> times;
    for (auto _ : state) {
        const double start = nowMs();
        g_engine->frame();
        win32::SwapBuffers(g_engine->windowSystem->deviceContext);
        glFinish();
        times.push_back(nowMs() - start);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->ArgName("hdr")->Iterations(100)->Unit(benchmark::kMillisecond);

// The frame split by stage; every stage ends with glFinish.
void BM_FrameStages(benchmark::State& state)
{
    setHdr(state.range(0) != 0);
    Renderer* r = Renderer::get();
    r->timeStages = true;
    StageSeries stages;
    for (auto _ : state) {
        g_engine->frame();
        win32::SwapBuffers(g_engine->windowSystem->deviceContext);
        stages.add(r->stageTimes);
    }
    r->timeStages = false;
    stages.report(state);
}
BENCHMARK(BM_FrameStages)->Arg(0)->Arg(1)->ArgName("hdr")->Iterations(60)->Unit(benchmark::kMillisecond);

// Where the CPU time of a frame goes: the engine's own code, the physics and
// sound libraries, the run-time libraries or the driver.
void BM_FrameProfile(benchmark::State& state)
{
    setHdr(false);
    CpuSampler sampler;
    for (auto _ : state) {
        g_engine->frame();
        win32::SwapBuffers(g_engine->windowSystem->deviceContext);
        glFinish();
    }
    sampler.stop().report(state);
}
BENCHMARK(BM_FrameProfile)->Iterations(60)->Unit(benchmark::kMillisecond);

// The two smoke systems drawn on their own, one draw per particle or one
// per system.
void BM_Particles(benchmark::State& state)
{
    for (ParticleSystem* smoke : g_smoke)
        smoke->batched = state.range(0) != 0;
    for (auto _ : state) {
        for (ParticleSystem* smoke : g_smoke)
            smoke->updateAndDraw();
        glFinish();
    }
    for (ParticleSystem* smoke : g_smoke)
        smoke->batched = true;
}
BENCHMARK(BM_Particles)->Arg(0)->Arg(1)->ArgName("batched")->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_render needs an X display: run it under xvfb-run\n");
        return 1;
    }
    if (!buildScene()) {
        std::fprintf(stderr, "bench_render: could not write the scene files\n");
        return 1;
    }
    // Warm up: shaders compiled, textures resident, particles in flight.
    for (int i = 0; i < 10; ++i)
        g_engine->frame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <ctime>
#include <ucontext.h>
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
    std::vector<double> camera, shadows, window, texture, particles, water, bloom;
    for (auto _ : state) {
        g_engine->frame();
        win32::SwapBuffers(g_engine->windowSystem->deviceContext);
        const RenderStageTimes& t = r->stageTimes;
        camera.push_back(t.camera);
        shadows.push_back(t.shadows);
        window.push_back(t.windowScene);
        texture.push_back(t.sceneTexture);
        particles.push_back(t.particles);
        water.push_back(t.water);
        bloom.push_back(t.bloom);
    }
    r->timeStages = false;
    state.counters["camera_ms"] = median(camera);
    state.counters["shadows_ms"] = median(shadows);
    state.counters["window_ms"] = median(window);
    state.counters["texture_ms"] = median(texture);
    state.counters["particles_ms"] = median(particles);
    state.counters["water_ms"] = median(water);
    state.counters["bloom_ms"] = median(bloom);
}
BENCHMARK(BM_FrameStages)->Arg(0)->Arg(1)->ArgName("hdr")->Iterations(60)->Unit(benchmark::kMillisecond);

// Where the CPU time of a frame goes: every thread of the process (the
// driver rasterises on threads of its own) gets a timer that samples its
// program counter each millisecond of that thread's CPU time; the samples
// are sorted into the engine's own code (this executable, which links the
// engine statically), the C and C++ run-time libraries, and everything
// else: libGL, the driver and the shader code it compiles on the fly.
constexpr size_t kMaxSamples = 1 << 20;
void* g_samples[kMaxSamples];
int g_sampleWeights[kMaxSamples]; // ticks a sample stands for, overruns included
std::atomic<size_t> g_sampleCount{0};

void onProfileTick(int, siginfo_t* info, void* context)
{
    const size_t i = g_sampleCount.fetch_add(1, std::memory_order_relaxed);
    if (i < kMaxSamples) {
        g_samples[i] = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
        // Ticks that came while a signal was still pending are merged
        // into it; they belong to the same stretch of the same thread.
        g_sampleWeights[i] = 1 + std::max(info->si_overrun, 0);
    }
}

// A CPU-time timer per thread, signalling that thread itself.
std::vector<timer_t> startThreadSampling()
{
    std::vector<timer_t> timers;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        // The kernel's per-thread CPU clock of another thread of the process.
        const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 4 | 2);
        sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGPROF;
        event._sigev_un._tid = tid;
        timer_t timer;
        if (timer_create(clock, &event, &timer) != 0)
            continue;
        const itimerspec tick = {{0, 1000000}, {0, 1000000}};
        timer_settime(timer, 0, &tick, nullptr);
        timers.push_back(timer);
    }
    return timers;
}

void BM_FrameProfile(benchmark::State& state)
{
    setHdr(false);
    struct sigaction action = {};
    action.sa_sigaction = onProfileTick;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    g_sampleCount = 0;
    const std::vector<timer_t> timers = startThreadSampling();
    for (auto _ : state) {
        g_engine->frame();
        win32::SwapBuffers(g_engine->windowSystem->deviceContext);
        glFinish();
    }
    for (timer_t timer : timers)
        timer_delete(timer);

    Dl_info self;
    dladdr(reinterpret_cast<void*>(&onProfileTick), &self);
    size_t engine = 0, runtime = 0, driver = 0;
    const size_t n = std::min(g_sampleCount.load(), kMaxSamples);
    for (size_t i = 0; i < n; ++i) {
        Dl_info info;
        const size_t w = static_cast<size_t>(g_sampleWeights[i]);
        if (!dladdr(g_samples[i], &info) || !info.dli_fname) {
            driver += w; // shader code the driver compiled at run time
            continue;
        }
        const std::string file = info.dli_fname;
        if (info.dli_fbase == self.dli_fbase)
            engine += w;
        else if (file.find("libc.so") != std::string::npos || file.find("libstdc++") != std::string::npos ||
                 file.find("libm.so") != std::string::npos)
            runtime += w;
        else
            driver += w;
    }
    const double ticks = static_cast<double>(engine + runtime + driver);
    const double total = ticks > 0 ? ticks : 1.0;
    state.counters["engine_pct"] = 100.0 * engine / total;
    state.counters["runtime_pct"] = 100.0 * runtime / total;
    state.counters["driver_pct"] = 100.0 * driver / total;
    state.counters["threads"] = static_cast<double>(timers.size());
    state.counters["cpu_ms_per_frame"] = ticks / state.iterations();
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

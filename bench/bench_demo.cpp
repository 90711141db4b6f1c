// The demonstration's own frame: the real set-up and per-frame logic at the
// repository's settings (1024 x 768, 3 x 3 filtered shadows, specular, no
// bloom), measured once the bodies have come down: 12 s of play first, in
// real time as the program plays. Reports the median frame as the renderer
// draws it by default (the scene drawn once, shadows from the caches) and,
// in the same run, as it drew it before (the scene drawn twice, every
// shadow face drawn in full), their ratio, the split by stage of both, (on
// Linux) how much of the CPU time is the engine's own against the driver's,
// and the same two frames without shadows and water. Needs an X display
// (run under xvfb-run; the Windows build runs under Wine on the same
// display); it plays in a temporary directory with a copy of the
// repository's data/ and qel_conf.txt.
#include "core/config.h"
#include "core/engine.h"
#include "demo/demo.h"
#include "gl/gl.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/resource_manager.h"

#include "demo_run.h"
#include "frame_measure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

using QELBench::demoFrame;

// The renderer's two ways to draw the frame: 0 as it draws by default, 1
// the Ambient pass apart from the light's, the scene drawn twice and every
// shadow face drawn in full.
void useWay(int way)
{
    Renderer* r = Renderer::get();
    r->drawSceneTwice = way == 1;
    r->cacheShadows = way == 0;
    r->foldAmbient = way == 0;
}

#ifndef _WIN32
// CPU time of the whole process (the driver draws on threads of its own):
// on a machine that other work shares, a steadier measure of the work a
// frame asks for than its wall time. Linux only.
inline double processCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}
#else
inline double processCpuMs()
{
    return 0;
}
#endif

// Frames of both ways, in alternating runs of kRun frames; the first frames
// of a run (the caches made again) are not counted.
constexpr int kRun = 25;
constexpr int kRunStart = 3;

void measureBothWays(benchmark::State& state)
{
    std::vector<double> times[2], cpu[2], sceneDraws[2], shadowDraws[2];
    int i = 0;
    for (auto _ : state) {
        const int way = (i / kRun) % 2;
        if (i % kRun == 0)
            useWay(way);
        const double start = nowMs(), cpuStart = processCpuMs();
        demoFrame();
        if (i % kRun >= kRunStart) {
            times[way].push_back(nowMs() - start);
            cpu[way].push_back(processCpuMs() - cpuStart);
            sceneDraws[way].push_back(Renderer::get()->drawCounts.sceneDraws);
            shadowDraws[way].push_back(Renderer::get()->drawCounts.shadowDraws);
        }
        ++i;
    }
    useWay(0);
    // The draws the driver is asked for: on a real GPU they, and the passes
    // they make, are what a frame costs, whatever the rasterizer.
    state.counters["draws"] = median(sceneDraws[0]) + median(shadowDraws[0]);
    state.counters["part_path_draws"] = median(sceneDraws[1]) + median(shadowDraws[1]);
    state.counters["scene_draws"] = median(sceneDraws[0]);
    state.counters["part_path_scene_draws"] = median(sceneDraws[1]);
#ifndef _WIN32
    state.counters["cpu_ms"] = median(cpu[0]);
    state.counters["part_path_cpu_ms"] = median(cpu[1]);
#endif
    const double now = median(times[0]), before = median(times[1]);
    state.counters["median_ms"] = now;
    state.counters["part_path_median_ms"] = before;
    state.counters["frame_ratio"] = now / std::max(before, 1e-3);
    std::sort(times[0].begin(), times[0].end());
    state.counters["p90_ms"] = times[0].empty() ? 0 : times[0][times[0].size() * 9 / 10];
}

void BM_DemoFrame(benchmark::State& state)
{
    measureBothWays(state);
}
BENCHMARK(BM_DemoFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

// The frame split by stage, each way (argument 0: by default, 1: the
// scene drawn twice, shadows drawn in full); every stage of the renderer
// ends with glFinish. "other" is the rest of the frame: input, physics, the
// demo's update, the clear, the GUI and the swap. The shadow counts say
// what the shadow passes did per frame (medians).
void BM_DemoFrameStages(benchmark::State& state)
{
    Renderer* r = Renderer::get();
    useWay(static_cast<int>(state.range(0)));
    for (int i = 0; i < kRunStart; ++i)
        demoFrame();
    r->timeStages = true;
    std::vector<double> whole, other, cacheDraws, fromCache, kept, drawn;
    StageSeries stages;
    for (auto _ : state) {
        const double start = nowMs();
        demoFrame();
        const double total = nowMs() - start;
        const RenderStageTimes& t = r->stageTimes;
        whole.push_back(total);
        stages.add(t);
        other.push_back(total - t.camera - t.shadows - t.windowScene - t.sceneTexture - t.particles - t.water -
                        t.bloom);
        cacheDraws.push_back(r->shadowCounts.cacheDraws);
        fromCache.push_back(r->shadowCounts.facesFromCache);
        kept.push_back(r->shadowCounts.facesKept);
        drawn.push_back(r->shadowCounts.facesDrawn);
    }
    r->timeStages = false;
    useWay(0);
    stages.report(state);
    state.counters["frame_ms"] = median(whole);
    state.counters["other_ms"] = median(other);
    state.counters["cache_draws"] = median(cacheDraws);
    state.counters["faces_from_cache"] = median(fromCache);
    state.counters["faces_kept"] = median(kept);
    state.counters["faces_drawn"] = median(drawn);
}
BENCHMARK(BM_DemoFrameStages)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

#ifndef _WIN32
// The CPU time of a frame: the engine's own code and the libraries it does
// its own work in, against the driver. The frame would take at least its
// wall time less the engine's part if the driver worked alone:
// "frame_over_driver" is the frame's wall time over that.
void BM_DemoFrameProfile(benchmark::State& state)
{
    std::vector<double> times;
    CpuSampler sampler;
    for (auto _ : state) {
        const double start = nowMs();
        demoFrame();
        times.push_back(nowMs() - start);
    }
    const CpuSplit split = sampler.stop();
    const double frames = static_cast<double>(state.iterations());
    const double engineMs = split.cpuMs * (split.enginePct + split.librariesPct) / 100 / frames;
    const double wall = median(times);
    split.report(state);
    state.counters["engine_cpu_ms"] = engineMs;
    state.counters["frame_over_driver"] = wall / std::max(wall - engineMs, 1e-3);
}
BENCHMARK(BM_DemoFrameProfile)->Iterations(100)->Unit(benchmark::kMillisecond);
#endif

// Both ways with every option off: no shadows ("light_shadowtype" 0) and no
// water; the bloom is off at the repository's settings. Drawn once, the
// scene texture is then not filled at all.
void BM_DemoFrameBare(benchmark::State& state)
{
    Config* config = Config::get();
    Renderer* r = Renderer::get();
    const int shadowType = config->getInt("light_shadowtype");
    WaterPlane* water = r->water;
    config->setInt("light_shadowtype", 0);
    ResourceManager::create()->reloadShaders();
    r->water = nullptr;
    measureBothWays(state);
    r->water = water;
    config->setInt("light_shadowtype", shadowType);
    ResourceManager::create()->reloadShaders();
}
BENCHMARK(BM_DemoFrameBare)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
#ifndef _WIN32
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_demo needs an X display: run it under xvfb-run\n");
        return 1;
    }
#endif
    if (!QELBench::startDemo("qel_bench_demo"))
        return 1;
    // The bodies fall, splash and come to rest or float; the physics runs
    // in real time whatever the frame rate.
    const double start = nowMs();
    while (nowMs() - start < 12000)
        demoFrame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QELBench::endDemo();
    return 0;
}

// The demonstration's own frame: the real set-up and per-frame logic at the
// repository's settings (1024 x 768, 3 x 3 filtered shadows, specular, no
// bloom), measured once the bodies have come down: 12 s of play first, in
// real time as the program plays. Reports the median frame, its split by
// stage, and (on Linux) how much of the CPU time is the engine's own against
// the driver's. Needs an X display (run under xvfb-run; the Windows build
// runs under Wine on the same display); it plays in a temporary directory
// with a copy of the repository's data/ and qel_conf.txt.
#include "core/engine.h"
#include "demo/demo.h"
#include "gl/gl.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "render/renderer.h"

#include "frame_measure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

Engine* g_engine = nullptr;
std::filesystem::path g_playDir; // removed at the end

// One frame as the main loop runs it, waiting for the driver to finish it.
void frame()
{
    g_engine->frame();
    win32::SwapBuffers(g_engine->windowSystem->deviceContext);
    glFinish();
}

bool startDemo()
{
    namespace fs = std::filesystem;
    // A copy, not a link: links need rights on Windows, and data/ is small.
    std::error_code error;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path(error) / ("qel_bench_demo_" + std::to_string(stamp));
    if (error || !fs::create_directory(dir, error))
        return false;
    g_playDir = dir;
    fs::copy(fs::path(QEL_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive, error);
    if (!error)
        fs::copy_file(fs::path(QEL_SOURCE_DIR) / "qel_conf.txt", dir / "qel_conf.txt", error);
    if (!error)
        fs::current_path(dir, error);
    if (error) {
        std::fprintf(stderr, "bench_demo: %s: %s\n", dir.string().c_str(), error.message().c_str());
        return false;
    }
    g_engine = Engine::create();
    QELDemo::setupDemo();
    g_engine->overlayEnabled = false;
    g_engine->updateCallback = QELDemo::updateDemo;
    g_engine->updateEnabled = true;
    g_engine->windowSystem->update();
    return true;
}

void BM_DemoFrame(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        const double start = nowMs();
        frame();
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
}
BENCHMARK(BM_DemoFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

// The frame split by stage; every stage of the renderer ends with glFinish.
// "other" is the rest of the frame: input, physics, the demo's update, the
// clear, the GUI and the swap.
void BM_DemoFrameStages(benchmark::State& state)
{
    Renderer* r = Renderer::get();
    r->timeStages = true;
    std::vector<double> whole, other;
    StageSeries stages;
    for (auto _ : state) {
        const double start = nowMs();
        frame();
        const double total = nowMs() - start;
        const RenderStageTimes& t = r->stageTimes;
        whole.push_back(total);
        stages.add(t);
        other.push_back(total - t.camera - t.shadows - t.windowScene - t.sceneTexture - t.particles - t.water -
                        t.bloom);
    }
    r->timeStages = false;
    stages.report(state);
    state.counters["frame_ms"] = median(whole);
    state.counters["other_ms"] = median(other);
}
BENCHMARK(BM_DemoFrameStages)->Iterations(100)->Unit(benchmark::kMillisecond);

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
        frame();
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

} // namespace

int main(int argc, char** argv)
{
#ifndef _WIN32
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_demo needs an X display: run it under xvfb-run\n");
        return 1;
    }
#endif
    if (!startDemo())
        return 1;
    // The bodies fall, splash and come to rest or float; the physics runs
    // in real time whatever the frame rate.
    const double start = nowMs();
    while (nowMs() - start < 12000)
        frame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code error;
    std::filesystem::current_path(g_playDir.parent_path(), error);
    std::filesystem::remove_all(g_playDir, error);
    return 0;
}

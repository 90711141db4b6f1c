// The engine's cost per frame with nothing to draw: message pump and input
// snapshot, the frame's clear and flush, without the driver's buffer swap.
// Needs an X display (run under xvfb-run).
#include "core/engine.h"
#include "platform/win32.h"
#include "platform/window_system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace QELEngine;

namespace {

Engine* startEngine()
{
    static Engine* engine = nullptr;
    if (engine)
        return engine;
    char pattern[] = "/tmp/qel_bench_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0)
        return nullptr;
    std::ofstream("qel_conf.txt") << "window_width = 1024\nwindow_height = 768\nwindow_bpp = 32\n"
                                     "window_zdepth = 24\nwindow_fullscreen = 0\n";
    engine = Engine::create();
    return engine;
}

void BM_WindowUpdate(benchmark::State& state)
{
    Engine* engine = startEngine();
    for (auto _ : state)
        engine->windowSystem->update();
}
BENCHMARK(BM_WindowUpdate);

void BM_WindowUpdateCaptured(benchmark::State& state)
{
    Engine* engine = startEngine();
    engine->windowSystem->setPointerCapture(true); // re-centres the cursor every frame
    for (auto _ : state)
        engine->windowSystem->update();
    engine->windowSystem->setPointerCapture(false);
}
BENCHMARK(BM_WindowUpdateCaptured);

// A whole frame of the loop except SwapBuffers: update, clear, flush.
void BM_EmptyFrameWithoutSwap(benchmark::State& state)
{
    Engine* engine = startEngine();
    for (auto _ : state)
        engine->frame();
}
BENCHMARK(BM_EmptyFrameWithoutSwap);

// The same with the swap done outside the timed region, as the loop runs it.
void BM_EmptyFrameSwapExcluded(benchmark::State& state)
{
    Engine* engine = startEngine();
    for (auto _ : state) {
        engine->frame();
        state.PauseTiming();
        win32::SwapBuffers(engine->windowSystem->deviceContext);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EmptyFrameSwapExcluded);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_frame needs an X display: run it under xvfb-run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

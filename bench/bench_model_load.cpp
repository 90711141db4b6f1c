// Loading a large generated model, split into its steps: parsing, tangent
// frames, buffer upload and bounds. Run from anywhere under a display:
//   xvfb-run -a build/bench/bench_model_load
// The argument is the grid edge in quads; 317 gives 200,978 triangles.
#include "core/engine.h"
#include "gl/gl.h"
#include "scene/model.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace QELEngine;

namespace {

namespace fs = std::filesystem;

// A wavy grid of edge x edge quads, two triangles each, in one subset.
std::string writeGrid(int edge)
{
    const std::string name = "grid_" + std::to_string(edge) + ".qmdl";
    if (fs::exists(name))
        return name;
    FILE* out = std::fopen(name.c_str(), "w");
    const int side = edge + 1;
    std::fprintf(out, "generated_grid\nnum_subsets 1\nsubset grid\nnum_vertices %d\n", side * side);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            std::fprintf(out, "%f %f %f 0 0 0 %f %f\n", x * 1.0f, 0.25f * ((x * 7 + z * 3) % 5), z * 1.0f,
                         x / static_cast<float>(edge), z / static_cast<float>(edge));
    std::fprintf(out, "num_faces %d\n", edge * edge * 2);
    for (int z = 0; z < edge; ++z)
        for (int x = 0; x < edge; ++x) {
            const int i = z * side + x;
            std::fprintf(out, "%d %d %d\n%d %d %d\n", i, i + side, i + 1, i + 1, i + side, i + side + 1);
        }
    std::fclose(out);
    return name;
}

// The engine needs a window for the GL context that the upload uses.
void startEngineOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const fs::path dir = fs::temp_directory_path() / "qel_bench_model_load";
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("qel_conf.txt") << "window_width = 64\nwindow_height = 64\nwindow_bpp = 32\n"
                                     "window_zdepth = 24\nwindow_fullscreen = 0\n";
    Engine::create();
}

double secondsSince(std::chrono::steady_clock::time_point& start)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    start = now;
    return seconds;
}

void BM_ModelLoad(benchmark::State& state)
{
    startEngineOnce();
    const std::string file = writeGrid(static_cast<int>(state.range(0)));
    const double megabytes = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    double parse = 0, tangents = 0, upload = 0, bounds = 0;
    size_t triangles = 0;
    for (auto _ : state) {
        Model model;
        auto start = std::chrono::steady_clock::now();
        model.read(file);
        parse += secondsSince(start);
        model.computeTangentSpace();
        tangents += secondsSince(start);
        model.createVertexBuffers();
        glFinish();
        upload += secondsSince(start);
        model.computeBounds();
        bounds += secondsSince(start);
        triangles = model.subsets[0].numIndices / 3;
        benchmark::DoNotOptimize(model.radius);
        state.PauseTiming();
        for (ModelSubset& subset : model.subsets)
            ext::glDeleteBuffersARB(1, &subset.vertexBuffer.glName);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["file_MB"] = megabytes;
    state.counters["parse_ms"] = 1000 * parse / n;
    state.counters["tangents_ms"] = 1000 * tangents / n;
    state.counters["upload_ms"] = 1000 * upload / n;
    state.counters["bounds_ms"] = 1000 * bounds / n;
    state.counters["parse_MB_per_s"] = megabytes * n / parse;
}
// Quarter, full and double size: the times should scale with the file.
BENCHMARK(BM_ModelLoad)->Arg(159)->Arg(317)->Arg(449)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

#pragma once
// The demonstration played inside a benchmark: its real set-up in a
// temporary copy of the repository's data/ and qel_conf.txt, and frames
// as the main loop runs them. For bench_demo and bench_scale.
#include "core/engine.h"
#include "demo/demo.h"
#include "gl/gl.h"
#include "platform/win32.h"
#include "platform/window_system.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace QELBench {

inline QELEngine::Engine*& demoEngine()
{
    static QELEngine::Engine* engine = nullptr;
    return engine;
}

inline std::filesystem::path& demoPlayDir()
{
    static std::filesystem::path dir; // removed by endDemo
    return dir;
}

// One frame as the main loop runs it, waiting for the driver to finish it.
inline void demoFrame()
{
    QELEngine::Engine* engine = demoEngine();
    engine->frame();
    QELEngine::win32::SwapBuffers(engine->windowSystem->deviceContext);
    glFinish();
}

// Starts the engine and the demo in a fresh copy of the data (a copy, not
// a link: links need rights on Windows, and data/ is small).
inline bool startDemo(const char* program)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path(error) / (std::string(program) + "_" + std::to_string(stamp));
    if (error || !fs::create_directory(dir, error))
        return false;
    demoPlayDir() = dir;
    fs::copy(fs::path(QEL_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive, error);
    if (!error)
        fs::copy_file(fs::path(QEL_SOURCE_DIR) / "qel_conf.txt", dir / "qel_conf.txt", error);
    if (!error)
        fs::current_path(dir, error);
    if (error) {
        std::fprintf(stderr, "%s: %s: %s\n", program, dir.string().c_str(), error.message().c_str());
        return false;
    }
    QELEngine::Engine* engine = demoEngine() = QELEngine::Engine::create();
    QELDemo::setupDemo();
    engine->overlayEnabled = false;
    engine->updateCallback = QELDemo::updateDemo;
    engine->updateEnabled = true;
    engine->windowSystem->update();
    return true;
}

// Leaves and removes the play directory.
inline void endDemo()
{
    std::error_code error;
    std::filesystem::current_path(demoPlayDir().parent_path(), error);
    std::filesystem::remove_all(demoPlayDir(), error);
}

} // namespace QELBench

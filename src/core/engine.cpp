// The engine's composition root: the only core file that reaches up into
// every subsystem, because it creates and destroys them all in order.
#include "core/engine.h"

#include "audio/al_system.h"
#include "core/config.h"
#include "core/log.h"
#include "gl/gl.h"
#include "gl/gl_system.h"
#include "gl/il_system.h"
#include "gui/gui_system.h"
#include "physics/phys_system.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/resource_manager.h"

#include "gl/screenshot.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace QELEngine {

namespace {
Engine* g_engine = nullptr;

const char* const kRequiredExtensions[] = {
    "GL_ARB_vertex_shader",       "GL_ARB_fragment_shader",     "GL_ARB_shader_objects",
    "GL_ARB_shading_language_100", "GL_ARB_vertex_buffer_object", "GL_EXT_framebuffer_object",
    "GL_ARB_occlusion_query",     "GL_EXT_texture_filter_anisotropic",
};
} // namespace

Engine* Engine::get()
{
    return g_engine;
}

Engine* Engine::create()
{
    if (g_engine)
        return g_engine;
    Engine* e = g_engine = new Engine();

    if (FILE* log = std::fopen(kLogFileName, "w"))
        std::fclose(log);
    logMessage("QEL engine 0.2.8\n");
    e->overlayEnabled = false;
    e->updateEnabled = false;

    e->config = Config::create("qel_conf.txt");
    const int width = e->config->getInt("window_width");
    const int height = e->config->getInt("window_height");
    const int bpp = e->config->getInt("window_bpp");
    const int zdepth = e->config->getInt("window_zdepth");
    const bool fullscreen = e->config->getBool("window_fullscreen");

    e->windowSystem = WindowSystem::create(width, height, bpp, zdepth, fullscreen);
    e->glSystem = GLSystem::create();
    e->alSystem = ALSystem::create();
    e->ilSystem = ILSystem::create();
    e->physSystem = PhysSystem::create();
    e->resourceManager = ResourceManager::create();

    for (const char* extension : kRequiredExtensions)
        GLSystem::requireExtension(extension);
    e->running = true;
    return e;
}

void Engine::frame()
{
    windowSystem->update();
    physSystem->update(static_cast<float>(windowSystem->frameTime));
    if (updateEnabled && updateCallback)
        updateCallback();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (Renderer* renderer = Renderer::get())
        renderer->render();
    if (overlayEnabled && overlayCallback)
        overlayCallback();
    if (GUISystem* gui = GUISystem::get())
        gui->render();
    glFlush();
}

void Engine::run()
{
    // The first frame's time is measured from here.
    windowSystem->update();
    while (running) {
        frame();
        if (screenshotRequested)
            takeScreenshot();
        win32::SwapBuffers(windowSystem->deviceContext);
    }
}

void Engine::takeScreenshot()
{
    screenshotRequested = false;
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", std::localtime(&now));
    // Two in the same second get a counter rather than one overwriting the other.
    std::string name = std::string("screenshot_") + stamp + ".png";
    struct stat existing;
    for (int n = 2; stat(name.c_str(), &existing) == 0; ++n)
        name = std::string("screenshot_") + stamp + "_" + std::to_string(n) + ".png";
    std::string error;
    if (saveScreenshot(name, error))
        logMessage("Screenshot saved: " + name);
    else
        logMessage("Engine::takeScreenshot() error: '" + name + "': " + error);
}

void Engine::destroy()
{
    // A block like the creation blocks: its closing line is the proof in the
    // log that the run ended in order and not through an exit on the way.
    logMessage("Engine::destroy()");
    logMessage("{");
    delete GUISystem::get(); // first, while the GL context still exists
    delete Renderer::get();  // then the renderer, before the world its camera rides in
    delete physSystem; // frees every body and shape with the world
    physSystem = nullptr;
    delete ilSystem; // no library shut-down call is made
    ilSystem = nullptr;
    delete alSystem; // releases the context, then closes the device
    alSystem = nullptr;
    delete glSystem;
    glSystem = nullptr;
    if (windowSystem) {
        windowSystem->release();
        delete windowSystem;
        windowSystem = nullptr;
    }
    logMessage("}\n");
}

} // namespace QELEngine

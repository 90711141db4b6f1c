// The engine's composition root: the only core file that reaches up into
// every subsystem, because it creates and destroys them all in order.
#include "core/engine.h"

#include "audio/al_system.h"
#include "core/config.h"
#include "core/log.h"
#include "core/text.h"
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

const char* const kConfigFileName = "qel_conf.txt";

// Larger than any display; what the driver allows is checked once a
// context exists.
constexpr int kMaxWindowSize = 16384;
// Colour and depth bits: 0 (or the key left out) lets the pixel format
// choice take the closest the platform offers, as it always has; more than
// 32 no format has, and the descriptor's byte fields would wrap them.
constexpr int kMaxFormatBits = 32;

// A start-up setting that must be a whole number from `min` to `max`;
// fatal, naming the key, its value and the range, when it is not. A missing
// key is fatal when `required`, and reads as 0 otherwise.
int readWholeNumberSetting(const Config& config, const char* key, int min, int max, bool required)
{
    const std::string range = "a whole number from " + intToString(min) + " to " + intToString(max);
    const std::string* text = config.getText(key);
    if (!text) {
        if (!required)
            return 0;
        fatalError(std::string("Engine::create() error: '") + kConfigFileName + "' has no '" + key +
                   "' setting; it needs a line '" + key + " = ' followed by " + range +
                   config.skippedLineNote(key));
    }
    long long value = 0;
    if (!parseWholeNumber(*text, value) || value < min || value > max)
        fatalError(std::string("Engine::create() error: '") + kConfigFileName + "': '" + key + "' is " + quoteForMessage(*text) +
                   ", expected " + range);
    return static_cast<int>(value);
}

const char* const kRequiredExtensions[] = {
    "GL_ARB_vertex_shader",       "GL_ARB_fragment_shader",     "GL_ARB_shader_objects",
    "GL_ARB_shading_language_100", "GL_ARB_vertex_buffer_object", "GL_EXT_framebuffer_object",
    "GL_ARB_occlusion_query",     "GL_EXT_texture_filter_anisotropic",
};
} // namespace

std::string windowSizeBeyondDriver(int width, int height, int maxWidth, int maxHeight)
{
    const char* key = nullptr;
    int value = 0, limit = 0;
    if (width > maxWidth) {
        key = "window_width", value = width, limit = maxWidth;
    } else if (height > maxHeight) {
        key = "window_height", value = height, limit = maxHeight;
    } else {
        return "";
    }
    return std::string("Engine::create() error: '") + kConfigFileName + "': '" + key + "' is " +
           intToString(value) + ", but the graphics driver draws at most " + intToString(limit) +
           " pixels; expected a whole number from 1 to " + intToString(limit);
}

Engine* Engine::get()
{
    return g_engine;
}

Engine* Engine::create()
{
    if (g_engine)
        return g_engine;
    Engine* e = g_engine = new Engine();

    if (FILE* log = std::fopen(kLogFileName, "wb"))
        std::fclose(log);
    logMessage("QEL engine 0.2.8\n");
    e->overlayEnabled = false;
    e->updateEnabled = false;

    e->config = Config::create(kConfigFileName);
    // A size that is missing or not a number would read as 0 and open a
    // window of one pixel without a word, so these are checked here.
    const int width = readWholeNumberSetting(*e->config, "window_width", 1, kMaxWindowSize, true);
    const int height = readWholeNumberSetting(*e->config, "window_height", 1, kMaxWindowSize, true);
    const int bpp = readWholeNumberSetting(*e->config, "window_bpp", 0, kMaxFormatBits, false);
    const int zdepth = readWholeNumberSetting(*e->config, "window_zdepth", 0, kMaxFormatBits, false);
    const bool fullscreen = e->config->getBool("window_fullscreen");

    e->windowSystem = WindowSystem::create(width, height, bpp, zdepth, fullscreen);
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    if (maxViewport[0] > 0 && maxViewport[1] > 0) {
        const std::string tooLarge = windowSizeBeyondDriver(width, height, maxViewport[0], maxViewport[1]);
        if (!tooLarge.empty())
            fatalError(tooLarge);
    }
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
    // A closed window ends the run like the application's own exit: this
    // frame still finishes, then the loop ends and the engine is destroyed.
    if (windowSystem->closeRequested)
        running = false;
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
    if (saveScreenshot(name, error)) {
        logMessage("Screenshot saved: " + name);
    } else {
        // Also on standard error: the log may be what cannot be written.
        const std::string message = "Engine::takeScreenshot() error: '" + name + "': " + error;
        logMessage(message);
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
    }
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

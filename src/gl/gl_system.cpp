/*
 * Keeps the one GLSystem and sets up the GL state, projection and entry points the engine draws
 * with. The driver queries are static and ask GL afresh on each call, so they depend on a current
 * context and not on the instance. create logs through those same queries, sets the fixed state,
 * then calls reshape and registers it for later resizes. Extension checks go through
 * getExtensions, which filters out hidden names.
 */
#include "gl/gl_system.h"

#include "core/log.h"
#include "core/text.h"
#include "gl/gl.h"
#include "math/matrix.h"
#include "platform/window_system.h"

#include <vector>

namespace QELEngine {

namespace {
GLSystem* g_glSystem = nullptr;
std::vector<std::string> g_hiddenExtensions; // see hideExtension

std::string glString(GLenum name)
{
    const GLubyte* value = glGetString(name);
    // glGetString gives null on an error, and a std::string must not be built from null.
    return value ? reinterpret_cast<const char*>(value) : "";
}

std::string glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return intToString(value);
}
} // namespace

GLSystem* GLSystem::get()
{
    return g_glSystem;
}

GLSystem::~GLSystem()
{
    if (g_glSystem == this)
        g_glSystem = nullptr;
}

GLSystem* GLSystem::create()
{
    if (g_glSystem)
        return g_glSystem;
    GLSystem* gs = g_glSystem = new GLSystem();

    logMessage("GLSystem::create()");
    logMessage("{");
    logMessage("Vendor:         " + getVendor());
    logMessage("Renderer:       " + getRenderer());
    logMessage("Version:        " + getVersion());
    logMessage("Extensions:     " + getExtensions());
    logMessage("Texture units:  " + glInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB));
    logMessage("Max anisotropy: " + glInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT));
    logMessage("}\n");

    gs->textureFilter = 4;
    gs->textureAnisotropy = 0;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // ILImage rows have no padding, but GL's default alignment is 4: a row of 5 RGB pixels is 15
    // bytes, and GL would step 16 and skew the picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    if (WindowSystem* ws = WindowSystem::get()) {
        reshape(ws->width, ws->height);
        WindowSystem::setResizeHandler(reshape);
    }

    // Missing names stay null; Engine::create checks the required extensions.
    for (int i = 0; i < ext::kEntryPointCount; ++i)
        *ext::kEntryPoints[i].slot = win32::wglGetProcAddress(ext::kEntryPoints[i].name);
    return gs;
}

bool GLSystem::isExtensionSupported(const std::string& name)
{
    const std::string extensions = getExtensions();
    const int count = wordCount(extensions);
    // Words count from 1. Whole words are compared because a substring search for GL_EXT_texture
    // would also succeed on GL_EXT_texture3D.
    for (int i = 1; i <= count; ++i)
        if (getWord(extensions, i) == name)
            return true;
    return false;
}

void GLSystem::requireExtension(const std::string& name)
{
    if (!isExtensionSupported(name))
        fatalError("GLSystem::requireExtension() error: your video card does not support " + name);
}

void GLSystem::reshape(int width, int height)
{
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(perspectiveMatrix(60, static_cast<float>(width) / static_cast<float>(height), 1, 500).data());
    // Leaves the modelview matrix selected, so later matrix calls don't alter the projection; a
    // modelview matrix loaded before a resize is lost.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::string GLSystem::getVendor() { return glString(GL_VENDOR); }
std::string GLSystem::getRenderer() { return glString(GL_RENDERER); }
std::string GLSystem::getVersion() { return glString(GL_VERSION); }
void GLSystem::hideExtension(const std::string& name)
{
    g_hiddenExtensions.push_back(name);
}

std::string GLSystem::getExtensions()
{
    std::string extensions = glString(GL_EXTENSIONS);
    // One pass per hidden name rebuilds the list without it: hiding B turns "A B C" into "A C".
    for (const std::string& hidden : g_hiddenExtensions) {
        const int count = wordCount(extensions);
        std::string kept;
        for (int i = 1; i <= count; ++i) {
            const std::string word = getWord(extensions, i);
            if (word != hidden)
                kept += (kept.empty() ? "" : " ") + word;
        }
        extensions = kept;
    }
    return extensions;
}

} // namespace QELEngine

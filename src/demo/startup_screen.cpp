#include "demo/startup_screen.h"

#include "gl/draw.h"
#include "gl/gl.h"
#include "gl/texture.h"
#include "math/matrix.h"
#include "platform/window_system.h"

namespace QELDemo {

using namespace QELEngine;

namespace {

// A logo stretched to a fixed share of the window: filtered linearly, since
// it is scaled by a different factor in every window size.
GLTexture* loadLogo(const std::string& name)
{
    GLTexture* logo = loadTexture2D("data/textures/logos/" + name);
    setFilter(logo, GL_LINEAR, GL_LINEAR);
    return logo;
}

void drawPicture(const GLTexture* texture, float x0, float y0, float x1, float y1)
{
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(texture->target);
    glBindTexture(texture->target, texture->id);
    drawQuad(x0, y0, x1, y1, 0, 0, 1, 1);
    glBindTexture(texture->target, 0);
    glDisable(texture->target);
}

} // namespace

StartupScreen loadStartupScreen(const std::string& backgroundFile)
{
    StartupScreen screen;
    screen.glLogo = loadLogo("glLogo.jpg");
    screen.alLogo = loadLogo("alLogo.jpg");
    screen.ilLogo = loadLogo("ilLogo.jpg");
    screen.newtonLogo = loadLogo("newtonLogo.jpg");
    screen.engineLogo = loadTexture2D("data/textures/logos/qelLogo.jpg");
    screen.background = loadTexture2D(backgroundFile);
    return screen;
}

void drawStartupScreen(const StartupScreen& screen)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The window as the unit square, (0, 0) at the top-left corner.
    pushMatrices(orthoMatrix(0, 1, 1, 0, 0, 1));

    drawPicture(screen.background, 0, 0, 1, 1);
    drawPicture(screen.engineLogo, 0, 0, 0.3f, 0.1f);
    drawPicture(screen.glLogo, 0.15f, 0.9f, 0.3f, 1.0f);
    drawPicture(screen.alLogo, 0.3f, 0.9f, 0.45f, 1.0f);
    drawPicture(screen.ilLogo, 0.45f, 0.9f, 0.6f, 1.0f);
    drawPicture(screen.newtonLogo, 0.6f, 0.9f, 0.8f, 1.0f);

    popMatrices();
    glFlush();
    win32::SwapBuffers(WindowSystem::get()->deviceContext);
}

} // namespace QELDemo

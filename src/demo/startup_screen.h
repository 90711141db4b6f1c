#pragma once
// The loading screen: a background picture, the engine's logo and the
// logos of the libraries the engine stands on, shown once while the demo
// loads.
#include <string>

namespace QELEngine {
class GLTexture;
}

namespace QELDemo {

struct StartupScreen {
    QELEngine::GLTexture* glLogo = nullptr;
    QELEngine::GLTexture* alLogo = nullptr;
    QELEngine::GLTexture* ilLogo = nullptr;
    QELEngine::GLTexture* newtonLogo = nullptr; // the physics library's
    QELEngine::GLTexture* engineLogo = nullptr;
    QELEngine::GLTexture* background = nullptr;
};

// Loads the logos from "data/textures/logos/" and the background from
// `backgroundFile`; a missing picture is fatal. Made once, never freed.
StartupScreen loadStartupScreen(const std::string& backgroundFile);
// Draws the screen over the whole window and presents it.
void drawStartupScreen(const StartupScreen& screen);

} // namespace QELDemo

/*
 * Creates the engine before the demo set-up that uses it, installs the callbacks, runs, then
 * destroys the engine before deleting the object.
 */
#include "core/engine.h"
#include "demo/demo.h"

using namespace QELEngine;

namespace {
void drawNothing() {}
} // namespace

int main(int, char**)
{
    Engine* engine = Engine::create();
    QELDemo::setupDemo();
    engine->overlayCallback = drawNothing;
    engine->overlayEnabled = true;
    engine->updateCallback = QELDemo::updateDemo;
    engine->updateEnabled = true;
    engine->run();
    engine->destroy();
    delete engine;
    return 0;
}

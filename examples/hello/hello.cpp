// hello: the smallest complete program. A window, a marble ball with a
// material of its own (data/materials/hello.qmtr, beside this file) on a
// tiled floor, one point light that casts shadows, and the free camera:
// the mouse turns the view, W A S D fly, Escape ends the program.
//
// Run it from its folder (build/examples/hello), which holds qel_conf.txt
// and data/. Given a number, it ends by itself after that many frames and
// saves the last one as a screenshot (qel_log.txt names the file).
#include <qel.h>

#include <cstdlib>

using namespace QELEngine;

namespace {

constexpr int kKeyEscape = 0x1B; // keys are Windows virtual-key codes
int g_framesLeft = 0;            // 0: until Escape

// Called by the engine every frame, after the physics step and before the
// frame is drawn.
void update()
{
    Engine* engine = Engine::get();
    if (WindowSystem::get()->keyWentDown(kKeyEscape))
        engine->running = false;
    if (g_framesLeft > 0 && --g_framesLeft == 0) {
        engine->requestScreenshot();
        engine->running = false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_framesLeft = std::atoi(argv[1]);

    // Reads qel_conf.txt, opens the window and starts every system.
    Engine* engine = Engine::create();
    Renderer* renderer = Renderer::create();

    // Models come from data/meshes, materials from data/materials. The
    // floor is nine slabs, each the 10-unit cube flattened and widened by
    // its matrix (the texture stretches with it).
    for (int x = -1; x <= 1; ++x)
        for (int z = -1; z <= 1; ++z) {
            ObjectMesh* slab = new ObjectMesh("cube.qmdl");
            slab->setMaterial("tiles.qmtr", "*");
            slab->setTransform(translationMatrix(Vec3(40.0f * x, -2.5f, 40.0f * z)) * scaleMatrix(Vec3(4, 0.5f, 4)));
            renderer->objects.push_back(slab);
        }

    ObjectMesh* ball = new ObjectMesh("sphere.qmdl"); // radius 5
    ball->setMaterial("hello.qmtr", "*");
    ball->setTransform(translationMatrix(Vec3(0, 5, 0)));
    renderer->objects.push_back(ball);

    LightOmni* light = new LightOmni();
    light->position = Vec3(-25, 35, -15);
    light->color = Vec3(1, 0.95f, 0.85f);
    light->radius = 150;
    renderer->lights.push_back(light);
    renderer->ambientColor = Vec3(0.25f, 0.25f, 0.3f);

    // The free camera rides a small sphere in the physics world: its place
    // is set before the sphere is made. Yaw 0 looks along +z; a negative
    // pitch looks down.
    CameraFree* camera = new CameraFree();
    camera->setPosition(Vec3(0, 16, -34));
    camera->pitch = -22;
    camera->createBody(Vec3(2, 2, 2), 1);
    delete renderer->camera;
    renderer->camera = camera;
    WindowSystem::get()->setPointerCapture(true); // mouse-look

    glClearColor(0.1f, 0.12f, 0.18f, 1);
    engine->updateCallback = update;
    engine->updateEnabled = true;
    engine->run();

    // What the program made is its own to delete, before the engine's
    // systems go (a light holds GL textures).
    for (Object* object : renderer->objects)
        delete object;
    delete light;
    renderer->objects.clear();
    renderer->lights.clear();
    engine->destroy();
    delete engine;
    return 0;
}

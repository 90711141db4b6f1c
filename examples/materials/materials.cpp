// materials: a material and a shader of the program's own, beside it in
// data/materials/glazed.qmtr and data/shaders/glazed.glsl. The material
// binds textures, a normal map made from a height image, constants and
// scene:: values; the shader reads the "#define" prelude that the engine
// builds from the settings (SPECULAR here).
//
// Keys: H switches the highlights (light_specular) and rebuilds the
// shaders with the new prelude; R rebuilds them as they are, reading the
// shader files again: edit glazed.glsl in build/examples/materials/data
// while the example runs and press R. The mouse and W A S D move the
// camera, Escape ends. Given a number, the example ends after that many
// frames and saves the last one as a screenshot.
#include <qel.h>

#include <cstdlib>

using namespace QELEngine;

namespace {

constexpr int kKeyEscape = 0x1B;
int g_framesLeft = 0;
ObjectMesh* g_torus = nullptr;

// Every shader in the cache is built again from its file, with the prelude
// the settings ask for now.
void rebuildShaders()
{
    ResourceManager::get()->reloadShaders();
    std::string prelude = ResourceManager::buildShaderDefines();
    for (char& c : prelude)
        if (c == '\n')
            c = ' ';
    logMessage("materials: shaders rebuilt with the prelude: " + prelude);
}

void update()
{
    WindowSystem* window = WindowSystem::get();
    Config* config = Config::get();
    if (window->keyWentDown('H')) {
        config->setBool("light_specular", !config->getBool("light_specular"));
        rebuildShaders();
    }
    if (window->keyWentDown('R'))
        rebuildShaders();

    // The torus turns a full circle every 12 seconds, standing on its rim.
    const float angle = 40 + static_cast<float>(window->frameTick % 12000) * 0.03f;
    g_torus->setTransform(translationMatrix(Vec3(-9, 9, 0)) * rotationMatrix(angle, Vec3(0, 1, 0)) *
                          rotationMatrix(90, Vec3(1, 0, 0)));

    Engine* engine = Engine::get();
    if (window->keyWentDown(kKeyEscape))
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
    Engine* engine = Engine::create();
    Renderer* renderer = Renderer::create();

    ObjectMesh* floor = new ObjectMesh("cube.qmdl");
    floor->setMaterial("stone.qmtr", "*");
    floor->setTransform(translationMatrix(Vec3(0, -2.5f, 0)) * scaleMatrix(Vec3(6, 0.5f, 6)));
    renderer->objects.push_back(floor);

    // Both bodies wear the example's material.
    g_torus = new ObjectMesh("torus.qmdl");
    g_torus->setMaterial("glazed.qmtr", "*");
    renderer->objects.push_back(g_torus);
    ObjectMesh* ball = new ObjectMesh("sphere.qmdl");
    ball->setMaterial("glazed.qmtr", "*");
    ball->setTransform(translationMatrix(Vec3(10, 7, 2)) * scaleMatrix(Vec3(1.4f, 1.4f, 1.4f)));
    renderer->objects.push_back(ball);

    LightOmni* light = new LightOmni();
    light->position = Vec3(-10, 30, -25);
    light->radius = 120;
    renderer->lights.push_back(light);
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.25f);

    CameraFree* camera = new CameraFree();
    camera->setPosition(Vec3(0, 14, -32));
    camera->pitch = -14;
    camera->createBody(Vec3(2, 2, 2), 1);
    delete renderer->camera;
    renderer->camera = camera;
    WindowSystem::get()->setPointerCapture(true);

    glClearColor(0.08f, 0.08f, 0.1f, 1);
    engine->updateCallback = update;
    engine->updateEnabled = true;
    engine->run();

    for (Object* object : renderer->objects)
        delete object;
    delete light;
    renderer->objects.clear();
    renderer->lights.clear();
    engine->destroy();
    delete engine;
    return 0;
}

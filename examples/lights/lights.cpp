// lights: the three kinds of light, moving over a few bodies on a floor.
// An orange point light (LightOmni) circles low between them, a white spot
// light (LightSpot) sweeps its cone over the floor from above, and a dim
// blue directional light (LightDirect) turns like a slow moon. The point
// and spot lights cast shadows; a directional light casts none.
//
// Keys: 1, 2 and 3 switch the point, spot and directional light on or off;
// T steps through the shadow types (none, shadow maps, filtered 2 x 2 and
// 3 x 3); Z steps the shadow map size (128 to 1024 texels); Space stops
// and starts the lights' motion. The mouse and
// W A S D move the camera, Escape ends. Given a number, the example ends
// after that many frames and saves the last one as a screenshot.
#include <qel.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace QELEngine;

namespace {

constexpr int kKeyEscape = 0x1B;
constexpr int kKeySpace = 0x20;
int g_framesLeft = 0;
bool g_paused = false;
float g_seconds = 0; // the lights' clock
LightOmni* g_omni = nullptr;
LightSpot* g_spot = nullptr;
LightDirect* g_direct = nullptr;
// Whether each light is in the renderer's list: point, spot, directional.
bool g_on[3] = {true, true, true};

// A light is drawn while it is in the renderer's list.
void showLights()
{
    Renderer* renderer = Renderer::get();
    renderer->lights.clear();
    Light* const lights[3] = {g_omni, g_spot, g_direct};
    for (int i = 0; i < 3; ++i)
        if (g_on[i])
            renderer->lights.push_back(lights[i]);
}

// A light's shadow map takes "light_shadowsize" when the light is made:
// a new size needs new lights.
void makeShadowingLights()
{
    delete g_omni;
    delete g_spot;
    g_omni = new LightOmni();
    g_omni->color = Vec3(1, 0.55f, 0.2f);
    g_omni->radius = 90;
    g_spot = new LightSpot();
    g_spot->color = Vec3(1.6f, 1.6f, 1.5f);
    g_spot->radius = 150;
    g_spot->angle = 40;
    showLights();
}

void update()
{
    WindowSystem* window = WindowSystem::get();
    Config* config = Config::get();
    for (int i = 0; i < 3; ++i)
        if (window->keyWentDown('1' + i)) {
            g_on[i] = !g_on[i];
            showLights();
        }
    if (window->keyWentDown('T')) {
        // The shadow type is a "#define" of the lit shaders: they are built again.
        const int type = (config->getInt("light_shadowtype") + 1) % 4;
        config->setInt("light_shadowtype", type);
        ResourceManager::get()->reloadShaders();
        logMessage("lights: shadow type " + std::to_string(type));
    }
    if (window->keyWentDown('Z')) {
        const int size = config->getInt("light_shadowsize") >= 1024 ? 128 : config->getInt("light_shadowsize") * 2;
        config->setInt("light_shadowsize", size);
        makeShadowingLights();
        logMessage("lights: shadow maps of " + std::to_string(size) + " texels");
    }

    if (window->keyWentDown(kKeySpace))
        g_paused = !g_paused;
    if (!g_paused)
        g_seconds += static_cast<float>(window->frameTime) * 0.001f;
    const float t = g_seconds;
    g_omni->position = Vec3(18 * std::cos(t * 0.7f), 8, 18 * std::sin(t * 0.7f));
    g_spot->position = Vec3(0, 50, -16);
    g_spot->direction = normalize(Vec3(16 * std::sin(t * 0.5f), -50, 8 + 6 * std::cos(t * 0.5f)));
    g_direct->direction = normalize(Vec3(std::cos(t * 0.2f), -1.5f, std::sin(t * 0.2f)));

    Engine* engine = Engine::get();
    if (window->keyWentDown(kKeyEscape))
        engine->running = false;
    if (g_framesLeft > 0 && --g_framesLeft == 0) {
        engine->requestScreenshot();
        engine->running = false;
    }
}

// An object of the scene: a model with one material, placed by a matrix.
ObjectMesh* add(const char* model, const char* material, const Mat4& placement)
{
    ObjectMesh* object = new ObjectMesh(model);
    object->setMaterial(material, "*");
    object->setTransform(placement);
    Renderer::get()->objects.push_back(object);
    return object;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_framesLeft = std::atoi(argv[1]);
    Engine* engine = Engine::create();
    Renderer* renderer = Renderer::create();

    // Every pass a light draws is a pass of the surface's material:
    // "LightOmni", "LightSpot" and "LightDirect" (see data/materials/tiles.qmtr).
    add("cube.qmdl", "tiles.qmtr", translationMatrix(Vec3(0, -2.5f, 0)) * scaleMatrix(Vec3(8, 0.5f, 8)));
    // Four pillars behind the bodies, on an arc.
    for (int i = 0; i < 4; ++i) {
        const float a = 0.35f + 0.8f * i;
        add("cube.qmdl", "marble.qmtr",
            translationMatrix(Vec3(32 * std::cos(a), 12, 32 * std::sin(a))) * scaleMatrix(Vec3(0.8f, 2.4f, 0.8f)));
    }
    add("sphere.qmdl", "brick.qmtr", translationMatrix(Vec3(-8, 5, 4)));
    add("torus.qmdl", "wood.qmtr", translationMatrix(Vec3(9, 8, 2)) * rotationMatrix(70, Vec3(1, 0, 0)));
    add("cube.qmdl", "grid.qmtr", translationMatrix(Vec3(0, 5, 12)) * rotationMatrix(30, Vec3(0, 1, 0)));

    g_direct = new LightDirect();
    g_direct->color = Vec3(0.12f, 0.15f, 0.3f);
    makeShadowingLights();
    renderer->ambientColor = Vec3(0.16f, 0.16f, 0.2f);

    CameraFree* camera = new CameraFree();
    camera->setPosition(Vec3(0, 44, -56));
    camera->pitch = -34;
    camera->createBody(Vec3(2, 2, 2), 1);
    delete renderer->camera;
    renderer->camera = camera;
    WindowSystem::get()->setPointerCapture(true);

    glClearColor(0.03f, 0.03f, 0.05f, 1);
    engine->updateCallback = update;
    engine->updateEnabled = true;
    engine->run();

    for (Object* object : renderer->objects)
        delete object;
    renderer->objects.clear();
    renderer->lights.clear();
    delete g_omni;
    delete g_spot;
    delete g_direct;
    engine->destroy();
    delete engine;
    return 0;
}

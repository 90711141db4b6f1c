// effects: the renderer's effects in one pool. Bodies dropped into the
// water float (the renderer pushes up whatever is under the surface), smoke
// rises from two chimneys, a lamp (data/materials/lamp.qmtr, beside this
// file) glows, and two settings of qel_conf.txt change the look at run
// time: B switches the HDR bloom (effect_hdr), F the white wireframe over
// the scene (debug_wireframe).
//
// The mouse and W A S D move the camera, Escape ends; at the end the log
// gives each body's height against the water's. Given a number, the
// example ends after that many frames and saves the last one as a
// screenshot.
#include <qel.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

constexpr int kKeyEscape = 0x1B;
int g_framesLeft = 0;
std::vector<ObjectMesh*> g_bodies;
std::vector<Vec3> g_lastPlaces;

// The renderer's buoyancy has no drag: a body would bob for ever. Water
// drag, added here, slows what moves under the surface, from how far it
// went since the last frame.
void waterDrag(float frameSeconds)
{
    const float surface = Renderer::get()->water->height;
    for (size_t i = 0; i < g_bodies.size(); ++i) {
        const Vec3 place = getTranslation(g_bodies[i]->getTransform());
        const Vec3 velocity = (place - g_lastPlaces[i]) / frameSeconds;
        g_lastPlaces[i] = place;
        if (place.y < surface)
            g_bodies[i]->body->addAcceleration(velocity * -2.0f);
    }
}

void update()
{
    WindowSystem* window = WindowSystem::get();
    Config* config = Config::get();
    if (window->frameTime > 0)
        waterDrag(static_cast<float>(window->frameTime) * 0.001f);
    // The renderer reads these settings every frame.
    if (window->keyWentDown('B')) {
        config->setBool("effect_hdr", !config->getBool("effect_hdr"));
        logMessage(std::string("effects: bloom ") + (config->getBool("effect_hdr") ? "on" : "off"));
    }
    if (window->keyWentDown('F')) {
        config->setBool("debug_wireframe", !config->getBool("debug_wireframe"));
        logMessage(std::string("effects: wireframe ") + (config->getBool("debug_wireframe") ? "on" : "off"));
    }

    Engine* engine = Engine::get();
    if (window->keyWentDown(kKeyEscape))
        engine->running = false;
    if (g_framesLeft > 0 && --g_framesLeft == 0) {
        engine->requestScreenshot();
        engine->running = false;
    }
}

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
    renderer->gravity = Vec3(0, -9.8f, 0);
    Config::get()->setBool("effect_hdr", true);

    // The water: a square of 2 x 40 units around the vertical axis, at
    // height 0. The renderer draws it from the scene behind it, and lifts
    // every body whose centre is below the surface.
    renderer->water = new WaterPlane();
    renderer->water->halfSize = 40;
    renderer->water->height = 0;

    // The pool: a floor 20 units down (drawn, and felt as two triangles)
    // and a rim of four slabs.
    add("cube.qmdl", "tiles.qmtr", translationMatrix(Vec3(0, -22.5f, 0)) * scaleMatrix(Vec3(8, 0.5f, 8)));
    const Vec3 floor[6] = {{-40, -20, -40}, {40, -20, 40}, {40, -20, -40},
                           {-40, -20, -40}, {-40, -20, 40}, {40, -20, 40}};
    PhysBody::createTree(floor, 6);
    for (int side = 0; side < 4; ++side) {
        const Vec3 along = side % 2 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        const Vec3 out = side % 2 ? Vec3(side == 1 ? 45.0f : -45.0f, 0, 0) : Vec3(0, 0, side == 0 ? 45.0f : -45.0f);
        const Vec3 size = along * 9.9f + Vec3(1, 2.6f, 1) - along;
        add("cube.qmdl", "basin.qmtr", translationMatrix(out + Vec3(0, -8, 0)) * scaleMatrix(size));
    }

    // Chimneys with smoke: each particle system streams billboards of an
    // image from its position.
    std::vector<ParticleSystem*> smoke;
    for (int i = 0; i < 2; ++i) {
        const float x = i ? -30.0f : 30.0f;
        add("cube.qmdl", "brick.qmtr", translationMatrix(Vec3(x, 10, 62)) * scaleMatrix(Vec3(1.2f, 4, 1.2f)));
        ParticleSystem* system = new ParticleSystem("data/textures/smoke.png");
        system->setPosition(Vec3(x, 32, 62));
        system->setColor(i ? Vec3(1, 0.8f, 0.6f) : Vec3(0.7f, 0.8f, 1));
        system->velocity = Vec3(0, 8, 0);
        system->acceleration = Vec3(i ? 0.4f : -0.4f, 0.5f, 0);
        system->spread = 0.3f;
        system->lifetime = 6000;
        renderer->particleSystems.push_back(system);
        smoke.push_back(system);
    }

    // The lamp hangs over the far side of the pool.
    add("sphere.qmdl", "lamp.qmtr", translationMatrix(Vec3(0, 26, 48)));

    // Bodies dropped just above the water. Under the surface the renderer
    // pushes a body up by 0.02 x pi r^3 x gravity (r: its bounding radius),
    // whatever its mass: these have half the mass that would
    // balance that, so they bob up to float.
    const char* const models[3] = {"cube.qmdl", "sphere.qmdl", "torus.qmdl"};
    const char* const materials[3] = {"grid.qmtr", "marble.qmtr", "wood.qmtr"};
    for (int i = 0; i < 6; ++i) {
        ObjectMesh* body = new ObjectMesh(models[i % 3]);
        body->setMaterial(materials[i % 3], "*");
        const float r = body->getRadius();
        const float mass = 0.5f * 0.02f * 3.14159f * r * r * r;
        if (i % 3 == 0)
            body->setBody(PhysBody::createBox(Vec3(10, 10, 10), mass));
        else if (i % 3 == 1)
            body->setBody(PhysBody::createSphere(Vec3(5, 5, 5), mass));
        else
            body->createConvexBody(mass);
        body->setTransform(translationMatrix(Vec3(-22.0f + 9 * i, 3.0f + i, (i % 2) * 14.0f - 6)));
        renderer->objects.push_back(body);
        g_bodies.push_back(body);
        g_lastPlaces.push_back(getTranslation(body->getTransform()));
    }

    LightOmni* light = new LightOmni();
    light->position = Vec3(-20, 60, -10);
    light->radius = 220;
    light->color = Vec3(1.1f, 1.05f, 0.95f);
    renderer->lights.push_back(light);
    renderer->ambientColor = Vec3(0.25f, 0.25f, 0.3f);

    CameraFree* camera = new CameraFree();
    camera->setPosition(Vec3(0, 38, -70));
    camera->pitch = -24;
    camera->createBody(Vec3(2, 2, 2), 1);
    delete renderer->camera;
    renderer->camera = camera;
    WindowSystem::get()->setPointerCapture(true);

    glClearColor(0.12f, 0.16f, 0.26f, 1);
    engine->updateCallback = update;
    engine->updateEnabled = true;
    engine->run();

    for (ObjectMesh* body : g_bodies)
        logMessage("effects: a body at height " + std::to_string(getTranslation(body->getTransform()).y) +
                   ", the water at " + std::to_string(renderer->water->height));
    for (Object* object : renderer->objects)
        delete object;
    for (ParticleSystem* system : smoke)
        delete system;
    delete light;
    renderer->objects.clear();
    renderer->particleSystems.clear();
    renderer->lights.clear();
    engine->destroy();
    delete engine;
    return 0;
}

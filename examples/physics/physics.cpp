// physics: rigid bodies with sound. A stack of boxes stands on the ground;
// a click of the left button throws a heavy ball from the camera along the
// view, and hard impacts play data/sounds/impact.ogg where they happen.
// G turns gravity upside down and back. The log says when the bodies come
// to rest and where they are.
//
// The mouse turns the view, W A S D fly, Escape ends. Given a number, the
// example ends after that many frames and saves the last one as a
// screenshot.
#include <qel.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

constexpr int kKeyEscape = 0x1B;
int g_framesLeft = 0;
std::vector<ObjectMesh*> g_boxes;
std::vector<Vec3> g_lastPlaces;
int g_stillFrames = 0;
bool g_atRest = false;

float meanHeight()
{
    float sum = 0;
    for (ObjectMesh* box : g_boxes)
        sum += getTranslation(box->getTransform()).y;
    return sum / static_cast<float>(g_boxes.size());
}

// The boxes are at rest when none has moved faster than half a unit a
// second for half a second (a slow frame moves them further, not faster).
void watchBoxes()
{
    float moved = 0;
    for (size_t i = 0; i < g_boxes.size(); ++i) {
        const Vec3 place = getTranslation(g_boxes[i]->getTransform());
        moved = std::max(moved, length(place - g_lastPlaces[i]));
        g_lastPlaces[i] = place;
    }
    const int frameTime = WindowSystem::get()->frameTime;
    const bool still = moved < 0.5f * std::max(frameTime, 1) / 1000;
    g_stillFrames = still ? g_stillFrames + frameTime : 0;
    if (!g_atRest && g_stillFrames > 500) {
        g_atRest = true;
        logMessage("physics: the boxes are at rest, mean height " + std::to_string(meanHeight()));
    } else if (g_atRest && !still) {
        g_atRest = false;
        logMessage("physics: the boxes are moving");
    }
}

// A ball of mass 10 from just ahead of the camera (whose own small sphere
// it must clear), at 60 units a second along the view.
void throwBall()
{
    const Camera* camera = Renderer::get()->camera;
    const Vec3 start = camera->getPosition() + camera->getDirection() * 9;
    ObjectMesh* ball = new ObjectMesh("sphere.qmdl");
    ball->setMaterial("marble.qmtr", "*");
    ball->setBody(PhysBody::createSphere(Vec3(5, 5, 5), 10));
    ball->setTransform(translationMatrix(start));
    ball->setImpactSound("impact.ogg");
    const Vec3 velocity = camera->getDirection() * 60;
    NewtonBodySetVelocity(ball->body->newtonBody, &velocity.x);
    Renderer::get()->objects.push_back(ball);
    logMessage("physics: threw a ball");
}

void update()
{
    WindowSystem* window = WindowSystem::get();
    Renderer* renderer = Renderer::get();
    if (window->buttonWentDown(0))
        throwBall();
    if (window->keyWentDown('G')) {
        // The renderer adds this acceleration to every body each frame.
        renderer->gravity = renderer->gravity * -1;
        logMessage("physics: gravity " + std::to_string(renderer->gravity.y) + ", mean height " +
                   std::to_string(meanHeight()));
    }
    watchBoxes();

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
    renderer->gravity = Vec3(0, -9.8f, 0);

    // The ground: drawn as a flattened cube, felt as a static mesh of two
    // triangles in world coordinates (y = 0).
    ObjectMesh* ground = new ObjectMesh("cube.qmdl");
    ground->setMaterial("stone.qmtr", "*");
    ground->setTransform(translationMatrix(Vec3(0, -2.5f, 40)) * scaleMatrix(Vec3(16, 0.5f, 16)));
    renderer->objects.push_back(ground);
    const Vec3 corners[6] = {{-80, 0, -40}, {80, 0, 120}, {80, 0, -40}, {-80, 0, -40}, {-80, 0, 120}, {80, 0, 120}};
    PhysBody::createTree(corners, 6);

    // A pyramid of 10-unit boxes, each row offset by half a box, dropped
    // from a little above the ground so that it settles first.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 4 - row; ++i) {
            ObjectMesh* box = new ObjectMesh("cube.qmdl");
            box->setMaterial(row % 2 ? "wood.qmtr" : "grid.qmtr", "*");
            box->setBody(PhysBody::createBox(Vec3(10, 10, 10), 10));
            box->setTransform(translationMatrix(Vec3(10.5f * i - 5.25f * (3 - row), 6 + 10.5f * row, 45)));
            box->setImpactSound("impact.ogg");
            renderer->objects.push_back(box);
            g_boxes.push_back(box);
            g_lastPlaces.push_back(getTranslation(box->getTransform()));
        }

    LightOmni* light = new LightOmni();
    light->position = Vec3(45, 70, 15);
    light->radius = 200;
    renderer->lights.push_back(light);
    renderer->ambientColor = Vec3(0.25f, 0.25f, 0.3f);

    CameraFree* camera = new CameraFree();
    camera->setPosition(Vec3(-30, 30, -10));
    camera->yaw = 28;
    camera->pitch = -16;
    camera->createBody(Vec3(2, 2, 2), 1);
    delete renderer->camera;
    renderer->camera = camera;
    WindowSystem::get()->setPointerCapture(true);

    glClearColor(0.1f, 0.12f, 0.18f, 1);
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

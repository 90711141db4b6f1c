/*
 * Builds the demonstration and then drives it frame by frame. setupDemo puts up the loading
 * picture, creates the widgets and scene objects, and keeps pointers to them in variables private
 * to this file. updateDemo reads those pointers without checking most of them, so setupDemo has to
 * finish before the first update. Settings travel from the configuration into the check boxes at
 * set-up, and from the boxes back into the configuration when the user operates them.
 */
#include "demo/demo.h"
#include "demo/frame_rate.h"

#include "core/config.h"
#include "core/engine.h"
#include "core/text.h"
#include "gl/gl.h"
#include "demo/startup_screen.h"
#include "gui/gui_system.h"
#include "gui/widget.h"
#include "math/matrix.h"
#include "physics/phys_body.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/particle_system.h"
#include "scene/resource_manager.h"

namespace QELDemo {

using namespace QELEngine;

namespace {

// Virtual-key codes of the keys the demo reads.
constexpr int kKeyEscape = 0x1B;
// Letter keys use the ASCII code of the capital letter, so 0x5A is 'Z' and 0x58 is 'X'.
constexpr int kKeyZ = 0x5A;
constexpr int kKeyX = 0x58;
constexpr int kKeyF12 = 0x7B;

// Everything the set-up makes lives until the process ends.
StartupScreen g_startupScreen;
WidgetLabel* g_fpsLabel = nullptr;
WidgetWindow* g_settings = nullptr;
WidgetRadioGroup* g_shadowOptions = nullptr;
WidgetCheckBox* g_specular = nullptr;
WidgetCheckBox* g_bloom = nullptr;
WidgetCheckBox* g_wireframe = nullptr;
WidgetButton* g_exit = nullptr;
ObjectMesh* g_level = nullptr;
// Slots 0 to 4 hold the cubes, 5 to 9 the spheres and 10 to 14 the tori.
ObjectMesh* g_bodies[15] = {};
CameraFree* g_camera = nullptr;
LightOmni* g_light = nullptr;
ParticleSystem* g_smoke[2] = {};
// Starts at the height buildScene gives the water, so the first key press moves the surface by one
// unit, from 10 to 11 or 9, instead of making it jump.
float g_waterLevel = 10;

// Returns the child with its concrete type, so a caller can create, attach and place a widget in
// one expression and still reach members such as `checked`.
template <typename W>
W* addChild(Widget* parent, W* child, int x, int y)
{
    parent->addChild(child);
    child->setPosition(x, y);
    return child;
}

// Each box starts from the configuration key that updateDemo later writes, so the window opens
// showing the settings in force.
void buildGui(const Config& config)
{
    GUISystem* gui = GUISystem::create("data/textures/gui");
    gui->alpha = 0.8f;

    g_fpsLabel = new WidgetLabel("FPS: ");
    g_fpsLabel->setVisible(true);
    gui->widgets.push_back(g_fpsLabel);
    g_fpsLabel->setPosition(20, 40);

    g_settings = new WidgetWindow();
    g_settings->setVisible(true);
    gui->widgets.push_back(g_settings);
    g_settings->setPosition(500, 300);
    // Hidden to match the pointer capture at the end of setupDemo. Escape only flips both states,
    // so starting them out of step would keep them out of step.
    g_settings->setVisible(false);

    addChild(g_settings, new WidgetLabel("Settings"), 10, 10);
    g_shadowOptions = addChild(g_settings, new WidgetRadioGroup(), 10, 10);
    g_specular = addChild(g_settings, new WidgetCheckBox("specular"), 10, 180);
    g_specular->checked = config.getInt("light_specular") != 0;
    g_bloom = addChild(g_settings, new WidgetCheckBox("HDR bloom"), 10, 210);
    g_bloom->checked = config.getBool("effect_hdr");
    g_wireframe = addChild(g_settings, new WidgetCheckBox("wireframe"), 10, 240);
    g_wireframe->checked = config.getBool("debug_wireframe");
    g_exit = addChild(g_settings, new WidgetButton("Exit"), 300, 250);
    g_exit->setSize(80, 30);

    // In the order of the "light_shadowtype" values.
    const char* const options[4] = {"no shadows", "sm shadows", "sm shadows with PCF 2x2", "sm shadows with PCF 3x3"};
    const int shadowType = config.getInt("light_shadowtype");
    for (int i = 0; i < 4; ++i) {
        WidgetCheckBox* option = new WidgetCheckBox(options[i]);
        g_shadowOptions->addOption(option);
        // Rows 30 units apart: the options land at y = 30, 60, 90 and 120.
        option->setPosition(10, 30 + 30 * i);
        // At most one option is checked; a configured value outside 0 to 3 leaves all four clear.
        option->checked = i == shadowType;
    }
}

void buildScene(Renderer* renderer)
{
    g_level = new ObjectMesh("sponza.qmdl");
    g_level->setMaterialList("sponza.qmtrlst");
    g_level->createStaticBody();
    g_level->setTransform(translationMatrix(Vec3(0, -10, 0)));
    renderer->objects.push_back(g_level);

    // Fifteen bodies of mass 10 stacked over the basin, 20 units apart in
    // height, each kind in a column of its own.
    for (int i = 0; i < 5; ++i) {
        ObjectMesh* cube = g_bodies[i] = new ObjectMesh("cube.qmdl");
        cube->setMaterial("grid.qmtr", "*");
        cube->setBody(PhysBody::createBox(Vec3(10, 10, 10), 10));
        // Each cube sits 2 further along x and 1 along z than the one below, so the stack leans: i
        // = 0 is at (-10, 10, -10) and i = 4 at (-18, 90, -6).
        cube->setTransform(translationMatrix(Vec3(-10.0f - 2 * i, 10.0f + 20 * i, i - 10.0f)));
        cube->setImpactSound("impact.ogg");
        renderer->objects.push_back(cube);
    }
    for (int i = 0; i < 5; ++i) {
        ObjectMesh* sphere = g_bodies[5 + i] = new ObjectMesh("sphere.qmdl");
        sphere->setMaterial("grid.qmtr", "*");
        sphere->setBody(PhysBody::createSphere(Vec3(5, 5, 5), 10));
        sphere->setTransform(translationMatrix(Vec3(10.0f + 2 * i, 10.0f + 20 * i, i - 10.0f)));
        sphere->setImpactSound("impact.ogg");
        renderer->objects.push_back(sphere);
    }
    for (int i = 0; i < 5; ++i) {
        ObjectMesh* torus = g_bodies[10 + i] = new ObjectMesh("torus.qmdl");
        torus->setMaterial("grid.qmtr", "*");
        torus->createConvexBody(10);
        // This column begins 10 units higher than the other two, running from y = 20 to y = 100.
        torus->setTransform(translationMatrix(Vec3(20.0f + 2 * i, 20.0f + 20 * i, i - 10.0f)));
        torus->setImpactSound("impact.ogg");
        renderer->objects.push_back(torus);
    }

    g_camera = new CameraFree();
    g_camera->setPosition(Vec3(0, 20, 0));
    g_camera->setSpeed(2000);
    g_camera->createBody(Vec3(5, 5, 5), 1);
    g_camera->setFov(60);
    // The renderer's previous camera is freed before its pointer is overwritten, since nothing
    // here could reach it afterwards.
    delete renderer->camera;
    renderer->camera = g_camera;

    g_light = new LightOmni();
    g_light->color = Vec3(1, 1, 1);
    g_light->position = Vec3(0, 60, 0);
    g_light->radius = 200;
    renderer->lights.push_back(g_light);

    // One row per emitter. They start at x = 60 and x = -60, and their velocities of -10 and 10
    // along x send the smoke towards the middle.
    struct Smoke {
        Vec3 position, color, acceleration, velocity;
    } const smoke[2] = {
        {{60, 60, 0}, {1, 0.5f, 1}, {-0.5f, 1, -0.7f}, {-10, 0, 0}},
        {{-60, 60, 0}, {1, 1, 0.7f}, {0.5f, 1, 0.5f}, {10, 0, 0}},
    };
    for (int i = 0; i < 2; ++i) {
        ParticleSystem* system = g_smoke[i] = new ParticleSystem("data/textures/smoke.png");
        system->setPosition(smoke[i].position);
        system->setColor(smoke[i].color);
        system->acceleration = smoke[i].acceleration;
        system->velocity = smoke[i].velocity;
        system->spread = 0.1f;
        system->lifetime = 10000;
        renderer->particleSystems.push_back(system);
    }

    renderer->gravity = Vec3(0, -9.8f, 0);
    // A plane is created only if the renderer has none; the height and size assigned after this
    // block apply in both cases.
    if (!renderer->water) {
        renderer->water = new WaterPlane();
        renderer->water->halfSize = 500;
        renderer->water->height = 10;
    }
    renderer->water->height = 10;
    renderer->water->halfSize = 400;
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
}

// Z and X: the water follows the keys by a unit per frame.
void moveWater(float by)
{
    Renderer* renderer = Renderer::get();
    // The level is kept here rather than read back from the plane, so a plane created below still
    // gets the accumulated height. Three frames with Z held take it from 10 to 13.
    g_waterLevel += by;
    if (!renderer->water) {
        renderer->water = new WaterPlane();
        renderer->water->halfSize = 500;
        renderer->water->height = 10;
    }
    renderer->water->height = g_waterLevel;
    renderer->water->halfSize = 500;
}

} // namespace

void setupDemo()
{
    // Drawn first so that the picture is already on the window while the GUI and scene load.
    g_startupScreen = loadStartupScreen("data/textures/logos/background.jpg");
    drawStartupScreen(g_startupScreen);
    // The result is dereferenced at once, so the configuration must exist before setupDemo is
    // called.
    const Config& config = *Config::get();
    buildGui(config);
    Renderer* renderer = Renderer::create();
    buildScene(renderer);
    // A night sky over the open court rather than a black void.
    glClearColor(0.05f, 0.08f, 0.16f, 1.0f);
    WindowSystem::get()->setPointerCapture(true);
}

void updateDemo()
{
    WindowSystem* ws = WindowSystem::get();
    Config* config = Config::get();

    // The settings window is shown exactly while the pointer is free.
    if (ws->keyWentDown(kKeyEscape)) {
        g_settings->toggleVisible();
        // Reads the current capture state and asks for its opposite, in step with the window
        // toggled above.
        ws->setPointerCapture(!ws->pointerCaptured);
    }

    for (int i = 0; i < 4; ++i) {
        WidgetCheckBox* option = g_shadowOptions->options[i];
        if (option && option->wasPressed()) {
            // The option's index is the stored value, so the third box writes 2. It is stored
            // before the reload, so the shaders are reloaded with the new value in place.
            config->setInt("light_shadowtype", i);
            ResourceManager::create()->reloadShaders();
        }
    }

    // A box flips when the GUI draws it, after this function: the state a
    // release asks for is the opposite of what it shows now.
    if (g_specular->wasReleased()) {
        config->setBool("light_specular", !g_specular->checked);
        ResourceManager::create()->reloadShaders();
    }
    if (g_bloom->wasReleased())
        config->setBool("effect_hdr", !g_bloom->checked);
    if (g_wireframe->wasReleased())
        config->setBool("debug_wireframe", !g_wireframe->checked);

    // A frame time of 16 gives 1000 / 16 = 62. A result of 0 means there is no figure, and the
    // label is left alone.
    if (const int rate = frameRate(ws->frameTime))
        g_fpsLabel->setText("FPS: " + intToString(rate));

    if (g_exit->isDown())
        Engine::get()->running = false;

    // Tests whether the key is held, not newly pressed, so the water moves on every update and its
    // speed follows the frame rate. With both keys held the two steps cancel out.
    if (ws->keys[kKeyZ])
        moveWater(1);
    if (ws->keys[kKeyX])
        moveWater(-1);

    // Reacts to the press alone, so holding the key does not request a screenshot every frame.
    if (ws->keyWentDown(kKeyF12))
        Engine::get()->requestScreenshot();
}

} // namespace QELDemo

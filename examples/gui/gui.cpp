// gui: the skinned widgets (data/textures/gui: the skin images and the
// font) over a small scene. A window that the left button drags holds a
// button, two check boxes, three option buttons and labels, each wired to
// a callback that changes the scene: the torus spins or not, the light is
// bright or dim, the option picks the torus's material, the button sets
// the torus upright again and counts its clicks. Every callback also says
// what it did in qel_log.txt.
//
// The pointer stays free here (no mouse-look). Escape ends. Given a
// number, the example ends after that many frames and saves the last one
// as a screenshot.
#include <qel.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

constexpr int kKeyEscape = 0x1B;
int g_framesLeft = 0;
ObjectMesh* g_torus = nullptr;
LightOmni* g_light = nullptr;
float g_angle = 0;
int g_clicks = 0;

WidgetLabel* g_clicksLabel = nullptr;
WidgetCheckBox* g_spin = nullptr;
WidgetCheckBox* g_bright = nullptr;
WidgetCheckBox* g_materials[3] = {};
const char* const kMaterialNames[3] = {"wood.qmtr", "marble.qmtr", "brick.qmtr"};

// Widgets are polled: while the engine calls update, each says what the
// pointer did to it this frame. This table turns a release of the left
// button over a widget into a call of its function.
struct Callback {
    Widget* widget;
    void (*onRelease)();
};
std::vector<Callback> g_callbacks;

void onRelease(Widget* widget, void (*callback)())
{
    g_callbacks.push_back({widget, callback});
}

// A check box flips when the GUI draws it, after update: what it shows
// during the callback is the state it is leaving.
void spinChanged()
{
    logMessage(std::string("gui: spin ") + (g_spin->checked ? "off" : "on"));
}

void brightChanged()
{
    const bool bright = !g_bright->checked;
    g_light->color = bright ? Vec3(1.3f, 1.25f, 1.1f) : Vec3(0.45f, 0.45f, 0.5f);
    logMessage(std::string("gui: light ") + (bright ? "bright" : "dim"));
}

// An option button releases into the checked one of its group.
template <int Index>
void materialChosen()
{
    g_torus->setMaterial(kMaterialNames[Index], "*");
    logMessage(std::string("gui: material ") + kMaterialNames[Index]);
}

void resetClicked()
{
    g_angle = 0;
    ++g_clicks;
    g_clicksLabel->setText("clicks: " + std::to_string(g_clicks));
    logMessage("gui: reset clicked " + std::to_string(g_clicks) + " times");
}

template <typename W>
W* add(Widget* parent, W* child, int x, int y)
{
    parent->addChild(child);
    child->setPosition(x, y);
    return child;
}

void buildGui()
{
    GUISystem* gui = GUISystem::create("data/textures/gui");

    // A window shows its children with it; widgets start hidden.
    WidgetWindow* window = new WidgetWindow();
    window->setSize(300, 210);
    window->setPosition(20, 20);
    window->setVisible(true);
    gui->widgets.push_back(window);

    add(window, new WidgetLabel("Torus"), 15, 12);
    g_spin = add(window, new WidgetCheckBox("spin"), 20, 50);
    g_spin->checked = true;
    onRelease(g_spin, spinChanged);
    g_bright = add(window, new WidgetCheckBox("bright light"), 20, 80);
    g_bright->checked = true;
    onRelease(g_bright, brightChanged);

    // Option buttons: check boxes in a group, of which one stays checked.
    WidgetRadioGroup* group = add(window, new WidgetRadioGroup(), 180, 50);
    void (*const chosen[3])() = {materialChosen<0>, materialChosen<1>, materialChosen<2>};
    const char* const labels[3] = {"wood", "marble", "brick"};
    for (int i = 0; i < 3; ++i) {
        g_materials[i] = new WidgetCheckBox(labels[i]);
        group->addOption(g_materials[i]);
        g_materials[i]->setPosition(0, 30 * i);
        onRelease(g_materials[i], chosen[i]);
    }
    g_materials[0]->checked = true;

    WidgetButton* reset = add(window, new WidgetButton("Reset"), 20, 150);
    reset->setSize(110, 34);
    onRelease(reset, resetClicked);
    g_clicksLabel = add(window, new WidgetLabel("clicks: 0"), 150, 160);
}

void update()
{
    for (const Callback& callback : g_callbacks)
        if (callback.widget->wasReleased())
            callback.onRelease();

    WindowSystem* window = WindowSystem::get();
    if (g_spin->checked)
        g_angle += 0.04f * static_cast<float>(window->frameTime);
    g_torus->setTransform(translationMatrix(Vec3(-14, 10, 6)) * rotationMatrix(g_angle, Vec3(0, 1, 0)) *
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
    floor->setMaterial("tiles.qmtr", "*");
    floor->setTransform(translationMatrix(Vec3(0, -2.5f, 0)) * scaleMatrix(Vec3(6, 0.5f, 6)));
    renderer->objects.push_back(floor);
    g_torus = new ObjectMesh("torus.qmdl");
    g_torus->setMaterial(kMaterialNames[0], "*");
    renderer->objects.push_back(g_torus);

    g_light = new LightOmni();
    g_light->position = Vec3(20, 40, -20);
    g_light->color = Vec3(1.3f, 1.25f, 1.1f);
    g_light->radius = 120;
    renderer->lights.push_back(g_light);
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.25f);

    CameraFree* camera = new CameraFree();
    camera->setPosition(Vec3(0, 20, -38));
    camera->pitch = -14;
    camera->createBody(Vec3(2, 2, 2), 1);
    delete renderer->camera;
    renderer->camera = camera;

    buildGui();
    glClearColor(0.1f, 0.12f, 0.18f, 1);
    engine->updateCallback = update;
    engine->updateEnabled = true;
    engine->run();

    for (Object* object : renderer->objects)
        delete object;
    delete g_light;
    renderer->objects.clear();
    renderer->lights.clear();
    engine->destroy();
    delete engine;
    return 0;
}

// import: models brought in from other formats. At build time qel-import
// turned models/arch.obj (with its .mtl and texture) and models/crystal.gltf
// (scaled by 5 with --scale) into the engine's files: data/meshes/*.qmdl,
// a material list per model (*.qmtrlst: a material for each subset) and
// materials and textures of their own (see examples/CMakeLists.txt). This
// program only loads them: a gateway, with a crystal turning under it.
//
// The mouse and W A S D move the camera, Escape ends; the log lists each
// model's subsets and their materials. Given a number, the example ends
// after that many frames and saves the last one as a screenshot.
#include <qel.h>

#include <cstdlib>
#include <string>

using namespace QELEngine;

namespace {

constexpr int kKeyEscape = 0x1B;
int g_framesLeft = 0;
ObjectMesh* g_crystal = nullptr;

// An imported model with the materials qel-import chose for its subsets.
ObjectMesh* addImported(const std::string& name)
{
    ObjectMesh* object = new ObjectMesh(name + ".qmdl");
    object->setMaterialList(name + ".qmtrlst");
    for (size_t i = 0; i < object->model->subsets.size(); ++i) {
        const Material* material = object->materials[i];
        logMessage("import: " + name + " subset '" + object->model->subsets[i].name + "' has " +
                   std::to_string(material ? material->passes.size() : 0) + " material passes");
    }
    Renderer::get()->objects.push_back(object);
    return object;
}

void update()
{
    WindowSystem* window = WindowSystem::get();
    const float angle = static_cast<float>(window->frameTick % 6000) * 0.06f;
    g_crystal->setTransform(translationMatrix(Vec3(0, 15, 0)) * rotationMatrix(angle, Vec3(0, 1, 0)));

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
    floor->setTransform(translationMatrix(Vec3(0, -3.5f, 0)) * scaleMatrix(Vec3(7, 0.5f, 7)));
    renderer->objects.push_back(floor);

    addImported("arch");
    g_crystal = addImported("crystal");

    LightOmni* light = new LightOmni();
    light->position = Vec3(-30, 45, -35);
    light->radius = 150;
    renderer->lights.push_back(light);
    renderer->ambientColor = Vec3(0.25f, 0.25f, 0.3f);

    CameraFree* camera = new CameraFree();
    camera->setPosition(Vec3(-22, 26, -58));
    camera->yaw = 18;
    camera->pitch = -12;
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

/*
 * Starts the engine on a small scene, draws single frames and hands them back as images. SetUp()
 * puts the data links and the settings file into the working directory before it creates the
 * engine and then the renderer; the other helpers need that renderer. Objects and lights are
 * appended to the renderer's lists, and frame() runs the engine once and reads the back buffer.
 * SteppedClock replaces the tick source independently of the scene.
 */
#include "support/render_scene.h"

#include "core/config.h"
#include "core/engine.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "scene/resource_manager.h"
#include "gl/gl.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "support/content_support.h"
#include "support/scene_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace QELEngine;

namespace QELTest {

FixedCamera::FixedCamera(const Vec3& eye, const Vec3& target)
{
    // The direction is worked out once, and target must differ from eye for it to have a length.
    position = eye;
    direction = normalize(target - eye);
}

Image readWindow()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    Image image;
    image.width = viewport[2];
    image.height = viewport[3];
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    glReadBuffer(GL_BACK);
    // The default alignment of 4 would pad rows whose byte length is not a multiple of 4, while
    // Image expects them packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

void RenderTest::SetUp()
{
    QEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(linkEngineData(QEL_SOURCE_DIR));
    // The settings a test switches must exist: writing a missing key does nothing.
    std::ofstream("qel_conf.txt") << windowConfig(400, 300) << extraConfig()
                                  << "light_specular = 1\neffect_hdr = 0\ndebug_wireframe = 0\n"
                                  << "light_shadowtype = 1\nlight_shadowsize = 512\n";
    Engine::create();
    renderer = Renderer::create();
    look(Vec3(0, 60, -120), Vec3(0, 0, 0));
}

void RenderTest::TearDown()
{
    // TearDown() also runs after a skipped or failed SetUp(); the renderer is then still null and
    // GL is left alone.
    if (haveDisplay() && renderer)
        EXPECT_NO_GL_ERROR();
}

void RenderTest::look(const Vec3& eye, const Vec3& target)
{
    // The old camera is destroyed here, so a pointer kept to it is no longer valid.
    delete renderer->camera;
    renderer->camera = new FixedCamera(eye, target);
}

ObjectMesh* RenderTest::addObject(const std::string& model, const std::string& material, const Vec3& position)
{
    ObjectMesh* object = new ObjectMesh(model);
    object->setMaterial(material, "*");
    object->setTransform(translationMatrix(position));
    renderer->objects.push_back(object);
    return object;
}

LightOmni* RenderTest::addOmniLight(const Vec3& position, float radius)
{
    LightOmni* light = new LightOmni();
    light->position = position;
    light->radius = radius;
    renderer->lights.push_back(light);
    return light;
}

Image RenderTest::frame()
{
    Engine::get()->frame();
    return readWindow();
}

bool RenderTest::screenPoint(const Vec3& world, int& x, int& y) const
{
    Mat4 projection, view;
    renderer->camera->getProjectionMatrix(projection);
    renderer->camera->getViewMatrix(view);
    const Mat4 clip = projection * view;
    float c[4];
    // The matrix is stored by columns, so row r has its elements 4 apart.
    for (int r = 0; r < 4; ++r)
        c[r] = clip[r] * world.x + clip[r + 4] * world.y + clip[r + 8] * world.z + clip[r + 12];
    // Dividing by a negative w would mirror a point behind the camera into the picture; x and y
    // stay unset here.
    if (c[3] <= 0)
        return false;
    const WindowSystem* ws = WindowSystem::get();
    // Clip space spans -1 to 1 with y upwards: in a 400 x 300 window (0.5, 0.5) becomes x = 300, y
    // = 75.
    x = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * ws->width);
    y = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * ws->height);
    return x >= 0 && y >= 0 && x < ws->width && y < ws->height;
}

void RenderTest::setSetting(const std::string& key, int value)
{
    Config::get()->setInt(key, value);
    ResourceManager::create()->reloadShaders();
}

namespace {
// The tick source is a plain function without arguments, so its time is global and only one
// SteppedClock can be in use at a time.
unsigned g_clockNow = 0;
win32::DWORD steppedTicks()
{
    return g_clockNow;
}
} // namespace

SteppedClock::SteppedClock(unsigned startMs)
{
    // The time is set before the source is installed, so the first reading is already startMs.
    g_clockNow = startMs;
    win32::setTickSource(steppedTicks);
}

SteppedClock::~SteppedClock()
{
    win32::setTickSource(nullptr);
}

void SteppedClock::advance(unsigned ms)
{
    g_clockNow += ms;
}

} // namespace QELTest

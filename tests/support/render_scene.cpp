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
    position = eye;
    direction = normalize(target - eye);
}

float Image::brightness(int x, int y) const
{
    const unsigned char* p = at(x, y);
    return (p[0] + p[1] + p[2]) / 3.0f;
}

float Image::meanBrightness(int x, int y, int half) const
{
    float sum = 0;
    int n = 0;
    for (int j = y - half; j <= y + half; ++j)
        for (int i = x - half; i <= x + half; ++i)
            if (i >= 0 && j >= 0 && i < width && j < height) {
                sum += brightness(i, j);
                ++n;
            }
    return n ? sum / n : 0;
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
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

void savePng(const Image& image, const std::string& path)
{
    const std::string ppm = path + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << image.width << " " << image.height << "\n255\n";
        for (int y = 0; y < image.height; ++y)
            out.write(reinterpret_cast<const char*>(image.at(0, y)), image.width * 3);
    }
    const int code = shell("convert '" + ppm + "' '" + path + "'");
    std::remove(ppm.c_str());
    EXPECT_EQ(code, 0) << "could not write " << path;
}

Image loadPng(const std::string& path)
{
    Image image;
    const std::string ppm = "loaded_image.ppm"; // in the test's own directory
    if (shell("convert '" + path + "' -depth 8 'ppm:" + ppm + "'") != 0) {
        ADD_FAILURE() << "could not read " << path;
        return image;
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    // Rows are kept bottom-up, as GL reads them back.
    for (int y = image.height - 1; y >= 0; --y)
        in.read(reinterpret_cast<char*>(&image.rgb[static_cast<size_t>(y) * image.width * 3]), image.width * 3);
    std::remove(ppm.c_str());
    if (magic != "P6" || maxValue != 255 || !in)
        ADD_FAILURE() << "could not read " << path;
    return image;
}

double differingShare(const Image& a, const Image& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height)
        return 1.0;
    size_t differing = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.rgb[i + k]) - int(b.rgb[i + k])) > tolerance) {
                ++differing;
                break;
            }
    return static_cast<double>(differing) / (a.rgb.size() / 3);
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
    if (haveDisplay() && renderer)
        EXPECT_NO_GL_ERROR();
}

void RenderTest::look(const Vec3& eye, const Vec3& target)
{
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
    for (int r = 0; r < 4; ++r)
        c[r] = clip[r] * world.x + clip[r + 4] * world.y + clip[r + 8] * world.z + clip[r + 12];
    if (c[3] <= 0)
        return false;
    const WindowSystem* ws = WindowSystem::get();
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
unsigned g_clockNow = 0;
win32::DWORD steppedTicks()
{
    return g_clockNow;
}
} // namespace

SteppedClock::SteppedClock(unsigned startMs)
{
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

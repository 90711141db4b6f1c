#include "support/render_scene.h"

#include "core/engine.h"
#include "gl/gl.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "support/content_support.h"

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
    std::string ppm;
    if (shell("convert '" + path + "' -depth 8 ppm:-", &ppm) != 0 || ppm.compare(0, 2, "P6") != 0) {
        ADD_FAILURE() << "could not read " << path;
        return image;
    }
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = image.height - 1; y >= 0; --y)
        in.read(reinterpret_cast<char*>(&image.rgb[static_cast<size_t>(y) * image.width * 3]), image.width * 3);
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

void writeLitMaterial(const TempDir& dir, const std::string& name, const std::string& colour, bool blended,
                      bool ambient, const std::string& specular)
{
    makeImage("-size 4x4 'xc:" + colour + "'", (blended ? "PNG32:data/textures/" : "PNG24:data/textures/") + name + ".png");
    if (!fs::exists("data/textures/flat.png"))
        makeImage("-size 4x4 xc:gray50", "PNG24:data/textures/flat.png");
    const std::string texture = name + ".png";
    std::ostringstream m;
    if (ambient) {
        m << "pass Ambient\n{\nshader = lit_ambient.glsl\nsampler2D diffuseMap = " << texture
          << "\nmat4 world = scene::world\nvec3 ambientColor = scene::light_color\n";
        if (blended)
            m << "blending = SRC_ALPHA ONE_MINUS_SRC_ALPHA\n";
        m << "}\n";
    }
    const char* kinds[3][2] = {{"LightOmni", "lit_omni.glsl"}, {"LightSpot", "lit_spot.glsl"},
                               {"LightDirect", "lit_direct.glsl"}};
    for (int k = 0; k < 3; ++k) {
        m << "pass " << kinds[k][0] << "\n{\nshader = " << kinds[k][1] << "\nsampler2D diffuseMap = " << texture
          << "\nsampler2D normalMap = normal_map() flat.png\n";
        if (k == 0)
            m << "samplerCube shadowMap = scene::shadow_map\n";
        if (k == 1)
            m << "sampler2D shadowMap = scene::shadow_map\nsampler2D spotMap = scene::spot_map\n"
                 "mat4 spotTransform = scene::spot_transform\n";
        m << "mat4 world = scene::world\nvec3 lightPosition = scene::light_position\n"
             "vec3 lightDirection = scene::light_direction\nvec3 lightColor = scene::light_color\n"
             "float lightInvRadius = scene::light_iradius\nvec3 viewPosition = scene::view_position\n"
             "vec3 specularColor = "
          << specular << "\nfloat specularPower = 24\n}\n";
    }
    dir.write("data/materials/" + name + ".qmtr", m.str());
}

void writeFloorModel(const TempDir& dir, const std::string& name, float size, int cells)
{
    std::ostringstream m;
    const int n = cells + 1;
    m << "floor_model\nnum_subsets 1\nsubset floor\nnum_vertices " << n * n << "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = -size / 2 + size * i / cells, z = -size / 2 + size * j / cells;
            m << x << " 0 " << z << " 0 1 0 " << x / 10 << " " << z / 10 << "\n";
        }
    m << "num_faces " << cells * cells * 2 << "\n";
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int a = j * n + i, b = (j + 1) * n + i, c = (j + 1) * n + i + 1, d = j * n + i + 1;
            m << a << " " << b << " " << c << "\n" << a << " " << c << " " << d << "\n";
        }
    dir.write("data/meshes/" + name, m.str());
}

void RenderTest::SetUp()
{
    QEL_REQUIRE_DISPLAY();
    const fs::path data = fs::path(QEL_SOURCE_DIR) / "data";
    fs::create_directories("data/materials");
    fs::create_directories("data/meshes");
    fs::create_directories("data/textures");
    fs::create_symlink(data / "shaders", "data/shaders");
    fs::create_symlink(data / "materials" / "engine_materials", "data/materials/engine_materials");
    for (const char* model : {"sphere.qmdl", "cube.qmdl", "torus.qmdl"})
        fs::create_symlink(data / "meshes" / model, fs::path("data/meshes") / model);
    std::ofstream("qel_conf.txt") << windowConfig(400, 300) << extraConfig();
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

} // namespace QELTest

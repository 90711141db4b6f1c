// Shadow maps of every size: what the renderer draws on the real driver with
// coarse and fine maps, lights whose maps differ in size from the one the
// renderer started with, and the checks on the two shadow settings.
#include "core/config.h"
#include "core/engine.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "gl/texture.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "support/demo_support.h"
#include "support/render_scene.h"
#include "support/scene_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace QELEngine;
using QELTest::Image;
using QELTest::RenderTest;

namespace {

const int kSizes[] = {64, 128, 512, 2048};

class ShadowSizeTest : public RenderTest {
protected:
    std::string extraConfig() const override { return "light_shadowtype = 1\nlight_shadowsize = 512\n"; }

    float brightnessAt(const Image& image, const Vec3& world)
    {
        int x = 0, y = 0;
        EXPECT_TRUE(screenPoint(world, x, y)) << world.x << " " << world.y << " " << world.z;
        return image.brightness(x, y);
    }

    // The only light of the scene, its map made at `size`: a point light,
    // or a spot light shining along `direction` when that is not zero.
    Light* replaceLight(int size, const Vec3& position, const Vec3& direction = Vec3())
    {
        for (Light* light : renderer->lights)
            delete light;
        renderer->lights.clear();
        renderer->shadowMap = renderer->spotMap = nullptr; // they were the last light's
        Config::get()->setInt("light_shadowsize", size);
        if (direction.x == 0 && direction.y == 0 && direction.z == 0) {
            LightOmni* light = addOmniLight(position, 200);
            EXPECT_EQ(light->shadowMap->width, size);
            return light;
        }
        LightSpot* spot = new LightSpot();
        spot->position = position;
        spot->direction = normalize(direction);
        spot->angle = 120;
        EXPECT_EQ(spot->shadowMap->width, size);
        renderer->lights.push_back(spot);
        return spot;
    }

    void TearDown() override
    {
        RenderTest::TearDown();
        if (!renderer)
            return;
        for (Light* light : renderer->lights)
            delete light;
        renderer->lights.clear();
        renderer->shadowMap = renderer->spotMap = nullptr;
    }

    // Keeps a frame for looking at when QEL_SHADOW_PICTURES names a directory.
    static void keep(const Image& image, const std::string& name)
    {
        if (const char* dir = std::getenv("QEL_SHADOW_PICTURES"))
            QELTest::savePng(image, std::string(dir) + "/" + name + ".png");
    }
};

// Lights made after the size setting changed carry maps of the new size;
// they throw shadows beside a light of the old size, in the same frame.
TEST_F(ShadowSizeTest, LightsWithMapsOfDifferentSizesAllThrowShadows)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0 0 0"));
    ASSERT_TRUE(QELTest::writeLitMaterial("red", "rgb(200,60,50)"));
    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 200, 4));
    addObject("floor.qmdl", "white.qmtr", Vec3());
    addObject("cube.qmdl", "red.qmtr", Vec3(0, 5, 0));
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    look(Vec3(0, 90, -60), Vec3(0, 0, 0));
    // The first light throws the cube's shadow towards -x, the second towards +x.
    addOmniLight(Vec3(30, 30, 0), 200)->color = Vec3(0.5f, 0.5f, 0.5f);
    for (int size : {128, 1024}) {
        Config::get()->setInt("light_shadowsize", size);
        LightOmni* late = addOmniLight(Vec3(-30, 30, 0), 200);
        late->color = Vec3(0.5f, 0.5f, 0.5f);
        ASSERT_EQ(late->shadowMap->width, size);
        setSetting("light_shadowtype", 0);
        const Image plain = frame();
        setSetting("light_shadowtype", 1);
        frame();
        const Image image = frame();
        keep(image, "two_lights_" + std::to_string(size));
        // In each shadow only the other light reaches the floor.
        const Vec3 first(-12, 0, 0), second(12, 0, 0);
        EXPECT_LT(brightnessAt(image, first), brightnessAt(plain, first) - 40)
            << "the 512 light's shadow, beside a " << size << " light";
        EXPECT_LT(brightnessAt(image, second), brightnessAt(plain, second) - 40) << "the " << size << " light's shadow";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        renderer->lights.pop_back();
        renderer->shadowMap = nullptr; // it may be the late light's
        delete late;
    }
}

// The settings read at start-up: each value in a process of its own, with
// the engine and the driver behind it.
struct SettingCase {
    const char* name;
    const char* line;    // configuration line(s)
    const char* message; // "" when the renderer and lights are made
    int size;            // the maps' size when they are made
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShadowSettingTest : public testing::TestWithParam<SettingCase> {};

const char* const kRange = "it must be a whole number from 16 to 4096";

const SettingCase kSettingCases[] = {
    {"SizeMissing", "light_shadowtype = 1\n", "light_shadowsize is missing from the configuration; ", 0},
    {"SizeNotANumber", "light_shadowtype = 1\nlight_shadowsize = big\n", "light_shadowsize is 'big'; ", 0},
    {"SizeWithUnit", "light_shadowtype = 1\nlight_shadowsize = 512px\n", "light_shadowsize is '512px'; ", 0},
    {"SizeNegative", "light_shadowtype = 1\nlight_shadowsize = -512\n", "light_shadowsize is '-512'; ", 0},
    {"SizeZero", "light_shadowtype = 1\nlight_shadowsize = 0\n", "light_shadowsize is '0'; ", 0},
    {"SizeTwo", "light_shadowtype = 1\nlight_shadowsize = 2\n", "light_shadowsize is '2'; ", 0},
    {"SizeFifteen", "light_shadowtype = 1\nlight_shadowsize = 15\n", "light_shadowsize is '15'; ", 0},
    {"SizeSixteen", "light_shadowtype = 1\nlight_shadowsize = 16\n", "", 16},
    {"SizeLargest", "light_shadowtype = 1\nlight_shadowsize = 4096\n", "", 4096},
    {"SizeOverLargest", "light_shadowtype = 1\nlight_shadowsize = 4097\n", "light_shadowsize is '4097'; ", 0},
    {"Size8191", "light_shadowtype = 1\nlight_shadowsize = 8191\n", "light_shadowsize is '8191'; ", 0},
    {"Size40000", "light_shadowtype = 1\nlight_shadowsize = 40000\n", "light_shadowsize is '40000'; ", 0},
    {"Size99999", "light_shadowtype = 1\nlight_shadowsize = 99999\n", "light_shadowsize is '99999'; ", 0},
    {"SizeIntMax", "light_shadowtype = 1\nlight_shadowsize = 2147483647\n", "light_shadowsize is '2147483647'; ", 0},
    {"SizeBeyondLong", "light_shadowtype = 1\nlight_shadowsize = 99999999999999999999\n",
     "light_shadowsize is '99999999999999999999'; ", 0},
    // The shadow type: missing reads as none; anything but 0 to 3 is refused.
    {"TypeMissing", "light_shadowsize = 256\n", "", 256},
    {"TypeThree", "light_shadowtype = 3\nlight_shadowsize = 256\n", "", 256},
    {"TypeFour", "light_shadowtype = 4\nlight_shadowsize = 256\n", "light_shadowtype is '4'; it must be 0, 1, 2 or 3", 0},
    {"TypeMinusOne", "light_shadowtype = -1\nlight_shadowsize = 256\n", "light_shadowtype is '-1'; it must be 0, 1, 2 or 3", 0},
    {"TypeNotANumber", "light_shadowtype = pcf\nlight_shadowsize = 256\n", "light_shadowtype is 'pcf'; it must be 0, 1, 2 or 3", 0},
};

TEST_P(ShadowSettingTest, AreCheckedWhereTheyAreRead)
{
    QEL_REQUIRE_DISPLAY();
    const SettingCase& c = GetParam();
    QELTest::TempDir dir;
    ASSERT_TRUE(QELTest::linkEngineData(QEL_SOURCE_DIR));
    QELTest::startEngine(c.line);
    GLint cube = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &cube);
    if (cube < 4096)
        GTEST_SKIP() << "the driver's cube maps stop at " << cube;

    const bool sizeCase = std::string(c.message).rfind("light_shadowsize", 0) == 0;
    auto expected = [&](const std::string& operation) {
        return *c.message ? operation + " error: " + c.message + (sizeCase ? kRange : "") : std::string();
    };
    EXPECT_EQ(QELTest::fatalErrorOf([] { Renderer::create(); }), expected("Renderer::create()"));
    if (sizeCase) {
        // The lights read the size for their own maps.
        EXPECT_EQ(QELTest::fatalErrorOf([] { delete new LightOmni(); }), expected("LightOmni::LightOmni()"));
        EXPECT_EQ(QELTest::fatalErrorOf([] { delete new LightSpot(); }), expected("LightSpot::LightSpot()"));
    }
    if (*c.message)
        return;
    Renderer* renderer = Renderer::get();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->shadowFbo->width, c.size);
    LightOmni omni;
    LightSpot spot;
    EXPECT_EQ(omni.shadowMap->width, c.size);
    EXPECT_EQ(spot.shadowMap->width, c.size);
    renderer->lights = {&omni, &spot};
    Engine::get()->frame();
    renderer->lights.clear();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Values, ShadowSettingTest, testing::ValuesIn(kSettingCases),
                         [](const testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

// The whole way out for a value that once ended the program with an
// uncaught exception: the message in the log and the error box, exit code 1.
TEST(ShadowSettingDemo, AnImpossibleSizeEndsTheRunThroughTheErrorBox)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::DemoRun::Options options;
    options.width = 320;
    options.height = 240;
    options.settings = {"light_shadowsize = 99999"};
    QELTest::DemoRun demo(options);
    ASSERT_TRUE(demo.start());
    ASSERT_TRUE(QELTest::dismissErrorBox(60)) << "no error box";
    const QELTest::ProcessResult result = demo.finish(30);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    const std::string message = std::string("Renderer::create() error: light_shadowsize is '99999'; ") + kRange;
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    const std::vector<std::string> log = demo.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), message);
}

} // namespace

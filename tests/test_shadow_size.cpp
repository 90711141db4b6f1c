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
#ifndef _WIN32
#include "support/demo_support.h"
#endif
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

    // A red cube of edge 10 on a white floor 200 across, in dim ambient light.
    bool addCubeOnFloor()
    {
        if (!QELTest::writeLitMaterial("white", "white", false, true, "0 0 0") ||
            !QELTest::writeLitMaterial("red", "rgb(200,60,50)") || !QELTest::writeFloorModel("floor.qmdl", 200, 4))
            return false;
        addObject("floor.qmdl", "white.qmtr", Vec3());
        addObject("cube.qmdl", "red.qmtr", Vec3(0, 5, 0));
        renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
        return true;
    }

    // Keeps a frame for looking at when QEL_SHADOW_PICTURES names a directory.
    static void keep(const Image& image, const std::string& name)
    {
        if (const char* dir = std::getenv("QEL_SHADOW_PICTURES"))
            QELTest::savePng(image, std::string(dir) + "/" + name + ".png");
    }
};

// A floor with nothing on it shadows nothing: every pixel must be as bright
// as without shadows, at every map size and filter, out to where the light
// grazes the floor. Self-shadowing stripes (acne) are dark pixels here.
TEST_F(ShadowSizeTest, AnOpenFloorIsFreeOfAcneAtEveryMapSize)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0 0 0"));
    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 200, 4));
    addObject("floor.qmdl", "white.qmtr", Vec3());
    renderer->ambientColor = Vec3(0.1f, 0.1f, 0.1f);
    look(Vec3(0, 50, -110), Vec3(0, 0, 10));
    // High over the floor, and low, where it meets the floor at a slant;
    // point lights and spot lights.
    struct Placement {
        const char* name;
        Vec3 position, direction;
    } const placements[] = {
        {"high point", {0, 30, 0}, {}},
        {"low point", {10, 8, 20}, {}},
        {"high spot", {0, 30, 0}, {0.1f, -1, 0.3f}}, // not straight down: its view looks up along +y
        {"low spot", {10, 8, 20}, {0, -1, -2}},
    };
    for (const Placement& at : placements) {
        for (int size : kSizes) {
            replaceLight(size, at.position, at.direction);
            setSetting("light_shadowtype", 0);
            const Image plain = frame();
            const std::string name = std::string(at.name) + " " + std::to_string(size);
            keep(plain, name + " 0");
            int lit = 0;
            for (int y = 0; y < plain.height; ++y)
                for (int x = 0; x < plain.width; ++x)
                    lit += plain.brightness(x, y) > 30;
            ASSERT_GT(lit, plain.width * plain.height / 20) << name << ": the light must reach much of the floor";
            for (int type = 1; type <= 3; ++type) {
                setSetting("light_shadowtype", type);
                const Image shadowed = frame();
                keep(shadowed, name + " " + std::to_string(type));
                // Two levels: what rounding alone can make of a factor just below 1.
                int dark = 0;
                for (int y = 0; y < plain.height; ++y)
                    for (int x = 0; x < plain.width; ++x)
                        dark += shadowed.brightness(x, y) < plain.brightness(x, y) - 2;
                EXPECT_EQ(dark, 0) << name << ", shadow type " << type;
            }
        }
    }
}

// The filtered edge of a shadow is a few texels wide: as wide on the floor
// as those texels are, so it narrows as the map grows finer, and a hard
// edge (no filtering) stays a single step at every size.
TEST_F(ShadowSizeTest, TheFilteredShadowEdgeWidensWithTheTexel)
{
    ASSERT_TRUE(addCubeOnFloor());
    // Close above the side edge of the shadow, which runs along z.
    look(Vec3(8, 12, -24), Vec3(7, 0, -14));
    // Width on the floor, in world units, of the part of the row z = -14
    // that is neither shadow nor light.
    auto rampWidth = [this](const Image& image, const std::string& what) {
        const float step = 0.02f;
        const float dark = brightnessAt(image, {1, 0, -14}), light = brightnessAt(image, {13, 0, -14});
        EXPECT_GT(light - dark, 60) << what;
        int between = 0;
        for (float x = 1; x <= 13; x += step) {
            const float b = brightnessAt(image, {x, 0, -14});
            between += b > dark + 0.1f * (light - dark) && b < light - 0.1f * (light - dark);
        }
        return between * step;
    };
    for (int type = 1; type <= 3; ++type) {
        setSetting("light_shadowtype", type);
        std::vector<float> widths;
        for (int size : kSizes) {
            replaceLight(size, Vec3(0, 30, 30));
            const Image image = frame();
            keep(image, "edge_" + std::to_string(size) + "_" + std::to_string(type));
            widths.push_back(rampWidth(image, "size " + std::to_string(size) + ", type " + std::to_string(type)));
        }
        // From the light to the edge is about 53 units: a texel of the
        // 64 map spans 1.7 units there, one of the 2048 map 0.05.
        if (type == 1) {
            for (size_t i = 0; i < widths.size(); ++i)
                EXPECT_LT(widths[i], 0.35f) << "a hard edge at size " << kSizes[i];
            continue;
        }
        for (size_t i = 0; i + 1 < widths.size(); ++i) {
            const std::string what = "type " + std::to_string(type) + ": sizes " + std::to_string(kSizes[i]) + " and " +
                                     std::to_string(kSizes[i + 1]) + " give widths " + std::to_string(widths[i]) +
                                     " and " + std::to_string(widths[i + 1]);
            EXPECT_GT(widths[i], widths[i + 1]) << what;
            // In proportion to the texel where the window's pixels (about
            // 0.05 units here) can show it.
            if (widths[i + 1] >= 0.2f) {
                const float ratio = static_cast<float>(kSizes[i + 1]) / kSizes[i];
                EXPECT_GT(widths[i], widths[i + 1] * std::min(ratio, 4.0f) * 0.6f) << what;
            }
        }
        // At least about a texel of the coarsest map, wide enough to see.
        EXPECT_GT(widths[0], 0.5f * (type - 1)) << "type " << type;
    }
}

// Lights made after the size setting changed carry maps of the new size;
// they throw shadows beside a light of the old size, in the same frame.
TEST_F(ShadowSizeTest, LightsWithMapsOfDifferentSizesAllThrowShadows)
{
    ASSERT_TRUE(addCubeOnFloor());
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
    std::string line;    // configuration line(s)
    std::string message; // "" when the renderer and lights are made
    int size;            // the maps' size when they are made
    const char* note = ""; // what the message adds after the range
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShadowSettingTest : public testing::TestWithParam<SettingCase> {};

const char* const kRange = "it must be a whole number from 16 to 4096";

const SettingCase kSettingCases[] = {
    {"SizeMissing", "light_shadowtype = 1\n", "light_shadowsize is missing from the configuration; ", 0},
    {"SizeWithoutSpaces", "light_shadowtype = 1\nlight_shadowsize=512\n",
     "light_shadowsize is missing from the configuration; ", 0,
     // line 7: after the five window lines
     " (line 7, 'light_shadowsize=512', was ignored: its key, separator and value must be separated by spaces)"},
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
    // Control bytes are spelled out, long values cut.
    {"TypeWithNul", std::string("light_shadowtype = 1\0" "2\nlight_shadowsize = 256\n", 46),
     "light_shadowtype is '1\\x002'; it must be 0, 1, 2 or 3", 0},
    {"SizeHuge", "light_shadowtype = 1\nlight_shadowsize = " + std::string(1000, '5') + "\n",
     "light_shadowsize is '" + std::string(120, '5') + "...'; ", 0},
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

    const bool sizeCase = c.message.rfind("light_shadowsize", 0) == 0;
    auto expected = [&](const std::string& operation) {
        return !c.message.empty() ? operation + " error: " + c.message + (sizeCase ? kRange : "") + c.note
                                  : std::string();
    };
    EXPECT_EQ(QELTest::fatalErrorOf([] { Renderer::create(); }), expected("Renderer::create()"));
    if (sizeCase) {
        // The lights read the size for their own maps.
        EXPECT_EQ(QELTest::fatalErrorOf([] { delete new LightOmni(); }), expected("LightOmni::LightOmni()"));
        EXPECT_EQ(QELTest::fatalErrorOf([] { delete new LightSpot(); }), expected("LightSpot::LightSpot()"));
    }
    if (!c.message.empty())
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

#ifndef _WIN32 // Not on Windows: drives the demo as a POSIX child and dismisses its box through X.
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
#endif

} // namespace

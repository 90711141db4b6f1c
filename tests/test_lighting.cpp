// What the frame puts on the screen, read back from the real driver: light
// and its reach, shadows in each filtering mode, the translucent split,
// light visibility, the wireframe overlay, water, bloom and particles.
#include "core/config.h"
#include "gl/gl.h"
#include "gl/texture.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/particle_system.h"
#include "support/render_scene.h"
#include "support/scene_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace QELEngine;
using QELTest::Image;
using QELTest::RenderTest;

namespace {

class LightingTest : public RenderTest {
protected:
    // Mean brightness of the window around the point where `world` shows.
    float at(const Image& image, const Vec3& world, int half = 1)
    {
        int x = 0, y = 0;
        EXPECT_TRUE(screenPoint(world, x, y)) << world.x << " " << world.y << " " << world.z;
        return image.meanBrightness(x, y, half);
    }

    // A white floor, a red cube on it at the origin and a light above and
    // behind the cube, which throws its shadow towards the camera.
    void shadowScene()
    {
        ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0 0 0"));
        ASSERT_TRUE(QELTest::writeLitMaterial("red", "rgb(200,60,50)"));
        ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 200, 4));
        addObject("floor.qmdl", "white.qmtr", Vec3());
        addObject("cube.qmdl", "red.qmtr", Vec3(0, 5, 0));
        addOmniLight(Vec3(0, 30, 30), 200);
        renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    }
};

} // namespace

TEST_F(LightingTest, LitFloorIsBrighterTowardsTheLight)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0 0 0"));
    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 200, 4));
    addObject("floor.qmdl", "white.qmtr", Vec3());
    addOmniLight(Vec3(0, 30, 0), 200);
    const Image image = frame();
    const float under = at(image, {0, 0, 0}), near = at(image, {0, 0, 40}), far = at(image, {0, 0, 80});
    EXPECT_GT(under, near + 20);
    EXPECT_GT(near, far + 10);
    EXPECT_GT(far, 0);
}

TEST_F(LightingTest, ShadowsFollowTheShadowSetting)
{
    shadowScene();
    const Vec3 behind(0, 0, -12), beside(15, 0, -12);
    for (int type = 0; type <= 3; ++type) {
        setSetting("light_shadowtype", type);
        const Image image = frame();
        const float inShadow = at(image, behind, 2), lit = at(image, beside, 2);
        if (type == 0)
            EXPECT_NEAR(inShadow, lit, 12) << "without shadows the floor behind the cube is lit";
        else
            EXPECT_LT(inShadow, lit * 0.4f) << "shadow type " << type;
    }
}

TEST_F(LightingTest, PercentageCloserFilteringGradesTheShadowEdge)
{
    shadowScene();
    // Close to the shadow's side edge, which runs along z.
    look(Vec3(12, 14, -26), Vec3(7, 0, -12));
    int widths[4] = {};
    for (int type = 1; type <= 3; ++type) {
        setSetting("light_shadowtype", type);
        const Image image = frame();
        int x0 = 0, x1 = 0, y = 0, ignored = 0;
        ASSERT_TRUE(screenPoint({3, 0, -14}, x0, y)); // in the shadow
        ASSERT_TRUE(screenPoint({12, 0, -14}, x1, ignored)); // lit
        const float dark = image.brightness(x0, y), light = image.brightness(x1, y);
        ASSERT_GT(light - dark, 60);
        // Pixels along the row that are neither shadow nor light.
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
            const float b = image.brightness(x, y);
            if (b > dark + 0.15f * (light - dark) && b < light - 0.15f * (light - dark))
                ++widths[type];
        }
    }
    EXPECT_LE(widths[1], 2);
    EXPECT_GT(widths[2], widths[1]);
    EXPECT_GT(widths[3], widths[2]);
}

TEST_F(LightingTest, ObjectsWhoseOriginIsBeyondTheReachAreNotLit)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0 0 0"));
    // The same floor twice: with its vertices 1000 units from its origin,
    // and centred on its origin but placed there.
    ASSERT_TRUE(QELTest::writeFloorModel("far.qmdl", 100, 2, 1000));
    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 100, 2));
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    addOmniLight(Vec3(1000, 20, 0), 100);
    look(Vec3(1000, 60, -80), Vec3(1000, 0, 0));
    ObjectMesh* far = addObject("far.qmdl", "white.qmtr", Vec3());
    const float unreached = at(frame(), {1000, 0, 0});
    far->setTransform(translationMatrix({0, -1000, 0})); // out of the way
    addObject("floor.qmdl", "white.qmtr", Vec3(1000, 0, 0));
    const float reached = at(frame(), {1000, 0, 0});
    EXPECT_LT(unreached, 60); // the ambient light alone
    EXPECT_GT(reached, unreached + 100);
}

TEST_F(LightingTest, AMaterialWithoutAmbientPassIsDrawnWithTheOpaqueSurfaces)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("unlit_red", "red", false, false));
    addObject("cube.qmdl", "unlit_red.qmtr", Vec3(0, 5, 0));
    addOmniLight(Vec3(0, 40, -30), 200);
    const Image image = frame();
    int x = 0, y = 0;
    ASSERT_TRUE(screenPoint({0, 10, 0}, x, y)); // the lit top face
    EXPECT_GT(image.at(x, y)[0], 100);
    EXPECT_LT(image.at(x, y)[1], 40);
}

TEST_F(LightingTest, TranslucentSurfacesGetOnlyTheirAmbientPassOnTheWindow)
{
    // Drawn a second time, the scene texture is lit differently from the window.
    renderer->drawSceneTwice = true;
    ASSERT_TRUE(QELTest::writeLitMaterial("glass", "rgba(255,0,0,0.5)", true));
    addObject("cube.qmdl", "glass.qmtr", Vec3(0, 5, 0));
    addOmniLight(Vec3(0, 40, -30), 200);
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    const Image image = frame();
    int x = 0, y = 0;
    ASSERT_TRUE(screenPoint({0, 10, 0}, x, y));
    const unsigned char* window = image.at(x, y);
    EXPECT_GT(window[0], 8);  // drawn, blended at half strength
    EXPECT_LT(window[0], 40); // by the ambient light alone

    // In the scene texture the light passes light it too.
    std::vector<unsigned char> texture(512 * 512 * 4);
    glBindTexture(GL_TEXTURE_2D, renderer->sceneTexture->id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const int tx = x * 512 / 400, ty = (300 - 1 - y) * 512 / 300; // the texture's rows run bottom-up
    EXPECT_GT(texture[(ty * 512 + tx) * 4], window[0] + 40);
}

TEST_F(LightingTest, LightsHiddenBehindTheSceneOrOutsideTheViewAreSkipped)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("white", "white"));
    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 100, 2));
    // A wall across the view at z = 0, facing the camera.
    ObjectMesh* wall = addObject("floor.qmdl", "white.qmtr", Vec3());
    wall->setTransform(rotationMatrix(-90, {1, 0, 0}));
    look(Vec3(0, 10, -60), Vec3(0, 10, 0));
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);

    LightOmni* light = addOmniLight(Vec3(0, 10, 40), 20); // wholly behind the wall
    frame();
    EXPECT_FALSE(light->visible);
    light->position = Vec3(0, 10, -20); // in front of it
    light->radius = 15;
    frame();
    EXPECT_TRUE(light->visible);

    // Without a query: a query on name 0 would raise a GL error.
    const GLuint query = renderer->occlusionQuery;
    renderer->occlusionQuery = 0;
    light->position = Vec3(0, 10, -200); // behind the camera
    frame();
    EXPECT_FALSE(light->visible);
    light->position = Vec3(0, 10, -50); // around the camera
    frame();
    EXPECT_TRUE(light->visible);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    renderer->occlusionQuery = query;

    // A light that is not tested keeps its flag.
    light->testVisibility = false;
    light->position = Vec3(0, 10, 40);
    frame();
    EXPECT_TRUE(light->visible);
}

TEST_F(LightingTest, WireframeAddsWhiteLines)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("red", "red"));
    addObject("cube.qmdl", "red.qmtr", Vec3(0, 5, 0)); // no light, no ambient: black
    auto whitePixels = [](const Image& image) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                n += image.brightness(x, y) > 200;
        return n;
    };
    EXPECT_EQ(whitePixels(frame()), 0);
    Config::get()->setBool("debug_wireframe", true);
    EXPECT_GT(whitePixels(frame()), 50);
}

TEST_F(LightingTest, WaterShowsTheSceneBehindItWithinItsSquare)
{
    const QELTest::SteppedClock clock(5000); // the waves stand still
    ASSERT_TRUE(QELTest::writeLitMaterial("red", "rgb(220,40,40)", false, true, "0 0 0"));
    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 200, 4));
    addObject("floor.qmdl", "red.qmtr", Vec3());
    addOmniLight(Vec3(0, 40, 0), 200);
    const Image dry = frame();
    renderer->water = new WaterPlane();
    renderer->water->halfSize = 30;
    renderer->water->height = 2;
    const Image wet = frame();
    for (const Vec3& inside : {Vec3(0, 2, 0), Vec3(-20, 2, 10), Vec3(20, 2, -20)}) {
        int x = 0, y = 0;
        ASSERT_TRUE(screenPoint(inside, x, y));
        const unsigned char* p = wet.at(x, y);
        EXPECT_GT(p[0], p[1] + 40) << "the red floor shows through";
        EXPECT_GT(std::abs(wet.brightness(x, y) - dry.brightness(x, y)), 3) << "and is tinted";
    }
    for (const Vec3& outside : {Vec3(0, 0, 40), Vec3(40, 0, 0), Vec3(-35, 0, -35)}) {
        int x = 0, y = 0;
        ASSERT_TRUE(screenPoint(outside, x, y));
        EXPECT_NEAR(wet.brightness(x, y), dry.brightness(x, y), 1) << "outside the square";
    }
}

TEST_F(LightingTest, BloomGlowsAroundBrightSpotsAndLeavesDarkImagesDark)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("white", "white"));
    addObject("cube.qmdl", "white.qmtr", Vec3(0, 5, 0));
    LightOmni* light = addOmniLight(Vec3(0, 30, -20), 200);
    light->color = Vec3(3, 3, 3); // the top burns out white
    look(Vec3(0, 40, -60), Vec3(0, 5, 0));
    const Image plain = frame();
    Config::get()->setBool("effect_hdr", true);
    const Image glowing = frame();
    int x = 0, y = 0;
    ASSERT_TRUE(screenPoint({0, 10, 0}, x, y)); // the cube's bright top
    int cubeTop = y;
    // Above the cube's silhouette, where the background was black.
    while (cubeTop > 0 && plain.brightness(x, cubeTop - 1) > 10)
        --cubeTop;
    const int above = cubeTop - 4;
    ASSERT_GT(above, 0);
    EXPECT_LT(plain.brightness(x, above), 2);
    EXPECT_GT(glowing.brightness(x, above), plain.brightness(x, above) + 8);

    // Nothing bright, nothing added.
    light->color = Vec3();
    const Image dark = frame();
    for (int j = 0; j < dark.height; j += 7)
        for (int i = 0; i < dark.width; i += 7)
            ASSERT_LT(dark.brightness(i, j), 2) << i << "," << j;
}

TEST_F(LightingTest, ParticlesAdvanceByTwiceTheFrameTimePerFrame)
{
    QELTest::SteppedClock clock(1000);
    ASSERT_TRUE(QELTest::convertImage("-size 8x8 xc:gray50", "PNG24:data/textures/puff.png"));
    ParticleSystem* smoke = new ParticleSystem("data/textures/puff.png");
    smoke->spread = 0;
    smoke->lifetime = 100000;
    renderer->particleSystems.push_back(smoke);
    frame(); // emits every particle, then moves it
    const Particle before = smoke->particles[10];
    clock.advance(20);
    frame();
    const Particle& after = smoke->particles[10];
    EXPECT_EQ(after.age, before.age + 40);
    EXPECT_NEAR(after.position.y - before.position.y, 10 * 0.040f, 1e-4);
    EXPECT_EQ(WindowSystem::get()->frameTime, 20);
}

TEST_F(LightingTest, BatchedBillboardsDrawTheSamePixelsAsOneCallPerParticle)
{
    ASSERT_TRUE(QELTest::convertImage("-size 32x32 radial-gradient:gray80-black", "PNG24:data/textures/puff.png"));
    look(Vec3(20, 30, -50), Vec3(0, 15, 0));
    Image images[2];
    QELTest::SteppedClock clock(1000);
    frame(); // frame times from here on are the clock's
    for (int batched = 0; batched < 2; ++batched) {
        std::srand(7);
        ParticleSystem* smoke = new ParticleSystem("data/textures/puff.png");
        smoke->batched = batched != 0;
        smoke->color = Vec3(0.6f, 0.5f, 0.4f);
        renderer->particleSystems.assign(1, smoke);
        for (int i = 0; i < 6; ++i) {
            clock.advance(50);
            images[batched] = frame();
        }
        delete smoke;
        renderer->particleSystems.clear();
    }
    EXPECT_LE(QELTest::differingShare(images[0], images[1], 5), 0.001);
    EXPECT_GT(images[1].meanBrightness(200, 150, 100), 1); // something was drawn
}

TEST_F(LightingTest, SpotShadowsLeaveTheWindowsClearColourAlone)
{
    shadowScene();
    LightSpot* spot = new LightSpot();
    spot->position = Vec3(-30, 30, -30);
    spot->direction = normalize(Vec3(30, -30, 30));
    renderer->lights.push_back(spot);
    frame();
    const Image image = frame();
    EXPECT_LT(image.brightness(200, 2), 1); // the sky above the floor stays black
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0);
    delete spot;
    renderer->lights.pop_back();
}

// A spot light lights the floor where it points, straight down included:
// there its view once took the direction itself for up and saw nothing.
TEST_F(LightingTest, SpotLightsTheFloorWhereItPointsStraightDownIncluded)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0 0 0"));
    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 200, 4));
    addObject("floor.qmdl", "white.qmtr", Vec3());
    renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    const float unlit = at(frame(), {0, 0, 20}, 3);
    const Vec3 directions[] = {{0, -1, 0}, {0, -1, 0.0005f}, {0.3f, -1, 0}, {0, -1, -0.3f}};
    for (const Vec3& direction : directions) {
        LightSpot* spot = new LightSpot();
        spot->position = Vec3(0, 0, 20) - normalize(direction) * 30; // 30 away from the floor point
        spot->direction = normalize(direction);
        spot->angle = 60;
        renderer->lights.push_back(spot);
        frame();
        const Image image = frame();
        EXPECT_GT(at(image, {0, 0, 20}, 3), unlit + 40)
            << "direction " << direction.x << " " << direction.y << " " << direction.z;
        // The cone ends: the floor far outside it keeps the ambient light.
        EXPECT_LT(at(image, {0, 0, 90}, 3), unlit + 5);
        // A light that goes takes its maps out of the renderer's scene
        // values, which still held them from its pass: the next frame's
        // passes would bind or unbind deleted textures.
        renderer->lights.pop_back();
        EXPECT_EQ(renderer->spotMap, spot->spotMap);
        delete spot;
        EXPECT_EQ(renderer->shadowMap, nullptr);
        EXPECT_EQ(renderer->spotMap, nullptr);
    }
    frame(); // after the last light went
}

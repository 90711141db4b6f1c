// The base pass: the ambient light and the frame's first light drawn in one
// pass where a material has the combined pass. The picture must be the one
// the Ambient pass and the light's own pass make together (but for the
// rounding of one sum), on the demo's own scene with its bodies falling and
// its light moving, on surfaces without combined passes, and whichever
// light is folded.
#include "core/config.h"
#include "core/engine.h"
#include "gl/gl.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "support/render_scene.h"
#include "support/scene_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

using namespace QELEngine;
using QELTest::Image;

namespace {

// How two pictures of the same frame differ: the largest difference of any
// channel of any pixel, where, and how many pixels differ by more than the
// rounding of the fold (2/255).
struct Difference {
    int largest = 0;
    int x = 0, y = 0;
    long pixelsOverTwo = 0;
};

Difference compare(const Image& a, const Image& b)
{
    Difference d;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.rgb.size() != b.rgb.size())
        return d;
    for (size_t p = 0; p < a.rgb.size(); p += 3) {
        int pixel = 0;
        for (size_t c = p; c < p + 3; ++c)
            pixel = std::max(pixel, std::abs(int(a.rgb[c]) - int(b.rgb[c])));
        if (pixel > 2)
            ++d.pixelsOverTwo;
        if (pixel > d.largest) {
            d.largest = pixel;
            d.x = static_cast<int>(p / 3 % a.width);
            d.y = a.height - 1 - static_cast<int>(p / 3 / a.width);
        }
    }
    return d;
}

// The fold draws the picture the Ambient pass and the light passes draw,
// within 2/255 a channel (one sum rounded in the shader instead of two in
// the framebuffer), except where two surfaces meet at the same depth: the
// Ambient-pass frame gives such a pixel to the surface drawn last and then
// adds the light of both, where the fold adds that surface's own. Such
// seams are single pixels along a contact line; a handful may differ.
void expectSamePicture(const Difference& d, const std::string& where)
{
    const long seams = 12; // one pixel in 10,000 of the 400 x 300 window
    EXPECT_LE(d.pixelsOverTwo, seams) << where << ": most at (" << d.x << ", " << d.y << "), " << d.largest
                                      << "/255";
}

// A frame as the main loop draws it, without its input and physics.
Image render(Renderer* renderer)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    renderer->render();
    return QELTest::readWindow();
}

// The demo's scene, built as the demo builds it from the repository's data:
// the courtyard, fifteen bodies over the basin, the light, the water.
class DemoSceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        QEL_REQUIRE_DISPLAY();
        dir.linkRepositoryData();
        std::ofstream("qel_conf.txt") << QELTest::windowConfig(400, 300)
                                      << "light_specular = 1\nlight_shadowtype = 3\nlight_shadowsize = 512\n"
                                         "effect_hdr = 0\ndebug_wireframe = 0\n";
        Engine::create();
        renderer = Renderer::create();
        glClearColor(0.05f, 0.08f, 0.16f, 1.0f);

        ObjectMesh* level = new ObjectMesh("sponza.qmdl");
        level->setMaterialList("sponza.qmtrlst");
        level->createStaticBody();
        level->setTransform(translationMatrix(Vec3(0, -10, 0)));
        renderer->objects.push_back(level);
        const char* const models[3] = {"cube.qmdl", "sphere.qmdl", "torus.qmdl"};
        for (int kind = 0; kind < 3; ++kind)
            for (int i = 0; i < 5; ++i) {
                ObjectMesh* body = new ObjectMesh(models[kind]);
                body->setMaterial("grid.qmtr", "*");
                if (kind == 0)
                    body->setBody(PhysBody::createBox(Vec3(10, 10, 10), 10));
                else if (kind == 1)
                    body->setBody(PhysBody::createSphere(Vec3(5, 5, 5), 10));
                else
                    body->createConvexBody(10);
                body->setTransform(
                    translationMatrix(Vec3(-10.0f + 20 * kind + 2 * i, 10.0f + 20 * i, i - 10.0f)));
                renderer->objects.push_back(body);
            }
        light = new LightOmni();
        light->position = Vec3(0, 60, 0);
        light->radius = 200;
        renderer->lights.push_back(light);
        renderer->gravity = Vec3(0, -9.8f, 0);
        renderer->water = new WaterPlane();
        renderer->water->halfSize = 400;
        renderer->water->height = 10;
        renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    }

    void look(const Vec3& eye, const Vec3& target)
    {
        delete renderer->camera;
        renderer->camera = new QELTest::FixedCamera(eye, target);
    }

    QELTest::TempDir dir;
    Renderer* renderer = nullptr;
    LightOmni* light = nullptr;
};

} // namespace

// Frame by frame while the bodies fall into the basin and the light
// circles, from two places, with the scene texture copied or drawn again
// and the shadows cached or drawn in full: the folded frame is the
// Ambient-pass frame within 2/255 a channel, and asks for fewer draws.
TEST_F(DemoSceneTest, FoldedFrameIsTheAmbientPassFrame)
{
    struct Options {
        const char* name;
        bool drawSceneTwice, cacheShadows;
    } const options[] = {{"scene drawn twice, shadows in full", true, false},
                         {"scene copied, shadows cached", false, true}};
    struct View {
        Vec3 eye, target;
    } const views[] = {{{0, 20, 0}, {0, 5, -100}}, {{-90, 70, 90}, {10, 0, -10}}};
    int step = 0;
    for (const Options& o : options) {
        renderer->drawSceneTwice = o.drawSceneTwice;
        renderer->cacheShadows = o.cacheShadows;
        for (int frame = 0; frame < 8; ++frame, ++step) {
            PhysSystem::get()->update(250); // the bodies fall, land and float
            const float angle = 0.4f * step;
            light->position = Vec3(50 * std::sin(angle), 60, 50 * std::cos(angle));
            const View& view = views[frame % 2];
            look(view.eye, view.target);

            renderer->foldAmbient = false;
            const Image apart = render(renderer);
            const DrawCounts apartDraws = renderer->drawCounts;
            EXPECT_EQ(renderer->foldedLight, nullptr);
            renderer->foldAmbient = true;
            const Image folded = render(renderer);
            EXPECT_EQ(renderer->foldedLight, light) << o.name << ", frame " << frame;

            expectSamePicture(compare(apart, folded), std::string(o.name) + ", frame " + std::to_string(frame));
            EXPECT_LT(renderer->drawCounts.sceneDraws, apartDraws.sceneDraws) << o.name << ", frame " << frame;
        }
    }
    // The bodies did move.
    EXPECT_GT(length(getTranslation(renderer->objects[1]->getTransform()) - Vec3(-10, 10, -10)), 5.0f);
}

namespace {

class BasePassTest : public QELTest::RenderTest {
protected:
    std::string extraConfig() const override { return "light_shadowtype = 3\nlight_shadowsize = 512\n"; }

    void SetUp() override
    {
        RenderTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0.3 0.3 0.3"));
        ASSERT_TRUE(QELTest::writeLitMaterial("red", "rgb(200,60,50)"));
        ASSERT_TRUE(QELTest::writeLitMaterial("glass", "rgba(120,220,160,0.45)", true));
        // The same red without the combined passes, as a material written
        // before them.
        const std::string red = QELTest::readFile("data/materials/red.qmtr");
        const std::string::size_type cut = red.find("pass AmbientLightOmni");
        ASSERT_NE(cut, std::string::npos);
        std::ofstream("data/materials/old_red.qmtr") << red.substr(0, cut);
        ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 160, 8));
        addObject("floor.qmdl", "white.qmtr", Vec3());
        renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
        look(Vec3(10, 45, -75), Vec3(0, 2, 0));
    }

    // The frame with and without the fold, and the largest difference.
    Difference foldAgainstApart()
    {
        renderer->foldAmbient = false;
        const Image apart = render(renderer);
        renderer->foldAmbient = true;
        const Image folded = render(renderer);
        return compare(apart, folded);
    }
};

} // namespace

// A surface whose material has no combined pass takes the Ambient pass and
// the folded light's own pass in the same frame, beside surfaces that are
// folded, and translucent ones keep their own way; whatever light kind is
// folded, the picture is the same.
TEST_F(BasePassTest, EveryLightKindFoldsBesideSurfacesWithoutCombinedPasses)
{
    addObject("cube.qmdl", "old_red.qmtr", Vec3(-6, 5, 4));
    addObject("sphere.qmdl", "red.qmtr", Vec3(14, 5, 0));
    addObject("torus.qmdl", "glass.qmtr", Vec3(-22, 2.5f, -8));
    LightOmni* omni = addOmniLight(Vec3(-10, 35, 20), 200);
    LightSpot* spot = new LightSpot();
    spot->position = Vec3(30, 40, -20);
    spot->direction = normalize(Vec3(-30, -40, 25));
    spot->radius = 150;
    spot->angle = 50;
    spot->color = Vec3(0.6f, 0.5f, 0.3f);
    renderer->lights.push_back(spot);
    LightDirect* direct = new LightDirect();
    direct->direction = normalize(Vec3(0.3f, -1, 0.2f));
    direct->color = Vec3(0.2f, 0.25f, 0.3f);
    renderer->lights.push_back(direct);

    Light* const orders[3][3] = {{omni, spot, direct}, {spot, direct, omni}, {direct, omni, spot}};
    for (const auto& order : orders) {
        renderer->lights.assign(order, order + 3);
        const Difference d = foldAgainstApart();
        ASSERT_NE(renderer->foldedLight, nullptr);
        EXPECT_EQ(renderer->foldedLight, order[0]);
        expectSamePicture(d, "folding light type " + std::to_string(order[0]->getType()));
    }
    renderer->lights.clear();
    delete omni;
    delete spot;
    delete direct;
}

// A surface larger than the folded light's reach: its clusters beyond the
// light are laid down by the plain Ambient pass (a draw of its own), and
// the picture is still the one of the two passes.
TEST_F(BasePassTest, PartsBeyondTheFoldedLightTakeTheAmbientPass)
{
    ASSERT_TRUE(QELTest::writeFloorModel("big_floor.qmdl", 400, 40)); // 3,200 triangles, in clusters
    for (Object* object : renderer->objects)
        delete object;
    renderer->objects.clear();
    addObject("big_floor.qmdl", "white.qmtr", Vec3());
    addObject("cube.qmdl", "red.qmtr", Vec3(-60, 5, -40));
    addOmniLight(Vec3(-50, 20, -50), 60);
    look(Vec3(0, 120, -220), Vec3(0, 0, 0));
    expectSamePicture(foldAgainstApart(), "a light reaching a corner of the floor");
    // The floor in two draws (reached and not), the cube in one.
    EXPECT_EQ(renderer->drawCounts.sceneDraws, 3);
}

// The folded light is the first one in view that the last frame found
// visible: one outside the view, or hidden, gives way to the next.
TEST_F(BasePassTest, TheFirstLightInViewAndVisibleIsFolded)
{
    LightOmni* behind = addOmniLight(Vec3(0, 30, -600), 100); // far behind the camera
    LightOmni* hidden = addOmniLight(Vec3(-10, 35, 20), 200);
    hidden->testVisibility = false;
    hidden->visible = false;
    LightOmni* shown = addOmniLight(Vec3(20, 35, 0), 200);
    render(renderer);
    EXPECT_EQ(renderer->foldedLight, shown);

    // The light in view and visible is folded; with none, nothing is.
    hidden->visible = true;
    render(renderer);
    EXPECT_EQ(renderer->foldedLight, hidden);
    renderer->lights.assign({behind});
    render(renderer);
    EXPECT_EQ(renderer->foldedLight, nullptr);
    renderer->foldAmbient = false;
    renderer->lights.assign({shown});
    render(renderer);
    EXPECT_EQ(renderer->foldedLight, nullptr);
    renderer->lights.assign({behind, hidden, shown}); // the fixture's to release
}

// Reference pictures: small deterministic scenes (a still camera, a clock
// that stands still, no physics) compared with committed images, at most
// 5/255 apart per channel on at most 0.1 % of the pixels, with each of the
// renderer's ways to draw a frame. A reference that is missing, or
// QEL_UPDATE_GOLDEN=1 in the environment, writes the image instead (look at
// it before committing it).
#include "core/config.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "support/render_scene.h"
#include "support/scene_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

using namespace QELEngine;
using QELTest::Image;

namespace {

// The renderer's options a picture is drawn with. A cached way caches
// every caster from the first frame on, so that the cache, not only the
// casters drawn over it, makes the shadows.
struct Way {
    const char* name;
    bool drawSceneTwice;
    bool cacheShadows;
    bool foldAmbient = true;
};

void PrintTo(const Way& way, std::ostream* out)
{
    *out << way.name;
}

class GoldenTest : public QELTest::RenderTest, public testing::WithParamInterface<Way> {
protected:
    std::string extraConfig() const override { return "light_shadowtype = 3\nlight_specular = 1\n"; }

    void SetUp() override
    {
        RenderTest::SetUp();
        if (IsSkipped())
            return;
        renderer->drawSceneTwice = GetParam().drawSceneTwice;
        renderer->cacheShadows = GetParam().cacheShadows;
        renderer->foldAmbient = GetParam().foldAmbient;
        renderer->shadowCacheSettleFrames = 0;
        ASSERT_TRUE(QELTest::writeLitMaterial("stone", "rgb(190,180,160)", false, true, "0.1 0.1 0.1"));
        ASSERT_TRUE(QELTest::writeLitMaterial("red", "rgb(200,60,50)"));
        ASSERT_TRUE(QELTest::writeLitMaterial("blue", "rgb(60,90,200)"));
        ASSERT_TRUE(QELTest::writeLitMaterial("glass", "rgba(120,220,160,0.45)", true));
        ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 160, 8));
        addObject("floor.qmdl", "stone.qmtr", Vec3());
        addObject("cube.qmdl", "red.qmtr", Vec3(-6, 5, 4));
        addObject("sphere.qmdl", "blue.qmtr", Vec3(14, 5, 0));
        addObject("torus.qmdl", "red.qmtr", Vec3(-22, 2.5f, -8));
        renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
        look(Vec3(10, 45, -75), Vec3(0, 2, 0));
    }

    // A picture that shows the scene texture (the water, the bloom) has a
    // reference of its own for each way the texture is filled: copied from
    // the window, or drawn a second time at its own size.
    void compareWithReference(std::string name, bool showsSceneTexture = false)
    {
        if (showsSceneTexture && !GetParam().drawSceneTwice)
            name += "_copied";
        const QELTest::SteppedClock clock(123456);
        frame(); // every frame of a still scene is the same; the second shows it
        const Image image = frame();
        const std::string reference = std::string(QEL_TEST_DIR) + "/golden/" + name + ".png";
        const char* update = std::getenv("QEL_UPDATE_GOLDEN");
        if ((update && *update == '1') || !std::filesystem::exists(reference)) {
            QELTest::savePng(image, reference);
            ADD_FAILURE() << "wrote " << reference << ": look at it, then commit it";
            return;
        }
        const double share = QELTest::differingShare(image, QELTest::loadPng(reference), 5);
        if (share > 0.001)
            QELTest::savePng(image, name + "_actual.png");
        EXPECT_LE(share, 0.001) << name << ": the image differs from " << reference << "; this frame is in "
                                << dir.path() << "/" << name << "_actual.png (QEL_KEEP_TEST_DIRS=1 keeps it)";
    }
};

} // namespace

TEST_P(GoldenTest, PointLightWithFilteredShadowsAndSpecular)
{
    addOmniLight(Vec3(-10, 35, 20), 200);
    compareWithReference("point_light");
}

TEST_P(GoldenTest, SpotAndDirectionalLightsWithATranslucentBody)
{
    setSetting("light_shadowtype", 2);
    LightSpot* spot = new LightSpot();
    spot->position = Vec3(-40, 35, -30);
    spot->direction = normalize(Vec3(40, -33, 30));
    spot->color = Vec3(0.9f, 0.8f, 0.6f);
    spot->angle = 50;
    renderer->lights.push_back(spot);
    LightDirect* sky = new LightDirect();
    sky->direction = normalize(Vec3(0.3f, -1, 0.5f));
    sky->color = Vec3(0.15f, 0.2f, 0.3f);
    renderer->lights.push_back(sky);
    addObject("cube.qmdl", "glass.qmtr", Vec3(4, 5, -18));
    compareWithReference("spot_and_directional");
}

TEST_P(GoldenTest, WaterAndBloom)
{
    addOmniLight(Vec3(0, 30, 10), 200)->color = Vec3(1.4f, 1.3f, 1.1f);
    renderer->water = new WaterPlane();
    renderer->water->halfSize = 45;
    renderer->water->height = 3;
    Config::get()->setBool("effect_hdr", true);
    compareWithReference("water_and_bloom", true);
}

INSTANTIATE_TEST_SUITE_P(Ways, GoldenTest,
                         testing::Values(Way{"SceneOnceShadowsCached", false, true},
                                         Way{"SceneOnceShadowsDrawn", false, false},
                                         Way{"SceneTwiceShadowsCached", true, true},
                                         Way{"SceneTwiceShadowsDrawn", true, false},
                                         // An Ambient pass and then every light's, as the
                                         // engine drew before it folded a light into the first.
                                         Way{"AmbientPassSceneOnceShadowsCached", false, true, false},
                                         Way{"AmbientPassSceneTwiceShadowsDrawn", true, false, false}),
                         [](const testing::TestParamInfo<Way>& info) { return info.param.name; });

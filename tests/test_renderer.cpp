// The renderer's record and frame mechanics: creation and release, level
// chunks, gravity and buoyancy, the listener, and the GL state a frame
// leaves behind.
#include "core/config.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "gl/texture.h"
#include "physics/phys_body.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/object.h"
#include "scene/particle_system.h"
#include "support/content_support.h"
#include "support/render_scene.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QELEngine;
using QELTest::Image;
using QELTest::RenderTest;

namespace {

class LargeShadowMaps : public RenderTest {
protected:
    std::string extraConfig() const override { return "light_shadowsize = 1024\n"; }
};

} // namespace

TEST_F(LargeShadowMaps, CreatesOnceWithTargetsOfTheirSizes)
{
    EXPECT_EQ(Renderer::create(), renderer);
    EXPECT_EQ(renderer->shadowFbo->width, 1024);
    EXPECT_EQ(renderer->shadowFbo->height, 1024);
    EXPECT_NE(renderer->shadowFbo->depthBuffer, 0u);
    EXPECT_EQ(renderer->sceneFbo->width, 512);
    for (GLTexture* t : {renderer->sceneTexture, renderer->brightTexture, renderer->blurTexture}) {
        EXPECT_EQ(t->width, 512);
        EXPECT_EQ(t->target, static_cast<GLenum>(GL_TEXTURE_2D));
        EXPECT_EQ(t->wrap, static_cast<GLenum>(GL_CLAMP_TO_EDGE));
        EXPECT_EQ(t->minFilter, static_cast<GLenum>(GL_LINEAR));
    }
    EXPECT_NE(renderer->depthMaterial, nullptr);
    EXPECT_NE(renderer->occlusionQuery, 0u);
    EXPECT_NEAR(renderer->lightProxy->getRadius(), 5, 0.05);
    EXPECT_EQ(publishedSceneValues(), renderer);

    // A point light's cube map takes the same size.
    LightOmni light;
    EXPECT_EQ(light.shadowMap->width, 1024);
    EXPECT_EQ(light.shadowMap->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    EXPECT_TRUE(light.visible);
    EXPECT_TRUE(light.testVisibility);
}

TEST_F(RenderTest, DestroyingKeepsTheApplicationsItemsAndWithdrawsTheSceneValues)
{
    ObjectMesh* object = new ObjectMesh("cube.qmdl");
    renderer->objects.push_back(object);
    LightOmni* light = addOmniLight(Vec3(), 50);
    renderer->water = new WaterPlane();
    delete renderer;
    renderer = nullptr;
    EXPECT_EQ(Renderer::get(), nullptr);
    EXPECT_EQ(publishedSceneValues(), nullptr);
    // The application's items are untouched.
    EXPECT_EQ(object->getNumSubsets(), 1);
    EXPECT_EQ(light->radius, 50);
    delete object;
    delete light;
}

TEST_F(RenderTest, LevelChunksAreDrawnAtTheDetailTheirDistanceSelects)
{
    // Four index lists, each a triangle over its own quarter of the window.
    LevelMesh* level = renderer->level = new LevelMesh();
    level->lodDistances[0] = 10;
    level->lodDistances[1] = 20;
    level->lodDistances[2] = 30;
    level->vertices = new LevelVertex[12];
    const float quarter[4][2] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}}; // lower-left corners in clip space
    for (int k = 0; k < 4; ++k) {
        const float x = quarter[k][0] + 0.1f, y = quarter[k][1] + 0.1f;
        level->vertices[3 * k + 0].position = Vec3(x, y, 0);
        level->vertices[3 * k + 1].position = Vec3(x + 0.8f, y, 0);
        level->vertices[3 * k + 2].position = Vec3(x, y + 0.8f, 0);
    }
    level->chunkCount = 1;
    level->chunks = new LevelChunk[1];
    for (int k = 0; k < 4; ++k) {
        level->chunks[0].indices[k] = new unsigned int[3]{3u * k, 3u * k + 1, 3u * k + 2};
        level->chunks[0].indexCounts[k] = 3;
    }
    ext::glGenBuffersARB(1, &level->vertexBuffer.glName);
    level->vertexBuffer.count = 12;
    level->vertexBuffer.stride = sizeof(LevelVertex);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, level->vertexBuffer.glName);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(LevelVertex) * 12, level->vertices, GL_STATIC_DRAW_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    struct Case {
        float distance;
        int lod;
    } cases[] = {{0, 0}, {10, 0}, {10.01f, 1}, {20, 1}, {25, 2}, {30.5f, 3}, {100, 3}};
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 1, 1);
        renderer->drawLevelChunk(0, Vec3(c.distance, 0, 0));
        const QELTest::Image image = QELTest::readWindow();
        for (int k = 0; k < 4; ++k) {
            // A point well inside quarter k's triangle.
            const int x = static_cast<int>((quarter[k][0] + 0.3f + 1) / 2 * image.width);
            const int y = static_cast<int>((1 - (quarter[k][1] + 0.3f + 1) / 2) * image.height);
            EXPECT_EQ(image.brightness(x, y) > 128, k == c.lod) << "distance " << c.distance << ", list " << k;
        }
    }
    // The client state is left clean for fixed-function drawing.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}

namespace {

// A model whose radius is exactly 1: an octahedron around the origin.
void writeUnitOctahedron(const QELTest::TempDir& dir)
{
    dir.write("data/meshes/octa.qmdl", "m num_subsets 1 subset o num_vertices 6\n"
                                       "1 0 0 0 0 0 0 0\n-1 0 0 0 0 0 0 0\n0 1 0 0 0 0 0 0\n"
                                       "0 -1 0 0 0 0 0 0\n0 0 1 0 0 0 0 0\n0 0 -1 0 0 0 0 0\n"
                                       "num_faces 8\n0 2 4\n2 1 4\n1 3 4\n3 0 4\n2 0 5\n1 2 5\n3 1 5\n0 3 5\n");
}

} // namespace

TEST_F(RenderTest, GravityForEveryBodyAndBuoyancyBelowTheSurface)
{
    writeUnitOctahedron(dir);
    renderer->gravity = Vec3(0, -9.8f, 0);
    renderer->water = new WaterPlane();
    renderer->water->height = 10;
    struct Case {
        float y;
        float mass;
        float force; // y of the force the frame adds
    } cases[] = {
        {20, 2, -19.6f},                                   // above the water
        {7.5f, 2, -19.6f},                                 // exactly 2.5 under: gravity only
        {7, 2, -19.6f + 2 * 9.8f * 3.141592654f * 0.02f / 2}, // deeper: pushed up by pi r^3 x 0.02 x g
        {7, 8, -78.4f + 9.8f * 3.141592654f * 0.02f},      // the push does not depend on the mass
        {7, 0, 0},                                         // a static body takes nothing
    };
    std::vector<ObjectMesh*> objects;
    for (const Case& c : cases) {
        ObjectMesh* object = new ObjectMesh("octa.qmdl");
        object->setBody(PhysBody::createSphere({1, 1, 1}, c.mass));
        object->setTransform(translationMatrix({100.0f * objects.size(), c.y, 0}));
        renderer->objects.push_back(object);
        renderer->objects.push_back(nullptr); // skipped, like every pass skips it
        objects.push_back(object);
    }
    renderer->render();
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_NEAR(objects[i]->getBody()->force.y, cases[i].force, 1e-4) << "case " << i;

    delete renderer->water;
    renderer->water = nullptr;
    for (ObjectMesh* object : objects)
        object->getBody()->force = Vec3();
    renderer->render();
    EXPECT_NEAR(objects[2]->getBody()->force.y, -19.6f, 1e-4); // no water, no buoyancy
}

TEST_F(RenderTest, FramesLeaveTheStateTheNextFrameExpects)
{
    QELTest::writeLitMaterial("white", "white");
    QELTest::writeLitMaterial("glass", "rgba(255,0,0,0.5)", true);
    QELTest::writeFloorModel("floor.qmdl", 100, 2);
    addObject("floor.qmdl", "white.qmtr", Vec3());
    addObject("cube.qmdl", "glass.qmtr", Vec3(0, 5, 0));
    addOmniLight(Vec3(0, 30, 0), 100);
    renderer->water = new WaterPlane();
    renderer->water->halfSize = 20;
    Config::get()->setBool("effect_hdr", true);
    renderer->particleSystems.push_back(nullptr);
    renderer->lights.push_back(nullptr);
    frame();

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint framebuffer = -1, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 300);
    Mat4 projection, view, current;
    renderer->camera->getProjectionMatrix(projection);
    renderer->camera->getViewMatrix(view);
    glGetFloatv(GL_PROJECTION_MATRIX, current.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(current[i], projection[i]) << i;
    glGetFloatv(GL_MODELVIEW_MATRIX, current.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(current[i], view[i], 1e-5) << i;
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0); // shadow maps put the clear colour back
    EXPECT_EQ(clear[3], 0);
}

TEST_F(RenderTest, TheListenerFollowsTheCamera)
{
    look(Vec3(3, 4, 5), Vec3(3, 4, 6));
    renderer->render();
    ALfloat position[3], orientation[6];
    alGetListenerfv(AL_POSITION, position);
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(position[1], 4);
    EXPECT_NEAR(orientation[2], 1, 1e-6);
    EXPECT_EQ(orientation[4], 1); // up
}

// The two ways to fill the scene texture and the two ways to draw shadow
// maps, compared picture by picture on one scene.
namespace {

class RenderOptionsTest : public RenderTest {
protected:
    std::string extraConfig() const override { return "light_shadowtype = 3\nlight_shadowsize = 512\n"; }

    void SetUp() override
    {
        RenderTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(QELTest::writeLitMaterial("white", "white", false, true, "0 0 0"));
        ASSERT_TRUE(QELTest::writeLitMaterial("red", "rgb(200,60,50)"));
        ASSERT_TRUE(QELTest::writeLitMaterial("blue", "rgb(60,90,200)"));
        ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 160, 8));
        floor = addObject("floor.qmdl", "white.qmtr", Vec3());
        renderer->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
        look(Vec3(10, 45, -75), Vec3(0, 2, 0));
    }

    ObjectMesh* floor = nullptr;

    enum Where : char { kOutside, kInside, kEdge };
    // Where each pixel lies against the water's square as the camera sees
    // it; within two pixels of its outline counts as its edge.
    std::vector<char> waterMask(int width, int height)
    {
        const float s = renderer->water->halfSize, h = renderer->water->height;
        int cx[4], cy[4];
        const Vec3 corners[4] = {{-s, h, -s}, {s, h, -s}, {s, h, s}, {-s, h, s}};
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(screenPoint(corners[k], cx[k], cy[k])) << "the test wants the whole square in view";
        std::vector<char> mask(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Inside a convex quadrilateral: on the same side of all four edges.
                int sides = 0;
                bool edge = false;
                for (int k = 0; k < 4; ++k) {
                    const int n = (k + 1) % 4;
                    const float ex = float(cx[n] - cx[k]), ey = float(cy[n] - cy[k]);
                    const float cross = ex * float(y - cy[k]) - ey * float(x - cx[k]);
                    sides += cross > 0 ? 1 : -1;
                    edge = edge || std::fabs(cross) < 2 * std::sqrt(ex * ex + ey * ey);
                }
                mask[static_cast<size_t>(y) * width + x] = edge ? kEdge : (std::abs(sides) == 4 ? kInside : kOutside);
            }
        return mask;
    }

    // Marks the scene texture, to see whether a frame fills it.
    void markSceneTexture()
    {
        const std::vector<unsigned char> magenta(512 * 512 * 4, 0);
        std::vector<unsigned char> pixels = magenta;
        for (size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = pixels[i + 2] = pixels[i + 3] = 255;
        glBindTexture(GL_TEXTURE_2D, renderer->sceneTexture->id);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    bool sceneTextureMarked()
    {
        std::vector<unsigned char> pixels(512 * 512 * 4);
        glBindTexture(GL_TEXTURE_2D, renderer->sceneTexture->id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        const unsigned char* middle = &pixels[(256 * 512 + 256) * 4];
        return middle[0] == 255 && middle[1] == 0 && middle[2] == 255;
    }
};

} // namespace

// Drawn once, the scene looks the same on the window, the particles move
// exactly as when every drawing advanced them, and with nothing reading
// the scene texture it is not filled at all.
TEST_F(RenderOptionsTest, DrawingTheSceneOnceKeepsTheWindowAndTheParticlesMotion)
{
    ASSERT_TRUE(QELTest::writeLitMaterial("glass", "rgba(120,220,160,0.45)", true));
    ASSERT_TRUE(QELTest::convertImage("-size 32x32 radial-gradient:gray80-black", "PNG24:data/textures/puff.png"));
    addObject("cube.qmdl", "red.qmtr", Vec3(-6, 5, 4));
    addObject("torus.qmdl", "glass.qmtr", Vec3(14, 5, 0));
    addOmniLight(Vec3(-10, 35, 20), 200);
    QELTest::SteppedClock clock(1000);
    frame(); // frame times from here on are the clock's

    struct Run {
        Image image;
        std::vector<Particle> particles;
        bool textureFilled = false;
    } runs[2];
    for (int twice = 0; twice < 2; ++twice) {
        SCOPED_TRACE(twice ? "drawn twice" : "drawn once");
        renderer->drawSceneTwice = twice != 0;
        markSceneTexture();
        std::srand(7);
        ParticleSystem* smoke = new ParticleSystem("data/textures/puff.png");
        smoke->position = Vec3(0, 5, 0);
        smoke->velocity = Vec3(2, 12, 0);
        smoke->acceleration = Vec3(0, -1, 1);
        smoke->lifetime = 900; // re-emitted, with new random speeds, during the run
        renderer->particleSystems.assign(1, smoke);
        for (int i = 0; i < 8; ++i) {
            clock.advance(70);
            runs[twice].image = frame();
        }
        runs[twice].particles.assign(smoke->particles, smoke->particles + ParticleSystem::kPoolSize);
        runs[twice].textureFilled = !sceneTextureMarked();
        delete smoke;
        renderer->particleSystems.clear();
    }
    EXPECT_EQ(QELTest::differingShare(runs[0].image, runs[1].image, 0), 0.0);
    for (int i = 0; i < ParticleSystem::kPoolSize; ++i) {
        const Particle &once = runs[0].particles[i], &twice = runs[1].particles[i];
        EXPECT_EQ(once.age, twice.age) << "particle " << i;
        EXPECT_EQ(once.position.x, twice.position.x) << "particle " << i;
        EXPECT_EQ(once.position.y, twice.position.y) << "particle " << i;
        EXPECT_EQ(once.position.z, twice.position.z) << "particle " << i;
    }
    EXPECT_FALSE(runs[0].textureFilled) << "no water, no bloom: nothing reads the scene texture";
    EXPECT_TRUE(runs[1].textureFilled);
}

// Drawn once, the scene texture is filled for whatever reads it: the water
// (above), the bloom, or a surface whose material shows it.
TEST_F(RenderOptionsTest, TheSceneTextureIsFilledForTheBloomAndForSurfacesThatShowIt)
{
    dir.write("data/materials/window.qmtr", "pass Ambient\n{\nshader = lit_ambient.glsl\n"
                                            "sampler2D diffuseMap = white.png\n"
                                            "sampler2D viewportMap = scene::viewport_map\n"
                                            "mat4 world = scene::world\nvec3 ambientColor = scene::light_color\n}\n");
    struct Case {
        const char* name;
        bool bloom;
        const char* material; // of a cube beside the floor, or none
        bool filled;
    } const cases[] = {
        {"nothing reads it", false, nullptr, false},
        {"the bloom", true, nullptr, true},
        {"a surface", false, "window.qmtr", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config::get()->setBool("effect_hdr", c.bloom);
        ObjectMesh* cube = c.material ? addObject("cube.qmdl", c.material, Vec3(0, 5, 0)) : nullptr;
        markSceneTexture();
        frame();
        EXPECT_EQ(!sceneTextureMarked(), c.filled);
        if (cube) {
            renderer->objects.pop_back();
            delete cube;
        }
    }
}

// With the water, the texture is the window's picture scaled to 512 x 512
// rather than a drawing at that size. Outside the water the window is the
// same; inside, the two textures agree wherever the scene is smooth and
// differ along its edges, where the copy is blurred by its scaling (400 x
// 300 stretched to 512 x 512, bilinear) and the drawing is sharp.
TEST_F(RenderOptionsTest, WaterShowsTheCopiedWindowAsItShowedTheSecondDrawing)
{
    addObject("cube.qmdl", "red.qmtr", Vec3(-6, 5, 4));
    addObject("sphere.qmdl", "blue.qmtr", Vec3(14, 5, 0));
    addOmniLight(Vec3(0, 30, 10), 200);
    renderer->water = new WaterPlane();
    renderer->water->halfSize = 30;
    renderer->water->height = 3;
    const QELTest::SteppedClock clock(123456); // the waves stand still
    Image images[2];
    for (int twice = 0; twice < 2; ++twice) {
        renderer->drawSceneTwice = twice != 0;
        markSceneTexture();
        images[twice] = frame();
        EXPECT_FALSE(sceneTextureMarked()) << "the water reads the scene texture";
    }
    const std::vector<char> water = waterMask(images[0].width, images[0].height);
    int inside = 0, outsideDiffering = 0, apart = 0;
    double sum = 0;
    for (int y = 0; y < images[0].height; ++y)
        for (int x = 0; x < images[0].width; ++x) {
            const unsigned char *a = images[0].at(x, y), *b = images[1].at(x, y);
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(a[c] - b[c]));
            const char where = water[static_cast<size_t>(y) * images[0].width + x];
            if (where == kOutside)
                outsideDiffering += most > 0;
            if (where != kInside)
                continue;
            ++inside;
            sum += most;
            apart += most > 5;
        }
    ASSERT_GT(inside, images[0].width * images[0].height / 8);
    EXPECT_EQ(outsideDiffering, 0);
    // Measured on llvmpipe: 0.7/255 apart on average (the most apart
    // channel of each pixel), 2.5 % of the water's pixels more than 5/255
    // apart, all of them along the silhouettes and shadow edges that the
    // water shows. The bounds leave room for another driver's filtering,
    // and catch a copy that is shifted, flipped or not made (all many
    // times as far apart).
    EXPECT_LT(sum / inside, 1.5);
    EXPECT_LT(double(apart) / inside, 0.05);
}

// Shadows from the caches look exactly as shadows drawn in full, frame by
// frame, while casters stand still, after a cached caster moves (no shadow
// stays behind where it stood), while a body moves, after the light moves
// after a caster stops casting and after a caster leaves the scene; and
// the caches do their work: still
// faces are not touched, moving bodies refresh only the faces they reach.
TEST_F(RenderOptionsTest, CachedShadowsAreTheShadowsDrawnInFull)
{
    ObjectMesh* still = addObject("cube.qmdl", "red.qmtr", Vec3());
    ObjectMesh* leaving = addObject("torus.qmdl", "red.qmtr", Vec3());
    ObjectMesh* moving = addObject("sphere.qmdl", "blue.qmtr", Vec3());
    LightOmni* omni = addOmniLight(Vec3(), 200);
    omni->color = Vec3(0.6f, 0.6f, 0.6f);
    LightSpot* spot = new LightSpot();
    spot->color = Vec3(0.6f, 0.5f, 0.4f);
    spot->angle = 70;
    renderer->lights.push_back(spot);
    renderer->shadowCacheSettleFrames = 2;
    Material* red = still->materials[0];

    struct Step {
        std::string name;
        Image image;
        ShadowCounts counts;
    };
    auto run = [&](bool cached) {
        renderer->cacheShadows = cached;
        renderer->objects = {floor, still, leaving, moving};
        still->materials[0] = red;
        still->setTransform(translationMatrix(Vec3(-6, 5, 4)));
        leaving->setTransform(translationMatrix(Vec3(-22, 2.5f, -8)));
        moving->setTransform(translationMatrix(Vec3(14, 5, 0)));
        omni->position = Vec3(-10, 35, 20);
        spot->position = Vec3(-40, 35, -30);
        spot->direction = normalize(Vec3(40, -33, 30));
        std::vector<Step> steps;
        auto keep = [&](const std::string& name) { steps.push_back({name, frame(), renderer->shadowCounts}); };
        for (int i = 0; i < 4; ++i)
            frame();
        keep("all still");
        still->setTransform(translationMatrix(Vec3(-6, 5, -14)));
        keep("a cached caster moved");
        for (int i = 0; i < 3; ++i)
            frame(); // it settles and joins the caches again
        for (int i = 0; i < 4; ++i) {
            moving->setTransform(translationMatrix(Vec3(16 + 2.0f * i, 8 + 3.0f * i, 0)));
            keep("a body moving, frame " + std::to_string(i));
        }
        for (int i = 0; i < 3; ++i)
            frame(); // the body settles and joins the caches
        omni->position = Vec3(10, 30, 25);
        keep("the point light moved");
        spot->position = Vec3(-35, 40, -30);
        keep("the spot light moved");
        still->materials[0] = nullptr; // a subset without a material casts nothing
        keep("a cached caster stopped casting");
        renderer->objects.erase(renderer->objects.begin() + 2);
        keep("a cached caster left the scene");
        return steps;
    };
    const std::vector<Step> drawn = run(false), cached = run(true);
    ASSERT_EQ(drawn.size(), cached.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(drawn[i].name);
        EXPECT_EQ(QELTest::differingShare(drawn[i].image, cached[i].image, 0), 0.0);
        EXPECT_EQ(drawn[i].counts.facesDrawn, 7); // six faces and a spot map, every frame
        EXPECT_EQ(drawn[i].counts.cacheDraws + drawn[i].counts.facesFromCache + drawn[i].counts.facesKept, 0);
        EXPECT_EQ(cached[i].counts.facesDrawn, 0);
    }
    // Nothing moves: nothing is drawn.
    EXPECT_EQ(cached[0].counts.cacheDraws, 0);
    EXPECT_EQ(cached[0].counts.facesKept, 7);
    // A cached caster moved, then a cached body started to move: both
    // caches again, each time.
    EXPECT_EQ(cached[1].counts.cacheDraws, 2);
    EXPECT_EQ(cached[2].counts.cacheDraws, 2);
    // The moving body reaches some faces only.
    for (size_t i = 3; i <= 5; ++i) {
        EXPECT_EQ(cached[i].counts.cacheDraws, 0) << cached[i].name;
        EXPECT_GE(cached[i].counts.facesFromCache, 1) << cached[i].name;
        EXPECT_GE(cached[i].counts.facesKept, 1) << cached[i].name;
    }
    EXPECT_EQ(cached[6].counts.cacheDraws, 1); // the point light's
    EXPECT_EQ(cached[7].counts.cacheDraws, 1); // the spot light's
    EXPECT_EQ(cached[8].counts.cacheDraws, 2);
    EXPECT_EQ(cached[9].counts.cacheDraws, 2);
    // Out of the list, so the fixture does not release it.
    delete leaving;
    delete spot;
    renderer->lights.pop_back();
    renderer->shadowMap = renderer->spotMap = nullptr;
}

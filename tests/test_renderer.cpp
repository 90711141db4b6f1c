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

#include <cmath>

using namespace QELEngine;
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

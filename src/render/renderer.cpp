// The renderer's record, its creation and release, the frame, and the small
// draws it owns: level chunks, the wireframe overlay and the water quad.
#include "render/renderer.h"

#include "audio/al_sound.h"
#include "core/config.h"
#include "core/log.h"
#include "core/text.h"
#include "gl/draw.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "gl/gl_system.h"
#include "gl/texture.h"
#include "physics/newton.h"
#include "physics/phys_body.h"
#include "platform/window_system.h"
#include "render/render_local.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/object.h"
#include "scene/particle_system.h"

#include <chrono>
#include <cstdint>

namespace QELEngine {

const std::string kAmbientPass = "Ambient";
const std::string kOmniPass = "LightOmni";
const std::string kAmbientOmniPass = "AmbientLightOmni";
const std::string kAmbientSpotPass = "AmbientLightSpot";
const std::string kAmbientDirectPass = "AmbientLightDirect";
const std::string kSpotPass = "LightSpot";
const std::string kDirectPass = "LightDirect";
const std::string kDepthPass = "DepthPass";
const std::string kBrightPass = "BrightPass";
const std::string kBlurPass = "BlurPass";
const std::string kShadowTypeKey = "light_shadowtype";
const std::string kWireframeKey = "debug_wireframe";
const std::string kHdrKey = "effect_hdr";

int windowWidth()
{
    const WindowSystem* ws = WindowSystem::get();
    return ws ? ws->width : 0;
}

int windowHeight()
{
    const WindowSystem* ws = WindowSystem::get();
    return ws ? ws->height : 0;
}

namespace {

Renderer* g_renderer = nullptr;

// A 512 x 512 colour target: clamped, linearly filtered, no mipmaps (a
// target is redrawn every frame and sampled at its own size).
GLTexture* createTarget()
{
    GLTexture* t = GLTexture::create(RGBA8, Renderer::kTargetSize, Renderer::kTargetSize, 1, GL_TEXTURE_2D, nullptr);
    setClampToEdge(t);
    setFilter(t, GL_LINEAR, GL_LINEAR);
    return t;
}

GLFBO* createFbo(int size)
{
    GLFBO* fbo = new GLFBO(size);
    fbo->createDepthBuffer();
    return fbo;
}

void destroy(GLFBO*& fbo)
{
    if (!fbo)
        return;
    if (fbo->depthBuffer)
        ext::glDeleteRenderbuffersEXT(1, &fbo->depthBuffer);
    if (fbo->stencilBuffer)
        ext::glDeleteRenderbuffersEXT(1, &fbo->stencilBuffer);
    ext::glDeleteFramebuffersEXT(1, &fbo->framebuffer);
    delete fbo;
    fbo = nullptr;
}

// "light_shadowtype" chooses among four shader variants; any other value
// would draw shadow maps that no shader reads. A missing key reads as 0,
// no shadows, as documented for every key.
void checkShadowType(const std::string& operation)
{
    const Config* config = Config::get();
    const std::string* text = config ? config->getText(kShadowTypeKey) : nullptr;
    long long type = 0;
    if (text && (!parseWholeNumber(*text, type) || type < 0 || type > 3))
        fatalError(operation + " error: " + kShadowTypeKey + " is " + quoteForMessage(*text) + "; it must be 0, 1, 2 or 3");
}

} // namespace

// Shadow maps are drawn through the one shadowFbo, whose depth buffer must
// have the map's size: a light made after "light_shadowsize" changed has a
// map of another size, and the framebuffer follows it.
void Renderer::fitShadowFbo(const GLTexture* map)
{
    if (!map || (shadowFbo && shadowFbo->width == map->width && shadowFbo->height == map->height))
        return;
    destroy(shadowFbo);
    shadowFbo = createFbo(map->width);
}

Renderer* Renderer::get()
{
    return g_renderer;
}

Renderer* Renderer::create()
{
    if (g_renderer)
        return g_renderer;
    // Settings first: a bad value ends the run before anything is made.
    checkShadowType("Renderer::create()");
    const int shadowSize = shadowSizeSetting("Renderer::create()");
    Renderer* r = g_renderer = new Renderer();
    publishSceneValues(r);

    CameraFree* camera = new CameraFree();
    r->camera = camera;
    camera->createBody(Vec3(5, 5, 5), 0.001f);

    r->sceneFbo = createFbo(kTargetSize);
    r->shadowFbo = createFbo(shadowSize);
    r->sceneTexture = createTarget();
    r->brightTexture = createTarget();
    r->blurTexture = createTarget();
    r->canBlit_ = GLSystem::isExtensionSupported("GL_EXT_framebuffer_blit") && ext::glBlitFramebufferEXT;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    r->canCopyWindow_ = r->canBlit_ && samples == 0;
    ext::glGenQueriesARB(1, &r->occlusionQuery);
    r->lightProxy = new ObjectMesh("sphere.qmdl");
    r->shadowMap = r->viewportMap = r->spotMap = nullptr;
    // Loaded directly, not through the cache: they are the renderer's own.
    r->depthMaterial = new Material("engine_materials/depth_pass.qmtr");
    r->waterMaterial = new Material("engine_materials/water.qmtr");
    r->hdrMaterial = new Material("engine_materials/hdr.qmtr");
    return r;
}

Renderer::~Renderer()
{
    particleSystems.clear();
    objects.clear();
    lights.clear();
    if (level) {
        ext::glDeleteBuffersARB(1, &level->vertexBuffer.glName);
        delete[] level->vertices;
        for (int i = 0; i < level->chunkCount; ++i)
            for (unsigned int* list : level->chunks[i].indices)
                delete[] list;
        delete[] level->chunks;
        delete level;
        level = nullptr;
    }
    delete water;
    water = nullptr;

    delete camera;
    destroy(sceneFbo);
    destroy(shadowFbo);
    deleteTexture(sceneTexture);
    deleteTexture(brightTexture);
    deleteTexture(blurTexture);
    ext::glDeleteQueriesARB(1, &occlusionQuery);
    delete lightProxy;
    delete depthMaterial;
    delete waterMaterial;
    delete hdrMaterial;

    if (publishedSceneValues() == this)
        publishSceneValues(nullptr);
    if (g_renderer == this)
        g_renderer = nullptr;
}

void Renderer::endStage(double& into)
{
    if (!timeStages)
        return;
    glFinish();
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    into += now - stageStart_;
    stageStart_ = now;
}

void Renderer::render()
{
    if (timeStages) {
        glFinish();
        stageTimes = RenderStageTimes();
        double ignored = 0;
        endStage(ignored);
    }

    // Camera and listener.
    camera->update();
    const Vec3& direction = camera->getDirection();
    const Vec3& position = camera->getPosition();
    setListener(position, direction);

    applyGravity();
    trackCasters();
    shadowCounts = ShadowCounts();
    drawCounts = DrawCounts();
    loadCameraMatrices();

    const WindowSystem* ws = WindowSystem::get();
    time = static_cast<float>(static_cast<std::int32_t>(ws ? ws->frameTick : 0));
    viewportMap = sceneTexture;
    viewportTransform = shadowBiasMatrix() * cameraProjection_ * cameraView_;
    SceneValues::camera = camera;

    const Config* config = Config::get();
    endStage(stageTimes.camera);

    // The scene on the window. A light folded into the base pass needs its
    // shadow map before it; the others get theirs once the visibility
    // queries have the base pass's depth to test against.
    Light* folded = chooseFoldedLight();
    foldedLight = folded;
    if (folded) {
        shadowPass(folded);
        endStage(stageTimes.shadows);
    }
    basePass(folded);
    endStage(stageTimes.windowScene);
    for (Light* light : lights)
        if (light && light->testVisibility && (light->getType() == Light::kOmni || light->getType() == Light::kSpot))
            testLightVisibility(light);
    for (Light* light : lights)
        if (light && light != folded)
            shadowPass(light);
    endStage(stageTimes.shadows);
    beginLightPasses(config);
    lightPasses(false, folded);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    ambientPass(true);
    endStage(stageTimes.windowScene);
    drawParticles();

    if (drawSceneTwice || !canCopyWindow_) {
        drawSceneTexture(config, folded);
    } else {
        // Drawn once, moved on twice: they move as fast as when drawn twice.
        advanceParticles();
        if (sceneTextureRead(config))
            copyWindowToSceneTexture();
        endStage(stageTimes.sceneTexture);
    }

    if (water)
        drawWater();
    endStage(stageTimes.water);
    if (config && config->getBool(kHdrKey))
        bloom();
    endStage(stageTimes.bloom);
}

void Renderer::drawSceneTexture(const Config* config, Light* folded)
{
    // The same scene into the scene texture, translucent subsets lit too;
    // it reuses the visibility and shadow maps of the window's drawing, and
    // folds the same light into its base pass.
    sceneFbo->set();
    attachTexture(sceneFbo, sceneTexture);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    loadCameraMatrices();
    basePass(folded);
    beginLightPasses(config);
    lightPasses(false, folded);
    ambientPass(true);
    lightPasses(true, nullptr);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    endStage(stageTimes.sceneTexture);
    drawParticles();
    finishTargetPass();
    endStage(stageTimes.sceneTexture);
}

namespace {

bool readsSceneTexture(const Material* material)
{
    if (material)
        for (const MaterialPass& pass : material->passes)
            for (const PassUniform<SceneValue>& uniform : pass.sceneUniforms)
                if (uniform.value == SceneValue::ViewportMap)
                    return true;
    return false;
}

} // namespace

bool Renderer::sceneTextureRead(const Config* config) const
{
    if (water || (config && config->getBool(kHdrKey)))
        return true;
    // A surface may show the scene texture too (the last frame's, as it is
    // bound while the window's picture is still being drawn).
    if (level && readsSceneTexture(level->material))
        return true;
    for (const Object* object : objects)
        if (object)
            for (int j = 0; j < object->getNumSubsets(); ++j)
                if (readsSceneTexture(object->getSubsetMaterial(j)))
                    return true;
    return false;
}

void Renderer::copyWindowToSceneTexture()
{
    // The whole window, squeezed to the texture as the camera's view was
    // when the scene was drawn into it; filtered, since it shrinks.
    sceneFbo->set();
    attachTexture(sceneFbo, sceneTexture);
    ext::glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    ext::glBlitFramebufferEXT(0, 0, windowWidth(), windowHeight(), 0, 0, kTargetSize, kTargetSize,
                              GL_COLOR_BUFFER_BIT, GL_LINEAR);
    finishTargetPass();
}

void Renderer::advanceParticles()
{
    for (ParticleSystem* system : particleSystems)
        if (system)
            system->advance();
    endStage(stageTimes.particles);
}

void Renderer::drawParticles()
{
    // Every call advances the particles too, so they move by both drawings'
    // frame times per frame.
    for (ParticleSystem* system : particleSystems)
        if (system)
            system->updateAndDraw();
    endStage(stageTimes.particles);
}

void Renderer::applyGravity()
{
    for (Object* object : objects) {
        if (!object)
            continue; // the drawing passes skip null entries, and so does this
        PhysBody* body = object->getBody();
        if (!body)
            continue;
        body->addAcceleration(gravity);
        if (!water)
            continue;
        const float y = object->getTransform()[13];
        if (!(y < water->height - 2.5f))
            continue;
        // Pushed up in proportion to the cube of the radius, whatever the mass.
        const float r = object->getRadius();
        const float volume = r * r * r * 3.141592654f;
        float mass = 0, ixx = 0, iyy = 0, izz = 0;
        NewtonBodyGetMassMatrix(body->newtonBody, &mass, &ixx, &iyy, &izz);
        if (mass <= 0)
            continue;
        const float density = mass / volume;
        body->addAcceleration(-gravity / density * 0.02f);
    }
    if (PhysBody* body = camera->getGravityBody())
        body->addAcceleration(gravity);
}

void Renderer::loadCameraMatrices()
{
    camera->getProjectionMatrix(cameraProjection_);
    camera->getViewMatrix(cameraView_);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(cameraProjection_.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(cameraView_.data());
}

void Renderer::beginLightPasses(const Config* config)
{
    // Lights add onto the Ambient pass's surfaces at their exact depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    if (config && config->getBool(kWireframeKey))
        drawWireframe();
}

void Renderer::lightPasses(bool translucent, const Light* folded)
{
    for (Light* light : lights)
        if (light)
            lightPass(light, translucent, folded);
}

void Renderer::shadowPass(Light* light)
{
    if (light->getType() == Light::kOmni)
        omniShadowPass(static_cast<LightOmni*>(light));
    else if (light->getType() == Light::kSpot)
        spotShadowPass(static_cast<LightSpot*>(light));
}

void Renderer::windowViewport()
{
    glViewport(0, 0, windowWidth(), windowHeight());
}

void Renderer::finishTargetPass()
{
    glFlush();
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    windowViewport();
}

void Renderer::attachTexture(GLFBO* fbo, GLTexture* texture, int face)
{
    if (texture) {
        const GLenum target = face == -1 ? texture->target : GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target, texture->id, 0);
        fbo->attachedTexture = texture;
    } else {
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, fbo->colorTexture,
                                       0);
    }
}

void Renderer::drawLevelChunk(int index, const Vec3& eye)
{
    const LevelChunk& chunk = level->chunks[index];
    const float d = length(eye - chunk.center);
    int lod = 0;
    for (int k = 0; k < 3; ++k)
        if (level->lodDistances[k] < d)
            lod = k + 1;

    const VertexBuffer& vb = level->vertexBuffer;
    auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    ext::glBindBufferARB(vb.target, vb.glName);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, vb.componentType, sizeof(LevelVertex), offset(12));
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(vb.componentType, sizeof(LevelVertex), offset(20));
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, vb.componentType, sizeof(LevelVertex), offset(0));
    glDrawElements(GL_TRIANGLES, chunk.indexCounts[lod], GL_UNSIGNED_INT, chunk.indices[lod]);
    ext::glBindBufferARB(vb.target, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void Renderer::drawWireframe()
{
    glColor3f(1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (Object* object : objects) {
        if (!object)
            continue;
        glPushMatrix();
        glMultMatrixf(object->getTransform().data());
        for (int j = 0; j < object->getNumSubsets(); ++j)
            object->drawSubset(j);
        glPopMatrix();
    }
    if (level)
        for (int i = 0; i < level->chunkCount; ++i)
            drawLevelChunk(i, camera->getPosition());
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void Renderer::drawWater()
{
    mvp = cameraProjection_ * cameraView_;
    waterMaterial->bindPass(kAmbientPass);
    const float s = water->halfSize, h = water->height;
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-s, h, -s);
    glTexCoord2f(0, 1);
    glVertex3f(-s, h, s);
    glTexCoord2f(1, 1);
    glVertex3f(s, h, s);
    glTexCoord2f(1, 0);
    glVertex3f(s, h, -s);
    glEnd();
    glEnable(GL_CULL_FACE);
    waterMaterial->unbindPass();
}

} // namespace QELEngine

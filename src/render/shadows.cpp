// Shadow maps: every frame, each visible shadow-casting light renders the
// distance to the nearest caster into its map (six cube faces for a point
// light, one 2D map for a spot light) with the depth material.
#include "core/config.h"
#include "gl/draw.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "render/render_local.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/object.h"

#include <cmath>

namespace QELEngine {

namespace {

// Only the values that select a shadow-reading shader: a value set outside
// 1 to 3 at run time gets shaders without shadows, so drawing maps for it
// would be wasted.
bool shadowsOn()
{
    const Config* config = Config::get();
    const int type = config ? config->getInt(kShadowTypeKey) : 0;
    return type >= 1 && type <= 3;
}

// Shadow maps are cleared to opaque white, which decodes as "nothing in the
// way"; the clear colour of the caller is put back afterwards, so drawing a
// shadow map never changes the colour other targets and the window clear to.
class WhiteClear {
public:
    WhiteClear()
    {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previous_);
        glClearColor(1, 1, 1, 1);
    }
    ~WhiteClear() { glClearColor(previous_[0], previous_[1], previous_[2], previous_[3]); }

private:
    GLfloat previous_[4];
};

} // namespace

void Renderer::drawCasters(const Vec3& position, float lightRadius)
{
    for (Object* object : objects) {
        Mat4 transform, clip;
        if (!beginObject(object, &position, lightRadius, transform, clip))
            continue;
        // Every subset with a material casts, translucent or not.
        for (int j = 0; j < object->getNumSubsets(); ++j) {
            if (!object->getSubsetMaterial(j))
                continue;
            if (!frustum_.sphereInside(object->getSubsetCenter(j), object->getSubsetRadius(j)))
                continue;
            mvp = clip;
            world = transform;
            depthMaterial->bindPass(kDepthPass);
            object->drawSubset(j);
            depthMaterial->unbindPass();
        }
        glPopMatrix();
    }
}

void Renderer::omniShadowPass(LightOmni* light)
{
    if (!light->visible || !light->castShadows || !shadowsOn())
        return;
    pushMatrices(perspectiveMatrix(90, 1, 1, light->radius));
    lightInvRadius = 1.0f / light->radius;
    lightPosition = light->position;

    fitShadowFbo(light->shadowMap);
    const WhiteClear clear;
    for (int face = 0; face < 6; ++face) {
        shadowFbo->set();
        attachTexture(shadowFbo, light->shadowMap, face);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glLoadMatrixf(cubeFaceMatrix(face, light->position).data());
        drawCasters(light->position, light->radius);
        finishTargetPass();
    }
    popMatrices();
}

Mat4 spotViewMatrix(const LightSpot* light)
{
    const Vec3 direction = normalize(light->direction);
    const Vec3 up = std::fabs(direction.y) > 0.999f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    return lookAtMatrix(light->position, light->position + light->direction, up);
}

void Renderer::spotShadowPass(LightSpot* light)
{
    if (!light->visible || !light->castShadows || !shadowsOn())
        return;
    lightInvRadius = 1.0f / light->radius;
    lightPosition = light->position;
    pushMatrices(perspectiveMatrix(light->angle, 1, 1, light->radius));
    glLoadMatrixf(spotViewMatrix(light).data());

    fitShadowFbo(light->shadowMap);
    {
        const WhiteClear clear;
        shadowFbo->set();
        attachTexture(shadowFbo, light->shadowMap, -1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    drawCasters(light->position, light->radius);
    finishTargetPass();
    popMatrices();
}

} // namespace QELEngine

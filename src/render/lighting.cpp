// Multi-pass forward lighting: the Ambient pass lays every surface down with
// the ambient colour and fills the depth buffer; each light then adds its
// own pass over the same surfaces. Every pass culls the level's chunks and
// each object and subset against the view before it binds anything.
#include "core/config.h"
#include "gl/draw.h"
#include "gl/gl.h"
#include "render/render_local.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/object.h"

namespace QELEngine {

namespace {
enum LevelKind { kLevelAmbient, kLevelPointLike, kLevelDirectional };
} // namespace

void Renderer::drawLevel(const std::string& passName, int kind, const Vec3* lightPosition, float lightRadius)
{
    if (!level || !level->material)
        return;
    // With only the camera's matrices loaded the planes are in world space.
    mvp = currentMvpMatrix();
    frustum_.extract(mvp);
    // The level's vertices are in world coordinates: a placement left over
    // from the last object drawn would move its lighting.
    world = identityMatrix();
    if (!level->material->bindPass(passName))
        return;
    const Vec3& eye = camera->getPosition();
    for (int i = 0; i < level->chunkCount; ++i) {
        const LevelChunk& chunk = level->chunks[i];
        bool draw;
        if (kind == kLevelAmbient)
            draw = frustum_.boxInside(chunk.boxMin, chunk.boxMax);
        else
            draw = frustum_.sphereInside(chunk.center, chunk.radius) &&
                   (kind == kLevelDirectional || length(*lightPosition - chunk.center) <= chunk.radius + lightRadius);
        if (draw)
            drawLevelChunk(i, eye);
    }
    level->material->unbindPass();
}

bool Renderer::beginObject(Object* object, const Vec3* lightPosition, float lightRadius, Mat4& transform, Mat4& clip)
{
    if (!object || !object->isDrawable())
        return false;
    transform = object->getTransform();
    glPushMatrix();
    glMultMatrixf(transform.data());
    // The planes are now in the object's own coordinates.
    clip = currentMvpMatrix();
    frustum_.extract(clip);
    const float radius = object->getRadius();
    // The reach test measures to the object's origin with its unscaled radius.
    if (!frustum_.sphereInside(object->getCenter(), radius) ||
        (lightPosition && radius + lightRadius < length(*lightPosition - getTranslation(transform)))) {
        glPopMatrix();
        return false;
    }
    return true;
}

void Renderer::drawObjects(const std::string& passName, bool translucent, bool ambient, const Vec3* lightPosition,
                           float lightRadius)
{
    for (Object* object : objects) {
        Mat4 transform, clip;
        if (!beginObject(object, lightPosition, lightRadius, transform, clip))
            continue;
        for (int j = 0; j < object->getNumSubsets(); ++j) {
            if (!frustum_.sphereInside(object->getSubsetCenter(j), object->getSubsetRadius(j)))
                continue;
            Material* material = object->getSubsetMaterial(j);
            if (!material)
                continue;
            mvp = clip;
            world = transform;
            // The "Ambient" pass decides which phase a subset belongs to,
            // for the light passes too.
            if (material->passHasBlending(kAmbientPass) != translucent)
                continue;
            const bool blended = ambient && translucent;
            if (blended)
                material->applyPassBlending(kAmbientPass);
            if (!material->bindPass(passName))
                continue;
            object->drawSubset(j);
            if (blended) {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            material->unbindPass();
        }
        glPopMatrix();
    }
}

void Renderer::ambientPass(bool translucent)
{
    lightColor = ambientColor;
    if (!translucent)
        drawLevel(kAmbientPass, kLevelAmbient, nullptr, 0);
    drawObjects(kAmbientPass, translucent, true, nullptr, 0);
}

void Renderer::omniLightPass(LightOmni* light, bool translucent)
{
    if (!light->visible)
        return;
    lightInvRadius = 1.0f / light->radius;
    lightPosition = light->position;
    viewPosition = camera->getPosition();
    lightColor = light->color;
    shadowMap = light->shadowMap;
    if (!translucent)
        drawLevel(kOmniPass, kLevelPointLike, &light->position, light->radius);
    drawObjects(kOmniPass, translucent, false, &light->position, light->radius);
}

void Renderer::spotLightPass(LightSpot* light, bool translucent)
{
    if (!light->visible)
        return;
    // The projection the spot shadow pass renders with, so the transform
    // maps a world position onto both the shadow map and the spot's image.
    const Mat4 view = spotViewMatrix(light);
    const Mat4 projection = perspectiveMatrix(light->angle, 1, 1, light->radius);
    light->spotTransform = shadowBiasMatrix() * projection * view;

    lightInvRadius = 1.0f / light->radius;
    lightPosition = light->position;
    lightDirection = light->direction;
    viewPosition = camera->getPosition();
    lightColor = light->color;
    shadowMap = light->shadowMap;
    spotMap = light->spotMap;
    spotTransform = light->spotTransform;
    if (!translucent)
        drawLevel(kSpotPass, kLevelPointLike, &light->position, light->radius);
    drawObjects(kSpotPass, translucent, false, &light->position, light->radius);
}

void Renderer::directionalLightPass(LightDirect* light, bool translucent)
{
    lightDirection = light->direction;
    viewPosition = camera->getPosition();
    lightColor = light->color;
    if (!translucent)
        drawLevel(kDirectPass, kLevelDirectional, nullptr, 0);
    drawObjects(kDirectPass, translucent, false, nullptr, 0);
}

} // namespace QELEngine

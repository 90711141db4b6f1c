// Multi-pass forward lighting: a base pass lays every surface down and fills
// the depth buffer; each light then adds its own pass over the same
// surfaces. The base pass is the Ambient pass, or, where a surface's
// material has the combined pass, the ambient light and the frame's first
// light together in one pass. Every pass culls the level's chunks and each
// object and subset against the view before it binds anything.
#include "core/config.h"
#include "gl/draw.h"
#include "gl/gl.h"
#include "render/render_local.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/object.h"

#include <algorithm>

namespace QELEngine {

namespace {
enum LevelKind { kLevelAmbient, kLevelPointLike, kLevelDirectional };

// Where a point or spot light reaches: its position and radius; null for a
// directional light, which reaches everything.
const Vec3* reachOf(const Light* light, float& radius)
{
    radius = 0;
    if (light->getType() == Light::kOmni) {
        radius = static_cast<const LightOmni*>(light)->radius;
        return &static_cast<const LightOmni*>(light)->position;
    }
    if (light->getType() == Light::kSpot) {
        radius = static_cast<const LightSpot*>(light)->radius;
        return &static_cast<const LightSpot*>(light)->position;
    }
    return nullptr;
}
// The longest and shortest of the columns of the transform's 3 x 3 part:
// how much it stretches a length at most and at least.
void axisScales(const Mat4& m, float& largest, float& smallest)
{
    const float x = length(Vec3(m[0], m[1], m[2])), y = length(Vec3(m[4], m[5], m[6])),
                z = length(Vec3(m[8], m[9], m[10]));
    largest = std::max(x, std::max(y, z));
    smallest = std::min(x, std::min(y, z));
}
} // namespace

const std::string& foldedPassName(const Light* light)
{
    switch (light->getType()) {
    case Light::kOmni:
        return kAmbientOmniPass;
    case Light::kSpot:
        return kAmbientSpotPass;
    default:
        return kAmbientDirectPass;
    }
}

const std::string& lightPassName(const Light* light)
{
    switch (light->getType()) {
    case Light::kOmni:
        return kOmniPass;
    case Light::kSpot:
        return kSpotPass;
    default:
        return kDirectPass;
    }
}

void Renderer::drawLevel(const ScenePass& pass, int kind)
{
    if (!level || !level->material)
        return;
    // With only the camera's matrices loaded the planes are in world space.
    mvp = currentMvpMatrix();
    frustum_.extract(mvp);
    // The level's vertices are in world coordinates: a placement left over
    // from the last object drawn would move its lighting.
    world = identityMatrix();
    Material* material = level->material;
    const bool hasFolded = pass.folded && material->hasPass(*pass.folded);
    // The folded light's own pass: the base pass has lit the level already.
    if (hasFolded && !pass.ambient)
        return;
    const Vec3& eye = camera->getPosition();
    auto inView = [&](const LevelChunk& chunk) {
        if (kind == kLevelAmbient)
            return frustum_.boxInside(chunk.boxMin, chunk.boxMax);
        return frustum_.sphereInside(chunk.center, chunk.radius) &&
               (kind == kLevelDirectional ||
                length(*pass.lightPosition - chunk.center) <= chunk.radius + pass.lightRadius);
    };
    auto reached = [&](const LevelChunk& chunk) {
        return !pass.lightPosition || length(*pass.lightPosition - chunk.center) <= chunk.radius + pass.lightRadius;
    };
    if (!hasFolded) {
        if (!material->bindPass(*pass.name))
            return;
        for (int i = 0; i < level->chunkCount; ++i)
            if (inView(level->chunks[i])) {
                drawLevelChunk(i, eye);
                ++drawCounts.sceneDraws;
            }
        material->unbindPass();
        return;
    }
    // The base pass with a light folded in: the chunks the light reaches
    // through the combined pass, the rest through the plain Ambient pass,
    // whose shading costs far less.
    for (const bool lit : {true, false}) {
        lightColor = lit ? pass.foldedColor : ambientColor;
        if (!material->bindPass(lit ? *pass.folded : *pass.name))
            continue;
        for (int i = 0; i < level->chunkCount; ++i)
            if (inView(level->chunks[i]) && reached(level->chunks[i]) == lit) {
                drawLevelChunk(i, eye);
                ++drawCounts.sceneDraws;
            }
        material->unbindPass();
    }
    lightColor = ambientColor;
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

void Renderer::orderNearFirst()
{
    // Objects whose bounds hold the eye (the room around it) last; the
    // others, which stand in front of it, nearest first. Each object's
    // subsets nearest first too, and each drawn nearest cluster first.
    const Vec3& eye = camera->getPosition();
    nearOrder_.clear();
    for (size_t i = 0; i < objects.size(); ++i) {
        Object* object = objects[i];
        if (!object || !object->isDrawable())
            continue;
        const Vec3 local = transformPoint(affineInverse(object->getTransform()), eye);
        const float distance = length(local - object->getCenter()) - object->getRadius();
        nearOrder_.push_back({distance < 0 ? 1 : 0, distance, static_cast<int>(i), local});
    }
    std::sort(nearOrder_.begin(), nearOrder_.end(), [](const NearEntry& l, const NearEntry& r) {
        return l.holdsEye != r.holdsEye ? l.holdsEye < r.holdsEye : l.distance < r.distance;
    });
}

void Renderer::drawObjects(const ScenePass& pass, bool translucent)
{
    // The base pass culls by the view alone; the folded light's reach only
    // decides which of its two passes a subset, or a part of it, takes.
    const bool base = pass.ambient && pass.folded;
    const bool nearFirst = base && nearFirstBase;
    if (nearFirst)
        orderNearFirst();
    const size_t count = nearFirst ? nearOrder_.size() : objects.size();
    for (size_t i = 0; i < count; ++i) {
        Object* object = objects[nearFirst ? nearOrder_[i].index : i];
        Mat4 transform, clip;
        if (!beginObject(object, base ? nullptr : pass.lightPosition, pass.lightRadius, transform, clip))
            continue;
        const Vec3 eye = nearFirst ? nearOrder_[i].eye : Vec3();
        const bool reached = !base || !pass.lightPosition ||
                             object->getRadius() + pass.lightRadius >=
                                 length(*pass.lightPosition - getTranslation(transform));
        // An object that reaches out of the folded point light's sphere: its
        // parts beyond it are laid down by the Ambient pass, whose shading
        // costs far less, and which is all the light would add there.
        SphereSelection within, beyond;
        bool split = false;
        if (base && reached && pass.lightPosition) {
            float largest = 0, smallest = 0;
            axisScales(transform, largest, smallest);
            const float distance = length(transformPoint(transform, object->getCenter()) - *pass.lightPosition);
            split = smallest > 0 && distance + object->getRadius() * largest > pass.lightRadius;
            if (split) {
                within.center = transformPoint(affineInverse(transform), *pass.lightPosition);
                within.radius = pass.lightRadius / smallest;
                beyond = within;
                beyond.inside = false;
            }
        }
        const int subsets = object->getNumSubsets();
        subsetOrder_.resize(subsets);
        for (int j = 0; j < subsets; ++j)
            subsetOrder_[j] = {nearFirst ? object->getSubsetDistance(j, eye) : 0.0f, j};
        // By distance, then by index: std::sort allocates nothing, where
        // stable_sort would every frame.
        if (nearFirst)
            std::sort(subsetOrder_.begin(), subsetOrder_.end());
        for (const std::pair<float, int>& entry : subsetOrder_) {
            const int j = entry.second;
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
            auto draw = [&](const SphereSelection* selection) {
                if (nearFirst || selection)
                    return object->drawSubsetNearFirst(j, eye, selection);
                object->drawSubset(j);
                return true;
            };
            const bool folds = pass.folded && material->hasPass(*pass.folded);
            if (folds && !pass.ambient)
                continue; // the folded light's pass: the base pass lit it
            if (folds && reached && split) {
                for (const bool lit : {true, false}) {
                    lightColor = lit ? pass.foldedColor : ambientColor;
                    if (!material->bindPass(lit ? *pass.folded : *pass.name))
                        continue;
                    if (draw(lit ? &within : &beyond))
                        ++drawCounts.sceneDraws;
                    material->unbindPass();
                }
                continue;
            }
            const std::string* name = pass.name;
            if (folds && reached) {
                name = pass.folded;
                lightColor = pass.foldedColor;
            } else if (base) {
                lightColor = ambientColor;
            }
            const bool blended = pass.ambient && translucent;
            if (blended)
                material->applyPassBlending(kAmbientPass);
            if (!material->bindPass(*name))
                continue;
            draw(nullptr);
            ++drawCounts.sceneDraws;
            if (blended) {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            material->unbindPass();
        }
        glPopMatrix();
    }
    if (base)
        lightColor = ambientColor;
}

void Renderer::ambientPass(bool translucent)
{
    lightColor = ambientColor;
    ScenePass pass;
    pass.name = &kAmbientPass;
    pass.ambient = true;
    if (!translucent)
        drawLevel(pass, kLevelAmbient);
    drawObjects(pass, translucent);
}

void Renderer::basePass(Light* folded)
{
    if (!folded || !writeLightValues(folded)) {
        ambientPass(false);
        return;
    }
    ScenePass pass;
    pass.name = &kAmbientPass;
    pass.ambient = true;
    pass.folded = &foldedPassName(folded);
    pass.foldedColor = lightColor;
    pass.lightPosition = reachOf(folded, pass.lightRadius);
    lightColor = ambientColor;
    drawLevel(pass, kLevelAmbient);
    drawObjects(pass, false);
}

Light* Renderer::chooseFoldedLight()
{
    if (!foldAmbient)
        return nullptr;
    // The occlusion query that finds a light hidden needs the depth that
    // the base pass lays down, so the choice goes by the view and by the
    // query of the frame before: a light folded in that turns out hidden
    // costs some shading, and it lights nothing there is to see.
    frustum_.extract(currentMvpMatrix());
    for (Light* light : lights) {
        if (!light)
            continue;
        if (light->getType() == Light::kDirect)
            return light;
        float radius = 0;
        const Vec3* position = reachOf(light, radius);
        if (position && light->visible && frustum_.sphereInside(*position, radius))
            return light;
    }
    return nullptr;
}

bool Renderer::writeLightValues(Light* light)
{
    switch (light->getType()) {
    case Light::kOmni: {
        auto* omni = static_cast<LightOmni*>(light);
        if (!omni->visible)
            return false;
        lightInvRadius = 1.0f / omni->radius;
        lightPosition = omni->position;
        viewPosition = camera->getPosition();
        lightColor = omni->color;
        shadowMap = omni->shadowMap;
        return true;
    }
    case Light::kSpot: {
        auto* spot = static_cast<LightSpot*>(light);
        if (!spot->visible)
            return false;
        // The projection the spot shadow pass renders with, so the transform
        // maps a world position onto both the shadow map and the spot's image.
        const Mat4 view = spotViewMatrix(spot);
        const Mat4 projection = perspectiveMatrix(spot->angle, 1, 1, spot->radius);
        spot->spotTransform = shadowBiasMatrix() * projection * view;
        lightInvRadius = 1.0f / spot->radius;
        lightPosition = spot->position;
        lightDirection = spot->direction;
        viewPosition = camera->getPosition();
        lightColor = spot->color;
        shadowMap = spot->shadowMap;
        spotMap = spot->spotMap;
        spotTransform = spot->spotTransform;
        return true;
    }
    case Light::kDirect: {
        auto* direct = static_cast<LightDirect*>(light);
        lightDirection = direct->direction;
        viewPosition = camera->getPosition();
        lightColor = direct->color;
        return true;
    }
    default:
        return false;
    }
}

void Renderer::lightPass(Light* light, bool translucent, const Light* folded)
{
    if (!writeLightValues(light))
        return;
    ScenePass pass;
    pass.name = &lightPassName(light);
    pass.lightPosition = reachOf(light, pass.lightRadius);
    if (light == folded)
        pass.folded = &foldedPassName(light);
    if (!translucent)
        drawLevel(pass, pass.lightPosition ? kLevelPointLike : kLevelDirectional);
    drawObjects(pass, translucent);
}

void Renderer::omniLightPass(LightOmni* light, bool translucent)
{
    lightPass(light, translucent, nullptr);
}

void Renderer::spotLightPass(LightSpot* light, bool translucent)
{
    lightPass(light, translucent, nullptr);
}

void Renderer::directionalLightPass(LightDirect* light, bool translucent)
{
    lightPass(light, translucent, nullptr);
}

} // namespace QELEngine

// Shadow maps: every frame, each visible shadow-casting light renders the
// distance to the nearest caster into its map (six cube faces for a point
// light, one 2D map for a spot light) with the depth material; from a cache
// of the casters that stand still, or in full.
#include "core/config.h"
#include "gl/draw.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "gl/texture.h"
#include "render/render_local.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/object.h"

#include <cmath>
#include <cstring>

namespace QELEngine {

namespace {

// Only the values that select a shadow-reading shader: a value set outside
// 1 to 3 at run time gets shaders without shadows, so drawing maps for it
// would be wasted.
int shadowType()
{
    const Config* config = Config::get();
    const int type = config ? config->getInt(kShadowTypeKey) : 0;
    return type >= 1 && type <= 3 ? type : 0;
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

bool same(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// A light's map as the casters that stand still draw it (colour, and the
// depth to draw the moving casters against), one framebuffer per face.
class ShadowCache : public LightRenderCache {
public:
    ShadowCache(GLenum target, int size) : target(target), size(size), faces(target == GL_TEXTURE_CUBE_MAP ? 6 : 1)
    {
        glGenTextures(1, &texture);
        glBindTexture(target, texture);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (int face = 0; face < faces; ++face)
            glTexImage2D(faceTarget(face), 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(target, 0);
        ext::glGenFramebuffersEXT(faces, framebuffers);
        ext::glGenRenderbuffersEXT(faces, depthBuffers);
        for (int face = 0; face < faces; ++face) {
            ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffers[face]);
            ext::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, size, size);
            ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffers[face]);
            ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, faceTarget(face), texture, 0);
            ext::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                              depthBuffers[face]);
        }
        ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    ~ShadowCache() override
    {
        ext::glDeleteFramebuffersEXT(faces, framebuffers);
        ext::glDeleteRenderbuffersEXT(faces, depthBuffers);
        glDeleteTextures(1, &texture);
    }
    ShadowCache(const ShadowCache&) = delete;
    ShadowCache& operator=(const ShadowCache&) = delete;

    GLenum faceTarget(int face) const { return faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target; }

    const GLenum target;
    const int size;
    const int faces;
    GLuint texture = 0;
    GLuint framebuffers[6] = {};
    GLuint depthBuffers[6] = {};

    // What the cache was drawn for: the light, the setting, the map.
    struct Source {
        Vec3 position, direction;
        float radius = 0, angle = 0;
        int shadowType = 0;
        const GLTexture* map = nullptr;
        GLuint mapId = 0;
        bool operator==(const Source& o) const
        {
            return same(position, o.position) && same(direction, o.direction) && radius == o.radius && angle == o.angle &&
                   shadowType == o.shadowType && map == o.map && mapId == o.mapId;
        }
    } source;
    // Counts the drawings; 0 until the first.
    unsigned generation = 0;
    // `objects` as the cache saw it, entry by entry: the objects drawn into
    // it and their keys then.
    struct Entry {
        const Object* object = nullptr;
        bool cached = false;
        Renderer::CasterKey key;
    };
    std::vector<Entry> entries;
    // What each face of the light's map holds: the cache of `generation`
    // (0: anything) and these moving casters over it.
    struct Moving {
        size_t index;
        Renderer::CasterKey key;
        bool operator==(const Moving& o) const { return index == o.index && key == o.key; }
    };
    struct Face {
        unsigned generation = 0;
        std::vector<Moving> moving;
    } face[6];
    std::vector<Moving> movingScratch;

    void forgetFaces()
    {
        for (Face& f : face)
            f.generation = 0;
    }
};

struct Renderer::ShadowView {
    Vec3 position;
    Vec3 direction; // spot lights
    float radius = 0;
    float angle = 0; // spot lights
    GLTexture* map = nullptr;
    bool cube = false;
    int faces = 1;
    Mat4 projection;
    Mat4 faceViews[6];
};

bool Renderer::CasterKey::operator==(const CasterKey& other) const
{
    return std::memcmp(transform.data(), other.transform.data(), sizeof(float) * 16) == 0 &&
           castingSubsets == other.castingSubsets && castingCount == other.castingCount && subsets == other.subsets &&
           drawable == other.drawable;
}

Renderer::CasterKey Renderer::casterKey(const Object* object)
{
    CasterKey key;
    key.transform = object->getTransform();
    key.drawable = object->isDrawable();
    key.subsets = object->getNumSubsets();
    for (int j = 0; j < key.subsets; ++j)
        if (object->getSubsetMaterial(j)) {
            key.castingSubsets ^= std::uint64_t(1) << (j % 64);
            ++key.castingCount;
        }
    return key;
}

void Renderer::trackCasters()
{
    if (casterTracks_.size() != objects.size())
        casterTracks_.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        CasterTrack& track = casterTracks_[i];
        if (!objects[i]) {
            track = CasterTrack();
            continue;
        }
        const CasterKey key = casterKey(objects[i]);
        if (track.object == objects[i] && track.key == key) {
            if (track.stillFrames < shadowCacheSettleFrames)
                ++track.stillFrames;
        } else {
            track.object = objects[i];
            track.key = key;
            track.stillFrames = 0;
        }
    }
}

bool Renderer::settled(size_t index) const
{
    return index < casterTracks_.size() && casterTracks_[index].object == objects[index] &&
           casterTracks_[index].stillFrames >= shadowCacheSettleFrames;
}

void Renderer::drawCasters(const Vec3& position, float lightRadius, const std::vector<char>* include)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        if (include && !(*include)[i])
            continue;
        Object* object = objects[i];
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
            ++drawCounts.shadowDraws;
            depthMaterial->unbindPass();
        }
        glPopMatrix();
    }
}

ShadowCache* Renderer::usableCache(Light* light, const ShadowView& view)
{
    const GLTexture* map = view.map;
    if (!cacheShadows || !canBlit_ || !map || map->width != map->height || map->width > kMaxCachedShadowSize ||
        (map->target != GL_TEXTURE_CUBE_MAP && map->target != GL_TEXTURE_2D)) {
        light->renderCache.reset();
        return nullptr;
    }
    auto* cache = dynamic_cast<ShadowCache*>(light->renderCache.get());
    if (!cache || cache->target != map->target || cache->size != map->width) {
        light->renderCache = std::make_unique<ShadowCache>(map->target, map->width);
        cache = static_cast<ShadowCache*>(light->renderCache.get());
    }
    return cache;
}

bool Renderer::cacheHolds(const ShadowCache& cache, const ShadowView& view) const
{
    const ShadowCache::Source source{view.position, view.direction, view.radius, view.angle,
                                     shadowType(),  view.map,       view.map->id};
    if (cache.generation == 0 || !(cache.source == source) || cache.entries.size() != objects.size())
        return false;
    for (size_t i = 0; i < objects.size(); ++i) {
        const ShadowCache::Entry& entry = cache.entries[i];
        if (objects[i] != entry.object)
            return false; // the list changed: a cached caster may have left it
        if (!objects[i])
            continue;
        if (entry.cached ? casterKey(objects[i]) != entry.key : settled(i))
            return false; // a cached caster moved (its shadow would stay behind), or another settled
    }
    return true;
}

void Renderer::redrawCache(ShadowCache& cache, const ShadowView& view)
{
    cache.entries.resize(objects.size());
    includeScratch_.assign(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        ShadowCache::Entry& entry = cache.entries[i];
        entry.object = objects[i];
        entry.cached = objects[i] && settled(i);
        if (entry.cached)
            entry.key = casterKey(objects[i]);
        includeScratch_[i] = entry.cached;
    }
    for (int face = 0; face < view.faces; ++face) {
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, cache.framebuffers[face]);
        glViewport(0, 0, cache.size, cache.size);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glLoadMatrixf(view.faceViews[face].data());
        drawCasters(view.position, view.radius, &includeScratch_);
    }
    finishTargetPass();
    ++shadowCounts.cacheDraws;
    cache.source = {view.position, view.direction, view.radius, view.angle, shadowType(), view.map, view.map->id};
    ++cache.generation;
}

void Renderer::refreshFace(ShadowCache& cache, const ShadowView& view, int face)
{
    // The moving casters that reach this face, as the drawing would cull them.
    glLoadMatrixf(view.faceViews[face].data());
    std::vector<ShadowCache::Moving>& moving = cache.movingScratch;
    moving.clear();
    for (size_t i = 0; i < objects.size(); ++i) {
        Object* object = objects[i];
        if (!object || cache.entries[i].cached)
            continue;
        Mat4 transform, clip;
        if (!beginObject(object, &view.position, view.radius, transform, clip))
            continue;
        bool casts = false;
        for (int j = 0; j < object->getNumSubsets() && !casts; ++j)
            casts = object->getSubsetMaterial(j) &&
                    frustum_.sphereInside(object->getSubsetCenter(j), object->getSubsetRadius(j));
        glPopMatrix();
        if (casts)
            moving.push_back({i, casterKey(object)});
    }
    ShadowCache::Face& state = cache.face[face];
    if (state.generation == cache.generation && state.moving == moving) {
        ++shadowCounts.facesKept; // the face holds this already
        return;
    }
    ++shadowCounts.facesFromCache;

    shadowFbo->set();
    attachTexture(shadowFbo, view.map, view.cube ? face : -1);
    // The cache's depth too when casters are drawn over it, so that they
    // stay behind the still casters that are nearer the light.
    ext::glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, cache.framebuffers[face]);
    ext::glBlitFramebufferEXT(0, 0, cache.size, cache.size, 0, 0, cache.size, cache.size,
                              GL_COLOR_BUFFER_BIT | (moving.empty() ? 0 : GL_DEPTH_BUFFER_BIT), GL_NEAREST);
    ext::glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, shadowFbo->framebuffer);
    if (!moving.empty()) {
        includeScratch_.assign(objects.size(), 0);
        for (const ShadowCache::Moving& m : moving)
            includeScratch_[m.index] = 1;
        drawCasters(view.position, view.radius, &includeScratch_);
    }
    finishTargetPass();
    state.generation = cache.generation;
    state.moving = moving;
}

void Renderer::drawShadowMap(Light* light, const ShadowView& view)
{
    pushMatrices(view.projection);
    lightInvRadius = 1.0f / view.radius;
    lightPosition = view.position;
    fitShadowFbo(view.map);
    const WhiteClear clear;
    if (ShadowCache* cache = usableCache(light, view)) {
        if (!cacheHolds(*cache, view))
            redrawCache(*cache, view);
        for (int face = 0; face < view.faces; ++face)
            refreshFace(*cache, view, face);
    } else {
        for (int face = 0; face < view.faces; ++face) {
            shadowFbo->set();
            attachTexture(shadowFbo, view.map, view.cube ? face : -1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glLoadMatrixf(view.faceViews[face].data());
            drawCasters(view.position, view.radius);
            finishTargetPass();
            ++shadowCounts.facesDrawn;
        }
    }
    popMatrices();
}

void Renderer::omniShadowPass(LightOmni* light)
{
    if (!light->visible || !light->castShadows || !shadowType())
        return;
    ShadowView view;
    view.position = light->position;
    view.radius = light->radius;
    view.map = light->shadowMap;
    view.cube = true;
    view.faces = 6;
    view.projection = perspectiveMatrix(90, 1, 1, light->radius);
    for (int face = 0; face < 6; ++face)
        view.faceViews[face] = cubeFaceMatrix(face, light->position);
    drawShadowMap(light, view);
}

Mat4 spotViewMatrix(const LightSpot* light)
{
    const Vec3 direction = normalize(light->direction);
    const Vec3 up = std::fabs(direction.y) > 0.999f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    return lookAtMatrix(light->position, light->position + light->direction, up);
}

void Renderer::spotShadowPass(LightSpot* light)
{
    if (!light->visible || !light->castShadows || !shadowType())
        return;
    ShadowView view;
    view.position = light->position;
    view.direction = light->direction;
    view.radius = light->radius;
    view.angle = light->angle;
    view.map = light->shadowMap;
    view.projection = perspectiveMatrix(light->angle, 1, 1, light->radius);
    view.faceViews[0] = spotViewMatrix(light);
    drawShadowMap(light, view);
}

} // namespace QELEngine

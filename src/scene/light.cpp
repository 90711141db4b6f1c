#include "scene/light.h"

#include "core/config.h"
#include "core/log.h"
#include "core/text.h"
#include "gl/gl.h"
#include "gl/texture.h"
#include "scene/scene_values.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QELEngine {

namespace {

int glLimit(GLenum name)
{
    GLint value[2] = {0, 0};
    glGetIntegerv(name, value);
    return value[0];
}

} // namespace

int shadowSizeSetting(const std::string& operation)
{
    static const char* const key = "light_shadowsize";
    // The driver's limits, where it reports them: a map larger than any of
    // them cannot be made or drawn into at its full size.
    int largest = kMaxShadowSize;
    for (GLenum limit : {GL_MAX_CUBE_MAP_TEXTURE_SIZE, GL_MAX_TEXTURE_SIZE, GL_MAX_RENDERBUFFER_SIZE_EXT,
                         GL_MAX_VIEWPORT_DIMS}) {
        const int value = glLimit(limit);
        if (value > 0)
            largest = std::min(largest, value);
    }
    const std::string range = "a whole number from " + intToString(kMinShadowSize) + " to " + intToString(largest);

    const Config* config = Config::get();
    const std::string* text = config ? config->getText(key) : nullptr;
    if (!text)
        fatalError(operation + " error: " + key + " is missing from the configuration; it must be " + range +
                   (config ? config->skippedLineNote(key) : std::string()));
    long long value = 0;
    if (!parseWholeNumber(*text, value) || value < kMinShadowSize || value > largest)
        fatalError(operation + " error: " + key + " is " + quoteForMessage(*text) + "; it must be " + range);
    return static_cast<int>(value);
}

namespace {

// A shadow map that reads "nothing in the way" until it is first drawn, so
// a light that casts no shadows can still be lit through it.
GLTexture* createShadowMap(GLenum target, int size)
{
    const std::vector<unsigned char> white(static_cast<size_t>(size) * size * 4, 0xFF);
    const void* faces[6];
    std::fill(faces, faces + 6, white.data());
    GLTexture* map = GLTexture::create(RGBA8, size, size, 1, target, faces);
    setFilter(map, GL_NEAREST, GL_NEAREST);
    setClampToEdge(map);
    return map;
}

// The spot light's default image: a white disc that fades out smoothly
// towards the rim of the cone and is black outside it.
GLTexture* createSpotDisc()
{
    const int size = 128;
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float t = std::min(std::max((0.95f - r) / 0.35f, 0.0f), 1.0f);
            const auto v = static_cast<unsigned char>(255.0f * t * t * (3 - 2 * t) + 0.5f);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * size + x) * 3];
            p[0] = p[1] = p[2] = v;
        }
    }
    const void* face = pixels.data();
    GLTexture* disc = GLTexture::create(RGB8, size, size, 1, GL_TEXTURE_2D, &face);
    // No mipmaps: where the projection stretches the image without bound,
    // near the light's own plane, a coarse level would spill light around.
    setFilter(disc, GL_LINEAR, GL_LINEAR);
    setClampToEdge(disc);
    return disc;
}

} // namespace

LightOmni::LightOmni()
{
    shadowMap = createShadowMap(GL_TEXTURE_CUBE_MAP, shadowSizeSetting("LightOmni::LightOmni()"));
}

LightOmni::~LightOmni()
{
    withdrawSceneTexture(shadowMap);
    deleteTexture(shadowMap);
}

LightSpot::LightSpot()
{
    shadowMap = createShadowMap(GL_TEXTURE_2D, shadowSizeSetting("LightSpot::LightSpot()"));
    spotMap = createSpotDisc();
}

LightSpot::~LightSpot()
{
    withdrawSceneTexture(shadowMap);
    withdrawSceneTexture(spotMap);
    deleteTexture(shadowMap);
    deleteTexture(spotMap);
}

} // namespace QELEngine

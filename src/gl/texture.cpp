/*
 * Turns decoded images into OpenGL textures, each paired with a GLTexture record of its state, and
 * later adjusts or frees them. The image loaders check the channel count, pick a format code and
 * pass pixel pointers to GLTexture::create, which does the uploading. GL copies the pixels during
 * that call, so the images may be freed as soon as it returns. The functions that touch GL need a
 * current context, and those that bind a texture leave its target unbound on the active unit
 * instead of restoring the earlier binding. The height map conversion works on image bytes alone,
 * so it has to run before the upload.
 */
#include "gl/texture.h"

#include "core/log.h"
#include "core/text.h"
#include "gl/gl_system.h"
#include "gl/il_image.h"

#include <cmath>
#include <memory>
#include <vector>

namespace QELEngine {

namespace {

struct FormatInfo {
    GLenum internalFormat, format, type;
};
// Indexed by the TextureFormat values, so the rows must stay in the order of that enum.
const FormatInfo kFormats[] = {
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB16, GL_RGB, GL_UNSIGNED_INT},    {GL_RGBA16, GL_RGBA, GL_UNSIGNED_INT},
    {GL_RGB16F_ARB, GL_RGB, GL_FLOAT},      {GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT},
    {GL_RGB32F_ARB, GL_RGB, GL_FLOAT},      {GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT},
};

struct FilterInfo {
    GLenum minFilter, magFilter;
    bool mipmaps;
};
// Indexed by GLSystem's textureFilter, from 0 (nearest) to 4 (linear between mipmap levels).
const FilterInfo kFilters[] = {
    {GL_NEAREST, GL_NEAREST, false},
    {GL_LINEAR, GL_LINEAR, false},
    {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, true},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true},
};

// The format code for an image's channel count. Other counts have no code,
// and uploading them as RGB would read past the pixels, so they are fatal.
// `what` names the image in the message, e.g. "image file 'a.png'".
int formatCodeFor(const ILImage* image, const std::string& operation, const std::string& what)
{
    if (image->bytesPerPixel == 3)
        return RGB8;
    if (image->bytesPerPixel == 4)
        return RGBA8;
    // No return follows, so this relies on fatalError not coming back.
    fatalError(operation + " error: " + what + " has " + intToString(image->bytesPerPixel) +
               " bytes per pixel; a texture needs 3 (RGB) or 4 (RGBA)");
}

// The caller owns the returned image, which is never null.
ILImage* decodeOrDie(const std::string& path, const std::string& operation)
{
    ILImage* image = ILImage::create2d(path);
    if (!image)
        fatalError(operation + " error: image file '" + path + "' could not be decoded");
    return image;
}

// Like sprintf(pattern, suffix) for a pattern with "%s" in it, but without
// handing file text to a printf format: other '%' sequences stay as written.
std::string cubeFaceName(const std::string& pattern, const char* suffix)
{
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // The pair is consumed from left to right, so "sky_%s.png" with "px" gives "sky_px.png",
        // while "%%s" gives a literal "%s". A '%' that ends the pattern fails the bounds test and
        // is copied as it is.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            name += suffix;
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

} // namespace

std::array<std::string, 6> cubeFaceNames(const std::string& pattern)
{
    // This order must match the cube map target constants that create counts up from
    // GL_TEXTURE_CUBE_MAP_POSITIVE_X.
    static const char* const suffixes[6] = {"px", "nx", "py", "ny", "pz", "nz"};
    std::array<std::string, 6> names;
    for (int i = 0; i < 6; ++i)
        names[i] = cubeFaceName(pattern, suffixes[i]);
    return names;
}

GLTexture* GLTexture::create(int formatCode, int width, int height, int depth, GLenum target,
                             const void* const* faces)
{
    GLTexture* t = new GLTexture();
    t->width = width;
    t->height = height;
    t->depth = depth;
    t->target = target;
    t->wrap = GL_REPEAT;
    // With an unknown code the texture still gets a name and its parameters, but no storage, and
    // the record's three format fields stay 0.
    const bool knownFormat = formatCode >= 0 && formatCode < static_cast<int>(sizeof kFormats / sizeof kFormats[0]);
    if (knownFormat) {
        t->internalFormat = kFormats[formatCode].internalFormat;
        t->format = kFormats[formatCode].format;
        t->type = kFormats[formatCode].type;
    }

    glGenTextures(1, &t->id);
    glBindTexture(target, t->id);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, t->wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, t->wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, t->wrap);

    const GLSystem* gs = GLSystem::get();
    const int anisotropy = gs ? gs->textureAnisotropy : 0;
    // Without a GLSystem the texture gets the last row of kFilters and the driver's default
    // anisotropy.
    const int filter = gs ? gs->textureFilter : 4;
    if (anisotropy > 0) {
        t->anisotropy = anisotropy;
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(anisotropy));
    }
    // A mode outside the table leaves GL's own default filters in place and 0 in the record.
    if (filter >= 0 && filter < static_cast<int>(sizeof kFilters / sizeof kFilters[0])) {
        t->minFilter = kFilters[filter].minFilter;
        t->magFilter = kFilters[filter].magFilter;
        // This has to be set before the upload below, because the driver builds the smaller levels
        // when level 0 is specified.
        if (kFilters[filter].mipmaps)
            glTexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, t->magFilter);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, t->minFilter);
    }

    // An unknown format code has no formats to upload with.
    if (knownFormat) {
        // 2D and 3D targets read only entry 0, so their callers may pass the address of a single
        // pointer.
        auto face = [faces](int i) -> const void* { return faces ? faces[i] : nullptr; };
        if (target == GL_TEXTURE_2D) {
            glTexImage2D(target, 0, t->internalFormat, width, height, 0, t->format, t->type, face(0));
        } else if (target == GL_TEXTURE_3D) {
            ext::glTexImage3DEXT(target, 0, t->internalFormat, width, height, depth, 0, t->format, t->type, face(0));
        } else if (target == GL_TEXTURE_CUBE_MAP) {
            for (int i = 0; i < 6; ++i)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, t->internalFormat, width, height, 0, t->format,
                             t->type, face(i));
        }
    }
    glBindTexture(target, 0);
    return t;
}

void GLTexture::release()
{
    glDeleteTextures(1, &id);
    // GL ignores the name 0 when deleting, so a second release does nothing.
    id = 0;
}

GLTexture* createTextureFromImage(const ILImage* image)
{
    const int code = formatCodeFor(image, "createTextureFromImage()", "the image");
    const void* pixels = image->data.data();
    return GLTexture::create(code, image->width, image->height, image->depth, GL_TEXTURE_2D, &pixels);
}

GLTexture* loadTexture2D(const std::string& path)
{
    std::unique_ptr<ILImage> image(decodeOrDie(path, "loadTexture2D()"));
    const int code = formatCodeFor(image.get(), "loadTexture2D()", "image file '" + path + "'");
    const void* pixels = image->data.data();
    return GLTexture::create(code, image->width, image->height, image->depth, GL_TEXTURE_2D, &pixels);
}

GLTexture* loadCubeMap(const std::string& pattern)
{
    const std::array<std::string, 6> paths = cubeFaceNames(pattern);
    // Owns all six images until create has returned, since faces points into their pixel data.
    std::unique_ptr<ILImage> images[6];
    const void* faces[6];
    for (int i = 0; i < 6; ++i) {
        const std::string& path = paths[i];
        images[i].reset(decodeOrDie(path, "loadCubeMap()"));
        // Face 0 is decoded first and compared with itself, so it passes and sets the measure for
        // the other five.
        const ILImage& first = *images[0];
        // Every face is uploaded with the first face's size and format, so a
        // smaller face would be read past its end.
        if (images[i]->width != first.width || images[i]->height != first.height ||
            images[i]->bytesPerPixel != first.bytesPerPixel)
            fatalError("loadCubeMap() error: image file '" + path + "' is " + intToString(images[i]->width) + "x" +
                       intToString(images[i]->height) + " with " + intToString(images[i]->bytesPerPixel) +
                       " bytes per pixel, unlike the first face (" + intToString(first.width) + "x" +
                       intToString(first.height) + " with " + intToString(first.bytesPerPixel) + ")");
        faces[i] = images[i]->data.data();
    }
    // One check is enough, as the loop has made every face's channel count equal to the first's.
    const int code = formatCodeFor(images[0].get(), "loadCubeMap()", "image file '" + paths[0] + "'");
    return GLTexture::create(code, images[0]->width, images[0]->height, images[0]->depth, GL_TEXTURE_CUBE_MAP, faces);
}

void setClampToEdge(GLTexture* texture)
{
    texture->wrap = GL_CLAMP_TO_EDGE;
    glBindTexture(texture->target, texture->id);
    glTexParameteri(texture->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(texture->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(texture->target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindTexture(texture->target, 0);
}

void setFilter(GLTexture* texture, GLenum minFilter, GLenum magFilter)
{
    texture->minFilter = minFilter;
    texture->magFilter = magFilter;
    glBindTexture(texture->target, texture->id);
    glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, minFilter);
    // This affects later uploads only; mipmap levels that already exist stay in the texture.
    if (minFilter == GL_NEAREST || minFilter == GL_LINEAR)
        glTexParameteri(texture->target, GL_GENERATE_MIPMAP, GL_FALSE);
    glBindTexture(texture->target, 0);
}

void deleteTexture(GLTexture*& texture)
{
    if (!texture)
        return;
    // The record has no destructor that frees the GL texture, so release must come before delete.
    // Only the caller's pointer is cleared; other copies of it are left dangling.
    texture->release();
    delete texture;
    texture = nullptr;
}

void heightToNormalMap(ILImage* image)
{
    if (image->depth > 1 || image->bytesPerPixel < 3)
        return;
    const int w = image->width, h = image->height, bpp = image->bytesPerPixel;
    // A negative width or height would become a huge count in the size_t conversion below.
    if (w <= 0 || h <= 0)
        return;
    // The heights are copied out first because the loop overwrites the pixels while later texels
    // still need their neighbours' original values.
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
    unsigned char* px = image->data.data();
    for (size_t i = 0; i < grey.size(); ++i) {
        const unsigned char* p = px + i * bpp;
        grey[i] = static_cast<unsigned char>(static_cast<float>(p[0] + p[1] + p[2]) / 3.0f);
    }
    const float scale = 1.0f / 255.0f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float hc = grey[static_cast<size_t>(y) * w + x] * scale;
            // The modulo wraps the last column to column 0, and the next line does the same for
            // rows, so the normals fit a repeating texture.
            const float hr = grey[static_cast<size_t>(y) * w + (x + 1) % w] * scale;
            const float hd = grey[static_cast<size_t>((y + 1) % h) * w + x] * scale;
            // The factor 4 sets the steepness: a full black-to-white step between neighbours gives
            // a slope of 4.
            const float dx = 4.0f * (hc - hr);
            const float dy = 4.0f * (hc - hd);
            const float len = std::sqrt(1.0f + dx * dx + dy * dy);
            unsigned char* p = px + (static_cast<size_t>(y) * w + x) * bpp;
            // Maps -1..1 to 1..255 with 0 at 128, so flat ground becomes (128, 128, 255). For a
            // white texel with black to its right and white below, dx is 4, dy is 0 and len is
            // about 4.123, which gives (128, 4, 158) after truncation.
            p[0] = static_cast<unsigned char>(static_cast<int>(127.0f * (dy / len) + 128.0f));
            p[1] = static_cast<unsigned char>(static_cast<int>(127.0f * (-dx / len) + 128.0f));
            p[2] = static_cast<unsigned char>(static_cast<int>(127.0f * (1.0f / len) + 128.0f));
        }
    }
}

} // namespace QELEngine

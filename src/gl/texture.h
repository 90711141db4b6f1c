#pragma once
/// @file
/// OpenGL texture objects, and the loaders that make them from image files.
#include "gl/gl.h"

#include <array>
#include <string>

namespace QELEngine {

class ILImage;

/// Format codes of GLTexture::create. The 16-bit integer formats take 32-bit
/// unsigned source data.
enum TextureFormat {
    RGB8 = 0,
    RGBA8 = 1,
    RGB16 = 2,
    RGBA16 = 3,
    RGB16F = 4,
    RGBA16F = 5,
    RGB32F = 6,
    RGBA32F = 7,
};

/// A record of a texture's state as created; Parts that change filters or
/// wrap modes later update the fields themselves, nothing re-applies them.
class GLTexture {
public:
    /// Creates, configures and uploads level 0. `faces` holds one pixel
    /// pointer for 2D and 3D targets and six (+X, -X, +Y, -Y, +Z, -Z) for a
    /// cube map; a null pointer, or a null `faces`, allocates without
    /// contents. Filter and anisotropy come from the GLSystem settings. The
    /// texture is left unbound.
    static GLTexture* create(int formatCode, int width, int height, int depth, GLenum target,
                             const void* const* faces);
    /// Deletes the GL texture; the owner then deletes the record.
    void release();

    GLuint id = 0; ///< the GL texture name, for glBindTexture with `target`
    ///@{
    /// Size of level 0 in texels; depth is 1 for 2D textures and cube maps.
    int width = 0, height = 0, depth = 0;
    ///@}
    GLenum target = 0; ///< GL_TEXTURE_2D, GL_TEXTURE_3D or GL_TEXTURE_CUBE_MAP
    GLenum minFilter = 0; ///< 0 when the filter mode set none
    GLenum magFilter = 0; ///< 0 when the filter mode set none
    int anisotropy = 0;   ///< the maximum anisotropy set; 0 for the driver's default
    GLenum wrap = GL_REPEAT; ///< of S, T and R alike
    ///@{
    /// The arguments level 0 was uploaded with (glTexImage2D's internal
    /// format, format and type).
    GLenum internalFormat = 0, format = 0, type = 0;
    ///@}
};

/// A 2D texture from an image file. Fatal when the file is missing, cannot
/// be decoded, or has other than 3 or 4 bytes per pixel. Here and in the two
/// loaders below, row 0 of the image's data is uploaded at t = 0.
GLTexture* loadTexture2D(const std::string& path);
/// A cube map from six files: every "%s" of `pattern` becomes "px", "nx",
/// "py", "ny", "pz" and "nz" in turn ("%%" stands for '%'). Every face must
/// have the first face's size and channel count.
GLTexture* loadCubeMap(const std::string& pattern);
/// The six face file names loadCubeMap reads for `pattern`, +X first.
std::array<std::string, 6> cubeFaceNames(const std::string& pattern);
/// A 2D texture from an image that stays the caller's, unchanged.
GLTexture* createTextureFromImage(const ILImage* image);
/// Wrap mode GL_CLAMP_TO_EDGE for S, T and R; filters are left alone.
void setClampToEdge(GLTexture* texture);
/// Sets the minification and magnification filters and records them in the
/// texture; a filter without mipmaps also stops the driver making them.
void setFilter(GLTexture* texture, GLenum minFilter, GLenum magFilter);
/// Deletes the GL texture and the record, and clears the pointer; null is
/// left alone.
void deleteTexture(GLTexture*& texture);
/// Rewrites a grey height map in place as a tangent-space normal map: first
/// byte from the height difference to the next row, second from the negated
/// difference to the next column, third the up component; the edges wrap.
/// Alpha is kept. Images of depth above 1 or with fewer than 3 bytes per
/// pixel are left unchanged.
void heightToNormalMap(ILImage* image);

} // namespace QELEngine

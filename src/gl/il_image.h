#pragma once
/// @file
/// A decoded image: 8-bit RGB or RGBA pixels from an image file.
#include "gl/gl.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QELEngine {

/// Images larger than this on either side are refused: it is the largest
/// texture side drivers offer, and it bounds what one small file can make
/// the loader allocate (16384 x 16384 x 4 bytes, 1 GiB).
constexpr int kMaxImageSide = 16384;

/// Pixels decoded from an image file, in client memory; the loaders in
/// gl/texture.h upload them.
class ILImage {
public:
    /// Decodes the file at `path`, chosen by its exact extension: "bmp",
    /// "tga", "jpg", "png", "dds" or "gif". A missing file is fatal. A file
    /// that cannot be decoded, is too large or is of another type is logged
    /// ("ILImage::create2d() error: image file '<path>' ...") and gives
    /// null. The caller owns the result.
    static ILImage* create2d(const std::string& path);

    /// Decodes an image file's bytes, which stay the caller's; `extension`
    /// chooses the decoder as the file name's does above and `name` is what
    /// the message calls the file. Touches no file and logs nothing: on
    /// failure it returns null and sets `error` to what is wrong, naming the
    /// file ("image file '<name>' is truncated ..."). DDS files need the
    /// ILSystem.
    static ILImage* create2dFromMemory(const unsigned char* bytes, std::size_t size, const std::string& extension,
                                       const std::string& name, std::string& error);

    ///@{
    /// Size in pixels; depth is 1 for every decoded file.
    int width = 0;
    int height = 0;
    int depth = 1;
    ///@}
    int bytesPerPixel = 0;           ///< 3 or 4 for decoded files
    GLenum format = 0;               ///< GL_RGB for 3 bytes per pixel, GL_RGBA for 4, else 0
    /// Rows of `width` pixels, each R, G, B and, with 4 bytes per pixel, A.
    /// Grey, palette, 16-bit, CMYK and BGR(A) files are converted; alpha is
    /// kept where the file has it (an alpha channel, a PNG or GIF transparent
    /// colour, a BMP alpha mask). Rows come in the order the file stores
    /// them: top row first for PNG, JPEG, GIF and DDS; for BMP and TGA as
    /// stored, which is the bottom row first unless the file says it is
    /// stored top-down (a negative BMP height, the TGA top-left origin bit).
    std::vector<unsigned char> data;
};

} // namespace QELEngine

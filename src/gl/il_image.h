#pragma once
// A decoded image: plain pixels copied out of the image library.
#include "gl/gl.h"

#include <string>
#include <vector>

namespace QELEngine {

class ILImage {
public:
    // Decodes the file at `path`, chosen by its exact extension: "bmp",
    // "tga", "jpg", "png", "dds" or "gif". A missing file is fatal. A file
    // the library cannot decode, or of another type, is logged and gives
    // null. Pixels come as 8-bit RGB or RGBA in the library's row order
    // (other layouts are converted). The caller owns the result.
    static ILImage* create2d(const std::string& path);

    int width = 0;
    int height = 0;
    int depth = 1;
    int bytesPerPixel = 0;         // as the library reports it
    GLenum format = 0;             // GL_RGB for 3 bytes per pixel, GL_RGBA for 4, else 0
    std::vector<unsigned char> data; // rows as the library delivers them
};

} // namespace QELEngine

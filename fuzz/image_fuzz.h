#pragma once
// What every image fuzz target does with one input: decode it from memory
// as a file of the given extension, and stop the run (abort) when the
// result breaks the loader's promises. Crashes, leaks and sanitizer reports
// inside the decoders are the fuzzer's own to find.
#include "gl/il_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace QELFuzz {

inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "image loader broke its promise: %s\n", what);
        std::abort();
    }
}

inline int decodeImage(const std::uint8_t* data, std::size_t size, const char* extension)
{
    using QELEngine::ILImage;
    const std::string name = std::string("input.") + extension;
    std::string error;
    std::unique_ptr<ILImage> image(ILImage::create2dFromMemory(data, size, extension, name, error));
    if (!image) {
        require(error.rfind("image file '" + name + "' ", 0) == 0, "an error names the file");
        return 0;
    }
    require(error.empty(), "no error with an image");
    require(image->width >= 1 && image->width <= QELEngine::kMaxImageSide, "width within the limit");
    require(image->height >= 1 && image->height <= QELEngine::kMaxImageSide, "height within the limit");
    require(image->depth == 1, "depth 1");
    require((image->bytesPerPixel == 3 && image->format == GL_RGB) ||
                (image->bytesPerPixel == 4 && image->format == GL_RGBA),
            "RGB or RGBA");
    require(image->data.size() == std::size_t(image->width) * image->height * image->bytesPerPixel,
            "width x height x bytes per pixel of data");
    return 0;
}

} // namespace QELFuzz

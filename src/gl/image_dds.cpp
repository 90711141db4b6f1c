// DDS files: our header check, then the image library (DevIL).
//
// DevIL trusts the header's sizes and reads and decompresses what they
// promise, past the end of the data when the file is shorter, so it only
// sees files whose header we understood: a 2D image of a pixel format we
// accept, of sizes within the limits, and with every level it will read
// present in the file.
#include "gl/il_image.h"
#include "gl/il_system.h"
#include "gl/image_decoders.h"

#include "core/log.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstring>

namespace QELEngine {
namespace imagefile {

namespace {

constexpr std::uint32_t kHeaderBytes = 128; // "DDS " and the 124-byte header
constexpr std::uint32_t kDepthFlag = 0x800000;
constexpr std::uint32_t kAlphaPixels = 0x1, kFourCC = 0x4, kRgb = 0x40;
constexpr std::uint32_t kCubeMap = 0x200, kVolume = 0x200000;

constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return std::uint32_t(code[0]) | std::uint32_t(code[1]) << 8 | std::uint32_t(code[2]) << 16 |
           std::uint32_t(code[3]) << 24;
}

// The pixel formats passed on: block-compressed DXT1, DXT3 and DXT5, and
// uncompressed 8-bit RGB and RGBA in either byte order.
const char* const kFormatsRead = "; DDS files must be DXT1, DXT3, DXT5, 24-bit RGB or 32-bit RGBA";

struct PixelFormat {
    bool compressed;
    std::uint32_t bytes; // per 4 x 4 block when compressed, else per pixel
};

bool readPixelFormat(const unsigned char* pf, PixelFormat& format, std::string& problem)
{
    const std::uint32_t flags = read32le(pf + 4), code = read32le(pf + 8), bits = read32le(pf + 12);
    const std::uint32_t r = read32le(pf + 16), g = read32le(pf + 20), b = read32le(pf + 24), a = read32le(pf + 28);
    if (read32le(pf) == 32 && (flags & kFourCC)) {
        if (code == fourCC("DXT1")) {
            format = {true, 8};
            return true;
        }
        if (code == fourCC("DXT3") || code == fourCC("DXT5")) {
            format = {true, 16};
            return true;
        }
        char name[5] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24), 0};
        for (char& c : name)
            if (c && (c < ' ' || c > '~'))
                c = '?';
        problem = std::string("has the compressed pixel format '") + name + "'" + kFormatsRead;
        return false;
    }
    const bool rgbOrder = r == 0xff && g == 0xff00 && b == 0xff0000;
    const bool bgrOrder = r == 0xff0000 && g == 0xff00 && b == 0xff;
    const bool alpha = flags & kAlphaPixels;
    // 32 bits without alpha (RGBX) is left out: the library misreads it.
    if (read32le(pf) == 32 && (flags & kRgb) && (rgbOrder || bgrOrder) &&
        ((bits == 24 && !alpha) || (bits == 32 && alpha && a == 0xff000000))) {
        format = {false, bits / 8};
        return true;
    }
    problem = "has an uncompressed pixel format of " + std::to_string(bits) + " bits per pixel" +
              (alpha ? " with alpha" : "") + " this loader does not read" + kFormatsRead;
    return false;
}

bool checkHeader(Bytes file, std::string& problem)
{
    const unsigned char* p = file.data;
    if (file.size < 4 || std::memcmp(p, "DDS ", 4) != 0) {
        problem = "is not a DDS file (no 'DDS ' signature)";
        return false;
    }
    if (!checkHolds(file, kHeaderBytes, "its header", problem))
        return false;
    if (read32le(p + 4) != 124) {
        problem = "is not a valid DDS file: its header size is " + std::to_string(read32le(p + 4)) + ", not 124";
        return false;
    }
    const std::uint32_t flags = read32le(p + 8), height = read32le(p + 12), width = read32le(p + 16);
    const std::uint32_t depth = read32le(p + 24), mipLevels = read32le(p + 28), caps2 = read32le(p + 112);
    if (!checkSides(width, height, problem))
        return false;
    if ((caps2 & (kCubeMap | kVolume)) || (flags & kDepthFlag) || depth > 1) {
        problem = "is a cube map or volume texture; only 2D DDS images are read";
        return false;
    }
    PixelFormat format;
    if (!readPixelFormat(p + 76, format, problem))
        return false;

    // A full chain ends at 1 x 1: at most 15 levels within the size limit.
    std::uint32_t longest = width > height ? width : height, maxLevels = 1;
    while (longest > 1) {
        longest /= 2;
        ++maxLevels;
    }
    const std::uint32_t levels = mipLevels ? mipLevels : 1;
    if (levels > maxLevels) {
        problem = "is not a valid DDS file: it claims " + std::to_string(mipLevels) + " mipmap levels for a " +
                  std::to_string(width) + " x " + std::to_string(height) + " image";
        return false;
    }
    std::uint64_t dataBytes = 0;
    for (std::uint64_t level = 0, w = width, h = height; level < levels; ++level) {
        dataBytes += format.compressed ? ((w + 3) / 4) * ((h + 3) / 4) * format.bytes : w * h * format.bytes;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return checkHolds(file, kHeaderBytes + dataBytes,
                      "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels in " +
                          std::to_string(levels) + (levels == 1 ? " level" : " levels"),
                      problem);
}

} // namespace

bool decodeDds(Bytes file, ILImage& image, std::string& problem)
{
    if (!checkHeader(file, problem))
        return false;
    if (!ILSystem::get())
        fatalError("ILImage::create2dFromMemory() error: DDS files need the image system; create it first");

    // A stale error from an earlier call must not fail this load.
    while (ilGetError() != IL_NO_ERROR) {
    }
    ilLoadL(IL_DDS, file.data, static_cast<ILuint>(file.size));
    ILenum error = ilGetError();
    if (error == IL_NO_ERROR) {
        // Textures are uploaded as 8-bit RGB or RGBA; DXT comes out as RGBA
        // and uncompressed files in their stored byte order.
        const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
        const bool alpha = format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
        if (!ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE))
            error = ilGetError();
    }
    if (error != IL_NO_ERROR) {
        problem = std::string("is not a valid DDS file: ") + iluErrorString(error);
        return false;
    }

    const int width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
    const int bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
    const ILubyte* pixels = ilGetData();
    if (width != int(read32le(file.data + 16)) || height != int(read32le(file.data + 12)) || !pixels ||
        (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        problem = "is not a valid DDS file: the image library read it as " + std::to_string(width) + " x " +
                  std::to_string(height) + " with " + std::to_string(bytesPerPixel) + " bytes per pixel";
        return false;
    }
    if (!startImage(image, width, height, bytesPerPixel == 4, problem))
        return false;
    image.data.assign(pixels, pixels + std::size_t(width) * height * bytesPerPixel);
    return true;
}

} // namespace imagefile
} // namespace QELEngine

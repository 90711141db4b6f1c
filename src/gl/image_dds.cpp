// DDS files: our header check, then the image library (DevIL). A build
// without DevIL (the Windows one: Debian's DevIL source cannot be had)
// decodes the same formats itself, after the same check.
//
// DevIL trusts the header's sizes and reads and decompresses what they
// promise, past the end of the data when the file is shorter, so it only
// sees files whose header we understood: a 2D image of a pixel format we
// accept, of sizes within the limits, and with its top level present in the
// file.
#include "gl/il_image.h"
#include "gl/il_system.h"
#include "gl/image_decoders.h"

#include "core/log.h"

#ifdef QEL_HAVE_DEVIL
#include <IL/il.h>
#include <IL/ilu.h>
#endif

#include <cstring>
#include <vector>

namespace QELEngine {
namespace imagefile {

namespace {

constexpr std::uint32_t kHeaderBytes = 128; // "DDS " and the 124-byte header
constexpr std::uint32_t kPitchFlag = 0x8, kMipCountFlag = 0x20000, kLinearSizeFlag = 0x80000, kDepthFlag = 0x800000;
constexpr std::uint32_t kComplexCaps = 0x8, kMipMapCaps = 0x400000;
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

// What the library is told of the top level: its size in bytes, and its row
// pitch when uncompressed.
struct TopLevel {
    bool compressed;
    std::uint32_t bytes, pitch;
};

bool checkHeader(Bytes file, TopLevel& top, std::string& problem)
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
    const std::uint32_t depth = read32le(p + 24), caps2 = read32le(p + 112);
    if (!checkSides(width, height, problem))
        return false;
    if ((caps2 & (kCubeMap | kVolume)) || (flags & kDepthFlag) || depth > 1) {
        problem = "is a cube map or volume texture; only 2D DDS images are read";
        return false;
    }
    PixelFormat format;
    if (!readPixelFormat(p + 76, format, problem))
        return false;

    // Only the top level is used; the others are not passed on (below).
    // Within the size limit it is at most 1 GiB.
    const std::uint64_t blocks = (std::uint64_t(width) + 3) / 4 * ((std::uint64_t(height) + 3) / 4);
    const std::uint64_t pixels = std::uint64_t(width) * height;
    top.compressed = format.compressed;
    top.bytes = static_cast<std::uint32_t>((format.compressed ? blocks : pixels) * format.bytes);
    top.pitch = width * format.bytes;
    return checkHolds(file, kHeaderBytes + std::uint64_t(top.bytes),
                      "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels", problem);
}

#ifndef QEL_HAVE_DEVIL
// The decoder of the build without DevIL. Its input passed checkHeader: the
// top level is whole in the file and of one of the formats read.

// A 5:6:5 colour widened to 8 bits a channel by repeating its high bits.
void expand565(std::uint32_t c, unsigned char* rgb)
{
    const std::uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    rgb[0] = static_cast<unsigned char>(r << 3 | r >> 2);
    rgb[1] = static_cast<unsigned char>(g << 2 | g >> 4);
    rgb[2] = static_cast<unsigned char>(b << 3 | b >> 2);
}

// One 4 x 4 block's colours (8 bytes at `block`) into `out`, 16 RGBA pixels
// row by row. DXT1 alone has the three-colour mode with transparent black.
void decodeColourBlock(const unsigned char* block, bool dxt1, unsigned char (*out)[4])
{
    const std::uint32_t c0 = read16le(block), c1 = read16le(block + 2), indices = read32le(block + 4);
    unsigned char palette[4][4] = {};
    expand565(c0, palette[0]);
    expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 255;
    for (int k = 0; k < 3; ++k) {
        const int a = palette[0][k], b = palette[1][k];
        if (c0 > c1 || !dxt1) {
            palette[2][k] = static_cast<unsigned char>((2 * a + b) / 3);
            palette[3][k] = static_cast<unsigned char>((a + 2 * b) / 3);
        } else {
            palette[2][k] = static_cast<unsigned char>((a + b) / 2);
            palette[3][k] = 0;
        }
    }
    if (dxt1 && c0 <= c1)
        palette[3][3] = 0;
    for (int i = 0; i < 16; ++i)
        std::memcpy(out[i], palette[indices >> (2 * i) & 3], 4);
}

// DXT3's explicit 4-bit alphas or DXT5's interpolated ones (8 bytes at
// `block`) into the pixels' alpha.
void decodeAlphaBlock(const unsigned char* block, bool dxt5, unsigned char (*out)[4])
{
    if (!dxt5) {
        for (int i = 0; i < 16; ++i) {
            const int nibble = block[i / 2] >> (4 * (i % 2)) & 15;
            out[i][3] = static_cast<unsigned char>(nibble * 17);
        }
        return;
    }
    const int a0 = block[0], a1 = block[1];
    int alphas[8] = {a0, a1};
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i][3] = static_cast<unsigned char>(alphas[indices >> (3 * i) & 7]);
}

bool decodeTopLevel(Bytes file, const TopLevel& top, ILImage& image, std::string& problem)
{
    const unsigned char* pf = file.data + 76;
    const int width = static_cast<int>(read32le(file.data + 16)), height = static_cast<int>(read32le(file.data + 12));
    const unsigned char* pixels = file.data + kHeaderBytes;
    if (!top.compressed) {
        // 24-bit RGB or 32-bit RGBA, in either byte order.
        const bool alpha = read32le(pf + 12) == 32;
        const bool bgr = read32le(pf + 16) == 0xff0000;
        const std::size_t bytes = alpha ? 4 : 3;
        if (!startImage(image, width, height, alpha, problem))
            return false;
        image.data.resize(std::size_t(width) * height * bytes);
        for (std::size_t i = 0; i < image.data.size(); i += bytes) {
            image.data[i] = pixels[i + (bgr ? 2 : 0)];
            image.data[i + 1] = pixels[i + 1];
            image.data[i + 2] = pixels[i + (bgr ? 0 : 2)];
            if (alpha)
                image.data[i + 3] = pixels[i + 3];
        }
        return true;
    }
    // Block-compressed: RGBA, as the image library gives it.
    const std::uint32_t code = read32le(pf + 8);
    const bool dxt1 = code == fourCC("DXT1"), dxt5 = code == fourCC("DXT5");
    if (!startImage(image, width, height, true, problem))
        return false;
    image.data.resize(std::size_t(width) * height * 4);
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    const unsigned char* block = pixels;
    unsigned char decoded[16][4];
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx) {
            if (dxt1) {
                decodeColourBlock(block, true, decoded);
                block += 8;
            } else {
                decodeColourBlock(block + 8, false, decoded);
                decodeAlphaBlock(block, dxt5, decoded);
                block += 16;
            }
            // Blocks over the right or bottom edge hold pixels beyond it.
            for (int y = 0; y < 4 && by * 4 + y < height; ++y)
                for (int x = 0; x < 4 && bx * 4 + x < width; ++x)
                    std::memcpy(&image.data[(std::size_t(by * 4 + y) * width + bx * 4 + x) * 4], decoded[y * 4 + x], 4);
        }
    return true;
}
#endif

} // namespace

bool decodeDds(Bytes file, ILImage& image, std::string& problem)
{
    TopLevel top;
    if (!checkHeader(file, top, problem))
        return false;
    if (!ILSystem::get())
        fatalError("ILImage::create2dFromMemory() error: DDS files need the image system; create it first");
#ifndef QEL_HAVE_DEVIL
    return decodeTopLevel(file, top, image, problem);
#else

    // The library gets a copy of the header and the top level only. The
    // header's own pitch or linear size is replaced by the one we computed
    // (the library allocated whatever that field said, 4 GB in a file that
    // fuzzing made), and it is marked as having no mipmaps: the smaller
    // levels are of no use here, and the library's mipmap code leaked.
    std::vector<unsigned char> topOnly(file.data, file.data + kHeaderBytes + top.bytes);
    const auto put32le = [&topOnly](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            topOnly[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    const std::uint32_t flags = read32le(file.data + 8) & ~(kPitchFlag | kLinearSizeFlag | kMipCountFlag);
    put32le(8, flags | (top.compressed ? kLinearSizeFlag : kPitchFlag));
    put32le(20, top.compressed ? top.bytes : top.pitch);
    put32le(28, 1);
    put32le(108, read32le(file.data + 108) & ~(kComplexCaps | kMipMapCaps));

    // A stale error from an earlier call must not fail this load.
    while (ilGetError() != IL_NO_ERROR) {
    }
    ilLoadL(IL_DDS, topOnly.data(), static_cast<ILuint>(topOnly.size()));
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
#endif
}

} // namespace imagefile
} // namespace QELEngine

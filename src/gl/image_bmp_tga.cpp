// BMP and TGA files through stb_image.
//
// stb_image reads past the end of a short file as zeros and would hand back
// whatever its buffer held, so our own header check first makes sure the
// file holds all the pixels its header promises. It also tells the stored
// row order, which we keep (stb_image turns every file top row first).
#include "gl/il_image.h"
#include "gl/image_decoders.h"

// Compiled here with only the two decoders we use, static so nothing clashes
// with another copy in the process, and with our own side limit as a second
// line of defence.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS QELEngine::kMaxImageSide
#include <stb_image.h>

#include <cstdlib>
#include <cstring>

namespace QELEngine {
namespace imagefile {

namespace {

// What our header check learnt, for stb_image's call.
struct Layout {
    int width = 0, height = 0;
    bool alpha = false;
    bool bottomUp = false; // rows stored bottom row first
};

bool decodeWithStb(Bytes file, const Layout& layout, const char* type, ILImage& image, std::string& problem)
{
    if (!startImage(image, layout.width, layout.height, layout.alpha, problem))
        return false;
    stbi_set_flip_vertically_on_load_thread(layout.bottomUp);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(file.data, static_cast<int>(file.size), &width, &height, &channels,
                                                  image.bytesPerPixel);
    if (!pixels) {
        problem = std::string("is not a valid ") + type + " file: " + stbi_failure_reason();
        return false;
    }
    if (width != layout.width || height != layout.height) {
        stbi_image_free(pixels);
        problem = std::string("is not a valid ") + type + " file: its header is read two ways";
        return false;
    }
    image.data.assign(pixels, pixels + std::size_t(width) * height * image.bytesPerPixel);
    stbi_image_free(pixels);
    return true;
}

} // namespace

bool decodeBmp(Bytes file, ILImage& image, std::string& problem)
{
    const unsigned char* p = file.data;
    if (file.size < 26 || p[0] != 'B' || p[1] != 'M') {
        problem = "is not a BMP file (no 'BM' signature)";
        return false;
    }
    const std::uint32_t dataOffset = read32le(p + 10);
    const std::uint32_t headerSize = read32le(p + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
        problem = "is not a BMP file this loader reads (info header of " + std::to_string(headerSize) + " bytes)";
        return false;
    }
    if (!checkHolds(file, 14 + std::uint64_t(headerSize), "its headers", problem))
        return false;
    if (dataOffset < 14 + headerSize) {
        problem = "is not a valid BMP file: its pixels start inside its header";
        return false;
    }
    // The oldest (OS/2) header has 16-bit sizes and no compression field.
    const bool old = headerSize == 12;
    const std::int64_t width = old ? std::int64_t(read16le(p + 18)) : std::int32_t(read32le(p + 18));
    std::int64_t height = old ? std::int64_t(read16le(p + 20)) : std::int32_t(read32le(p + 22));
    const std::uint32_t bitsPerPixel = read16le(p + (old ? 24 : 28));
    const std::uint32_t compression = old ? 0 : read32le(p + 30);
    Layout layout;
    layout.bottomUp = height > 0; // a negative height means rows stored top-down
    height = height < 0 ? -height : height;
    if (!checkSides(width, height, problem))
        return false;
    if (compression == 1 || compression == 2) {
        problem = "is RLE-compressed, which this loader does not read";
        return false;
    }
    if (compression != 0 && compression != 3) {
        problem = "uses compression " + std::to_string(compression) + ", which this loader does not read";
        return false;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32) {
        problem = "has " + std::to_string(bitsPerPixel) + " bits per pixel, which this loader does not read";
        return false;
    }
    // Rows are padded to whole 32-bit words.
    const std::uint64_t rowBytes = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    if (!checkHolds(file, dataOffset + rowBytes * height,
                    "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels", problem))
        return false;

    int channels = 0;
    if (!stbi_info_from_memory(file.data, static_cast<int>(file.size), nullptr, nullptr, &channels)) {
        problem = std::string("is not a valid BMP file: ") + stbi_failure_reason();
        return false;
    }
    // Alpha only where the file declares an alpha mask: the fourth byte of
    // an uncompressed 32-bit pixel is reserved, and often left as zero.
    layout.width = int(width);
    layout.height = int(height);
    layout.alpha = channels == 4 && !(bitsPerPixel == 32 && compression == 0);
    return decodeWithStb(file, layout, "BMP", image, problem);
}

bool decodeTga(Bytes file, ILImage& image, std::string& problem)
{
    const unsigned char* p = file.data;
    if (!checkHolds(file, 18, "its header", problem))
        return false;
    const std::uint32_t idLength = p[0];
    const bool indexed = p[1] == 1;
    const std::uint32_t imageType = p[2];
    const std::uint32_t paletteStart = read16le(p + 3), paletteLength = read16le(p + 5), paletteBits = p[7];
    const std::uint32_t width = read16le(p + 12), height = read16le(p + 14), bitsPerPixel = p[16];
    const bool rle = imageType >= 8;
    const std::uint32_t baseType = rle ? imageType - 8 : imageType;
    const bool knownType = p[1] <= 1 && (indexed ? baseType == 1 : baseType == 2 || baseType == 3);
    const auto oneOf = [](std::uint32_t bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; };
    if (!knownType || !oneOf(bitsPerPixel) || (indexed && bitsPerPixel != 8 && bitsPerPixel != 16) ||
        (indexed && (!oneOf(paletteBits) || paletteLength == 0))) {
        problem = "is not a TGA file this loader reads (colour map type " + std::to_string(p[1]) + ", image type " +
                  std::to_string(imageType) + ", " + std::to_string(bitsPerPixel) + " bits per pixel)";
        return false;
    }
    if (!checkSides(width, height, problem))
        return false;

    // Palette entries of 15 or 16 bits take two bytes.
    const std::uint32_t entryBytes = paletteBits == 15 ? 2 : paletteBits / 8;
    const std::uint64_t pixelBytes = (bitsPerPixel + 7) / 8;
    const std::uint64_t pixels = std::uint64_t(width) * height;
    // A run-length packet is a count byte and one pixel, for up to 128 pixels.
    const std::uint64_t dataBytes = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    const std::uint64_t paletteBytes = indexed ? paletteStart + std::uint64_t(paletteLength) * entryBytes : 0;
    if (!checkHolds(file, 18 + idLength + paletteBytes + dataBytes,
                    "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels", problem))
        return false;

    Layout layout;
    layout.width = int(width);
    layout.height = int(height);
    // Grey with alpha is the only 16-bit kind with alpha; 15- and 16-bit
    // colour is read as RGB. Palettes of 32-bit entries carry alpha.
    const std::uint32_t colourBits = indexed ? paletteBits : bitsPerPixel;
    layout.alpha = colourBits == 32 || (!indexed && baseType == 3 && bitsPerPixel == 16);
    layout.bottomUp = (p[17] & 0x20) == 0;
    return decodeWithStb(file, layout, "TGA", image, problem);
}

} // namespace imagefile
} // namespace QELEngine

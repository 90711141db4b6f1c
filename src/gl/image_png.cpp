// PNG files through libpng.
#include "gl/il_image.h"
#include "gl/image_decoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace QELEngine {
namespace imagefile {

namespace {

// Deflate turns at most 1032 bytes into one (a 258-byte match in two bits),
// so a file shorter than its pixels / 1032 cannot hold them: it is cut off,
// and decoding it would only fill a large buffer before failing.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct PngReader {
    Bytes file;
    std::size_t position = 0;
    std::string message; // libpng's last error
};

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    PngReader* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > reader->file.size - reader->position)
        png_error(png, "the file ends early");
    std::memcpy(out, reader->file.data + reader->position, count);
    reader->position += count;
}

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    static_cast<PngReader*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Warnings are about chunks the decoder skips; the image is still whole.
void onWarning(png_structp, png_const_charp) {}

// The decode proper. Only C calls and objects made before setjmp live in
// here, so the jump back from an error skips no destructor.
bool readPng(png_structp png, png_infop info, PngReader& reader, ILImage& image, std::string& problem)
{
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        problem = "is not a valid PNG file: " + reader.message;
        return false;
    }
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!checkSides(width, height, problem))
        return false;
    const std::uint64_t bitsPerPixel = std::uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    const std::uint64_t pixelBytes = (std::uint64_t(width) * height * bitsPerPixel + 7) / 8;
    if (!checkHolds(reader.file, pixelBytes / kMaxDeflateRatio,
                    "its " + std::to_string(width) + " x " + std::to_string(height) + " compressed pixels", problem))
        return false;

    // Palettes, grey below 8 bits and a transparent colour become 8-bit
    // channels (the colour with alpha); 16-bit channels keep their high byte;
    // grey becomes RGB. No gamma or colour-space change: pixels are used as
    // stored.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const bool alpha = png_get_channels(png, info) == 4;
    if (!startImage(image, int(width), int(height), alpha, problem))
        return false;
    const std::size_t stride = std::size_t(width) * image.bytesPerPixel;

    if (passes == 1) {
        // Row by row, so a file that ends early has filled only what it held.
        for (png_uint_32 y = 0; y < height; ++y) {
            image.data.resize(image.data.size() + stride);
            png_read_row(png, image.data.data() + image.data.size() - stride, nullptr);
        }
    } else {
        // Interlaced passes revisit every row; the size check above bounds
        // what a short file makes us allocate here.
        image.data.resize(stride * height);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = image.data.data() + y * stride;
        png_read_image(png, rows.data());
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool decodePng(Bytes file, ILImage& image, std::string& problem)
{
    if (file.size < 8 || png_sig_cmp(file.data, 0, 8) != 0) {
        problem = "is not a PNG file (no PNG signature)";
        return false;
    }
    PngReader reader{file, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        problem = "cannot be decoded: out of memory";
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    // The size limit is ours to report, in our words.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Only IHDR, PLTE, tRNS, IDAT and IEND shape the pixels; every other
    // chunk is skipped unread. Text chunks were allocated at the length
    // their header claims and cleared before anything was read into them,
    // so a 100-byte file made libpng clear a gigabyte.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    const bool ok = readPng(png, info, reader, image, problem);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

} // namespace imagefile
} // namespace QELEngine

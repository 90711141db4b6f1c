#pragma once
// The decoders behind ILImage::create2dFromMemory, one per file type, and the
// checks they share. Each takes a whole file's bytes and either fills the
// image with 8-bit RGB or RGBA rows in the order ILImage documents and
// returns true, or returns false with `problem` saying what is wrong in words
// that follow "image file '<name>' ", such as "is truncated: ...".
//
// Every decoder checks the header's size against the limits and the file's
// length before it allocates pixels, so a small file cannot claim gigabytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace QELEngine {

class ILImage;

namespace imagefile {

struct Bytes {
    const unsigned char* data;
    std::size_t size;
};

bool decodeBmp(Bytes file, ILImage& image, std::string& problem);
bool decodeTga(Bytes file, ILImage& image, std::string& problem);
bool decodeJpeg(Bytes file, ILImage& image, std::string& problem);
bool decodePng(Bytes file, ILImage& image, std::string& problem);
bool decodeGif(Bytes file, ILImage& image, std::string& problem);
// Needs the ILSystem: DDS goes to the image library once its header passed.
bool decodeDds(Bytes file, ILImage& image, std::string& problem);

// False, with the problem, when a side is not 1 to kMaxImageSide pixels.
bool checkSides(std::int64_t width, std::int64_t height, std::string& problem);

// False, with the problem, when the file is shorter than `needed` bytes.
// `what` names the part that does not fit, e.g. "its 3 x 2 pixels".
bool checkHolds(Bytes file, std::uint64_t needed, const std::string& what, std::string& problem);

// Sets the image's size and format and reserves its pixels without filling
// them, so a file that ends early costs only the rows it held. Rows are then
// appended to `data` (or `data` resized once for decoders that write rows
// out of order). False when the memory cannot be had.
bool startImage(ILImage& image, int width, int height, bool alpha, std::string& problem);

inline std::uint32_t read16le(const unsigned char* p)
{
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8;
}

inline std::uint32_t read32le(const unsigned char* p)
{
    return read16le(p) | read16le(p + 2) << 16;
}

} // namespace imagefile
} // namespace QELEngine

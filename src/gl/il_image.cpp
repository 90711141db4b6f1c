/*
 * Turns an image file into unpadded pixels in two stages: create2d reads the whole file into
 * memory, then create2dFromMemory picks a decoder by extension and runs it on the bytes. The
 * helpers in imagefile give decoders common checks and set up the image before its pixels are
 * stored. A failure travels up as text: the decoder writes the end of a sentence into `problem`,
 * create2dFromMemory puts the file's name before it, and create2d logs the result.
 */
#include "gl/il_image.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"
#include "gl/image_decoders.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <new> // std::bad_alloc

namespace QELEngine {

namespace {

using Decoder = bool (*)(imagefile::Bytes, ILImage&, std::string&);
struct FileType {
    const char* extension;
    Decoder decode;
};
const FileType kFileTypes[] = {
    {"bmp", imagefile::decodeBmp}, {"tga", imagefile::decodeTga}, {"jpg", imagefile::decodeJpeg},
    {"png", imagefile::decodePng}, {"dds", imagefile::decodeDds}, {"gif", imagefile::decodeGif},
};

// The decoders index files with int, and no image within the size limit
// needs a file this large.
constexpr long kMaxFileSize = INT_MAX;

} // namespace

namespace imagefile {

// The sides are 64-bit so that header values arrive unwrapped: decodeBmp can negate a height of
// -2147483648, which has no positive 32-bit counterpart.
bool checkSides(std::int64_t width, std::int64_t height, std::string& problem)
{
    if (width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide)
        return true;
    problem = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; images must be 1 to " +
              std::to_string(kMaxImageSide) + " pixels on a side";
    return false;
}

// `needed` is 64-bit because a header's offset plus its pixel bytes can pass 4 GiB. A file longer
// than needed is accepted.
bool checkHolds(Bytes file, std::uint64_t needed, const std::string& what, std::string& problem)
{
    if (needed <= file.size)
        return true;
    problem = "is truncated: it needs at least " + std::to_string(needed) + " bytes for " + what + " but has " +
              std::to_string(file.size);
    return false;
}

bool startImage(ILImage& image, int width, int height, bool alpha, std::string& problem)
{
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.bytesPerPixel = alpha ? 4 : 3;
    image.format = alpha ? GL_RGBA : GL_RGB;
    const std::size_t size = static_cast<std::size_t>(width) * height * image.bytesPerPixel;
    // The engine has no exceptions; this is where the standard library's
    // allocation failure becomes the loader's logged error.
    try {
        // This only sets capacity; `data` stays empty until the decoder assigns or resizes it.
        // Filling it up to `size` then allocates nothing more, so bad_alloc can't arise outside
        // this try.
        image.data.reserve(size);
    } catch (const std::bad_alloc&) {
        problem = "needs " + std::to_string(size) + " bytes for its pixels, more than can be allocated";
        return false;
    }
    return true;
}

} // namespace imagefile

ILImage* ILImage::create2dFromMemory(const unsigned char* bytes, std::size_t size, const std::string& extension,
                                     const std::string& name, std::string& error)
{
    error.clear();
    const FileType* fileType = nullptr;
    for (const FileType& candidate : kFileTypes)
        if (extension == candidate.extension)
            fileType = &candidate;
    if (!fileType) {
        error = "image file '" + name + "' is not of a known type (extension '" + extension + "')";
        return nullptr;
    }

    // Frees the partly filled image if decoding fails; release() below hands a finished one to the
    // caller.
    std::unique_ptr<ILImage> image(new ILImage());
    std::string problem;
    if (!fileType->decode({bytes, size}, *image, problem)) {
        error = "image file '" + name + "' " + problem;
        return nullptr;
    }
    return image.release();
}

ILImage* ILImage::create2d(const std::string& path)
{
    FILE* file = openForReading(path, "rb");
    if (!file)
        fatalError("ILImage::create2d() error: image file '" + path + "' " + whyUnreadable(path));

    std::string error;
    std::vector<unsigned char> bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // A size still at -1 means the end could not be found. The seek back is needed because fread
    // would otherwise start at the end of the file.
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        error = "image file '" + path + "' cannot be read";
    } else if (size > kMaxFileSize) {
        error = "image file '" + path + "' is " + std::to_string(size) + " bytes long; image files must be below 2 GiB";
    } else {
        try {
            bytes.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            error = "image file '" + path + "' is " + std::to_string(size) + " bytes long, more than can be allocated";
        }
        // The read is skipped if the buffer could not be allocated. An empty file passes here, 0
        // bytes read of 0, and goes on to the decoder.
        if (error.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            error = "image file '" + path + "' cannot be read";
    }
    std::fclose(file);

    ILImage* image = nullptr;
    // An empty `error` means that the read succeeded. Otherwise decoding is skipped, `image` stays
    // null and the read's message is logged below.
    if (error.empty())
        image = create2dFromMemory(bytes.data(), bytes.size(), getExtension(path), path, error);
    if (!image)
        logMessage("ILImage::create2d() error: " + error);
    return image;
}

} // namespace QELEngine

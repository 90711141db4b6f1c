#include "gl/screenshot.h"

#include "gl/gl.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace QELEngine {

namespace {

// libpng's own writer ignores what fwrite reports once the bytes are in the
// stream's buffer; this one keeps the first failure and its reason.
struct PngOutput {
    FILE* file;
    int error; // errno of the first failed write or flush, 0 while none
};

void writeData(png_structp png, png_bytep data, png_size_t length)
{
    PngOutput* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (out->error == 0 && std::fwrite(data, 1, length, out->file) != length)
        out->error = errno ? errno : EIO;
}

void flushData(png_structp png)
{
    PngOutput* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (out->error == 0 && std::fflush(out->file) != 0)
        out->error = errno ? errno : EIO;
}

// Writes the PNG to an open stream; false with the reason in `error`.
bool writePngStream(FILE* file, const unsigned char* rgbBottomUp, int width, int height, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    PngOutput out{file, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "the PNG could not be written";
        return false;
    }
    png_set_write_fn(png, &out, writeData, flushData);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // GL reads rows bottom-up; PNG stores them top-down.
    for (int y = height - 1; y >= 0 && out.error == 0; --y)
        png_write_row(png, const_cast<png_bytep>(&rgbBottomUp[static_cast<size_t>(y) * width * 3]));
    if (out.error == 0)
        png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (out.error == 0 && std::fflush(file) != 0)
        out.error = errno ? errno : EIO;
    if (out.error != 0) {
        error = std::string("the file could not be written: ") + std::strerror(out.error);
        return false;
    }
    return true;
}

} // namespace

bool writeScreenshotPng(const std::string& path, const unsigned char* rgbBottomUp, int width, int height,
                        std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::string("cannot open the file for writing: ") + std::strerror(errno);
        return false;
    }
    bool written = writePngStream(file, rgbBottomUp, width, height, error);
    // The close writes what is still buffered, and can be the write that fails.
    if (std::fclose(file) != 0 && written) {
        error = std::string("the file could not be written: ") + std::strerror(errno);
        written = false;
    }
    if (!written) {
        // A truncated picture is worse than none. Only a file or a link is
        // removed (the link, not what it names); a device stays.
        struct stat entry;
#ifdef _WIN32
        // No symbolic links to tell apart here.
        if (stat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode))
#else
        if (lstat(path.c_str(), &entry) == 0 && (S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode)))
#endif
            std::remove(path.c_str());
    }
    return written;
}

bool saveScreenshot(const std::string& path, std::string& error)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0) {
        error = "the window has no area";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    return writeScreenshotPng(path, pixels.data(), width, height, error);
}

} // namespace QELEngine

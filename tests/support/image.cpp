/*
 * Loads, saves, measures and compares the RGB pictures that tests look at. The loaders store the
 * bottom row first, and the statistics and crop() find their pixels through at(), which turns a
 * position counted from the top-left corner into that layout. Rectangles are clipped before use,
 * so a region partly or wholly off the picture shrinks instead of reading outside the buffer. PNG
 * files go through libpng on Windows and elsewhere through ImageMagick's convert with a temporary
 * PPM file. A failed read or write is recorded as a test failure and the test runs on.
 */
#include "support/image.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#ifdef _WIN32
#include <png.h>
#else
#include <unistd.h>
#endif

namespace QELTest {

namespace {
// Clips a rectangle to the image.
Rect clip(const Image& image, const Rect& r)
{
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, image.width), y1 = std::min(r.y + r.height, image.height);
    // A rectangle wholly outside has its end before its start: x = 12, width = 5 on a picture 10
    // wide gives 12 to 10. The clamp makes that width 0, which the callers check before dividing.
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}
} // namespace

float Image::brightness(int x, int y) const
{
    // at() does not check its arguments, so the point must lie inside the image.
    const unsigned char* p = at(x, y);
    return (p[0] + p[1] + p[2]) / 3.0f;
}

float Image::meanBrightness(int x, int y, int half) const
{
    float sum = 0;
    int n = 0;
    // Positions outside the image are left out of both sum and count, so the border does not
    // darken the mean: at (0, 0) with half = 1 only 4 of the 9 positions count.
    for (int j = y - half; j <= y + half; ++j)
        for (int i = x - half; i <= x + half; ++i)
            if (i >= 0 && j >= 0 && i < width && j < height) {
                sum += brightness(i, j);
                ++n;
            }
    return n ? sum / n : 0;
}

#ifdef _WIN32
// No ImageMagick on Windows: libpng's simplified interface reads and writes
// the PNG files (the only kind the Windows suite compares).
void savePng(const Image& image, const std::string& path)
{
    // libpng's simplified calls need the structure zeroed and its version set first.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // Rows are kept bottom-up: a negative stride writes them top-down.
    const png_int_32 stride = -image.width * 3;
    // libpng takes the start of the buffer even with a negative stride and finds the top row at
    // its end by itself. An image without pixels counts as a failed write.
    const int ok = image.rgb.empty() ? 0
                                     : png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), stride, nullptr);
    EXPECT_NE(ok, 0) << "could not write " << path << ": " << png.message;
}

namespace {
// The picture's colour (`coverage` false, alpha dropped) or its alpha as grey.
Image loadPngChannels(const std::string& path, bool coverage)
{
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> rgba;
    if (png_image_begin_read_from_file(&png, path.c_str())) {
        png.format = PNG_FORMAT_RGBA;
        // The size depends on the format, which therefore has to be set first: RGBA needs 4 bytes
        // for each pixel.
        rgba.resize(PNG_IMAGE_SIZE(png));
        // Dropping half-read pixels lets the one test below catch a failure of either call.
        if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
            rgba.clear();
    }
    if (rgba.empty()) {
        ADD_FAILURE() << "could not read " << path << ": " << png.message;
        png_image_free(&png);
        return image;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* from = &rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            // libpng delivers the top row first, so file row 0 goes to the last row of the buffer.
            unsigned char* to = &image.rgb[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 3];
            for (int k = 0; k < 3; ++k)
                to[k] = coverage ? from[3] : from[k];
        }
    return image;
}
} // namespace

Image loadPng(const std::string& path)
{
    return loadPngChannels(path, false);
}

Image loadCoverage(const std::string& path)
{
    return loadPngChannels(path, true);
}
#else
void savePng(const Image& image, const std::string& path)
{
    const std::string ppm = path + ".ppm";
    {
        // The inner block closes the stream, so the whole file is written out before convert opens
        // it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << image.width << " " << image.height << "\n255\n";
        // PPM stores the top row first; walking y through at() undoes the bottom-up order.
        for (int y = 0; y < image.height; ++y)
            out.write(reinterpret_cast<const char*>(image.at(0, y)), image.width * 3);
    }
    const int code = shell("convert '" + ppm + "' '" + path + "'");
    std::remove(ppm.c_str());
    EXPECT_EQ(code, 0) << "could not write " << path;
}

namespace {
// Reads a picture through ImageMagick with the given conversion options.
Image loadConverted(const std::string& path, const std::string& options)
{
    Image image;
    // The process id keeps test programs that share a directory from overwriting each other's
    // file.
    const std::string ppm = "loaded_image_" + std::to_string(getpid()) + ".ppm"; // in the test's own directory
    // Eight bits a channel give the one byte per value that the reading below expects.
    if (shell("convert '" + path + "' " + options + " -depth 8 'ppm:" + ppm + "'") != 0) {
        ADD_FAILURE() << "could not read " << path;
        return image;
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // A single white-space byte ends the header. Skipping more could swallow pixels whose values
    // happen to be white space.
    in.get();
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    // Rows are kept bottom-up, as GL reads them back.
    for (int y = image.height - 1; y >= 0; --y)
        in.read(reinterpret_cast<char*>(&image.rgb[static_cast<size_t>(y) * image.width * 3]), image.width * 3);
    std::remove(ppm.c_str());
    // A file that ends early leaves the stream failed, so missing pixels are reported as well as a
    // wrong header.
    if (magic != "P6" || maxValue != 255 || !in)
        ADD_FAILURE() << "could not read " << path;
    return image;
}
} // namespace

Image loadPng(const std::string& path)
{
    // Switching alpha off keeps the stored colour of transparent pixels instead of blending it
    // with a background.
    return loadConverted(path, "-alpha off");
}

Image loadCoverage(const std::string& path)
{
    // The loader reads three channels per pixel, so the grey mask is requested as a colour
    // picture.
    return loadConverted(path, "-alpha extract -type TrueColor");
}
#endif

double differingShare(const Image& a, const Image& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height)
        return 1.0;
    size_t differing = 0;
    // A pixel counts once however many channels differ, and a difference equal to the tolerance
    // still passes: with tolerance 2, 100 against 102 is the same and 100 against 103 differs.
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.rgb[i + k]) - int(b.rgb[i + k])) > tolerance) {
                ++differing;
                break;
            }
    return static_cast<double>(differing) / (a.rgb.size() / 3);
}

float Image::meanBrightness(const Rect& area) const
{
    const Rect r = clip(*this, area);
    // A float stops holding every whole number above 16,777,216, and a white 400 x 300 picture
    // already sums to 30,600,000.
    double sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            sum += brightness(x, y);
    return r.width * r.height ? static_cast<float>(sum / (r.width * r.height)) : 0;
}

float Image::meanChannel(const Rect& area, int channel) const
{
    // The channel must be 0 to 2; a larger one would run into the next pixel's bytes.
    const Rect r = clip(*this, area);
    double sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            sum += at(x, y)[channel];
    return r.width * r.height ? static_cast<float>(sum / (r.width * r.height)) : 0;
}

double Image::brightShare(const Rect& area, int level) const
{
    const Rect r = clip(*this, area);
    size_t bright = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const unsigned char* p = at(x, y);
            // The comparison adds 1 or 0, and a channel exactly at the level counts as bright.
            bright += p[0] >= level && p[1] >= level && p[2] >= level;
        }
    return r.width * r.height ? static_cast<double>(bright) / (r.width * r.height) : 0;
}

Image Image::crop(const Rect& area) const
{
    const Rect r = clip(*this, area);
    // The result has the clipped size, which can be smaller than the area asked for.
    Image out;
    out.width = r.width;
    out.height = r.height;
    out.rgb.resize(static_cast<size_t>(r.width) * r.height * 3);
    // Source rows are taken from the top and stored from the end, keeping the bottom-up order: in
    // a crop 10 high, y = 0 lands in row 9.
    for (int y = 0; y < r.height; ++y)
        std::copy(at(r.x, r.y + y), at(r.x, r.y + y) + r.width * 3,
                  &out.rgb[static_cast<size_t>(r.height - 1 - y) * r.width * 3]);
    return out;
}

} // namespace QELTest

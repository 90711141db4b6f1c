#pragma once
// RGB images for tests that look at what was drawn: read back from GL, from
// an X window or from a PNG, compared by share of differing pixels or by
// region statistics.
#include <string>
#include <vector>

namespace QELTest {

// A rectangle of pixels, (x, y) its top-left corner counted from the
// image's top-left corner.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Rows are kept bottom-up, as GL reads them back.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // The pixel at (x, y) counted from the top-left corner, as a viewer sees it.
    const unsigned char* at(int x, int y) const { return &rgb[((height - 1 - y) * width + x) * 3]; }
    float brightness(int x, int y) const; // mean of the three channels, 0..255
    // Mean brightness over a square of side 2 * half + 1 centred on (x, y).
    float meanBrightness(int x, int y, int half) const;
    // Mean brightness over a rectangle (clipped to the image).
    float meanBrightness(const Rect& r) const;
    // Mean of one channel (0 red, 1 green, 2 blue) over a rectangle.
    float meanChannel(const Rect& r, int channel) const;
    // Share of the rectangle's pixels whose three channels are all at least `level`.
    double brightShare(const Rect& r, int level) const;
    // The rectangle as an image of its own.
    Image crop(const Rect& r) const;
};

// Writes `image` as a PNG (for looking at failures and reference images).
void savePng(const Image& image, const std::string& path);
// Reads any picture ImageMagick reads (PNG, JPEG), without its alpha; a
// failure is a test failure.
Image loadPng(const std::string& path);
// The alpha of a picture, as grey (opaque white).
Image loadCoverage(const std::string& path);
// Share of pixels where some channel differs by more than `tolerance`; 1
// for images of different sizes.
double differingShare(const Image& a, const Image& b, int tolerance);

} // namespace QELTest

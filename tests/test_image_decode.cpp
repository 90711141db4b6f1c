// Decoding image files: what each format's pixels become, the size limit,
// and the files that must end in the loader's logged error.
#include "core/log.h"
#include "gl/il_image.h"
#include "gl/il_system.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

struct Rgba {
    int r, g, b, a;
};

// The 2 x 2 picture most cases store: A B on the top row, C D below.
const Rgba A{200, 40, 10, 255}, B{10, 200, 40, 128}, C{40, 10, 200, 64}, D{255, 255, 255, 255};
// Its grey version, with the same alphas.
const int kGrey[4] = {30, 90, 160, 250};
Rgba grey(int i)
{
    return {kGrey[i], kGrey[i], kGrey[i], (i == 0 || i == 3) ? 255 : i == 1 ? 128 : 64};
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}
std::string le16(std::uint32_t v)
{
    return bytes({int(v & 0xff), int(v >> 8 & 0xff)});
}
std::string le32(std::uint32_t v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}
std::string bgr(Rgba p)
{
    return bytes({p.b, p.g, p.r});
}
std::string bgra(Rgba p)
{
    return bytes({p.b, p.g, p.r, p.a});
}

// A PAM file, the source ImageMagick converts from: 2 x 2 by default.
std::string pam(const char* tupleType, int depth, int maxval, const std::vector<int>& samples, int width = 2,
                int height = 2)
{
    std::string out = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
                      std::to_string(depth) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + tupleType +
                      "\nENDHDR\n";
    for (int s : samples)
        out += maxval > 255 ? bytes({s >> 8, s & 0xff}) : bytes({s});
    return out;
}

// A BMP file with an info header of `infoSize` bytes (40, or 108 with the
// four channel masks), the palette and the rows as given.
std::string bmpFile(int infoSize, int width, int height, int bitsPerPixel, int compression,
                    const std::string& palette, const std::string& rows, const std::vector<std::uint32_t>& masks = {})
{
    std::string info = le32(infoSize) + le32(width) + le32(static_cast<std::uint32_t>(height)) + le16(1) +
                       le16(bitsPerPixel) + le32(compression) + le32(rows.size()) + le32(2835) + le32(2835) +
                       le32(0) + le32(0);
    for (std::uint32_t mask : masks)
        info += le32(mask);
    info.resize(infoSize, '\0');
    const std::uint32_t offset = 14 + infoSize + palette.size();
    return "BM" + le32(offset + rows.size()) + le32(0) + le32(offset) + info + palette + rows;
}

// A TGA file; `descriptor` 0x20 marks rows stored top row first.
std::string tgaFile(int type, int bitsPerPixel, int descriptor, int width, int height, const std::string& pixels,
                    int paletteBits = 0, const std::string& palette = "", int paletteLength = 0)
{
    return bytes({0, paletteBits ? 1 : 0, type}) + le16(0) + le16(paletteLength) + bytes({paletteBits}) + le16(0) +
           le16(0) + le16(width) + le16(height) + bytes({bitsPerPixel, descriptor}) + palette + pixels;
}

// A DDS file; `fourCC` 0 for uncompressed formats.
std::string ddsFile(int width, int height, std::uint32_t pixelFlags, const char* fourCC, int bits,
                    std::vector<std::uint32_t> masks, const std::string& data, int mipLevels = 1,
                    std::uint32_t caps2 = 0)
{
    std::string header = "DDS " + le32(124) + le32(0x1007 | (mipLevels > 1 ? 0x20000 : 0)) + le32(height) +
                         le32(width) + le32(0) + le32(0) + le32(mipLevels) + std::string(44, '\0');
    masks.resize(4, 0);
    header += le32(32) + le32(pixelFlags) + (fourCC ? std::string(fourCC, 4) : le32(0)) + le32(bits);
    for (std::uint32_t mask : masks)
        header += le32(mask);
    return header + le32(0x1000) + le32(caps2) + std::string(12, '\0') + data;
}
constexpr std::uint32_t kDdsRgb = 0x40, kDdsRgba = 0x41, kDdsFourCC = 0x4;

// A GIF whose 4-colour screen of `width` x `height` shows one pixel of
// colour 3 at the bottom-right corner; the rest is background colour 2, or
// transparent when colour 2 is the transparent one.
std::string gifFile(int width, int height, bool transparent)
{
    std::string out = "GIF89a" + le16(width) + le16(height) + bytes({0x81, 2, 0});
    out += bytes({200, 40, 10, 10, 200, 40, 40, 10, 200, 255, 255, 255});
    if (transparent)
        out += bytes({0x21, 0xF9, 4, 1, 0, 0, 2, 0});
    out += bytes({0x2C}) + le16(width - 1) + le16(height - 1) + le16(1) + le16(1) + bytes({0});
    // LZW with 2-bit codes: clear (4), colour 3, end (5), 3 bits each.
    out += bytes({2, 2, 0x5C, 0x01, 0, 0x3B});
    return out;
}

// The CRC-32 of PNG chunks, big-endian as PNG stores it.
std::string crc32Big(const std::string& data)
{
    std::uint32_t crc = 0xffffffff;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    crc ^= 0xffffffff;
    return bytes({int(crc >> 24), int(crc >> 16 & 0xff), int(crc >> 8 & 0xff), int(crc & 0xff)});
}

std::string lastLogLine()
{
    const std::vector<std::string> log = QELTest::readLines(kLogFileName);
    return log.empty() ? "" : log.back();
}

std::string fileName(const std::string& file)
{
    return file.substr(file.find(':') + 1);
}

// A fresh directory with the image system created, as the engine does at
// start-up; nothing here needs a display.
class ImageDecodeTest : public testing::Test {
protected:
    void SetUp() override { ILSystem::create(); }

    // Writes `bytes` to `file`, or, when `convert` is set, has ImageMagick
    // make `file` (which may carry a format prefix) from those arguments.
    void make(const std::string& file, const std::string& convert, const std::string& bytes) const
    {
        if (convert.empty())
            dir.write(file, bytes);
        else
            QELTest::makeImage(convert, file);
    }

    QELTest::TempDir dir;
};

} // namespace

TEST_F(ImageDecodeTest, FormatsBecomeRgbOrRgbaInStoredRowOrder)
{
    dir.write("rgb.pam", pam("RGB", 3, 255, {200, 40, 10, 10, 200, 40, 40, 10, 200, 255, 255, 255}));
    dir.write("rgba.pam", pam("RGB_ALPHA", 4, 255, {200, 40, 10, 255, 10, 200, 40, 128, 40, 10, 200, 64, 255, 255, 255, 255}));
    dir.write("grey.pam", pam("GRAYSCALE", 1, 255, {30, 90, 160, 250}));
    dir.write("greyalpha.pam", pam("GRAYSCALE_ALPHA", 2, 255, {30, 255, 90, 128, 160, 64, 250, 255}));
    // 16-bit samples whose high byte is A's; rounding instead of keeping the
    // high byte would give 201 for the first.
    dir.write("rgb16.pam", pam("RGB", 3, 65535,
                               {0xC8FF, 0x2800, 0x0A7F, 0x0A00, 0xC800, 0x2800, 0x2800, 0x0A00, 0xC800, 0xFFFF, 0xFFFF,
                                0xFFFF}));
    dir.write("rgba16.pam", pam("RGB_ALPHA", 4, 65535,
                                {0xC8FF, 0x2800, 0x0A7F, 0xFFFF, 0x0A00, 0xC800, 0x2800, 0x80FF, 0x2800, 0x0A00, 0xC800,
                                 0x4000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
    dir.write("grey16.pam", pam("GRAYSCALE", 1, 65535, {0x1EFF, 0x5A00, 0xA000, 0xFA00}));
    dir.write("bw.pam", pam("GRAYSCALE", 1, 255, {0, 255, 255, 0}));
    // 16 x 16 in four flat 8 x 8 quadrants, for the lossy format.
    std::vector<int> quadrants, greyQuadrants;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int i = (y / 8) * 2 + x / 8;
            const Rgba p = i == 0 ? A : i == 1 ? B : i == 2 ? C : D;
            quadrants.insert(quadrants.end(), {p.r, p.g, p.b});
            greyQuadrants.push_back(kGrey[i]);
        }
    dir.write("quadrants.pam", pam("RGB", 3, 255, quadrants, 16, 16));
    dir.write("greyquadrants.pam", pam("GRAYSCALE", 1, 255, greyQuadrants, 16, 16));

    // 5-bit channels 31, 0 and 16 in 16-bit pixels; stb_image widens them to
    // the full 0-255 range, BMP by repeating the top bits, TGA by scaling.
    const auto pixel555 = [](int r, int g, int b) { return le16(r << 10 | g << 5 | b); };
    const std::string p555 = pixel555(31, 0, 16) + pixel555(0, 31, 0), q555 = pixel555(16, 0, 31) + pixel555(31, 31, 31);
    const Rgba greyA = grey(0), greyB = grey(1), greyC = grey(2), greyD = grey(3);

    struct Case {
        std::string file;    // may carry an ImageMagick format prefix
        std::string convert; // ImageMagick's arguments; empty: `bytes` is the file
        std::string bytes;
        int width, height, bytesPerPixel;
        Rgba corners[4]; // first and last pixel of the first row, then of the last row, as stored in `data`
        int tolerance;
    } cases[] = {
        {"PNG24:rgb.png", "rgb.pam", "", 2, 2, 3, {A, B, C, D}, 0},
        {"PNG32:rgba.png", "rgba.pam", "", 2, 2, 4, {A, B, C, D}, 0},
        {"PNG24:interlaced.png", "rgb.pam -interlace PNG", "", 2, 2, 3, {A, B, C, D}, 0},
        {"grey.png", "grey.pam -define png:color-type=0 -define png:bit-depth=8", "", 2, 2, 3,
         {greyA, greyB, greyC, greyD}, 0},
        {"greyalpha.png", "greyalpha.pam -define png:color-type=4", "", 2, 2, 4, {greyA, greyB, greyC, greyD}, 0},
        {"bw.png", "bw.pam -define png:color-type=0 -define png:bit-depth=1", "", 2, 2, 3,
         {{0, 0, 0, 255}, D, D, {0, 0, 0, 255}}, 0},
        {"palette.png", "rgb.pam -define png:color-type=3", "", 2, 2, 3, {A, B, C, D}, 0},
        // A palette with a transparent entry: only C is not opaque.
        {"PNG8:palettealpha.png", "rgba.pam -channel A -threshold 50% +channel", "", 2, 2, 4,
         {A, {B.r, B.g, B.b, 255}, {C.r, C.g, C.b, 0}, D}, 0},
        // One RGB colour marked transparent.
        {"colourkey.png", "rgb.pam -transparent 'rgb(40,10,200)' -define png:color-type=2", "", 2, 2, 4,
         {A, {B.r, B.g, B.b, 255}, {C.r, C.g, C.b, 0}, D}, 0},
        {"PNG48:rgb16.png", "rgb16.pam -depth 16", "", 2, 2, 3, {A, B, C, D}, 0},
        {"PNG64:rgba16.png", "rgba16.pam -depth 16", "", 2, 2, 4, {A, B, C, D}, 0},
        {"grey16.png", "grey16.pam -depth 16 -define png:color-type=0 -define png:bit-depth=16", "", 2, 2, 3,
         {greyA, greyB, greyC, greyD}, 0},

        // BMP rows are stored bottom row first unless the height is negative.
        {"rgb.bmp", "", bmpFile(40, 2, 2, 24, 0, "", bgr(C) + bgr(D) + bytes({0, 0}) + bgr(A) + bgr(B) + bytes({0, 0})),
         2, 2, 3, {C, D, A, B}, 0},
        {"topdown.bmp", "", bmpFile(40, 2, -2, 24, 0, "", bgr(A) + bgr(B) + bytes({0, 0}) + bgr(C) + bgr(D) + bytes({0, 0})),
         2, 2, 3, {A, B, C, D}, 0},
        {"palette.bmp", "",
         bmpFile(40, 2, 2, 8, 0, bgra(A) + bgra(B) + bgra(C) + bgra(D), bytes({2, 3, 0, 0, 0, 1, 0, 0})), 2, 2, 3,
         {C, D, A, B}, 0},
        // The fourth byte of an uncompressed 32-bit pixel is not alpha...
        {"rgbx.bmp", "", bmpFile(40, 2, 2, 32, 0, "", bgra(C) + bgra(D) + bgra(A) + bgra(B)), 2, 2, 3, {C, D, A, B}, 0},
        // ...but it is where an alpha mask says so.
        {"alphamask.bmp", "",
         bmpFile(108, 2, 2, 32, 3, "", bgra(C) + bgra(D) + bgra(A) + bgra(B),
                 {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}),
         2, 2, 4, {C, D, A, B}, 0},
        {"rgb555.bmp", "", bmpFile(40, 2, 2, 16, 0, "", q555 + p555), 2, 2, 3,
         {{132, 0, 255, 255}, D, {255, 0, 132, 255}, {0, 255, 0, 255}}, 0},

        // TGA rows are stored bottom row first unless the top-left origin bit
        // is set.
        {"rgb.tga", "", tgaFile(2, 24, 0, 2, 2, bgr(C) + bgr(D) + bgr(A) + bgr(B)), 2, 2, 3, {C, D, A, B}, 0},
        {"rgba.tga", "", tgaFile(2, 32, 0x28, 2, 2, bgra(A) + bgra(B) + bgra(C) + bgra(D)), 2, 2, 4, {A, B, C, D}, 0},
        {"grey.tga", "", tgaFile(3, 8, 0x20, 2, 2, bytes({30, 90, 160, 250})), 2, 2, 3, {greyA, greyB, greyC, greyD}, 0},
        {"greyalpha.tga", "", tgaFile(3, 16, 0x28, 2, 2, bytes({30, 255, 90, 128, 160, 64, 250, 255})), 2, 2, 4,
         {greyA, greyB, greyC, greyD}, 0},
        {"palette.tga", "", tgaFile(1, 8, 0x20, 2, 2, bytes({0, 1, 2, 3}), 24, bgr(A) + bgr(B) + bgr(C) + bgr(D), 4), 2,
         2, 3, {A, B, C, D}, 0},
        // Run-length packets: A twice, then C and D as they are.
        {"rle.tga", "", tgaFile(10, 24, 0x20, 2, 2, bytes({0x81}) + bgr(A) + bytes({0x01}) + bgr(C) + bgr(D)), 2, 2, 3,
         {A, A, C, D}, 0},
        {"rgb555.tga", "", tgaFile(2, 16, 0x20, 2, 2, p555 + q555), 2, 2, 3,
         {{255, 0, 131, 255}, {0, 255, 0, 255}, {131, 0, 255, 255}, D}, 0},

        // JPEG is lossy: corners deep inside flat quadrants, with room.
        {"rgb.jpg", "quadrants.pam -quality 100 -sampling-factor 1x1", "", 16, 16, 3, {A, B, C, D}, 4},
        {"progressive.jpg", "quadrants.pam -quality 100 -sampling-factor 1x1 -interlace Plane", "", 16, 16, 3,
         {A, B, C, D}, 4},
        {"grey.jpg", "greyquadrants.pam -quality 100", "", 16, 16, 3, {greyA, greyB, greyC, greyD}, 2},
        {"cmyk.jpg", "quadrants.pam -quality 100 -sampling-factor 1x1 -colorspace CMYK", "", 16, 16, 3, {A, B, C, D}, 6},

        {"rgb.gif", "rgb.pam", "", 2, 2, 3, {A, B, C, D}, 0},
        // The canvas around the frame shows the background colour, or is
        // transparent when the frame has a transparent colour.
        {"canvas.gif", "", gifFile(3, 3, false), 3, 3, 3, {C, C, C, D}, 0},
        {"transparent.gif", "", gifFile(3, 3, true), 3, 3, 4,
         {{C.r, C.g, C.b, 0}, {C.r, C.g, C.b, 0}, {C.r, C.g, C.b, 0}, D}, 0},

        {"rgb.dds", "",
         ddsFile(2, 2, kDdsRgb, nullptr, 24, {0xff0000, 0xff00, 0xff}, bgr(A) + bgr(B) + bgr(C) + bgr(D)), 2, 2, 3,
         {A, B, C, D}, 0},
        {"rgba.dds", "",
         ddsFile(2, 2, kDdsRgba, nullptr, 32, {0xff0000, 0xff00, 0xff, 0xff000000},
                 bgra(A) + bgra(B) + bgra(C) + bgra(D)),
         2, 2, 4, {A, B, C, D}, 0},
        // Block compression keeps 5 or 6 bits of colour.
        {"dxt1.dds", "-size 4x4 xc:'rgb(200,40,10)' -define dds:compression=dxt1 -define dds:mipmaps=0", "", 4, 4, 4,
         {A, A, A, A}, 8},
        {"dxt5.dds", "-size 4x4 xc:'rgba(200,40,10,0.5)' -define dds:compression=dxt5 -define dds:mipmaps=0", "", 4, 4,
         4, {{200, 40, 10, 128}, {200, 40, 10, 128}, {200, 40, 10, 128}, {200, 40, 10, 128}}, 8},
        // Mipmaps are left out; the image is the top level.
        {"mipmaps.dds", "-size 8x8 xc:'rgb(200,40,10)' -define dds:compression=dxt1 -define dds:mipmaps=3", "", 8, 8,
         4, {A, A, A, A}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        make(c.file, c.convert, c.bytes);
        std::unique_ptr<ILImage> image(ILImage::create2d(fileName(c.file)));
        ASSERT_NE(image, nullptr) << lastLogLine();
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->depth, 1);
        ASSERT_EQ(image->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(image->format, static_cast<GLenum>(c.bytesPerPixel == 4 ? GL_RGBA : GL_RGB));
        ASSERT_EQ(image->data.size(), std::size_t(c.width) * c.height * c.bytesPerPixel);
        const int corners[4][2] = {{0, 0}, {c.width - 1, 0}, {0, c.height - 1}, {c.width - 1, c.height - 1}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("corner " + std::to_string(i));
            const unsigned char* p =
                &image->data[(std::size_t(corners[i][1]) * c.width + corners[i][0]) * c.bytesPerPixel];
            const Rgba& want = c.corners[i];
            EXPECT_NEAR(p[0], want.r, c.tolerance);
            EXPECT_NEAR(p[1], want.g, c.tolerance);
            EXPECT_NEAR(p[2], want.b, c.tolerance);
            if (c.bytesPerPixel == 4)
                EXPECT_NEAR(p[3], want.a, c.tolerance);
        }
    }
}

TEST_F(ImageDecodeTest, InterlacedFilesDecodeLikePlainOnes)
{
    struct Case {
        const char* plain;
        const char* interlaced;
        const char* option;
    } cases[] = {
        {"PNG24:plain.png", "PNG24:interlaced.png", "-interlace PNG"},
        {"plain.gif", "interlaced.gif", "-interlace GIF"},
    };
    // Nine rows of different colours: every interlace pass has rows.
    const std::string source = "-size 3x9 gradient:red-blue";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interlaced);
        QELTest::makeImage(source, c.plain);
        QELTest::makeImage(source + " " + c.option, c.interlaced);
        std::unique_ptr<ILImage> plain(ILImage::create2d(fileName(c.plain)));
        std::unique_ptr<ILImage> interlaced(ILImage::create2d(fileName(c.interlaced)));
        ASSERT_NE(plain, nullptr) << lastLogLine();
        ASSERT_NE(interlaced, nullptr) << lastLogLine();
        EXPECT_EQ(interlaced->height, 9);
        EXPECT_EQ(interlaced->data, plain->data);
        EXPECT_NE(plain->data.front(), plain->data[plain->data.size() - 3]) << "the rows differ";
    }
}

TEST_F(ImageDecodeTest, SidesAboveTheLimitAreRefused)
{
    // ImageMagick's policy stops at 16000 pixels, so the wide PNG and JPEG
    // are such files with the width in their header raised to 16385.
    QELTest::makeImage("-size 16000x1 xc:red", "PNG24:wide.png");
    QELTest::makeImage("-size 16000x1 xc:red", "wide.jpg");
    std::string widePng = QELTest::readFile("wide.png"), wideJpg = QELTest::readFile("wide.jpg");
    ASSERT_EQ(widePng.substr(12, 4), "IHDR");
    widePng.replace(16, 4, bytes({0, 0, 0x40, 0x01}));
    widePng.replace(29, 4, crc32Big(widePng.substr(12, 17)));
    const std::size_t frame = wideJpg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    wideJpg.replace(frame + 7, 2, bytes({0x40, 0x01}));

    const std::string limit = "images must be 1 to 16384 pixels on a side";
    struct Case {
        std::string file, bytes;
        std::string problem; // empty: decodes
    } cases[] = {
        {"wide.png", widePng, "is 16385 x 1 pixels; " + limit},
        {"wide.jpg", wideJpg, "is 16385 x 1 pixels; " + limit},
        // Headers alone: the size is refused before the missing pixels.
        {"tall.bmp", bmpFile(40, 1, 16385, 24, 0, "", ""), "is 1 x 16385 pixels; " + limit},
        {"tall.tga", tgaFile(2, 24, 0, 1, 16385, ""), "is 1 x 16385 pixels; " + limit},
        {"wide.gif", "GIF89a" + le16(16385) + le16(1) + bytes({0, 0, 0}), "is 16385 x 1 pixels; " + limit},
        {"wide.dds", ddsFile(16385, 4, kDdsFourCC, "DXT1", 0, {}, ""), "is 16385 x 4 pixels; " + limit},
        {"empty.gif", "GIF89a" + le16(0) + le16(0) + bytes({0, 0, 0}), "is 0 x 0 pixels; " + limit},
        {"edge.bmp", bmpFile(40, 1, 16384, 24, 0, "", std::string(16384 * 4, '\x7f')), ""},
        {"edge.dds", ddsFile(16384, 4, kDdsFourCC, "DXT1", 0, {}, std::string(16384 / 4 * 8, '\0')), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write(c.file, c.bytes);
        const std::string& path = c.file;
        std::unique_ptr<ILImage> image(ILImage::create2d(path));
        if (c.problem.empty()) {
            ASSERT_NE(image, nullptr) << lastLogLine();
            EXPECT_EQ(std::max(image->width, image->height), kMaxImageSide);
        } else {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(lastLogLine(), "ILImage::create2d() error: image file '" + path + "' " + c.problem);
        }
    }
}

TEST_F(ImageDecodeTest, BrokenAndUnsupportedFilesAreLoggedAndGiveNull)
{
    const std::string ddsFormats = "; DDS files must be DXT1, DXT3, DXT5, 24-bit RGB or 32-bit RGBA";
    struct Case {
        std::string file, convert, bytes;
        std::size_t cutTo; // keep only this many bytes of what ImageMagick made; 0: all
        std::string problem;
    } cases[] = {
        {"empty.bmp", "", "", 0, "is not a BMP file (no 'BM' signature)"},
        {"empty.tga", "", "", 0, "is truncated: it needs at least 18 bytes for its header but has 0"},
        {"empty.jpg", "", "", 0, "is not a valid JPEG file: Empty input file"},
        {"empty.png", "", "", 0, "is not a PNG file (no PNG signature)"},
        {"empty.gif", "", "", 0, "is not a valid GIF file: the file ends early"},
        {"empty.dds", "", "", 0, "is not a DDS file (no 'DDS ' signature)"},
        {"text.png", "", "this is no PNG", 0, "is not a PNG file (no PNG signature)"},

        // Cut off: the pixels the header promises are not all there.
        {"short.bmp", "", bmpFile(40, 2, 2, 24, 0, "", std::string(8, '\0')), 0,
         "is truncated: it needs at least 70 bytes for its 2 x 2 pixels but has 62"},
        {"short.tga", "", tgaFile(10, 24, 0, 2, 2, ""), 0,
         "is truncated: it needs at least 22 bytes for its 2 x 2 pixels but has 18"},
        {"short.dds", "", ddsFile(8, 8, kDdsFourCC, "DXT1", 0, {}, std::string(24, '\0')), 0,
         "is truncated: it needs at least 160 bytes for its 8 x 8 pixels but has 152"},
        // 2000 x 2000 RGB cannot come out of fewer than 12000000 / 1032 bytes.
        {"PNG24:cut.png", "-size 2000x2000 xc:red", "", 300,
         "is truncated: it needs at least 11627 bytes for its 2000 x 2000 compressed pixels but has 300"},
        {"cut.jpg", "-size 64x64 gradient:red-blue", "", 400, "is not a valid JPEG file: Premature end of JPEG file"},
        {"cut.gif", "-size 64x64 gradient:red-blue", "", 100, "is not a valid GIF file: the file ends early"},

        {"BMP3:rle.bmp", "-size 4x4 xc:red -type Palette -compress RLE", "", 0,
         "is RLE-compressed, which this loader does not read"},
        {"noimage.gif", "", "GIF89a" + le16(2) + le16(2) + bytes({0, 0, 0, 0x3B}), 0, "holds no image"},
        {"rgbx.dds", "", ddsFile(1, 1, kDdsRgb, nullptr, 32, {0xff0000, 0xff00, 0xff}, bgra(A)), 0,
         "has an uncompressed pixel format of 32 bits per pixel this loader does not read" + ddsFormats},
        {"dx10.dds", "", ddsFile(4, 4, kDdsFourCC, "DX10", 0, {}, std::string(40, '\0')), 0,
         "has the compressed pixel format 'DX10'" + ddsFormats},
        {"cube.dds", "", ddsFile(4, 4, kDdsFourCC, "DXT1", 0, {}, std::string(48, '\0'), 1, 0x200 | 0xfc00), 0,
         "is a cube map or volume texture; only 2D DDS images are read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        make(c.file, c.convert, c.bytes);
        const std::string path = fileName(c.file);
        if (c.cutTo)
            dir.write(path, QELTest::readFile(path).substr(0, c.cutTo));
        EXPECT_EQ(ILImage::create2d(path), nullptr);
        EXPECT_EQ(lastLogLine(), "ILImage::create2d() error: image file '" + path + "' " + c.problem);
    }
}

// Files that crashed, hung or exhausted memory: the first five in the image
// library's own decoders (found by a sanitizer and fuzzing run), the others
// in the decoders here while they were fuzzed.
TEST_F(ImageDecodeTest, FilesThatBrokeTheDecodersAreHandled)
{
    struct Case {
        const char* file;
        std::string problem; // empty: decodes to an 8 x 8 image
    } cases[] = {
        // Wrote 1.44 GB into a 35 MB block.
        {"bmp-heap-overflow-write.bmp",
         "is 2037591555 x 6386797 pixels; images must be 1 to 16384 pixels on a side"},
        // Crashed in the DXT1 decompressor.
        {"dds-dxt1-segv.dds", "is 262144 x 4 pixels; images must be 1 to 16384 pixels on a side"},
        // Wrote a frame placed outside its canvas past a heap block.
        {"gif-frame-outside-canvas-heap-write.gif", "has a 3 x 2 frame at 28272, 103 outside its 3 x 2 canvas"},
        // Asked for 4,063,680,016 bytes.
        {"gif-truncated-4gb-alloc.gif", "is not a valid GIF file: the file ends early"},
        // Kept reading for minutes.
        {"png-truncated-hang.png", "is not a valid PNG file: the file ends early"},
        // A text chunk claiming 976 MB was allocated and cleared.
        {"png-text-chunk-length-clears-1gb.png", "is not a valid PNG file: the file ends early"},
        // Broken entropy data made libjpeg fill a 16133 x 8491 image with grey
        // (16 seconds under the sanitizers), ending only at the file's end.
        {"jpg-corrupt-data-fills-137mp.jpg", "is not a valid JPEG file: Invalid SOS parameters for sequential JPEG"},
        // A linear size of 4 GB in the header was allocated by DevIL.
        {"dds-linear-size-4gb-alloc.dds", ""},
        // DevIL leaked the mipmaps of this one.
        {"dds-dxt1-mipmaps-leak.dds", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(QEL_TEST_DIR) + "/fixtures/bad-images/" + c.file;
        std::unique_ptr<ILImage> image(ILImage::create2d(path));
        if (c.problem.empty()) {
            ASSERT_NE(image, nullptr) << lastLogLine();
            EXPECT_EQ(image->width, 8);
            EXPECT_EQ(image->height, 8);
        } else {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(lastLogLine(), "ILImage::create2d() error: image file '" + path + "' " + c.problem);
        }
    }
}

TEST_F(ImageDecodeTest, MemoryEntryPointReportsWithoutLogging)
{
    dir.write("rgb.pam", pam("RGB", 3, 255, {200, 40, 10, 10, 200, 40, 40, 10, 200, 255, 255, 255}));
    QELTest::makeImage("rgb.pam", "PNG24:a.png");
    const std::string file = QELTest::readFile("a.png");
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::string logBefore = QELTest::readFile(kLogFileName);

    std::string error = "left over";
    std::unique_ptr<ILImage> image(ILImage::create2dFromMemory(bytes, file.size(), "png", "in memory", error));
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->data[0], 200);

    // The extension chooses the decoder, as a file name's does.
    EXPECT_EQ(ILImage::create2dFromMemory(bytes, file.size(), "gif", "in memory", error), nullptr);
    EXPECT_EQ(error, "image file 'in memory' is not a valid GIF file: Data is not in GIF format");
    EXPECT_EQ(ILImage::create2dFromMemory(bytes, 20, "png", "the start", error), nullptr);
    EXPECT_EQ(error, "image file 'the start' is not a valid PNG file: the file ends early");
    EXPECT_EQ(ILImage::create2dFromMemory(bytes, file.size(), "PNG", "upper", error), nullptr);
    EXPECT_EQ(error, "image file 'upper' is not of a known type (extension 'PNG')");
    EXPECT_EQ(QELTest::readFile(kLogFileName), logBefore);
}

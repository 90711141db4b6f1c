// Makes the GUI skin: the widget images and the 16 x 16 glyph sheet, drawn
// here so that they can be made again and changed in one place.
//
//   make_gui_skin [output directory] [font file] [cell size in pixels]
//
// Defaults: data/textures/gui, DejaVu Sans Mono Bold (fonts-dejavu-core),
// 15-pixel cells. Every image is RGBA with its colour premultiplied by
// alpha, as the GUI blends with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
//
// The glyph sheet: byte b is the cell in column b % 16 and row b / 16 from
// the top-left, the bytes read as Windows-1252. The GUI draws each cell as a
// square and advances the pen by 0.8 cell, so a glyph is centred in the left
// 0.8 of its cell and stays clear of the rest, which the next glyph covers.
// The cell size is the text size that draws one texel per pixel: the
// engine's labels and buttons use 15.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <IL/il.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Color {
    float r, g, b;
};

Color mix(const Color& a, const Color& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color rgb(int r, int g, int b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

// Premultiplied RGBA in [0, 1], rows from the top.
struct Canvas {
    int width, height;
    std::vector<float> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0.0f) {}

    // Paints `color` at opacity `alpha` over the pixel.
    void over(int x, int y, const Color& color, float alpha)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0)
            return;
        alpha = std::min(alpha, 1.0f);
        float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = color.r * alpha + p[0] * (1 - alpha);
        p[1] = color.g * alpha + p[1] * (1 - alpha);
        p[2] = color.b * alpha + p[2] * (1 - alpha);
        p[3] = alpha + p[3] * (1 - alpha);
    }

    // Paints every pixel by its coverage (0 to 1) and colour, both taken at
    // the pixel's centre.
    void paint(const std::function<float(float, float)>& coverage, const std::function<Color(float, float)>& color,
               float alpha)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const float c = coverage(cx, cy);
                if (c > 0)
                    over(x, y, color(cx, cy), c * alpha);
            }
    }
};

float clamp01(float v)
{
    return std::max(0.0f, std::min(1.0f, v));
}

// Signed distance from a point to a rounded rectangle (negative inside).
float roundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius)
{
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

struct Rect {
    float x0, y0, x1, y1, radius;
    float distance(float px, float py) const { return roundedRectDistance(px, py, x0, y0, x1, y1, radius); }
    // Area coverage of a pixel centred at (px, py), antialiased over one pixel.
    float fill(float px, float py) const { return clamp01(0.5f - distance(px, py)); }
    // A band of `width` pixels just inside the edge.
    float ring(float px, float py, float width) const
    {
        const float d = distance(px, py);
        return clamp01(0.5f - d) - clamp01(0.5f - (d + width));
    }
    Rect inset(float by) const { return {x0 + by, y0 + by, x1 - by, y1 - by, std::max(0.0f, radius - by)}; }
};

std::function<Color(float, float)> verticalGradient(const Color& top, const Color& bottom, float y0, float y1)
{
    return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

std::function<Color(float, float)> solid(const Color& c)
{
    return [=](float, float) { return c; };
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool save(const Canvas& canvas, const std::string& path)
{
    std::vector<unsigned char> bytes(canvas.pixels.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(clamp01(canvas.pixels[i]) * 255.0f));
    // Rounding each channel on its own can lift a colour above its alpha.
    for (size_t i = 0; i < bytes.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            bytes[i + c] = std::min(bytes[i + c], bytes[i + 3]);

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool ok = ilTexImage(canvas.width, canvas.height, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, bytes.data());
    // Our rows run from the top, as the PNG file's do.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    ok = ok && ilSave(IL_PNG, path.c_str());
    ilDeleteImages(1, &image);
    if (!ok)
        std::fprintf(stderr, "make_gui_skin: cannot write '%s' (DevIL error 0x%04X)\n", path.c_str(), ilGetError());
    return ok;
}

// The theme: slate panels with steel-blue edges.
const Color kPanelTop = rgb(34, 40, 54), kPanelBottom = rgb(20, 24, 34);
const Color kTitleTop = rgb(60, 84, 122), kTitleBottom = rgb(40, 57, 86);
const Color kEdge = rgb(128, 160, 205), kEdgeDim = rgb(96, 124, 164);
const Color kWhite = rgb(255, 255, 255), kBlack = rgb(0, 0, 0);
const Color kTick = rgb(140, 232, 160);

Canvas makeWindow()
{
    const int w = 400, h = 300, title = 34;
    Canvas c(w, h);
    const Rect outer{0, 0, float(w), float(h), 8};
    c.paint([&](float x, float y) { return outer.fill(x, y); }, verticalGradient(kPanelTop, kPanelBottom, 0, h), 0.9f);
    // Title band: the top of the panel, under the window's first label.
    c.paint([&](float x, float y) { return outer.fill(x, y) * clamp01(title - y + 0.5f); },
            verticalGradient(kTitleTop, kTitleBottom, 0, title), 1.0f);
    c.paint([&](float x, float y) { return outer.inset(1).fill(x, y) * clamp01(1 - std::fabs(y - title - 0.5f)); },
            solid(kEdgeDim), 0.9f);
    c.paint([&](float x, float y) { return outer.inset(1.5f).ring(x, y, 1); }, solid(kWhite), 0.07f);
    c.paint([&](float x, float y) { return outer.ring(x, y, 1.5f); }, solid(kEdge), 1.0f);
    return c;
}

Canvas makeButton(bool pressed)
{
    const int w = 80, h = 30;
    Canvas c(w, h);
    const Rect outer{0, 0, float(w), float(h), 5};
    if (pressed) {
        c.paint([&](float x, float y) { return outer.fill(x, y); },
                verticalGradient(rgb(34, 52, 82), rgb(56, 84, 124), 0, h), 0.95f);
        // A shadow along the top edge reads as pushed in.
        c.paint([&](float x, float y) { return outer.inset(1).fill(x, y) * clamp01(4 - y) / 4; }, solid(kBlack), 0.5f);
        c.paint([&](float x, float y) { return outer.ring(x, y, 1); }, solid(kEdgeDim), 1.0f);
    } else {
        c.paint([&](float x, float y) { return outer.fill(x, y); },
                verticalGradient(rgb(86, 124, 172), rgb(48, 76, 116), 0, h), 0.95f);
        c.paint([&](float x, float y) { return outer.inset(1).ring(x, y, 1) * clamp01((h * 0.5f - y) / (h * 0.5f)); },
                solid(kWhite), 0.35f);
        c.paint([&](float x, float y) { return outer.ring(x, y, 1); }, solid(rgb(156, 190, 230)), 1.0f);
    }
    return c;
}

Canvas makeCheckBox(bool checked)
{
    const int size = 15;
    Canvas c(size, size);
    const Rect outer{0, 0, float(size), float(size), 3};
    c.paint([&](float x, float y) { return outer.fill(x, y); }, verticalGradient(rgb(16, 20, 28), rgb(34, 40, 54), 0, size),
            0.95f);
    c.paint([&](float x, float y) { return outer.ring(x, y, 1); }, solid(rgb(156, 190, 230)), 1.0f);
    if (checked) {
        // A tick of two strokes, round-capped, 2 pixels wide.
        auto tick = [](float x, float y) {
            const float d = std::min(segmentDistance(x, y, 3.8f, 7.6f, 6.4f, 10.4f),
                                     segmentDistance(x, y, 6.4f, 10.4f, 11.4f, 4.2f));
            return clamp01(1.5f - d);
        };
        c.paint(tick, solid(kTick), 1.0f);
    }
    return c;
}

Canvas makeSlider()
{
    const int w = 128, h = 16;
    Canvas c(w, h);
    const Rect track{1, 5, float(w - 1), 11, 3};
    c.paint([&](float x, float y) { return track.fill(x, y); }, verticalGradient(rgb(14, 18, 26), rgb(34, 40, 54), 5, 11),
            0.95f);
    c.paint([&](float x, float y) { return track.ring(x, y, 1); }, solid(kEdgeDim), 1.0f);
    return c;
}

// Unicode of each Windows-1252 byte; 0 where the byte shows nothing.
unsigned long codePoint(int byte)
{
    static const unsigned short k80to9F[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (byte < 0x21 || byte == 0x7F || byte == 0xA0)
        return 0;
    if (byte >= 0x80 && byte < 0xA0)
        return k80to9F[byte - 0x80];
    return static_cast<unsigned long>(byte);
}

struct Bitmap {
    int width = 0, rows = 0, left = 0, top = 0; // top: rows above the baseline
    std::vector<unsigned char> coverage;
};

// Sizes in 1/64 pixel. Hinting snaps stems and heights to whole pixels,
// which reads best at small sizes but moves in whole-pixel steps.
bool renderGlyph(FT_Face face, unsigned long code, long width64, long height64, bool hinted, Bitmap& out)
{
    FT_Set_Char_Size(face, width64, height64, 72, 72);
    const FT_UInt index = FT_Get_Char_Index(face, code);
    const FT_Int32 flags = hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
    if (index == 0 || FT_Load_Glyph(face, index, flags) != 0 ||
        FT_Render_Glyph(face->glyph, hinted ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    out.width = static_cast<int>(bm.width);
    out.rows = static_cast<int>(bm.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.coverage.resize(static_cast<size_t>(out.width) * out.rows);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<size_t>(y) * out.width + x] = bm.buffer[y * bm.pitch + x];
    return true;
}

// The pen advance of a monospaced face, in pixels, at a size in 1/64 pixel.
float monoAdvance(FT_Face face, long width64, long height64)
{
    FT_Set_Char_Size(face, width64, height64, 72, 72);
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, '0'), FT_LOAD_NO_HINTING) != 0)
        return width64 / 64.0f * 0.6f;
    return static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
}

// How much of the pen's step the face's own advance takes; the rest is
// extra space between letters.
const float kSlotFill = 0.95f;

bool makeFont(const std::string& fontFile, int cell, Canvas& sheet)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "make_gui_skin: cannot open font '%s'\n", fontFile.c_str());
        return false;
    }
    const int shadow = std::max(1, (cell + 7) / 15); // drop-shadow offset in pixels
    const float slot = 0.8f * cell;                  // the pen's advance

    // The largest size at which the letters and digits with their shadow
    // fit the cell's height; other glyphs that do not are squeezed below.
    // Glyphs are widened so that the monospaced advance nearly fills the
    // slot: the pen's fixed step would otherwise leave wide gaps.
    int pixelHeight = cell, pixelWidth = cell, ascent = 0, descent = 0;
    for (; pixelHeight > 4; --pixelHeight) {
        pixelWidth = std::max(1, static_cast<int>(std::lround(pixelHeight * kSlotFill * slot /
                                                               monoAdvance(face, pixelHeight * 64L, pixelHeight * 64L))));
        ascent = descent = 0;
        for (int b = 0x21; b < 0x7F; ++b) {
            Bitmap g;
            if (!std::isalnum(b) || !renderGlyph(face, codePoint(b), pixelWidth * 64L, pixelHeight * 64L, true, g))
                continue;
            ascent = std::max(ascent, g.top);
            descent = std::max(descent, g.rows - g.top);
        }
        if (ascent + descent + shadow <= cell)
            break;
    }
    const int baseline = (cell - (ascent + descent + shadow)) / 2 + ascent;

    for (int b = 0; b < 256; ++b) {
        const unsigned long code = codePoint(b);
        if (code == 0)
            continue;
        // Glyphs taller than the ASCII ones (accented capitals) are squeezed
        // in height, unhinted so that it shrinks smoothly, until they fit
        // on the same baseline.
        Bitmap g;
        auto fits = [&] { return g.top <= baseline && g.rows - g.top + shadow <= cell - baseline; };
        if (!renderGlyph(face, code, pixelWidth * 64L, pixelHeight * 64L, true, g))
            continue;
        for (long h64 = pixelHeight * 64L; !fits() && h64 > 4 * 64; h64 -= 8)
            renderGlyph(face, code, pixelWidth * 64L, h64, false, g);
        const float advance = monoAdvance(face, pixelWidth * 64L, pixelHeight * 64L);
        const int penX = static_cast<int>(std::lround((slot - advance) * 0.5f));
        const int cellX = (b % 16) * cell, cellY = (b / 16) * cell;
        // Clipped to the slot, so that no glyph reaches into its neighbour.
        const int right = static_cast<int>(std::floor(slot));
        auto put = [&](int dx, int dy, const Color& color, float alpha) {
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const int px = penX + g.left + x + dx, py = baseline - g.top + y + dy;
                    if (px < 0 || px >= right || py < 0 || py >= cell)
                        continue;
                    const float c = g.coverage[static_cast<size_t>(y) * g.width + x] / 255.0f;
                    sheet.over(cellX + px, cellY + py, color, c * alpha);
                }
        };
        put(shadow, shadow, kBlack, 0.8f);
        put(0, 0, kWhite, 1.0f);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::printf("glyphs %d x %d pixels, baseline %d, shadow %d, cell %d\n", pixelWidth, pixelHeight, baseline, shadow,
                cell);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data/textures/gui";
    std::filesystem::create_directories(dir);
    const std::string fontFile = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    const int cell = argc > 3 ? std::atoi(argv[3]) : 15;
    if (cell < 8 || cell > 256) {
        std::fprintf(stderr, "make_gui_skin: cell size %d is not between 8 and 256\n", cell);
        return 1;
    }

    ilInit();
    ilEnable(IL_FILE_OVERWRITE);
    Canvas sheet(16 * cell, 16 * cell);
    if (!makeFont(fontFile, cell, sheet))
        return 1;
    const bool ok = save(makeWindow(), dir + "/window.png") && save(makeButton(false), dir + "/button.png") &&
                    save(makeButton(true), dir + "/button_pressed.png") &&
                    save(makeCheckBox(false), dir + "/check_box.png") &&
                    save(makeCheckBox(true), dir + "/check_box_checked.png") &&
                    save(makeSlider(), dir + "/hslider.png") && save(sheet, dir + "/font.png");
    return ok ? 0 : 1;
}

// Makes the loading screen's pictures: the background, the engine's logo
// and the four library logos, each the name of the library that does that
// job here (the file names are fixed by the loading screen).
//
//   make_logos [output directory] [font file]
//
// Defaults: data/textures/logos and DejaVu Sans Mono Bold. The screen
// stretches each picture over a fixed part of the window, so the sizes
// keep those parts' shapes in a 4:3 window: the background the whole
// window, the engine logo 0.3 x 0.1 of it (4:1), the first three library
// logos 0.15 x 0.1 (2:1) and the last 0.2 x 0.1 (8:3).
#include "content/image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace content;

namespace {

struct Color {
    float r, g, b;
};

Color mixColor(const Color& a, const Color& b, float t)
{
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

void put(Image& image, int x, int y, const Color& c, float alpha)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || alpha <= 0)
        return;
    float* p = image.at(x, y);
    p[0] = mix(p[0], c.r, alpha);
    p[1] = mix(p[1], c.g, alpha);
    p[2] = mix(p[2], c.b, alpha);
}

class Font {
public:
    explicit Font(const std::string& file)
    {
        ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, file.c_str(), 0, &face_) == 0;
        if (!ok_)
            std::fprintf(stderr, "make_logos: cannot open font '%s'\n", file.c_str());
    }
    ~Font()
    {
        if (ok_) {
            FT_Done_Face(face_);
            FT_Done_FreeType(library_);
        }
    }
    bool ok() const { return ok_; }

    // Width of `text` at `pixels` height, in pixels.
    int width(const std::string& text, int pixels)
    {
        FT_Set_Pixel_Sizes(face_, 0, pixels);
        long advance = 0;
        for (char ch : text)
            if (FT_Load_Char(face_, static_cast<unsigned char>(ch), FT_LOAD_DEFAULT) == 0)
                advance += face_->glyph->advance.x;
        return static_cast<int>(advance / 64);
    }

    // Draws `text` with its baseline starting at (x, baseline).
    void draw(Image& image, const std::string& text, int pixels, int x, int baseline, const Color& color, float alpha)
    {
        FT_Set_Pixel_Sizes(face_, 0, pixels);
        long pen = x * 64;
        for (char ch : text) {
            if (FT_Load_Char(face_, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face_->glyph;
            const int left = static_cast<int>(pen / 64) + g->bitmap_left, top = baseline - g->bitmap_top;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col)
                    put(image, left + static_cast<int>(col), top + static_cast<int>(row), color,
                        alpha * g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f);
            pen += g->advance.x;
        }
    }

    // Cap height at `pixels`, for centring capitals and digits.
    int capHeight(int pixels)
    {
        FT_Set_Pixel_Sizes(face_, 0, pixels);
        if (FT_Load_Char(face_, 'H', FT_LOAD_DEFAULT) != 0)
            return pixels * 3 / 4;
        return static_cast<int>(face_->glyph->metrics.height / 64);
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

// The largest size at which `text` fits `maxWidth`, at most `maxPixels`.
int fit(Font& font, const std::string& text, int maxWidth, int maxPixels)
{
    int pixels = maxPixels;
    while (pixels > 6 && font.width(text, pixels) > maxWidth)
        --pixels;
    return pixels;
}

const Color kDeep{0.06f, 0.08f, 0.13f}, kSlate{0.16f, 0.21f, 0.30f}, kGold{0.95f, 0.74f, 0.32f},
    kPale{0.86f, 0.90f, 0.96f}, kEdge{0.50f, 0.62f, 0.80f};

// A dark panel with a soft top light and a thin edge: the logos' ground.
Image panel(int w, int h)
{
    Image image(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = (y + 0.5f) / h;
            const Color c = mixColor(kSlate, kDeep, smoothstep(0.0f, 1.0f, t));
            const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            put(image, x, y, edge ? kEdge : c, 1.0f);
        }
    return image;
}

// A library's name, large, over the job it does here, small.
Image libraryLogo(Font& font, int w, int h, const std::string& name, const std::string& job)
{
    Image image = panel(w, h);
    const int big = fit(font, name, w * 82 / 100, h * 45 / 100);
    const int small = fit(font, job, w * 70 / 100, h * 17 / 100);
    const int capBig = font.capHeight(big), capSmall = font.capHeight(small);
    const int gap = h / 10;
    const int top = (h - (capBig + gap + capSmall)) / 2;
    font.draw(image, name, big, (w - font.width(name, big)) / 2, top + capBig, kPale, 1.0f);
    font.draw(image, job, small, (w - font.width(job, small)) / 2, top + capBig + gap + capSmall, kGold, 0.9f);
    return image;
}

Image engineLogo(Font& font)
{
    const int w = 384, h = 96;
    Image image = panel(w, h);
    const std::string name = "QEL", rest = " engine";
    const int size = h * 55 / 100;
    const int cap = font.capHeight(size);
    const int total = font.width(name + rest, size);
    const int x = (w - total) / 2, baseline = (h + cap) / 2;
    font.draw(image, name, size, x, baseline, kGold, 1.0f);
    font.draw(image, rest, size, x + font.width(name, size), baseline, kPale, 1.0f);
    return image;
}

// A calm full-window picture: a dusk gradient with soft clouds, a glow
// where the light would be, and the engine's name faint in the middle.
Image background(Font& font)
{
    const int w = 1024, h = 768;
    Image image(w, h, 3);
    noise::module::Perlin clouds;
    clouds.SetSeed(91);
    clouds.SetOctaveCount(5);
    clouds.SetFrequency(2.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = (y + 0.5f) / h;
            Color c = mixColor({0.10f, 0.14f, 0.24f}, {0.32f, 0.30f, 0.36f}, smoothstep(0.0f, 0.75f, t));
            c = mixColor(c, {0.08f, 0.08f, 0.10f}, smoothstep(0.75f, 1.0f, t));
            const float n = static_cast<float>(clouds.GetValue(x / 400.0, y / 200.0, 0.5));
            const float band = smoothstep(0.15f, 0.6f, t) * (1 - smoothstep(0.6f, 0.8f, t));
            const float cloud = clamp01(n * 0.5f + 0.2f) * band * 0.35f;
            c = mixColor(c, {0.62f, 0.56f, 0.58f}, cloud);
            const float dx = (x - w * 0.5f) / w, dy = (y - h * 0.42f) / h;
            const float glow = std::exp(-(dx * dx + dy * dy) * 18.0f) * 0.35f;
            c = {c.r + glow * 0.95f, c.g + glow * 0.80f, c.b + glow * 0.55f};
            put(image, x, y, c, 1.0f);
        }
    const std::string name = "QEL engine";
    const int size = 120;
    font.draw(image, name, size, (w - font.width(name, size)) / 2, static_cast<int>(h * 0.42f) + font.capHeight(size) / 2,
              kPale, 0.22f);
    const std::string loading = "loading...";
    font.draw(image, loading, 22, (w - font.width(loading, 22)) / 2, static_cast<int>(h * 0.60f), kPale, 0.55f);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data/textures/logos";
    std::filesystem::create_directories(dir);
    const std::string fontFile = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    Font font(fontFile);
    if (!font.ok())
        return 1;
    const bool ok = saveImage(background(font), dir + "/background.jpg") &&
                    saveImage(engineLogo(font), dir + "/qelLogo.jpg") &&
                    saveImage(libraryLogo(font, 256, 128, "OpenGL", "graphics"), dir + "/glLogo.jpg") &&
                    saveImage(libraryLogo(font, 256, 128, "OpenAL", "sound"), dir + "/alLogo.jpg") &&
                    saveImage(libraryLogo(font, 256, 128, "DevIL", "images"), dir + "/ilLogo.jpg") &&
                    saveImage(libraryLogo(font, 256, 96, "Bullet", "physics"), dir + "/newtonLogo.jpg");
    return ok ? 0 : 1;
}

/*
 * Turns float canvases into 8-bit image files and supplies the noise, hash and easing functions
 * for painting them. Only saveImage touches DevIL, which it starts on its first call; the rest is
 * plain arithmetic. TileNoise fixes its generator's settings at construction, so the same seed and
 * coordinates give the same value.
 */
#include "content/image.h"

#include <IL/il.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace content {

bool saveImage(const Image& image, const std::string& path)
{
    static bool started = false;
    if (!started) {
        ilInit();
        ilEnable(IL_FILE_OVERWRITE);
        started = true;
    }
    std::vector<unsigned char> bytes(image.pixels.size());
    // Clamping comes first because an overshoot would wrap in the cast: 1.2 gives 306, stored as
    // 50. Rounding takes 0.5 to 128.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(clamp01(image.pixels[i]) * 255.0f));
    // The match is case-sensitive, so names ending in ".JPG" or ".jpeg" are written as PNG.
    const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    bool ok = ilTexImage(image.width, image.height, 1, static_cast<ILubyte>(image.channels),
                         image.channels == 4 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE, bytes.data());
    // Our rows run from the top, as the files' do.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    ilSetInteger(IL_JPG_QUALITY, 90);
    ok = ok && ilSave(jpeg ? IL_JPG : IL_PNG, path.c_str());
    ilDeleteImages(1, &name);
    if (!ok)
        std::fprintf(stderr, "cannot write '%s' (DevIL error 0x%04X)\n", path.c_str(), ilGetError());
    return ok;
}

TileNoise::TileNoise(double frequency, int octaves, int seed, double persistence) : frequency_(frequency)
{
    perlin_.SetSeed(seed);
    perlin_.SetOctaveCount(octaves);
    perlin_.SetPersistence(persistence);
    perlin_.SetFrequency(1.0);
    perlin_.SetNoiseQuality(noise::QUALITY_STD);
}

double TileNoise::operator()(double x, double y) const
{
    // Wrapping into [0, 1) also handles negative input: -0.25 becomes 0.75.
    x -= std::floor(x);
    y -= std::floor(y);
    const double f = frequency_;
    auto at = [&](double px, double py) { return perlin_.GetValue(px * f, py * f, 0.5); };
    const double w00 = (1 - x) * (1 - y), w10 = x * (1 - y), w01 = (1 - x) * y, w11 = x * y;
    // As x nears 1 the weight moves to the sample at x - 1, which nears the one used at x = 0, so
    // the edges meet.
    const double sum = at(x, y) * w00 + at(x - 1, y) * w10 + at(x, y - 1) * w01 + at(x - 1, y - 1) * w11;
    // The four samples are unrelated, so the blend's spread shrinks by the
    // length of the weight vector; dividing by it keeps the contrast even.
    return sum / std::sqrt(w00 * w00 + w10 * w10 + w01 * w01 + w11 * w11);
}

double hash01(int x, int y, int seed)
{
    // Unsigned arithmetic makes overflow wrap, and negative coordinates are valid.
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 static_cast<unsigned>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits over 2^24 stay below 1.
    return (h & 0xFFFFFF) / double(0x1000000);
}

float clamp01(float v)
{
    return std::max(0.0f, std::min(1.0f, v));
}

float smoothstep(float edge0, float edge1, float x)
{
    // Swapped edges give a falling ramp: edges 1 and 0 with x = 0.25 make t 0.75, result about
    // 0.84.
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

} // namespace content

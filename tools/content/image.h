#pragma once
// Pictures made in code for the content tools: a float canvas, seamless
// noise, and writing through DevIL.
#include <libnoise/noise.h>

#include <string>
#include <vector>

namespace content {

// Channels in [0, 1], rows from the top as the files store them.
struct Image {
    int width, height, channels;
    std::vector<float> pixels;

    Image(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c, 0.0f) {}
    float* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
};

// Writes a PNG or a JPEG (by the name's extension) and reports a failure
// on standard error. JPEG quality is 90.
bool saveImage(const Image& image, const std::string& path);

// Perlin noise that repeats with period 1 in x and y: four samples a
// period apart are blended and rescaled so that the contrast stays the same
// across the tile. Values roughly in [-1, 1].
class TileNoise {
public:
    // `frequency`: features per tile; `octaves`; `seed` fixes the pattern.
    TileNoise(double frequency, int octaves, int seed, double persistence = 0.5);
    double operator()(double x, double y) const;

private:
    noise::module::Perlin perlin_;
    double frequency_;
};

// A fixed pseudo-random number in [0, 1) for integer coordinates.
double hash01(int x, int y, int seed);

float clamp01(float v);
inline float mix(float a, float b, float t) { return a + (b - a) * t; }
float smoothstep(float edge0, float edge1, float x);

} // namespace content

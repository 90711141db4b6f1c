// Makes the surface textures and their materials: for each surface kind a
// diffuse image, a grey height image (the material turns it into a normal
// map) and a ".qmtr" file with the renderer's four lit passes; the grid
// for the bodies; and the smoke puff.
//
//   make_textures [data directory]      (default data)
//
// writes <dir>/textures/*.{jpg,png} and <dir>/materials/*.qmtr. Every
// image repeats without a seam: the patterns have whole periods across the
// tile and the noise is TileNoise. Colours are made in [0, 1] from base
// colours, per-block variation and several scales of noise.
#include "content/image.h"
#include "content/text_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using namespace content;

namespace {

struct Sample {
    float r, g, b;
    float height;    // 0 deep to 1 high
    float alpha = 1; // for translucent surfaces
};

using Surface = std::function<Sample(double u, double v)>;

// A running bond of `rows` x `cols` blocks, odd rows shifted by half a
// block (rows is even, so the pattern repeats). `edge` is the distance to
// the nearest joint in tile units, `id` tells blocks apart.
struct Bond {
    double edge;
    int id;
    double fx, fy; // position inside the block, 0 to 1
};

Bond bond(double u, double v, int rows, int cols, double shift = 0.5)
{
    const double y = v * rows;
    const int row = static_cast<int>(std::floor(y)) % rows;
    const double x = u * cols + (row % 2 ? shift : 0.0);
    const int col = static_cast<int>(std::floor(x));
    const double fx = x - col, fy = y - std::floor(y);
    const double edge = std::min(std::min(fx, 1 - fx) / cols, std::min(fy, 1 - fy) / rows);
    return {edge, row * 64 + ((col % cols) + cols) % cols, fx, fy};
}

// The height across a joint: `width` of mortar, then a rounded edge of
// `bevel` up to the block's face (tile units).
float jointProfile(double edge, double width, double bevel)
{
    return smoothstep(static_cast<float>(width), static_cast<float>(width + bevel), static_cast<float>(edge));
}

Surface stone()
{
    const TileNoise grain(24, 4, 11), stains(3, 5, 12), pits(60, 2, 13);
    return [=](double u, double v) {
        const Bond b = bond(u, v, 4, 2);
        const float face = jointProfile(b.edge, 0.004, 0.01);
        const float tint = 0.92f + 0.16f * static_cast<float>(hash01(b.id, 1, 7));
        const float n = static_cast<float>(0.06 * grain(u, v) + 0.10 * stains(u, v));
        const float pit = 1 - 0.12f * smoothstep(0.6f, 0.8f, static_cast<float>(pits(u, v)));
        const float k = (0.88f + n) * tint * pit;
        const float mortar = 0.62f + 0.05f * static_cast<float>(grain(u * 2, v * 2));
        Sample s;
        s.r = mix(mortar, 0.76f * k, face);
        s.g = mix(mortar * 0.97f, 0.66f * k, face);
        s.b = mix(mortar * 0.92f, 0.52f * k, face);
        s.height = 0.25f + face * (0.6f + 0.08f * static_cast<float>(grain(u, v) + stains(u, v))) - (1 - pit) * 0.3f;
        return s;
    };
}

Surface marble()
{
    const TileNoise warp(3, 5, 21), fine(20, 3, 22);
    return [=](double u, double v) {
        // Broad soft veins and a few sharp ones along another direction.
        const double t = u * 2 + v + 0.45 * warp(u, v);
        const double t2 = u - 2 * v + 0.6 * warp(v + 0.5, u);
        const float broad = static_cast<float>(std::pow(1 - std::fabs(std::sin(2 * M_PI * t)), 4.0));
        const float sharp = static_cast<float>(std::pow(1 - std::fabs(std::sin(M_PI * t2)), 24.0));
        const float vein = 0.45f * broad + 0.55f * sharp;
        const float soft = static_cast<float>(0.5 + 0.5 * warp(u + 0.31, v + 0.17));
        const float k = 0.92f + 0.05f * static_cast<float>(fine(u, v)) - 0.06f * soft;
        Sample s;
        s.r = k * 0.90f - vein * 0.30f;
        s.g = k * 0.88f - vein * 0.28f;
        s.b = k * 0.84f - vein * 0.22f;
        s.height = 0.5f + 0.05f * static_cast<float>(fine(u, v)) - 0.08f * vein;
        return s;
    };
}

Surface brick()
{
    const TileNoise grain(40, 3, 31), blotch(6, 4, 32), mortarNoise(30, 3, 33);
    return [=](double u, double v) {
        const Bond b = bond(u, v, 8, 4);
        const float face = jointProfile(b.edge, 0.006, 0.006);
        const float h = static_cast<float>(hash01(b.id, 3, 9));
        const float burn = static_cast<float>(hash01(b.id, 5, 9));
        const float n = static_cast<float>(0.07 * grain(u, v) + 0.09 * blotch(u, v));
        const float m = 0.58f + 0.06f * static_cast<float>(mortarNoise(u, v));
        Sample s;
        s.r = mix(m, (0.62f + 0.12f * h + n) * (1 - 0.3f * burn * burn), face);
        s.g = mix(m * 0.97f, (0.30f + 0.06f * h + n * 0.6f) * (1 - 0.3f * burn * burn), face);
        s.b = mix(m * 0.9f, (0.20f + 0.05f * h + n * 0.4f) * (1 - 0.25f * burn * burn), face);
        s.height = 0.2f + face * (0.65f + 0.1f * static_cast<float>(grain(u, v))) +
                   (1 - face) * 0.05f * static_cast<float>(mortarNoise(u, v));
        return s;
    };
}

Surface floorTiles()
{
    const TileNoise wear(4, 5, 41), grain(32, 3, 42);
    return [=](double u, double v) {
        const Bond b = bond(u, v, 4, 4, 0);
        const float face = jointProfile(b.edge, 0.003, 0.004);
        const int cx = static_cast<int>(std::floor(u * 4)) % 4, cy = static_cast<int>(std::floor(v * 4)) % 4;
        const bool dark = (cx + cy) % 2 == 1;
        const float h = 0.94f + 0.08f * static_cast<float>(hash01(b.id, 11, 4));
        const float w = static_cast<float>(0.05 * wear(u, v) + 0.04 * grain(u, v));
        const float r = dark ? 0.56f : 0.84f, g = dark ? 0.30f : 0.78f, bl = dark ? 0.20f : 0.66f;
        Sample s;
        s.r = mix(0.28f, (r + w) * h, face);
        s.g = mix(0.26f, (g + w) * h, face);
        s.b = mix(0.24f, (bl + w) * h, face);
        s.height = 0.2f + face * (0.7f + 0.05f * static_cast<float>(wear(u, v)));
        return s;
    };
}

Surface basinStone()
{
    const TileNoise rough(16, 5, 51, 0.55), damp(2, 4, 52), algae(5, 4, 53);
    return [=](double u, double v) {
        const Bond b = bond(u, v, 2, 2);
        const float face = jointProfile(b.edge, 0.004, 0.012);
        const float tint = 0.9f + 0.2f * static_cast<float>(hash01(b.id, 13, 5));
        const float r0 = static_cast<float>(rough(u, v));
        const float wet = smoothstep(-0.2f, 0.5f, static_cast<float>(damp(u, v)));
        const float green = smoothstep(0.2f, 0.7f, static_cast<float>(algae(u, v))) * 0.3f;
        const float k = (0.52f + 0.08f * r0) * tint * (1 - 0.3f * wet);
        Sample s;
        s.r = mix(0.22f, k * (1 - 0.35f * green), face);
        s.g = mix(0.23f, k * (1.02f + 0.05f * green), face);
        s.b = mix(0.22f, k * (0.98f - 0.3f * green), face);
        s.height = 0.25f + face * (0.55f + 0.18f * r0);
        return s;
    };
}

Surface wood()
{
    const TileNoise warp(2, 4, 61), fine(48, 2, 62);
    return [=](double u, double v) {
        const int planks = 4;
        const double x = u * planks;
        const int plank = static_cast<int>(std::floor(x)) % planks;
        const double fx = x - std::floor(x);
        // Planks end at different heights; the seam is a groove too.
        const double endAt = hash01(plank, 17, 3);
        const double fy = v - endAt - std::floor(v - endAt);
        const double edge = std::min(std::min(fx, 1 - fx) / planks, std::min(fy, 1 - fy) * 0.5);
        const float face = jointProfile(edge, 0.003, 0.004);
        const double rings = (fx * 7 + 0.9 * warp(u + plank * 0.37, v * 0.5) + plank * 0.3) * 3;
        const float grain = static_cast<float>(std::pow(0.5 + 0.5 * std::sin(2 * M_PI * rings), 3.0));
        const float tone = 0.9f + 0.15f * static_cast<float>(hash01(plank, 19, 3));
        const float f = 0.04f * static_cast<float>(fine(u, v));
        Sample s;
        s.r = mix(0.12f, (0.50f - 0.16f * grain + f) * tone, face);
        s.g = mix(0.08f, (0.32f - 0.11f * grain + f) * tone, face);
        s.b = mix(0.05f, (0.18f - 0.07f * grain + f) * tone, face);
        s.height = 0.2f + face * (0.62f - 0.12f * grain);
        return s;
    };
}

// A woven banner cloth: crimson with gold bands and a row of lozenges.
Surface fabric()
{
    const TileNoise soft(4, 3, 71);
    return [=](double u, double v) {
        // Threads: 48 across and along; the warp is up where the weft is down.
        const double tu = u * 48, tv = v * 48;
        const float warp = static_cast<float>(std::fabs(std::sin(M_PI * tv)));
        const float weft = static_cast<float>(std::fabs(std::sin(M_PI * tu)));
        const bool over = (static_cast<int>(std::floor(tu)) + static_cast<int>(std::floor(tv))) % 2 == 0;
        const float thread = over ? warp : weft;
        const double band = std::fabs(v - 0.5);
        const double lozenge = std::fabs(u - 0.5) + std::fabs(v - 0.5) * 1.6;
        const bool gold = (band > 0.40 && band < 0.45) || (lozenge > 0.22 && lozenge < 0.28) || lozenge < 0.08;
        const float n = 0.05f * static_cast<float>(soft(u, v));
        const float shade = 0.8f + 0.2f * thread + n;
        Sample s;
        s.r = (gold ? 0.86f : 0.56f) * shade;
        s.g = (gold ? 0.64f : 0.07f) * shade;
        s.b = (gold ? 0.22f : 0.09f) * shade;
        s.height = 0.35f + 0.4f * thread;
        s.alpha = gold ? 0.95f : 0.82f;
        return s;
    };
}

// The bodies' grid: 4 x 4 light cells between grooved dark lines.
Surface bodyGrid()
{
    return [](double u, double v) {
        const double cu = u * 4 - std::floor(u * 4), cv = v * 4 - std::floor(v * 4);
        const double edge = std::min(std::min(cu, 1 - cu), std::min(cv, 1 - cv)) / 4;
        const float face = jointProfile(edge, 0.006, 0.008);
        const bool alt = (static_cast<int>(std::floor(u * 4)) + static_cast<int>(std::floor(v * 4))) % 2 == 0;
        const float cell = alt ? 0.84f : 0.76f;
        Sample s;
        s.r = mix(0.16f, cell, face);
        s.g = mix(0.22f, cell * 1.01f, face);
        s.b = mix(0.32f, cell * 1.04f, face);
        s.height = 0.15f + 0.7f * face;
        return s;
    };
}

// Diffuse and height images of a surface, each pixel taken at its centre.
bool writeSurface(const Surface& surface, const std::string& dir, const std::string& name, const std::string& ext,
                  int size, int heightSize, bool alpha)
{
    Image diffuse(size, size, alpha ? 4 : 3), height(heightSize, heightSize, 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Sample s = surface((x + 0.5) / size, (y + 0.5) / size);
            float* p = diffuse.at(x, y);
            p[0] = s.r;
            p[1] = s.g;
            p[2] = s.b;
            if (alpha)
                p[3] = s.alpha;
        }
    for (int y = 0; y < heightSize; ++y)
        for (int x = 0; x < heightSize; ++x) {
            const float h = surface((x + 0.5) / heightSize, (y + 0.5) / heightSize).height;
            float* p = height.at(x, y);
            p[0] = p[1] = p[2] = h;
        }
    return saveImage(diffuse, dir + "/textures/" + name + "." + ext) &&
           saveImage(height, dir + "/textures/" + name + "_height.png");
}

// A soft round puff for additive particles: colour and alpha both fall to
// nothing at the rim, lumpy inside.
bool writeSmoke(const std::string& dir)
{
    const int size = 128;
    noise::module::Perlin billow;
    billow.SetSeed(81);
    billow.SetOctaveCount(4);
    billow.SetFrequency(3.0);
    Image image(size, size, 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            const float lump = static_cast<float>(0.5 + 0.5 * billow.GetValue(dx, dy, 0.3));
            const float fall = 1 - smoothstep(0.15f, 1.0f, static_cast<float>(r + 0.25 * (lump - 0.5)));
            const float a = clamp01(fall * fall * (0.55f + 0.45f * lump));
            float* p = image.at(x, y);
            p[0] = p[1] = p[2] = a * 0.85f;
            p[3] = a;
        }
    return saveImage(image, dir + "/textures/smoke.png");
}

// The renderer's lit passes: ambient, then omni, spot and directional
// light with the normal map; an opaque surface also gets each light's pass
// with the ambient term, which the renderer uses to lay it down with the
// ambient light and its first light in one pass.
bool writeMaterial(const std::string& dir, const std::string& name, const std::string& diffuse, float specular,
                   int power, bool translucent)
{
    char specularLines[96];
    std::snprintf(specularLines, sizeof specularLines, "vec3 specularColor = %g %g %g\nfloat specularPower = %d\n",
                  specular, specular, specular, power);
    const std::string height = name + "_height.png";
    const std::string maps = "sampler2D diffuseMap = " + diffuse + "\nsampler2D normalMap = normal_map() " + height + "\n";
    const std::string placed = "mat4 mvp = scene::mvp\nmat4 world = scene::world\n";
    const std::string lit = "vec3 lightColor = scene::light_color\nvec3 viewPosition = scene::view_position\n" +
                            std::string(specularLines);
    const std::string point = "vec3 lightPosition = scene::light_position\nfloat lightInvRadius = scene::light_iradius\n";
    std::string text;
    text += "pass Ambient\n{\nshader = lit_ambient.glsl\n";
    if (translucent)
        text += "blending = SRC_ALPHA ONE_MINUS_SRC_ALPHA\n";
    text += "sampler2D diffuseMap = " + diffuse + "\n" + placed + "vec3 ambientColor = scene::light_color\n}\n";
    struct LightPass {
        const char* name;
        const char* shader; // after "lit_" and, for the combined pass, "lit_ambient_"
        std::string body;
    };
    const LightPass lights[] = {
        {"LightOmni", "omni.glsl", maps + "samplerCube shadowMap = scene::shadow_map\n" + placed + point + lit},
        {"LightSpot", "spot.glsl",
         maps + "sampler2D shadowMap = scene::shadow_map\n" + placed + point + lit +
             "vec3 lightDirection = scene::light_direction\nmat4 spotTransform = scene::spot_transform\n"
             "sampler2D spotMap = scene::spot_map\n"},
        {"LightDirect", "direct.glsl", maps + placed + "vec3 lightDirection = scene::light_direction\n" + lit},
    };
    for (const LightPass& light : lights)
        text += std::string("pass ") + light.name + "\n{\nshader = lit_" + light.shader + "\n" + light.body + "}\n";
    if (!translucent)
        for (const LightPass& light : lights)
            text += std::string("pass Ambient") + light.name + "\n{\nshader = lit_ambient_" + light.shader + "\n" +
                    light.body + "vec3 ambientColor = scene::ambient_color\n}\n";
    const std::string path = dir + "/materials/" + name + ".qmtr";
    return content::writeTextFile(path, text);
}

struct Kind {
    const char* name;
    Surface surface;
    const char* ext; // jpg for opaque photographs of surfaces, png for exact pixels or alpha
    int size;
    float specular;
    int power;
    bool translucent;
};

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data";
    std::filesystem::create_directories(dir + "/textures");
    std::filesystem::create_directories(dir + "/materials");
    const Kind kinds[] = {
        {"stone", stone(), "jpg", 512, 0.15f, 16, false},
        {"marble", marble(), "jpg", 512, 0.45f, 48, false},
        {"brick", brick(), "jpg", 512, 0.08f, 12, false},
        {"tiles", floorTiles(), "jpg", 512, 0.3f, 32, false},
        {"basin", basinStone(), "jpg", 512, 0.25f, 24, false},
        {"wood", wood(), "jpg", 512, 0.12f, 16, false},
        {"fabric", fabric(), "png", 256, 0, 1, true},
        {"grid", bodyGrid(), "png", 256, 0.35f, 32, false},
    };
    for (const Kind& k : kinds) {
        const std::string diffuse = std::string(k.name) + "." + k.ext;
        if (!writeSurface(k.surface, dir, k.name, k.ext, k.size, 256, k.translucent) ||
            !writeMaterial(dir, k.name, diffuse, k.specular, k.power, k.translucent))
            return 1;
    }
    return writeSmoke(dir) ? 0 : 1;
}

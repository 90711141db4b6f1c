/*
 * Writes the data files a test scene needs into data/ under the working directory: links to the
 * engine's own files, textures made by ImageMagick, and materials and floor meshes in the engine's
 * text formats. Each public function returns false when a step it checks fails, so a test can stop
 * there. Paths are relative, so the test must already be in its own directory.
 */
#include "support/scene_files.h"

#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace QELTest {

namespace {

bool writeText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    // Binary mode keeps line ends as plain newlines on Windows too.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

bool linkEngineData(const std::string& sourceDir)
{
    const fs::path data = fs::path(sourceDir) / "data";
    std::error_code error;
    // These are real folders with links inside them, so a test's own files land beside the
    // engine's and not in the repository.
    fs::create_directories("data/materials", error);
    fs::create_directories("data/meshes", error);
    fs::create_directories("data/textures", error);
    linkPath(data / "shaders", "data/shaders", error);
    if (error)
        return false;
    linkPath(data / "materials" / "engine_materials", "data/materials/engine_materials", error);
    if (error)
        return false;
    for (const char* model : {"sphere.qmdl", "cube.qmdl", "torus.qmdl"}) {
        linkPath(data / "meshes" / model, fs::path("data/meshes") / model, error);
        if (error)
            return false;
    }
    return true;
}

bool convertImage(const std::string& arguments, const std::string& path)
{
    // Removes a format prefix to get the real path: "PNG24:data/textures/a.png" becomes
    // "data/textures/a.png", and a path without a colon stays whole.
    const std::string file = path.substr(path.find(':') == std::string::npos ? 0 : path.find(':') + 1);
    std::error_code error;
    fs::create_directories(fs::path(file).parent_path(), error);
    return shell("convert " + arguments + " '" + path + "' >/dev/null 2>&1") == 0;
}

bool writeLitMaterial(const std::string& name, const std::string& colour, bool blended, bool ambient,
                      const std::string& specular)
{
    const std::string texture = name + ".png";
    // PNG32 keeps the alpha channel that blending needs; PNG24 stores colour only.
    if (!convertImage("-size 4x4 'xc:" + colour + "'", (blended ? "PNG32:data/textures/" : "PNG24:data/textures/") +
                                                            texture))
        return false;
    // All these materials share one uniform grey normal map, made by the first call and reused
    // afterwards.
    if (!fs::exists("data/textures/flat.png") && !convertImage("-size 4x4 xc:gray50", "PNG24:data/textures/flat.png"))
        return false;
    std::ostringstream m;
    if (ambient) {
        m << "pass Ambient\n{\nshader = lit_ambient.glsl\nsampler2D diffuseMap = " << texture
          << "\nmat4 world = scene::world\nvec3 ambientColor = scene::light_color\n";
        // Only the ambient pass of a blended material sets blending; the light passes below are
        // written without it.
        if (blended)
            m << "blending = SRC_ALPHA ONE_MINUS_SRC_ALPHA\n";
        m << "}\n";
    }
    const char* kinds[3][2] = {{"LightOmni", "omni.glsl"}, {"LightSpot", "spot.glsl"}, {"LightDirect", "direct.glsl"}};
    // Each light's pass, then for an opaque surface with an Ambient pass
    // each light's pass with the ambient term, as the repository's are.
    const int passes = ambient && !blended ? 6 : 3;
    for (int p = 0; p < passes; ++p) {
        // p = 1 writes "pass LightSpot" with lit_spot.glsl, and p = 4 has the same k = 1 but
        // writes "pass AmbientLightSpot" with lit_ambient_spot.glsl.
        const int k = p % 3;
        const bool combined = p >= 3;
        m << "pass " << (combined ? "Ambient" : "") << kinds[k][0] << "\n{\nshader = lit_"
          << (combined ? "ambient_" : "") << kinds[k][1] << "\nsampler2D diffuseMap = " << texture
          << "\nsampler2D normalMap = normal_map() flat.png\n";
        if (combined)
            m << "vec3 ambientColor = scene::ambient_color\n";
        // Shadow inputs differ by light: a cube map for omni, a flat map with a projected picture
        // for spot, none for direct.
        if (k == 0)
            m << "samplerCube shadowMap = scene::shadow_map\n";
        if (k == 1)
            m << "sampler2D shadowMap = scene::shadow_map\nsampler2D spotMap = scene::spot_map\n"
                 "mat4 spotTransform = scene::spot_transform\n";
        m << "mat4 world = scene::world\nvec3 lightPosition = scene::light_position\n"
             "vec3 lightDirection = scene::light_direction\nvec3 lightColor = scene::light_color\n"
             "float lightInvRadius = scene::light_iradius\nvec3 viewPosition = scene::view_position\n"
             "vec3 specularColor = "
          << specular << "\nfloat specularPower = 24\n}\n";
    }
    return writeText("data/materials/" + name + ".qmtr", m.str());
}

bool writeFloorModel(const std::string& name, float size, int cells, float offsetX)
{
    std::ostringstream m;
    // A row of cells has one more vertex than cells, so cells = 2 gives 9 vertices and 8
    // triangles. cells must be at least 1, as it divides below.
    const int n = cells + 1;
    m << "floor_model\nnum_subsets 1\nsubset floor\nnum_vertices " << n * n << "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The floor is centred before the offset: size 100 with 2 cells puts vertices at -50,
            // 0 and 50.
            const float x = -size / 2 + size * i / cells, z = -size / 2 + size * j / cells;
            // Texture coordinates use x without the offset, so a shifted floor keeps the same
            // pattern, repeating every 10 units.
            m << x + offsetX << " 0 " << z << " 0 1 0 " << x / 10 << " " << z / 10 << "\n";
        }
    m << "num_faces " << cells * cells * 2 << "\n";
    // Counter-clockwise seen from above.
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Vertices are numbered row by row: with cells = 2 the first cell has a = 0, b = 3, c
            // = 4, d = 1, giving triangles 0 3 4 and 0 4 1.
            const int a = j * n + i, b = (j + 1) * n + i, c = (j + 1) * n + i + 1, d = j * n + i + 1;
            m << a << " " << b << " " << c << "\n" << a << " " << c << " " << d << "\n";
        }
    return writeText("data/meshes/" + name, m.str());
}

} // namespace QELTest

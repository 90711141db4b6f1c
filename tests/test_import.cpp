// qel-import: OBJ and glTF files written here come out as content the
// engine loads (the model with its subsets, bounds and texture coordinates,
// the material list, the lit materials and their textures); the axis and
// scale options; names made safe; and the errors for input it cannot use.
#include "core/text.h"
#include "gl/il_image.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/resource_manager.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QELEngine;
namespace fs = std::filesystem;

namespace {

// Absolute, not relative. The positions and texture coordinates compared here stay below about 10,
// where neighbouring floats lie less than 1e-6 apart, so this allows for a few rounding steps in
// the import and still catches a wrong value.
constexpr float kTol = 1e-5f;

// Takes `args` by value because the binary's path has to go in front of them; callers pass just
// the options and the source file. Relative paths in them are meant from `workDir`.
QELTest::ProcessResult runImport(std::vector<std::string> args, const std::string& workDir)
{
    args.insert(args.begin(), QEL_IMPORT_BINARY);
    return QELTest::runProcess(args, workDir);
}

void expectVec(const Vec3& v, float x, float y, float z, const std::string& what = "")
{
    EXPECT_NEAR(v.x, x, kTol) << what;
    EXPECT_NEAR(v.y, y, kTol) << what;
    EXPECT_NEAR(v.z, z, kTol) << what;
}

// The subset's vertex at `p`, or null.
const ModelVertex* vertexAt(const ModelSubset& subset, const Vec3& p)
{
    // The first match wins, so a corner stored twice with different texture coordinates or normals
    // gives whichever comes first. The pointer is into the subset's own vertex array and lasts no
    // longer than the model.
    for (const ModelVertex& v : subset.vertices)
        if (std::abs(v.position.x - p.x) < kTol && std::abs(v.position.y - p.y) < kTol &&
            std::abs(v.position.z - p.z) < kTol)
            return &v;
    return nullptr;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop header assigns `end` inside its condition and steps `start` past the line break.
    // What follows the last break is added after the loop even when empty: "a\nb" gives two
    // strings, "a\n" gives "a" and "", and an empty text gives one empty string.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The last word of the first line of a material file that starts with
// `start`: the texture file a sampler line names.
std::string samplerFile(const std::string& materialFile, const std::string& start)
{
    // Taking the last word makes both sampler forms work: "sampler2D diffuseMap = x.png" and
    // "sampler2D normalMap = normal_map() x.png" both give x.png. A map named in several passes is
    // read from the first of them. The path is relative, so the working directory must be the one
    // that holds `data`.
    for (const std::string& line : QELTest::readLines("data/materials/" + materialFile))
        if (line.compare(0, start.size(), start) == 0)
            return getWord(line, wordCount(line));
    // Reports and goes on, since a helper that returns a value can't use the ASSERT macros. The
    // empty name then makes the caller's own checks fail too.
    ADD_FAILURE() << materialFile << " has no line '" << start << "'";
    return "";
}

struct Pixel {
    int r, g, b, a;
};

// A pixel of a texture file as the engine decodes it, rows from the top.
Pixel texel(const std::string& file, int x, int y)
{
    std::unique_ptr<ILImage> image(ILImage::create2d("data/textures/" + file));
    // Guards the pointer arithmetic below against a missing image and against coordinates past the
    // right or bottom edge. Negative coordinates are not tested for; callers pass constants from 0
    // up.
    if (!image || x >= image->width || y >= image->height) {
        ADD_FAILURE() << file << " does not decode, or is smaller than " << x + 1 << "x" << y + 1;
        // No decoded byte is -1, and the alpha values expected in these tests are 128 or 255, so
        // `expectPixel` fails on this result even at its widest tolerance.
        return {-1, -1, -1, -1};
    }
    // Rows are taken as tightly packed. In a 2 x 2 image with 3 bytes a pixel, texel (1, 1) starts
    // at byte (1 * 2 + 1) * 3 = 9.
    const unsigned char* p = &image->data[(static_cast<std::size_t>(y) * image->width + x) * image->bytesPerPixel];
    // Needs at least three bytes a pixel. An image without an alpha channel counts as opaque, so
    // one expected value serves both RGB and RGBA files.
    return {p[0], p[1], p[2], image->bytesPerPixel == 4 ? p[3] : 255};
}

void expectPixel(const Pixel& got, const Pixel& want, int tolerance, const std::string& what)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

// Reads none of the uniforms or samplers that the materials set. The tests look at how materials
// load and what they refer to, not at what is drawn.
const char* const kStandInShader = "[GLSL_VERTEX_SHADER]\nvoid main() { gl_Position = ftransform(); }\n"
                                   "[GLSL_FRAGMENT_SHADER]\nvoid main() { gl_FragColor = vec4(1.0); }\n";

// The engine on the real driver, with stand-ins for the four lit shaders so
// that the generated materials load completely, textures and all.
class ImportTest : public QELTest::ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        writeShaders("");
    }

    // The stand-in shaders under `root` + "data/shaders".
    void writeShaders(const std::string& root)
    {
        // Seven files: one for each of the four plain passes, and three that join the ambient term
        // with a light. Opaque materials name all seven, and `checkMaterialList` expects a shader
        // on each pass, so a missing file would fail there. `root` is simply put in front, so it
        // has to end in a slash, as "out/" does.
        for (const char* name : {"lit_ambient.glsl", "lit_omni.glsl", "lit_spot.glsl", "lit_direct.glsl",
                                 "lit_ambient_omni.glsl", "lit_ambient_spot.glsl", "lit_ambient_direct.glsl"})
            dir.write(root + "data/shaders/" + name, kStandInShader);
    }

    // Runs the importer in the test directory and expects it to succeed.
    void import(const std::vector<std::string>& args)
    {
        const QELTest::ProcessResult result = runImport(args, dir.path());
        // A fatal failure here leaves this helper, not the test that called it. The test runs on
        // and fails again where it looks for the output.
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // Checks the material list against the model: one line per subset, no
    // trailing line break, every material loading through the cache with
    // the four lit passes. Returns the material file of each subset.
    std::vector<std::string> checkMaterialList(const Model& model, const std::string& listFile)
    {
        const std::string text = QELTest::readFile(listFile);
        // `splitLines` would turn a trailing line break into an extra empty line, which would then
        // be looked up below as a subset name.
        EXPECT_FALSE(text.empty() || text.back() == '\n') << "the engine would read an empty last line";
        // One slot per subset, in the model's order. An empty slot means "not assigned yet", which
        // both the duplicate check in the loop and the final check rely on.
        std::vector<std::string> files(model.subsets.size());
        for (const std::string& line : splitLines(text)) {
            // Words count from 1: the first is the subset's name and the third its material file.
            const std::string subset = getWord(line, 1), file = getWord(line, 3);
            std::size_t index = 0;
            // Stops at the matching subset, or at `subsets.size()` when there is none; the test
            // after the loop must come before `index` is used on `files`.
            while (index < model.subsets.size() && subset != model.subsets[index].name)
                ++index;
            if (index == model.subsets.size()) {
                ADD_FAILURE() << "'" << line << "' names no subset of the model";
                continue;
            }
            EXPECT_TRUE(files[index].empty()) << "subset " << subset << " assigned twice";
            files[index] = file;
            EXPECT_TRUE(fs::is_regular_file("data/materials/" + file)) << line;
            const Material* material = ResourceManager::create()->getMaterial(file);
            std::vector<std::string> passes;
            // Collects the pass names in file order, so the comparison below checks their order as
            // well as their presence.
            for (const MaterialPass& pass : material->passes) {
                passes.push_back(pass.name);
                EXPECT_NE(pass.shader, nullptr) << file << " " << pass.name;
            }
            std::vector<std::string> expected = {"Ambient", "LightOmni", "LightSpot", "LightDirect"};
            // A material whose ambient pass blends has just the four plain passes. An opaque one
            // has seven, the extra three joining the ambient term with a light.
            if (!material->passHasBlending("Ambient"))
                expected.insert(expected.end(), {"AmbientLightOmni", "AmbientLightSpot", "AmbientLightDirect"});
            EXPECT_EQ(passes, expected) << file;
            // Pass 1 is LightOmni; the size test keeps the index valid when the comparison above
            // has failed. Its shadow map is a cube sampler and so is not among the two 2D
            // textures.
            if (passes.size() >= 4)
                EXPECT_EQ(material->passes[1].textures2D.size(), 2u) << file << ": diffuse and normal map";
        }
        // Together with the check for double assignment this makes the list one-to-one. In the
        // returned vector entry i belongs to subset i, which lets the tests index it by subset.
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_FALSE(files[i].empty()) << "subset " << model.subsets[i].name << " has no material";
        return files;
    }
};

const Pixel kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255};

// Two rows, red over blue: shows which row the engine sees first.
const char* const kRedOverBlue = "-size 2x1 xc:red -size 2x1 xc:blue -append";

// The same 2 x 2 picture as an uncompressed TGA, its rows stored from the
// top or, as most TGA files have them, from the bottom (descriptor bit 5).
std::string redOverBlueTga(bool topFirst)
{
    // The braces build the string from single characters, so the zero bytes are kept. The cast is
    // needed because the conditional yields an int that is not a constant, which a braced list of
    // char does not accept.
    std::string file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, static_cast<char>(topFirst ? 0x20 : 0)};
    // The explicit length of 6 matters: the bytes contain zeros, and the constructor that takes
    // just a pointer would stop at the first one.
    const std::string red("\x00\x00\xFF\x00\x00\xFF", 6), blue("\xFF\x00\x00\xFF\x00\x00", 6); // BGR
    // The row order changes together with the flag, so both files describe the same picture, red
    // above blue. A converter that ignored the flag would turn one of them upside down.
    return file + (topFirst ? red + blue : blue + red);
}

} // namespace

TEST_F(ImportTest, ObjWithTwoMaterials)
{
    // The file has no normals, so the ones checked further down have to come from the winding. For
    // the quad's first three corners the edges (2,0,0) and (2,0,-2) have the cross product
    // (0,4,0), which points up. The space in "Brick Wall" is there to be replaced.
    dir.write("src/two.obj", "mtllib two.mtl\n"
                             "v 0 0 0\nv 2 0 0\nv 2 0 -2\nv 0 0 -2\nv 0 1 0\nv 1 1 0\nv 1 3 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.25 0.75\n"
                             "usemtl Brick Wall\nf 1/1 2/2 3/3 4/4\n"
                             "usemtl glass\nf 5/5 6/2 7/3\n");
    // The first material names both of its maps and is opaque. The second names none and has
    // opacity 0.5, so its textures have to be made from its values and its passes have to blend.
    dir.write("src/two.mtl", "newmtl Brick Wall\nKd 0.8 0.4 0.2\nmap_Kd textures/bricks.png\nmap_bump bump.bmp\n"
                             "newmtl glass\nKd 0.2 0.5 1.0\nd 0.5\n");
    QELTest::makeImage(kRedOverBlue, "PNG24:src/textures/bricks.png");
    // A height map, white on top, in a format that is converted.
    QELTest::makeImage("-size 4x4 xc:white -size 4x4 xc:black -append", "BMP3:src/bump.bmp");
    import({"src/two.obj"});

    Model model("data/meshes/two.qmdl");
    // Fatal, because the references below index the subsets directly.
    ASSERT_EQ(model.subsets.size(), 2u);
    const ModelSubset& floor = model.subsets[0];
    const ModelSubset& glass = model.subsets[1];
    EXPECT_STREQ(floor.name, "Brick_Wall");
    EXPECT_STREQ(glass.name, "glass");
    EXPECT_EQ(floor.numIndices, 6) << "the quad in two triangles";
    EXPECT_EQ(glass.numIndices, 3);
    // The model's box joins both subsets: z = -2 comes from the quad and y = 3 from the triangle.
    // The subset's own box, checked after it, starts at y = 1.
    expectVec(model.min, 0, 0, -2);
    expectVec(model.max, 2, 3, 0);
    expectVec(glass.min, 0, 1, 0);
    // The engine puts t = 0 on an image's top row, OBJ puts v = 0 on its
    // bottom row.
    struct Corner {
        const ModelSubset& subset;
        Vec3 position;
        // The expected t is 1 - v. The triangle's first corner uses "vt 0.25 0.75" and so expects
        // (0.25, 0.25), while the quad's first corner uses "vt 0 0" and expects (0, 1).
        float s, t;
    } corners[] = {{floor, {0, 0, 0}, 0, 1}, {floor, {2, 0, -2}, 1, 0}, {floor, {0, 0, -2}, 0, 0},
                   {glass, {0, 1, 0}, 0.25f, 0.25f}, {glass, {1, 3, 0}, 1, 0}};
    for (const Corner& c : corners) {
        const ModelVertex* v = vertexAt(c.subset, c.position);
        ASSERT_NE(v, nullptr) << c.subset.name << " at " << c.position.x << "," << c.position.y << "," << c.position.z;
        EXPECT_NEAR(v->texCoord.x, c.s, kTol) << c.subset.name;
        EXPECT_NEAR(v->texCoord.y, c.t, kTol) << c.subset.name;
    }
    // Wound counter-clockwise seen from above, as the source has it.
    for (const ModelVertex& v : floor.vertices)
        expectVec(v.normal, 0, 1, 0, "floor normal");

    const std::vector<std::string> materials = checkMaterialList(model, "data/meshes/two.qmtrlst");
    // The material file is named after the model and the subset, "two" and "glass". Fatal, because
    // the name is used to fetch the material next.
    ASSERT_EQ(materials[1], "two_glass.qmtr");
    const Material* translucent = ResourceManager::create()->getMaterial(materials[1]);
    // Pass 0 is Ambient. The two factors below give ordinary transparency: at opacity 0.5, half of
    // the material's colour over half of what is already there.
    EXPECT_TRUE(translucent->passes[0].blending);
    EXPECT_EQ(translucent->passes[0].blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(translucent->passes[0].blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    // The opaque one also gets each light's pass with the ambient term, on
    // its combined shader, with the maps of that light's own pass; the
    // translucent one does not.
    std::vector<std::string> passNames;
    for (const MaterialPass& pass : ResourceManager::create()->getMaterial(materials[0])->passes) {
        EXPECT_FALSE(pass.blending) << pass.name;
        passNames.push_back(pass.name);
    }
    EXPECT_EQ(passNames, (std::vector<std::string>{"Ambient", "LightOmni", "LightSpot", "LightDirect", "AmbientLightOmni",
                                                   "AmbientLightSpot", "AmbientLightDirect"}));
    const std::string opaque = QELTest::readFile("data/materials/" + materials[0]);
    for (const char* light : {"Omni", "Spot", "Direct"}) {
        // The line break ends the name exactly, and "pass " directly before "Light" keeps the
        // first pattern from matching inside "pass AmbientLightOmni".
        const std::string own = "pass Light" + std::string(light) + "\n", both = "pass AmbientLight" + std::string(light) + "\n";
        const std::string ownBody = opaque.substr(opaque.find(own) + own.size()),
                          bothBody = opaque.substr(opaque.find(both) + both.size());
        // Cuts each pass at its closing brace. The text keeps its opening brace and the line break
        // after its last setting, so one more line can be appended for the comparison.
        const std::string ownText = ownBody.substr(0, ownBody.find("}\n")),
                          bothText = bothBody.substr(0, bothBody.find("}\n"));
        std::string lower = light;
        lower[0] = static_cast<char>(std::tolower(lower[0]));
        std::string expected = ownText;
        // Swaps just the four characters "lit_": "lit_omni.glsl" becomes "lit_ambient_omni.glsl".
        expected.replace(expected.find("lit_" + lower), 4, "lit_ambient_");
        // The combined pass must be the light's own pass with the other shader and one line more.
        // That line takes `scene::ambient_color`, whereas the separate Ambient pass takes its
        // `ambientColor` from `scene::light_color`, as the full text further down shows.
        EXPECT_EQ(bothText, expected + "vec3 ambientColor = scene::ambient_color\n") << light;
    }
    EXPECT_EQ(QELTest::readFile("data/materials/two_glass.qmtr").find("AmbientLight"), std::string::npos);

    // The PNG is copied as it is; the height map becomes PNG, rows kept.
    const std::string bricks = samplerFile(materials[0], "sampler2D diffuseMap");
    // Compares the bytes rather than the pixels, so decoding and saving again would fail here even
    // if the picture looked the same.
    EXPECT_EQ(QELTest::readFile("data/textures/" + bricks), QELTest::readFile("src/textures/bricks.png"));
    const std::string bump = samplerFile(materials[0], "sampler2D normalMap");
    EXPECT_EQ(getExtension(bump), "png");
    expectPixel(texel(bump, 0, 0), {255, 255, 255, 255}, 0, "height map top");
    // The two 4 x 4 halves, one above the other, make a picture 8 rows high, so row 7 is the last.
    // With row 0 white, this shows that the conversion did not flip it.
    expectPixel(texel(bump, 0, 7), {0, 0, 0, 255}, 0, "height map bottom");

    // Without a texture: the diffuse colour at the material's opacity, and
    // a flat height map. The file is the standard lit material.
    const std::string colour = samplerFile(materials[1], "sampler2D diffuseMap");
    // Kd 0.2 0.5 1.0 at opacity 0.5, times 255, is 51, 127.5, 255 and 127.5. The tolerance of 1
    // lets the halves round either way.
    expectPixel(texel(colour, 0, 0), {51, 128, 255, 128}, 1, "glass colour");
    const std::string flat = samplerFile(materials[1], "sampler2D normalMap");
    // One height everywhere means no slope. Reading (3, 3) also requires the texture to be at
    // least 4 x 4, since `texel` fails outside the image.
    expectPixel(texel(flat, 3, 3), {128, 128, 128, 255}, 0, "flat height map");
    // The texture names were read from the material file itself, so the comparison below checks
    // the text around them and not how they are chosen.
    const std::string diffuseMap = "sampler2D diffuseMap = " + colour + "\n";
    const std::string normalMap = "sampler2D normalMap = normal_map() " + flat + "\n";
    // Shared by the omni and spot passes. The direct pass is spelled out in full because it has a
    // direction in place of a position and radius.
    const std::string light = "mat4 mvp = scene::mvp\nmat4 world = scene::world\n"
                              "vec3 lightPosition = scene::light_position\nvec3 lightColor = scene::light_color\n"
                              "float lightInvRadius = scene::light_iradius\nvec3 viewPosition = scene::view_position\n"
                              "vec3 specularColor = 0.25 0.25 0.25\nfloat specularPower = 24\n";
    // Compares the whole file, so the order of the lines counts too, and a change to what the
    // importer writes has to be repeated here. The spot pass has a 2D shadow map where the omni
    // pass has a cube map.
    EXPECT_EQ(QELTest::readFile("data/materials/two_glass.qmtr"),
              "pass Ambient\n{\nshader = lit_ambient.glsl\n" + diffuseMap +
                  "mat4 mvp = scene::mvp\nmat4 world = scene::world\nvec3 ambientColor = scene::light_color\n"
                  "blending = SRC_ALPHA ONE_MINUS_SRC_ALPHA\n}\n"
                  "pass LightOmni\n{\nshader = lit_omni.glsl\n" +
                  diffuseMap + normalMap + "samplerCube shadowMap = scene::shadow_map\n" + light +
                  "}\npass LightSpot\n{\nshader = lit_spot.glsl\n" + diffuseMap + normalMap +
                  "sampler2D shadowMap = scene::shadow_map\n" + light +
                  "vec3 lightDirection = scene::light_direction\nmat4 spotTransform = scene::spot_transform\n"
                  "sampler2D spotMap = scene::spot_map\n}\n"
                  "pass LightDirect\n{\nshader = lit_direct.glsl\n" +
                  diffuseMap + normalMap +
                  "mat4 mvp = scene::mvp\nmat4 world = scene::world\nvec3 lightDirection = scene::light_direction\n"
                  "vec3 lightColor = scene::light_color\nvec3 viewPosition = scene::view_position\n"
                  "vec3 specularColor = 0.25 0.25 0.25\nfloat specularPower = 24\n}\n");
    EXPECT_NO_GL_ERROR();
}

namespace {

// A little-endian buffer of floats and 16-bit indices, as glTF stores them.
struct Buffer {
    std::string bytes;
    // Copies the floats as they lie in memory, so the result is little-endian on a little-endian
    // host. Nothing is padded: the caller must append in an order that keeps each block aligned,
    // and the offsets in the JSON must match the sizes.
    void floats(std::initializer_list<float> values)
    {
        for (float f : values)
            bytes.append(reinterpret_cast<const char*>(&f), sizeof f);
    }
    void shorts(std::initializer_list<std::uint16_t> values)
    {
        for (std::uint16_t s : values)
            bytes.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
};

} // namespace

TEST_F(ImportTest, GltfWithNodeTransformColourAndTexture)
{
    // The floats go first and the 16-bit indices last, so the blocks start at 0, 36, 72 and 96 and
    // each offset is a multiple of its element size.
    Buffer buffer;
    buffer.floats({0, 0, 0, 1, 0, 0, 0, 2, 0}); // positions, 36 bytes
    buffer.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}); // normals, 36 bytes
    buffer.floats({0, 0, 1, 0, 0, 0.25f});      // texture coordinates, 24 bytes
    buffer.shorts({0, 1, 2});                   // indices, 6 bytes
    dir.write("src/tri.bin", buffer.bytes);
    // The buffer length is 36 + 36 + 24 + 6 = 102. Both primitives share the same accessors and
    // differ just in material, so they must become two subsets. The first material's name has a
    // slash, which can't stay in a file name.
    dir.write("src/tri.gltf", R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"mesh": 0, "translation": [0, 0, 5]}],
  "meshes": [{"primitives": [
    {"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3, "material": 0},
    {"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3, "material": 1}]}],
  "materials": [{"name": "paint/red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 0.5]}},
                {"name": "labelled", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
  "textures": [{"source": 0}], "images": [{"uri": "label.png"}],
  "buffers": [{"byteLength": 102, "uri": "tri.bin"}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                  {"buffer": 0, "byteOffset": 72, "byteLength": 24}, {"buffer": 0, "byteOffset": 96, "byteLength": 6}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
    {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC2"},
    {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"}]})");
    QELTest::makeImage(kRedOverBlue, "PNG32:src/label.png");
    import({"src/tri.gltf"});

    Model model("data/meshes/tri.qmdl");
    ASSERT_EQ(model.subsets.size(), 2u);
    EXPECT_STREQ(model.subsets[0].name, "paint_red");
    EXPECT_STREQ(model.subsets[1].name, "labelled");
    // The node's translation is in the vertices.
    expectVec(model.min, 0, 0, 5);
    // The source triangle spans (0,0,0) to (1,2,0); the node's translation of 5 along z moves both
    // corners of the box.
    expectVec(model.max, 1, 2, 5);
    // glTF, like the engine, puts t = 0 on the image's top row.
    const ModelVertex* top = vertexAt(model.subsets[1], {0, 2, 5});
    ASSERT_NE(top, nullptr);
    // The third vertex has the third texture coordinate pair, (0, 0.25). It must arrive unchanged,
    // whereas an OBJ's would be flipped to 0.75.
    EXPECT_NEAR(top->texCoord.x, 0, kTol);
    EXPECT_NEAR(top->texCoord.y, 0.25f, kTol);
    expectVec(top->normal, 0, 0, 1, "normal");

    const std::vector<std::string> materials = checkMaterialList(model, "data/meshes/tri.qmtrlst");
    const Material* paint = ResourceManager::create()->getMaterial(materials[0]);
    // The source sets no alpha mode, so the blending comes from the base colour's alpha alone.
    EXPECT_TRUE(paint->passes[0].blending) << "base colour alpha 0.5";
    expectPixel(texel(samplerFile(materials[0], "sampler2D diffuseMap"), 0, 0), {255, 0, 0, 128}, 1, "paint");
    const std::string label = samplerFile(materials[1], "sampler2D diffuseMap");
    EXPECT_EQ(QELTest::readFile("data/textures/" + label), QELTest::readFile("src/label.png"));
    // The label is written with an alpha channel, but that by itself must not make the material
    // translucent.
    EXPECT_FALSE(ResourceManager::create()->getMaterial(materials[1])->passes[0].blending);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ImportTest, ScaleUpAxisAndOutputDirectory)
{
    // One triangle in the plane z = 3, facing +z.
    dir.write("src/tri.obj", "v 1 2 3\nv 2 2 3\nv 1 4 3\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    // Expected box and normal for each set of options. With --z-up the corners (1,2,3), (2,2,3)
    // and (1,4,3) become (1,3,-2), (2,3,-2) and (1,3,-4), so the smallest z comes from the largest
    // y. Scaling by 0.5 then gives (0.5,1.5,-2) to (1,1.5,-1). The normal turns with the axes but
    // keeps its length.
    struct Case {
        std::vector<std::string> options;
        Vec3 min, max, normal;
    } cases[] = {
        {{}, {1, 2, 3}, {2, 4, 3}, {0, 0, 1}},
        {{"--scale", "2"}, {2, 4, 6}, {4, 8, 6}, {0, 0, 1}},
        // Z-up to Y-up: (x, y, z) becomes (x, z, -y); a rotation, so the
        // triangle still faces the way its normal points.
        {{"--z-up"}, {1, 3, -4}, {2, 3, -2}, {0, 1, 0}},
        {{"--z-up", "--scale", "0.5"}, {0.5f, 1.5f, -2}, {1, 1.5f, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& option : c.options)
            name += option + " ";
        // `c` refers to the array's own element, so the pointer difference is the case's index.
        // Each case gets its own directory, and one that wrote nothing can't pass on the output of
        // the case before.
        const std::string out = "out" + std::to_string(&c - cases);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--out", out, "src/tri.obj"});
        import(args);
        Model model(out + "/data/meshes/tri.qmdl");
        ASSERT_EQ(model.subsets.size(), 1u) << name;
        expectVec(model.min, c.min.x, c.min.y, c.min.z, name + "min");
        expectVec(model.max, c.max.x, c.max.y, c.max.z, name + "max");
        for (const ModelVertex& v : model.subsets[0].vertices)
            expectVec(v.normal, c.normal.x, c.normal.y, c.normal.z, name + "normal");
        // Looks just for the list file: `checkMaterialList` reads materials from `data` in the
        // working directory, not from under `out`.
        EXPECT_TRUE(fs::is_regular_file(out + "/data/meshes/tri.qmtrlst")) << name;
    }
    EXPECT_FALSE(fs::exists("data/meshes")) << "--out leaves the working directory alone";
    EXPECT_NO_GL_ERROR();
}

TEST_F(ImportTest, TexturesKeptOrConvertedToPng)
{
    struct Case {
        const char* file;
        const char* format; // convert's output prefix; "" for a file made here, null for none
        const char* made;   // extension written, null when the colour stands in
        bool copied;        // byte for byte
        int tolerance;
    } cases[] = {
        {"rgb.png", "PNG24:", "png", true, 0},
        {"rgba.png", "PNG32:", "png", true, 0},
        {"palette.png", "PNG8:", "png", true, 0},
        {"PHOTO.JPG", "JPG:", "jpg", true, 40}, // the engine decodes by the exact, lower-case extension
        {"bottom-up.tga", "", "png", false, 0},
        {"top-down.tga", "", "png", false, 0},
        {"anim.gif", "GIF:", "png", false, 0},
        {"old.bmp", "BMP3:", "png", false, 0},
        {"missing.png", nullptr, nullptr, false, 0},
        {"broken.png", nullptr, nullptr, false, 0},
    };
    // The materials all use the same triangle, since just their textures matter here.
    std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", mtl;
    for (const Case& c : cases) {
        // The material's number is the case's index. The checks below look materials up by that
        // index, so they rely on the subsets coming out in the order of the OBJ file.
        const std::string material = "m" + std::to_string(&c - cases);
        obj += "usemtl " + material + "\nf 1 2 3\n";
        mtl += "newmtl " + material + "\nKd 0 1 0\nmap_Kd " + c.file + "\n";
        // The null test must come before the dereference. Cases with an empty prefix are the TGA
        // files written below; those with null are the absent file and the broken one.
        if (c.format && *c.format)
            QELTest::makeImage(kRedOverBlue, std::string(c.format) + "src/" + c.file);
    }
    dir.write("src/m.obj", obj);
    dir.write("src/m.mtl", mtl);
    // Begins with the PNG signature but holds no image, so a check of the first bytes alone would
    // accept it.
    dir.write("src/broken.png", "\x89PNG\r\n\x1a\nnot really");
    dir.write("src/bottom-up.tga", redOverBlueTga(false));
    dir.write("src/top-down.tga", redOverBlueTga(true));
    // Calls `runImport` directly because the output is needed. A texture that can't be used is
    // reported, yet the import still has to succeed.
    const QELTest::ProcessResult result = runImport({"src/m.obj"}, dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("texture 'missing.png' not found"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("texture 'broken.png' could not be decoded"), std::string::npos) << result.output;

    Model model("data/meshes/m.qmdl");
    const std::vector<std::string> materials = checkMaterialList(model, "data/meshes/m.qmtrlst");
    // Fatal, because the loop indexes `materials` by case number.
    ASSERT_EQ(materials.size(), std::size(cases));
    for (const Case& c : cases) {
        const std::string file = samplerFile(materials[&c - cases], "sampler2D diffuseMap");
        if (!c.made) {
            expectPixel(texel(file, 0, 0), {0, 255, 0, 255}, 0, std::string(c.file) + ": the colour stands in");
            continue;
        }
        EXPECT_EQ(getExtension(file), c.made) << c.file;
        // Converted files are a different format from their source, so they are checked by their
        // pixels alone.
        if (c.copied)
            EXPECT_EQ(QELTest::readFile("data/textures/" + file), QELTest::readFile(std::string("src/") + c.file))
                << c.file;
        expectPixel(texel(file, 0, 0), kRed, c.tolerance, std::string(c.file) + " top");
        // The opposite corner from the pixel above. Red at (0, 0) and blue at (1, 1) together fail
        // for a picture that was flipped or not fully decoded.
        expectPixel(texel(file, 1, 1), kBlue, c.tolerance, std::string(c.file) + " bottom");
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(ImportTest, NamesAreSafeUniqueAndStayInsideTheOutputDirectory)
{
    // The two long names differ just in their 41st character, past the 31 that a subset name may
    // have, so shortening them makes them equal and something else has to tell them apart.
    const std::string longName(40, 'x');
    // "a b" and "a_b" collide once the space is replaced, "../../escape" tries to leave the output
    // directory, and the last name ends in bytes outside ASCII.
    dir.write("src/n.obj", "mtllib n.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                           "usemtl ../../escape\nf 1 2 3\nusemtl a b\nf 1 2 3\nusemtl a_b\nf 1 2 3\n"
                           "usemtl " + longName + "1\nf 1 2 3\nusemtl " + longName + "2\nf 1 2 3\n"
                           "usemtl caf\xC3\xA9\nf 1 2 3\n");
    // The first material uses one picture both as colour and as height map, which has to give two
    // textures with different names.
    dir.write("src/n.mtl", "newmtl ../../escape\nmap_Kd ../evil name.png\nmap_bump ../evil name.png\n"
                           "newmtl a b\nnewmtl a_b\n"
                           "newmtl " + longName + "1\nnewmtl " + longName + "2\nnewmtl caf\xC3\xA9\n");
    QELTest::makeImage("-size 2x2 xc:red", "PNG24:evil name.png");
    const std::set<fs::path> before = {fs::path("data"), fs::path("evil name.png"), fs::path("qel_conf.txt"),
                                       fs::path("qel_log.txt"), fs::path("src")};
    import({"--out", "out", "src/n.obj"});

    // Nothing outside out/ beside what the test made.
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        if (entry.path().filename() != "out")
            EXPECT_TRUE(before.count(entry.path().filename())) << entry.path();
    // `data` itself is allowed above, so the loop would not notice a model written into it.
    EXPECT_FALSE(fs::exists("data/meshes"));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator("out")) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), "out");
        // The whole relative folder has to match, so a deeper subdirectory fails as well.
        const std::string folder = relative.parent_path().string();
        EXPECT_TRUE(folder == "data/meshes" || folder == "data/materials" || folder == "data/textures") << relative;
        // The cast is needed because `std::isalnum` is undefined for negative values, which a byte
        // outside ASCII can have as a plain char.
        for (char ch : relative.filename().string())
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.')
                << relative;
    }

    // Has to come after the scan of `out`, which would reject the folder `data/shaders`, and
    // before the materials load, since they need these shaders once `out` is the working
    // directory.
    writeShaders("out/");
    ASSERT_EQ(chdir("out"), 0);
    Model model("data/meshes/n.qmdl");
    ASSERT_EQ(model.subsets.size(), 6u);
    std::set<std::string> names;
    for (const ModelSubset& subset : model.subsets) {
        const std::string name = subset.name;
        // `insert` reports false for a name that is already in the set, so this catches both kinds
        // of collision made above.
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_LE(name.size(), 31u);
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
                  std::string::npos)
            << name;
    }
    const std::vector<std::string> materials = checkMaterialList(model, "data/meshes/n.qmtrlst");
    // Distinct subset names are not enough: the material files must differ too, or one material
    // would overwrite another.
    EXPECT_EQ(std::set<std::string>(materials.begin(), materials.end()).size(), materials.size());
    // The directory part is dropped, the space becomes an underscore and the model's name goes in
    // front. The height map of the same source gets "_height" as well.
    EXPECT_EQ(samplerFile(materials[0], "sampler2D diffuseMap"), "n_evil_name.png");
    EXPECT_EQ(samplerFile(materials[0], "sampler2D normalMap"), "n_evil_name_height.png");
    // Returns to the test's own directory, which the relative paths in this fixture start from.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_NO_GL_ERROR();
}

// Input it cannot use, and wrong options: a message naming the file or the
// option, a non-zero exit and nothing written.
TEST(ImportErrors, UnusableInputAndOptions)
{
    QELTest::TempDir dir;
    dir.write("empty.obj", "");
    dir.write("noise.xyz", "hello\n");
    dir.write("points.obj", "v 0 0 0\nv 1 0 0\n");
    dir.write("lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n");
    dir.write("cut.gltf", R"({"asset": {"version": "2.0"}, "meshes": [)");
    // A relative path, so the working directory must be the temporary one, as the check for `data`
    // at the end also needs.
    fs::create_directory("folder.obj");
    const std::string triangle = "f 1 2 3\n";
    // 1e30 is a valid float but far over the limit of 1e6. The messages count vertices from 0, so
    // this second "v" line is vertex 1.
    dir.write("huge.obj", "v 0 0 0\nv 1e30 0 0\nv 0 1 0\n" + triangle);
    dir.write("nan.obj", "v 0 0 0\nv 1 0 0\nv 0 nan 0\n" + triangle);
    // 20000 is within the limit by itself; with --scale 100 it becomes 2e6, which shows that the
    // limit applies after scaling.
    dir.write("big.obj", "v 0 0 0\nv 1 0 0\nv 0 0 20000\n" + triangle);
    const std::string limit = ", and a model's numbers must be finite and no larger than 1e6 either way";
    // Exit code 1 stands for input that can't be used, 2 for a wrong command line. `message` need
    // just occur in the output; for the files without faces it stops after the name and leaves the
    // reason open. The --scale cases also name an unusable file and still expect 2, so the options
    // have to be checked first.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"absent.obj"}, 1, "qel-import: error: 'absent.obj': not found"},
        {{"folder.obj"}, 1, "qel-import: error: 'folder.obj': is a directory, not a file"},
        {{"huge.obj"}, 1, "qel-import: error: 'huge.obj': mesh 'defaultobject' vertex 1: position x is 1e+30" + limit},
        {{"nan.obj"}, 1, "qel-import: error: 'nan.obj': mesh 'defaultobject' vertex 2: position y is nan" + limit},
        {{"--scale", "100", "big.obj"}, 1, "vertex 2: position z is 2e+06 after --scale" + limit},
        {{"empty.obj"}, 1, "qel-import: error: 'empty.obj': is empty"},
        {{"noise.xyz"}, 1, "qel-import: error: 'noise.xyz': not a model that can be read"},
        {{"points.obj"}, 1, "qel-import: error: 'points.obj': "},
        {{"lines.obj"}, 1, "qel-import: error: 'lines.obj': "},
        {{"cut.gltf"}, 1, "qel-import: error: 'cut.gltf': not a model that can be read"},
        {{}, 2, "no model file given"},
        {{"--scale", "0", "points.obj"}, 2, "--scale takes a number above 0, not '0'"},
        {{"--scale", "two", "points.obj"}, 2, "--scale takes a number above 0, not 'two'"},
        {{"--out"}, 2, "--out needs a value"},
        {{"--y-up", "points.obj"}, 2, "unknown option --y-up"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& arg : c.args)
            name += arg + " ";
        const QELTest::ProcessResult result = runImport(c.args, dir.path());
        EXPECT_EQ(result.exitCode, c.exitCode) << name << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << name << result.output;
        // Just a wrong command line has to print the usage text.
        if (c.exitCode == 2)
            EXPECT_NE(result.output.find("usage: qel-import"), std::string::npos) << name;
        // The cases share one directory, so once a case has written `data` the ones after it fail
        // here too; the first failure is the one to look at.
        EXPECT_FALSE(fs::exists("data")) << name;
    }
}

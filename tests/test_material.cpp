// Material files: every keyword parsed into pass fields, and the files that
// are refused. Only lines that load no shader or texture appear here, so no
// display is needed, except for the cuts of a real material at the end.
#include "core/text.h"
#include "gl/il_system.h"
#include "scene/material.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

using namespace QELEngine;

namespace {

const MaterialPass& only(const Material& m)
{
    EXPECT_EQ(m.passes.size(), 1u);
    return m.passes.front();
}

} // namespace

TEST(MaterialFile, LinesToPassFields)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const Material&)> check;
    } cases[] = {
        {"defaults", "pass Ambient\n{\n}\n",
         [](const Material& m) {
             const MaterialPass& p = only(m);
             EXPECT_EQ(p.name, "Ambient");
             EXPECT_EQ(p.shader, nullptr);
             EXPECT_FALSE(p.blending);
             EXPECT_FALSE(p.alphaTest);
             EXPECT_TRUE(p.castShadows);
             EXPECT_TRUE(p.receiveShadows);
             EXPECT_EQ(m.currentPass, nullptr);
         }},
        {"shadow flags", "pass A\ncast_shadows = 0\nrecieve_shadows = 0\n}\n",
         [](const Material& m) {
             EXPECT_FALSE(only(m).castShadows);
             EXPECT_FALSE(only(m).receiveShadows);
         }},
        {"any non-zero shadow flag is on", "pass A\ncast_shadows = 0\nrecieve_shadows = 2\n}\n",
         [](const Material& m) {
             EXPECT_FALSE(only(m).castShadows);
             EXPECT_TRUE(only(m).receiveShadows);
         }},
        {"blending", "pass A\nblending = SRC_ALPHA ONE_MINUS_SRC_ALPHA\n}\n",
         [](const Material& m) {
             EXPECT_TRUE(only(m).blending);
             EXPECT_EQ(only(m).blendSrc, static_cast<GLenum>(GL_SRC_ALPHA));
             EXPECT_EQ(only(m).blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
         }},
        {"blending with an unknown factor", "pass A\nblending = DST_COLOR HALF\n}\n",
         [](const Material& m) {
             EXPECT_FALSE(only(m).blending);
             EXPECT_EQ(only(m).blendSrc, static_cast<GLenum>(GL_DST_COLOR));
         }},
        {"alpha test", "pass A\nalpha_test = GEQUAL 0.25\n}\n",
         [](const Material& m) {
             EXPECT_TRUE(only(m).alphaTest);
             EXPECT_EQ(only(m).alphaFunc, static_cast<GLenum>(GL_GEQUAL));
             EXPECT_FLOAT_EQ(only(m).alphaRef, 0.25f);
         }},
        {"alpha test with an unknown function", "pass A\nalpha_test = BIGGER 0.5\n}\n",
         [](const Material& m) {
             EXPECT_FALSE(only(m).alphaTest);
             EXPECT_FLOAT_EQ(only(m).alphaRef, 0.5f);
         }},
        {"constants", "pass A\nfloat gloss = 16\nvec2 offset = 0.5 -1\nvec3 tint = 1 0.5 0.25\nvec4 c = 1 2 3 4\n}\n",
         [](const Material& m) {
             const MaterialPass& p = only(m);
             ASSERT_EQ(p.floatUniforms.size(), 1u);
             EXPECT_EQ(p.floatUniforms[0].name, "gloss");
             EXPECT_FLOAT_EQ(p.floatUniforms[0].value, 16);
             ASSERT_EQ(p.vec2Uniforms.size(), 1u);
             EXPECT_FLOAT_EQ(p.vec2Uniforms[0].value.y, -1);
             ASSERT_EQ(p.vec3Uniforms.size(), 1u);
             EXPECT_FLOAT_EQ(p.vec3Uniforms[0].value.z, 0.25f);
             ASSERT_EQ(p.vec4Uniforms.size(), 1u);
             EXPECT_FLOAT_EQ(p.vec4Uniforms[0].value.w, 4);
             EXPECT_TRUE(p.sceneUniforms.empty());
         }},
        {"words after the values are not read", "pass A\nvec2 a = 1 2 3\nfloat d = 4 5\n}\n",
         [](const Material& m) {
             const MaterialPass& p = only(m);
             ASSERT_EQ(p.vec2Uniforms.size(), 1u);
             EXPECT_EQ(p.vec2Uniforms[0].value.y, 2);
             ASSERT_EQ(p.floatUniforms.size(), 1u);
             EXPECT_EQ(p.floatUniforms[0].value, 4);
         }},
        {"mat4 rows", "pass A\nmat4 m = 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n}\n",
         [](const Material& m) {
             ASSERT_EQ(only(m).mat4Uniforms.size(), 1u);
             const Mat4& mat = only(m).mat4Uniforms[0].value;
             // Word 4 goes to element 0, word 5 to element 4, word 8 to element 1.
             EXPECT_EQ(mat[0], 0);
             EXPECT_EQ(mat[4], 1);
             EXPECT_EQ(mat[12], 3);
             EXPECT_EQ(mat[1], 4);
             EXPECT_EQ(mat[15], 15);
         }},
        {"scene values under their types",
         "pass A\nfloat t = scene::time\nfloat r = scene::light_iradius\nvec3 c = scene::light_color\n"
         "vec3 p = scene::light_position\nvec3 d = scene::light_direction\nvec3 v = scene::view_position\n"
         "mat4 a = scene::mvp\nmat4 w = scene::world\nmat4 vt = scene::viewport_transform\n"
         "mat4 st = scene::spot_transform\nsampler2D sm = scene::shadow_map\nsampler2D vm = scene::viewport_map\n"
         "sampler2D sp = scene::spot_map\nsamplerCube cm = scene::shadow_map\n}\n",
         [](const Material& m) {
             const MaterialPass& p = only(m);
             ASSERT_EQ(p.sceneUniforms.size(), 14u);
             const SceneValue expected[] = {
                 SceneValue::Time,          SceneValue::LightInvRadius,    SceneValue::LightColor,
                 SceneValue::LightPosition, SceneValue::LightDirection,    SceneValue::ViewPosition,
                 SceneValue::Mvp,           SceneValue::World,             SceneValue::ViewportTransform,
                 SceneValue::SpotTransform, SceneValue::ShadowMap,         SceneValue::ViewportMap,
                 SceneValue::SpotMap,       SceneValue::ShadowMap};
             for (size_t i = 0; i < 14; ++i)
                 EXPECT_EQ(p.sceneUniforms[i].value, expected[i]) << i;
             EXPECT_EQ(p.sceneUniforms[13].name, "cm");
             EXPECT_TRUE(p.floatUniforms.empty());
             EXPECT_TRUE(p.textures2D.empty());
         }},
        {"scene names under the wrong type are constants",
         "pass A\nfloat a = scene::mvp\nvec3 b = scene::time\nmat4 c = scene::light_color\n}\n",
         [](const Material& m) {
             const MaterialPass& p = only(m);
             EXPECT_TRUE(p.sceneUniforms.empty());
             ASSERT_EQ(p.floatUniforms.size(), 1u);
             EXPECT_EQ(p.floatUniforms[0].value, 0);
             ASSERT_EQ(p.vec3Uniforms.size(), 1u);
             ASSERT_EQ(p.mat4Uniforms.size(), 1u);
             EXPECT_EQ(p.mat4Uniforms[0].value[0], 0);
         }},
        {"comments", "pass A\n// blending = ONE ONE\n  // blending = ONE ONE\n//}\nfloat f = 1\n}\n",
         [](const Material& m) {
             // The indented one is no comment, but "//" is no keyword either.
             EXPECT_FALSE(only(m).blending);
             EXPECT_EQ(only(m).floatUniforms.size(), 1u);
         }},
        {"lines outside blocks", "blending = ONE ONE\nfloat f = 1\npass A\n}\nfloat g = 2\n",
         [](const Material& m) {
             EXPECT_FALSE(only(m).blending);
             EXPECT_TRUE(only(m).floatUniforms.empty());
         }},
        {"duplicate pass names", "pass Ambient\nfloat f = 1\n}\npass Ambient\nfloat f = 2\n}\npass Light\n}\n",
         [](const Material& m) {
             ASSERT_EQ(m.passes.size(), 3u);
             EXPECT_EQ(m.passes[0].name, "Ambient");
             EXPECT_EQ(m.passes[1].name, "Ambient");
             EXPECT_FLOAT_EQ(m.passes[1].floatUniforms[0].value, 2);
         }},
        {"crlf line ends", "pass A\r\nblending = ONE ONE\r\n}\r\npass B\r\n}\r\n",
         [](const Material& m) {
             ASSERT_EQ(m.passes.size(), 2u);
             EXPECT_TRUE(m.passes[0].blending);
         }},
    };
    QELTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("data/materials/m.qmtr", c.text);
        c.check(Material("m.qmtr"));
    }
}

TEST(MaterialFile, MissingFilesAreFatal)
{
    QELTest::TempDir dir;
    EXPECT_EXIT(Material("nothing.qmtr"), testing::ExitedWithCode(1),
                "Material::Material\\(\\) error: material file 'data/materials/nothing.qmtr' not found");
    // Only scene::shadow_map is a scene value under samplerCube: anything
    // else names a cube texture.
    dir.write("data/materials/cube.qmtr", "pass A\nsamplerCube v = scene::viewport_map\n}\n");
    EXPECT_EXIT(Material("cube.qmtr"), testing::ExitedWithCode(1),
                "ILImage::create2d\\(\\) error: image file 'data/textures/scene::viewport_map' not found");
    ILSystem::create();
    dir.write("data/textures/broken.png", "no PNG");
    dir.write("data/materials/bump.qmtr", "pass A\nsampler2D t = normal_map() broken.png\n}\n");
    EXPECT_EXIT(Material("bump.qmtr"), testing::ExitedWithCode(1),
                "Material::Material\\(\\) error: height map 'data/textures/broken.png' could not be decoded");
}

TEST(MaterialFile, FatalErrorInsideABlockClosesTheFile)
{
    QELTest::TempDir dir;
    dir.write("data/materials/cube.qmtr", "pass A\nfloat f = 1\nsamplerCube sky = missing_%s.png\n}\n");
    const int before = QELTest::openFileCount();
    EXPECT_EQ(QELTest::fatalErrorOf([] { Material("cube.qmtr"); }),
              "ILImage::create2d() error: image file 'data/textures/missing_px.png' not found");
    EXPECT_EQ(QELTest::openFileCount(), before);
}

// A NUL byte is no text, wherever it stands; the material fuzz target found
// it in file names.
TEST(MaterialFile, NulByteIsFatalWithItsLine)
{
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        // The shader name was opened cut at the NUL and cached under the whole
        // word: every other tail loaded and compiled the shader once more.
        {"NUL in a file name", std::string("pass A\nfloat f = 1\nshader = lit.glsl\0\x01\n}\n", 41),
         "Material::Material() error: material file 'data/materials/m.qmtr' line 3 holds a NUL byte"},
        {"NUL outside a block", std::string("\0\npass A\n}\n", 11),
         "Material::Material() error: material file 'data/materials/m.qmtr' line 1 holds a NUL byte"},
    };
    QELTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("data/materials/m.qmtr", c.text);
        EXPECT_EQ(QELTest::fatalErrorOf([] { Material("m.qmtr"); }), c.error);
    }
}

// A file that is empty, cut short or missing words in a line drew a wrong
// picture (a white plane, a dark scene, invisible bodies) or blamed the
// image its cut last word named. Each is fatal now, naming the file and,
// where there is one, the line; before any shader or texture is fetched.
TEST(MaterialFile, MalformedFilesAreFatalWithTheirLine)
{
    const std::string file = "Material::Material() error: material file 'data/materials/m.qmtr'";
    struct Case {
        const char* name;
        std::string text;
        std::string error; // after `file`
    } cases[] = {
        {"empty", "", " holds no pass"},
        {"comments and blank lines only", "// A material\n\n  \n", " holds no pass"},
        {"a shader file", "[GLSL_FRAGMENT_SHADER]\nvoid main() { gl_FragColor = vec4(1.0); }\n", " holds no pass"},
        {"pass without a name", "pass\n{\n}\n", " line 1: 'pass' names no pass"},
        {"block without its closing brace", "pass A\n{\nfloat f = 1\n",
         " line 1: pass 'A' has no closing '}' before the end of the file"},
        {"second block without its closing brace", "pass A\n{\n}\n// next\npass B\n{\nfloat f = 1",
         " line 5: pass 'B' has no closing '}' before the end of the file"},
        {"pass line at the end", "pass A\n}\npass B", " line 3: pass 'B' has no closing '}' before the end of the file"},
        // The first block would swallow the second one's lines.
        {"pass inside a block", "pass A\nfloat f = 1\npass B\nfloat g = 2\n}\n",
         " line 3: pass 'B' begins inside pass 'A' of line 1, which has no closing '}'"},
        // A missing texture or shader is not fetched before the line is
        // found short: the material file is to blame.
        {"short line after a missing shader", "pass A\nshader = missing.glsl\nvec3 v = 1\n}\n",
         " line 3: 'vec3' needs 6 words, as in 'vec3 NAME = X Y Z', but has 4"},
    };
    QELTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("data/materials/m.qmtr", c.text);
        EXPECT_EQ(QELTest::fatalErrorOf([] { Material("m.qmtr"); }), file + c.error);
    }
}

// Every keyword line short of the words it takes, as a cut or a slip leaves
// it, stands in a pass after a good line and is named with its line.
TEST(MaterialFile, KeywordLineShortOfItsWordsIsFatal)
{
    struct Case {
        std::string line;
        std::string error;
    } cases[] = {
        {"cast_shadows =", "'cast_shadows' needs 3 words, as in 'cast_shadows = N', but has 2"},
        {"recieve_shadows", "'recieve_shadows' needs 3 words, as in 'recieve_shadows = N', but has 1"},
        {"blending", "'blending' needs 4 words, as in 'blending = SRC DST', but has 1"},
        {"blending = SRC_ALPHA", "'blending' needs 4 words, as in 'blending = SRC DST', but has 3"},
        {"alpha_test = GREATER", "'alpha_test' needs 4 words, as in 'alpha_test = FUNC REF', but has 3"},
        {"shader =  ", "'shader' needs 3 words, as in 'shader = FILE', but has 2"},
        {"sampler2D t =", "'sampler2D' needs 4 words, as in 'sampler2D NAME = FILE', but has 3"},
        {"sampler2D n = normal_map()",
         "'sampler2D' needs 5 words, as in 'sampler2D NAME = normal_map() HEIGHTFILE', but has 4"},
        {"samplerCube sky =", "'samplerCube' needs 4 words, as in 'samplerCube NAME = PATTERN', but has 3"},
        {"float d =", "'float' needs 4 words, as in 'float NAME = X', but has 3"},
        {"vec2 a =", "'vec2' needs 5 words, as in 'vec2 NAME = X Y', but has 3"},
        {"vec2 a = 1", "'vec2' needs 5 words, as in 'vec2 NAME = X Y', but has 4"},
        {"vec3 b =", "'vec3' needs 6 words, as in 'vec3 NAME = X Y Z', but has 3"},
        {"\tvec3 b = 0.35 0.35", "'vec3' needs 6 words, as in 'vec3 NAME = X Y Z', but has 5"},
        {"vec4 c", "'vec4' needs 7 words, as in 'vec4 NAME = X Y Z W', but has 2"},
        {"vec4 c = 1 2 3", "'vec4' needs 7 words, as in 'vec4 NAME = X Y Z W', but has 6"},
        {"mat4 m = 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0",
         "'mat4' needs 19 words, as in 'mat4 NAME = sixteen numbers, row by row', but has 18"},
        {"mat4 m =", "'mat4' needs 19 words, as in 'mat4 NAME = sixteen numbers, row by row', but has 3"},
    };
    QELTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dir.write("data/materials/m.qmtr", "pass A\n{\nfloat ok = 1\n" + c.line + "\n}\n");
        EXPECT_EQ(QELTest::fatalErrorOf([] { Material("m.qmtr"); }),
                  "Material::Material() error: material file 'data/materials/m.qmtr' line 4: " + c.error);
    }
}

namespace {

template <typename T, typename Same>
void expectSameList(const std::vector<PassUniform<T>>& a, const std::vector<PassUniform<T>>& b, Same same)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_TRUE(same(a[i].value, b[i].value)) << a[i].name;
    }
}

void expectSamePass(const MaterialPass& a, const MaterialPass& b)
{
    SCOPED_TRACE(b.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.shader, b.shader);
    auto equal = [](auto x, auto y) { return x == y; };
    expectSameList(a.textures2D, b.textures2D, equal);
    expectSameList(a.texturesCube, b.texturesCube, equal);
    expectSameList(a.sceneUniforms, b.sceneUniforms, equal);
    expectSameList(a.floatUniforms, b.floatUniforms, equal);
    expectSameList(a.vec3Uniforms, b.vec3Uniforms,
                   [](const Vec3& x, const Vec3& y) { return x.x == y.x && x.y == y.y && x.z == y.z; });
    EXPECT_EQ(a.blending, b.blending);
}

} // namespace

class MaterialCutTest : public QELTest::ContentTest {};

// The engine's grid material cut at every byte, as a copy or a download
// broken off leaves it. A cut right after a block's "}" (or in the next
// "pass" word before it is whole) is a correct material of the passes
// before it and loads as their part of the whole file does; any other cut
// fails naming the file and the line of the pass that was cut off, never
// an image or shader named by a cut word.
TEST_F(MaterialCutTest, EveryCutOfARealMaterialLoadsItsWholePassesOrNamesTheLine)
{
    namespace fs = std::filesystem;
    const std::string source = QEL_SOURCE_DIR "/data";
    fs::create_directories("data/textures");
    std::error_code error;
    QELTest::linkPath(source + "/shaders", "data/shaders", error);
    ASSERT_FALSE(error) << error.message();
    for (const char* image : {"grid.png", "grid_height.png"}) {
        QELTest::linkPath(source + "/textures/" + image, std::string("data/textures/") + image, error);
        ASSERT_FALSE(error) << error.message();
    }
    const std::string text = QELTest::readFile(source + "/materials/grid.qmtr");
    dir.write("data/materials/grid.qmtr", text);
    const Material whole("grid.qmtr");
    ASSERT_EQ(whole.passes.size(), static_cast<size_t>(std::count(text.begin(), text.end(), '}')));

    const std::string where = "Material::Material() error: material file 'data/materials/cut.qmtr'";
    int loaded = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        const std::string cut = text.substr(0, at);
        SCOPED_TRACE("cut after byte " + std::to_string(at) + ": ..." + cut.substr(cut.size() > 40 ? cut.size() - 40 : 0));
        // "}" stands only on the lines that close blocks in this file.
        const size_t lastClose = cut.rfind('}');
        const size_t closed = std::count(cut.begin(), cut.end(), '}');
        const size_t tailStart = lastClose == std::string::npos ? 0 : lastClose + 1;
        const size_t openPass = cut.find("pass", tailStart);
        dir.write("data/materials/cut.qmtr", cut);
        std::unique_ptr<Material> material;
        const std::string error = QELTest::fatalErrorOf([&] { material.reset(new Material("cut.qmtr")); });
        if (openPass != std::string::npos) {
            // Either the pass that was cut off, or the cut line itself when
            // it lost words its keyword takes.
            const long passLine = std::count(cut.begin(), cut.begin() + openPass, '\n') + 1;
            const long cutLine = std::count(cut.begin(), cut.end(), '\n') + 1;
            const std::string atPass = where + " line " + std::to_string(passLine) + ": ";
            const std::string atCut = where + " line " + std::to_string(cutLine) + ": ";
            EXPECT_TRUE(error.compare(0, atPass.size(), atPass) == 0 || error.compare(0, atCut.size(), atCut) == 0)
                << error;
        } else if (closed == 0) {
            EXPECT_EQ(error, where + " holds no pass");
        } else {
            ASSERT_EQ(error, "");
            ASSERT_EQ(material->passes.size(), closed);
            for (size_t i = 0; i < closed; ++i)
                expectSamePass(material->passes[i], whole.passes[i]);
            ++loaded;
        }
    }
    // Every block end of the file was among the cuts that load.
    EXPECT_GE(loaded, static_cast<int>(whole.passes.size()));
}

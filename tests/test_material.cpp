// Material files: every keyword parsed into pass fields. Only lines that
// load no shader or texture appear here, so no display is needed.
#include "gl/il_system.h"
#include "scene/material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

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
        {"shadow flag without its value reads 0", "pass A\ncast_shadows =\nrecieve_shadows = 2\n}\n",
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
        {"blending without factors", "pass A\nblending\n}\n",
         [](const Material& m) { EXPECT_FALSE(only(m).blending); }},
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
        {"vectors without values", "pass A\nvec2 a =\nvec3 b =\nvec4 c\nfloat d =\n}\n",
         [](const Material& m) {
             const MaterialPass& p = only(m);
             EXPECT_TRUE(p.vec2Uniforms.empty());
             EXPECT_TRUE(p.vec4Uniforms.empty());
             ASSERT_EQ(p.vec3Uniforms.size(), 1u);
             EXPECT_EQ(p.vec3Uniforms[0].name, "b");
             EXPECT_EQ(p.vec3Uniforms[0].value.x, 0);
             ASSERT_EQ(p.floatUniforms.size(), 1u);
             EXPECT_EQ(p.floatUniforms[0].value, 0);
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
        {"missing closing brace", "pass A\nfloat f = 1\npass B\nfloat g = 2",
         [](const Material& m) {
             // The block runs to the end of the file, over the second "pass" line.
             EXPECT_EQ(only(m).name, "A");
             EXPECT_EQ(only(m).floatUniforms.size(), 2u);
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
    dir.write("data/materials/tex.qmtr", "pass A\nsampler2D t =\n}\n");
    EXPECT_EXIT(Material("tex.qmtr"), testing::ExitedWithCode(1),
                "ILImage::create2d\\(\\) error: image file 'data/textures/' not found");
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

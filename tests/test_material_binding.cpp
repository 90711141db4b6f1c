// Material passes bound on the real driver: programs, constant and scene
// uniforms, texture units, blending.
#include "core/config.h"
#include "gl/gl.h"
#include "gl/shader.h"
#include "gl/texture.h"
#include "scene/material.h"
#include "scene/resource_manager.h"
#include "scene/scene_values.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QELEngine;

namespace {

// Every uniform is used, so none is optimised away.
const char* const kShader =
    "[GLSL_VERTEX_SHADER]\n"
    "void main() { gl_Position = ftransform(); }\n"
    "[GLSL_FRAGMENT_SHADER]\n"
    "uniform sampler2D tex0; uniform sampler2D tex1; uniform samplerCube cube;\n"
    "uniform samplerCube shadowMap; uniform sampler2D viewportMap; uniform sampler2D spotMap;\n"
    "uniform float f; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4; uniform mat4 m4;\n"
    "uniform float time; uniform float iradius; uniform vec3 lightColor; uniform vec3 lightPos;\n"
    "uniform vec3 lightDir; uniform vec3 viewPos; uniform mat4 mvp; uniform mat4 world;\n"
    "uniform mat4 viewportTransform; uniform mat4 spotTransform; uniform float shadowMapSize;\n"
    "void main() {\n"
    "  vec4 c = texture2D(tex0, vec2(0.5)) + texture2D(tex1, vec2(0.5)) + textureCube(cube, vec3(1.0))\n"
    "         + textureCube(shadowMap, vec3(1.0)) + texture2D(viewportMap, vec2(0.5)) + texture2D(spotMap, vec2(0.5));\n"
    "  c += vec4(f + time + iradius + shadowMapSize) + vec4(v2, 0.0, 0.0) + vec4(v3 + lightColor + lightPos + lightDir + viewPos, 0.0) + v4;\n"
    "  gl_FragColor = c + (m4 * mvp * world * viewportTransform * spotTransform) * vec4(1.0);\n"
    "}\n";

// spotMap is the only sampler here and the pass that loads it has no textures of its own, so its
// unit shows where a spot map goes when nothing comes before it.
const char* const kSpotShader = "[GLSL_FRAGMENT_SHADER]\nuniform sampler2D spotMap;\n"
                                 "void main() { gl_FragColor = texture2D(spotMap, vec2(0.5)); }\n";

// One ordinary 2D texture ahead of the shadow cube: with tex0 on unit 0, the shadow map's place is
// unit 1.
const char* const kShadowShader = "[GLSL_FRAGMENT_SHADER]\nuniform sampler2D tex0; uniform samplerCube shadowMap;\n"
                                  "void main() { gl_FragColor = texture2D(tex0, vec2(0.5)) + "
                                  "textureCube(shadowMap, vec3(1.0)); }\n";

// Bindings are kept per unit, so the unit has to be made active before the query, and it stays
// active after the return. Any target other than GL_TEXTURE_2D is read as a cube map. The -1 start
// matches neither 0 (nothing bound) nor a texture id if the query fails.
GLint binding(int unit, GLenum target)
{
    ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    GLint value = -1;
    glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP, &value);
    return value;
}

// Texture targets are enabled separately on each unit, so this too selects the unit first and
// leaves it selected.
bool enabled(int unit, GLenum target)
{
    ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    return glIsEnabled(target);
}

// Gives 0 while drawing is fixed-function, which is what the tests expect after an unbind or for a
// pass without a shader.
GLint currentProgram()
{
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

} // namespace

class BindingTest : public QELTest::ContentTest {
protected:
    // Shadow type 1 makes scene::shadow_map bind by default; the test without shadows changes the
    // setting itself.
    std::string extraConfig() const override { return "light_shadowtype = 1\n"; }
    void SetUp() override
    {
        ContentTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before any files or textures are made.
        if (IsSkipped())
            return;
        dir.write("data/shaders/all.glsl", kShader);
        dir.write("data/shaders/spot.glsl", kSpotShader);
        dir.write("data/shaders/shadow.glsl", kShadowShader);
        QELTest::makeImage("-size 2x2 xc:red", "PNG24:data/textures/a.png");
        QELTest::makeImage("-size 2x2 xc:lime", "PNG24:data/textures/b.png");
        // The six suffixes fill the %s of env_%s.png, which a material names for its samplerCube.
        for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
            QELTest::makeImage("-size 2x2 xc:blue", std::string("PNG24:data/textures/env_") + face + ".png");

        // The edge of 4 texels is the value later expected in shadowMapSize.
        shadow.reset(GLTexture::create(RGBA8, 4, 4, 1, GL_TEXTURE_CUBE_MAP, nullptr));
        viewport.reset(GLTexture::create(RGBA8, 4, 4, 1, GL_TEXTURE_2D, nullptr));
        spot.reset(GLTexture::create(RGBA8, 4, 4, 1, GL_TEXTURE_2D, nullptr));
        values.shadowMap = shadow.get();
        values.viewportMap = viewport.get();
        values.spotMap = spot.get();
        // Publishes the address, not a snapshot: a test may still change `values` afterwards, and
        // a later bindPass loads the new numbers.
        publishSceneValues(&values);
    }
    void TearDown() override
    {
        // `values` is a member and dies with the fixture, so its address is withdrawn before that.
        publishSceneValues(nullptr);
        ContentTest::TearDown();
    }
    // Reads from the program object itself, so the program need not be current, but `program` must
    // be set. A name without a location leaves the result at -1, which can't be mistaken for a
    // texture unit.
    GLint uniformInt(const char* name) const
    {
        GLint value = -1;
        ext::glGetUniformivARB(program, ext::glGetUniformLocationARB(program, name), &value);
        return value;
    }
    // The caller's array must have room for the whole uniform: 16 floats for a mat4, which arrive
    // column by column.
    void uniformFloats(const char* name, float* out) const
    {
        ext::glGetUniformfvARB(program, ext::glGetUniformLocationARB(program, name), out);
    }

    // These own the textures; `values` is only given the plain pointers, so they have to stay
    // alive while it is published.
    std::unique_ptr<GLTexture> shadow, viewport, spot;
    SceneValues values;
    GLhandleARB program = 0;
};

TEST_F(BindingTest, EverythingOnItsUnitAndEveryValueLoaded)
{
    // The cube is written between tex0 and tex1 on purpose: units go by kind before file order, so
    // tex1 still gets 1 and the cube 2.
    dir.write("data/materials/m.qmtr",
              "pass Lit\nshader = all.glsl\nsampler2D tex0 = a.png\nsamplerCube cube = env_%s.png\n"
              "sampler2D tex1 = b.png\nsamplerCube shadowMap = scene::shadow_map\n"
              "sampler2D viewportMap = scene::viewport_map\nsampler2D spotMap = scene::spot_map\n"
              "float f = 1.5\nvec2 v2 = 2 3\nvec3 v3 = 4 5 6\nvec4 v4 = 7 8 9 10\n"
              "mat4 m4 = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
              "float time = scene::time\nfloat iradius = scene::light_iradius\nvec3 lightColor = scene::light_color\n"
              "vec3 lightPos = scene::light_position\nvec3 lightDir = scene::light_direction\n"
              "vec3 viewPos = scene::view_position\nmat4 mvp = scene::mvp\nmat4 world = scene::world\n"
              "mat4 viewportTransform = scene::viewport_transform\nmat4 spotTransform = scene::spot_transform\n}\n");
    Material* material = ResourceManager::get()->getMaterial("m.qmtr");
    const MaterialPass& pass = material->passes[0];
    program = pass.shader->program;
    // Set after the material is loaded but before the bind, as scene values are picked up when the
    // pass is bound.
    values.time = 1234;
    values.lightInvRadius = 0.01f;
    values.lightColor = {0.1f, 0.2f, 0.3f};
    values.viewPosition = {7, 8, 9};
    // Written by rows, so the translation 5, 6, 7 ends up in elements 12, 13 and 14 of the loaded
    // uniform.
    values.mvp = fromRows(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);

    ASSERT_TRUE(material->bindPass("Lit"));
    EXPECT_EQ(material->currentPass, &material->passes[0]);
    EXPECT_EQ(currentProgram(), static_cast<GLint>(program));

    // Two 2D textures on 0 and 1, the cube on 2, then shadow, viewport, spot.
    struct Unit {
        const char* uniform;
        int unit;
        GLenum target;
        GLuint id;
    } units[] = {
        {"tex0", 0, GL_TEXTURE_2D, pass.textures2D[0].value->id},
        {"tex1", 1, GL_TEXTURE_2D, pass.textures2D[1].value->id},
        {"cube", 2, GL_TEXTURE_CUBE_MAP, pass.texturesCube[0].value->id},
        {"shadowMap", 3, GL_TEXTURE_CUBE_MAP, shadow->id},
        {"viewportMap", 4, GL_TEXTURE_2D, viewport->id},
        {"spotMap", 5, GL_TEXTURE_2D, spot->id},
    };
    for (const Unit& u : units) {
        SCOPED_TRACE(u.uniform);
        EXPECT_EQ(uniformInt(u.uniform), u.unit);
        EXPECT_EQ(binding(u.unit, u.target), static_cast<GLint>(u.id));
        EXPECT_TRUE(enabled(u.unit, u.target));
    }
    // Counts the pass's own textures only, two 2D and one cube. The scene maps follow from there:
    // shadow at 3 + 0, viewport at 3 + 1, spot at 3 + 2.
    EXPECT_EQ(pass.textureUnit, 3);

    // Constants as written (m4 column-major: the file's first row is
    // elements 0, 4, 8, 12) and the published scene values.
    struct Value {
        const char* uniform;
        int element;
        float expected;
    } loaded[] = {
        {"f", 0, 1.5f},          {"v2", 1, 3},         {"v3", 2, 6},         {"v4", 3, 10},
        {"m4", 0, 1},            {"m4", 4, 2},         {"m4", 1, 5},         {"time", 0, 1234},
        {"iradius", 0, 0.01f},   {"lightColor", 2, 0.3f}, {"viewPos", 0, 7}, {"mvp", 12, 5},
        {"mvp", 14, 7},          {"world", 0, 1},      {"world", 12, 0},
        // Beside the shadow map, its edge in texels.
        {"shadowMapSize", 0, 4},
    };
    for (const Value& value : loaded) {
        // Sized for the largest uniform, a mat4; smaller ones fill just the front and leave the
        // rest zero.
        float v[16] = {};
        uniformFloats(value.uniform, v);
        EXPECT_FLOAT_EQ(v[value.element], value.expected) << value.uniform << "[" << value.element << "]";
    }
    EXPECT_NO_GL_ERROR();

    material->unbindPass();
    EXPECT_EQ(currentProgram(), 0);
    for (const Unit& u : units) {
        SCOPED_TRACE(u.uniform);
        EXPECT_EQ(binding(u.unit, u.target), 0);
        EXPECT_FALSE(enabled(u.unit, u.target));
    }
    // Unbinding clears the GL state but leaves currentPass pointing at the last bound pass.
    EXPECT_EQ(material->currentPass, &material->passes[0]);
}

// The spot map keeps its offset of 2 past the pass's own textures even when no shadow or viewport
// map is used: 0 + 2 = 2, with units 0 and 1 left empty.
TEST_F(BindingTest, SpotMapAloneGoesToUnitTwo)
{
    dir.write("data/materials/m.qmtr", "pass LightSpot\nshader = spot.glsl\nsampler2D spotMap = scene::spot_map\n}\n");
    Material* material = ResourceManager::get()->getMaterial("m.qmtr");
    program = material->passes[0].shader->program;
    ASSERT_TRUE(material->bindPass("LightSpot"));
    EXPECT_EQ(uniformInt("spotMap"), 2);
    EXPECT_EQ(binding(2, GL_TEXTURE_2D), static_cast<GLint>(spot->id));
    EXPECT_EQ(binding(0, GL_TEXTURE_2D), 0);
    EXPECT_EQ(binding(1, GL_TEXTURE_2D), 0);
    EXPECT_FALSE(enabled(0, GL_TEXTURE_2D));
    material->unbindPass();
    EXPECT_EQ(binding(2, GL_TEXTURE_2D), 0);
}

TEST_F(BindingTest, ShadowMapSkippedWithoutShadows)
{
    // The setting is looked at on binding, not just on loading: further down the same material
    // gets its shadow map once the value is 2.
    Config::get()->setInt("light_shadowtype", 0);
    dir.write("data/materials/m.qmtr",
              "pass LightOmni\nshader = shadow.glsl\nsampler2D tex0 = a.png\nsamplerCube shadowMap = scene::shadow_map\n}\n");
    Material* material = ResourceManager::get()->getMaterial("m.qmtr");
    program = material->passes[0].shader->program;
    // Something else's texture on the shadow unit: neither bind nor unbind touches it.
    std::unique_ptr<GLTexture> other(GLTexture::create(RGBA8, 2, 2, 1, GL_TEXTURE_CUBE_MAP, nullptr));
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_CUBE_MAP, other->id);

    ASSERT_TRUE(material->bindPass("LightOmni"));
    EXPECT_EQ(uniformInt("tex0"), 0);
    EXPECT_EQ(uniformInt("shadowMap"), 0); // never given a unit
    EXPECT_EQ(binding(1, GL_TEXTURE_CUBE_MAP), static_cast<GLint>(other->id));
    material->unbindPass();
    EXPECT_EQ(binding(1, GL_TEXTURE_CUBE_MAP), static_cast<GLint>(other->id));
    EXPECT_EQ(binding(0, GL_TEXTURE_2D), 0);

    // With shadows on, the same pass puts the shadow map on unit 1.
    Config::get()->setInt("light_shadowtype", 2);
    ASSERT_TRUE(material->bindPass("LightOmni"));
    EXPECT_EQ(uniformInt("shadowMap"), 1);
    EXPECT_EQ(binding(1, GL_TEXTURE_CUBE_MAP), static_cast<GLint>(shadow->id));
    material->unbindPass();
    // The unit ends up empty; unbinding does not bring back the texture that was there before the
    // pass.
    EXPECT_EQ(binding(1, GL_TEXTURE_CUBE_MAP), 0);
}

TEST_F(BindingTest, NoPublishedValuesMeansNoSceneTextures)
{
    publishSceneValues(nullptr);
    dir.write("data/materials/m.qmtr", "pass LightSpot\nshader = spot.glsl\nsampler2D spotMap = scene::spot_map\n}\n");
    Material* material = ResourceManager::get()->getMaterial("m.qmtr");
    // Scene textures that can't be supplied don't make the bind fail; the pass is bound without
    // them.
    ASSERT_TRUE(material->bindPass("LightSpot"));
    EXPECT_EQ(binding(2, GL_TEXTURE_2D), 0);
    EXPECT_FALSE(enabled(2, GL_TEXTURE_2D));
    material->unbindPass();
}

TEST_F(BindingTest, PassLookupAndMissingPasses)
{
    // The two Ambient passes use different shaders, so the current program tells which of them was
    // picked.
    dir.write("data/materials/m.qmtr", "pass Ambient\nshader = spot.glsl\n}\n"
                                       "pass Ambient\nshader = all.glsl\nfloat f = 2\nblending = ONE ONE\n}\n"
                                       "pass Plain\nsampler2D tex0 = a.png\n}\n");
    Material* material = ResourceManager::get()->getMaterial("m.qmtr");

    EXPECT_FALSE(material->bindPass("Missing"));
    EXPECT_EQ(material->currentPass, nullptr);
    EXPECT_EQ(currentProgram(), 0);
    material->unbindPass(); // nothing bound yet: nothing happens

    // The later of two passes of one name.
    ASSERT_TRUE(material->bindPass("Ambient"));
    EXPECT_EQ(material->currentPass, &material->passes[1]);
    program = material->passes[1].shader->program;
    EXPECT_EQ(currentProgram(), static_cast<GLint>(program));
    // Names are matched by case, and a failed lookup leaves the pass bound before it in place,
    // program included.
    EXPECT_FALSE(material->bindPass("ambient"));
    EXPECT_EQ(material->currentPass, &material->passes[1]);
    EXPECT_EQ(currentProgram(), static_cast<GLint>(program));
    material->unbindPass();

    // A pass without a shader draws fixed-function with its textures bound.
    ASSERT_TRUE(material->bindPass("Plain"));
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_EQ(binding(0, GL_TEXTURE_2D), static_cast<GLint>(material->passes[2].textures2D[0].value->id));
    EXPECT_NO_GL_ERROR();
    material->unbindPass();
}

TEST_F(BindingTest, Blending)
{
    // Broken has one valid factor and one unknown; a single bad factor is enough for the pass to
    // count as having no blending.
    dir.write("data/materials/m.qmtr", "pass Water\nblending = SRC_ALPHA ONE_MINUS_SRC_ALPHA\n}\n"
                                       "pass Solid\n}\npass Broken\nblending = ONE NOPE\n}\n");
    Material* material = ResourceManager::get()->getMaterial("m.qmtr");
    EXPECT_TRUE(material->passHasBlending("Water"));
    EXPECT_FALSE(material->passHasBlending("Solid"));
    EXPECT_FALSE(material->passHasBlending("Broken"));
    EXPECT_FALSE(material->passHasBlending("Missing"));

    // These go before Water, whose blend state would otherwise still be set when they are checked.
    for (const char* name : {"Solid", "Broken", "Missing"}) {
        material->applyPassBlending(name);
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << name;
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask) << name;
    }

    material->applyPassBlending("Water");
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Starts as the opposite of the expected value, so a query that writes nothing fails the test.
    // Blended passes are expected to stop writing depth.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(mask);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    // Blending and the depth mask are global GL state, so both are put back by hand at the end.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

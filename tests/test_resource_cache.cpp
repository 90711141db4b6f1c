// The resource cache: sharing and counts, key spaces, the shader prelude and
// rebuilding shaders in place.
#include "audio/al_sound.h"
#include "audio/al_system.h"
#include "core/config.h"
#include "gl/gl.h"
#include "gl/shader.h"
#include "gl/texture.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/resource_manager.h"
#include "support/content_support.h"
#include "support/sound_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QELEngine;

namespace {

// Checks the engine's shared resource cache by writing small content files, asking the
// ResourceManager for them and comparing the returned pointers with the entries in its maps. An
// entry pairs the shared object with the number of requests made for it, so the expected counts
// depend on how often a test, or a material it loads, has asked. The later tests change the Config
// settings that shape the shader prelude, then look at the source the driver holds. They lead up
// to a reload, which must swap GL programs while pointers and counts stay put.
const char* const kShader = "[GLSL_VERTEX_SHADER]\nvoid main() { gl_Position = ftransform(); }\n"
                            "[GLSL_FRAGMENT_SHADER]\nvoid main() { gl_FragColor = vec4(1.0); }\n";

// Reads level 0 back as four bytes per texel, so indices 0, 1 and 2 are the red, green and blue of
// the first texel; a 2x2 image gives 16 bytes. It works on GL_TEXTURE_2D textures, not cube maps,
// and leaves the 2D binding at 0.
std::vector<unsigned char> texels(const GLTexture* t)
{
    std::vector<unsigned char> out(static_cast<size_t>(t->width) * t->height * 4);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

} // namespace

class CacheTest : public QELTest::ContentTest {
protected:
    // Both settings start off, so shaders get an empty prelude until a test changes them; the
    // reload test relies on this.
    std::string extraConfig() const override { return "light_specular = 0\nlight_shadowtype = 0\n"; }
    void SetUp() override
    {
        ContentTest::SetUp();
        cache = ResourceManager::get();
    }
    ResourceManager* cache = nullptr;
};

TEST_F(CacheTest, SharesObjectsAndCountsRequests)
{
    // A second create() must return the existing instance, not a fresh cache.
    EXPECT_EQ(ResourceManager::create(), cache);
    dir.write("data/meshes/box.qmdl", "m num_subsets 0\n");
    dir.write("data/shaders/s.glsl", kShader);
    dir.write("data/materials/m.qmtr", "pass Ambient\nshader = s.glsl\n}\n");
    QELTest::makeImage("-size 2x2 xc:red", "PNG24:data/textures/red.png");

    Model* model = cache->getModel("data/meshes/box.qmdl");
    EXPECT_EQ(cache->getModel("data/meshes/box.qmdl"), model);
    EXPECT_EQ(cache->models["data/meshes/box.qmdl"].count, 2u);

    GLTexture* texture = cache->getTexture("data/textures/red.png");
    EXPECT_EQ(cache->getTexture("data/textures/red.png"), texture);
    EXPECT_EQ(cache->getTexture("data/textures/red.png"), texture);
    EXPECT_EQ(cache->textures["data/textures/red.png"].count, 3u);

    // The material's shader line asks the cache too.
    Material* material = cache->getMaterial("m.qmtr");
    EXPECT_EQ(cache->getMaterial("m.qmtr"), material);
    // Materials are keyed by the bare name passed in, whereas the other kinds here are keyed by
    // their full path.
    EXPECT_EQ(cache->materials["m.qmtr"].count, 2u);
    EXPECT_EQ(cache->getShader("data/shaders/s.glsl"), material->passes[0].shader);
    // One request came from loading the material and one from the line above. The second
    // getMaterial() adds none, because a cached material is not parsed again; otherwise this would
    // be 3.
    EXPECT_EQ(cache->shaders["data/shaders/s.glsl"].count, 2u);

    ASSERT_NE(ALSystem::get(), nullptr); // the engine opened the audio device
    QELTest::writeOgg("data/sounds/knock.ogg", 1, 22050, 2205);
    ALSound* sound = cache->getSound("data/sounds/knock.ogg");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(cache->getSound("data/sounds/knock.ogg"), sound);
    EXPECT_EQ(cache->sounds["data/sounds/knock.ogg"].count, 2u);
    EXPECT_EQ(sound->frequency, 22050);
}

TEST_F(CacheTest, NormalMapIsItsOwnEntry)
{
    QELTest::makeImage("-size 2x2 xc:'rgb(100,100,100)'", "PNG24:data/textures/rock.png");
    dir.write("data/materials/m.qmtr", "pass A\nsampler2D diffuse = rock.png\nsampler2D bump = normal_map() rock.png\n}\n"
                                       "pass B\nsampler2D bump = normal_map() rock.png\n}\n");
    Material* material = cache->getMaterial("m.qmtr");
    ASSERT_EQ(material->passes[0].textures2D.size(), 2u);
    // The samplers keep the order of their lines in the pass: diffuse is 0, bump is 1.
    GLTexture* plain = material->passes[0].textures2D[0].value;
    GLTexture* normal = material->passes[0].textures2D[1].value;
    EXPECT_NE(plain, normal);
    EXPECT_EQ(material->passes[1].textures2D[0].value, normal);
    EXPECT_EQ(cache->textures["data/textures/rock.png"].resource, plain);
    EXPECT_EQ(cache->textures["data/textures/rock.png_NORMAL_MAP"].resource, normal);
    // Pass A and pass B each asked once for the converted texture.
    EXPECT_EQ(cache->textures["data/textures/rock.png_NORMAL_MAP"].count, 2u);
    // Blue still has the grey value of the file, so making the normal map left the plain texture
    // unchanged.
    EXPECT_EQ(texels(plain)[2], 100);
    // A uniform height map is flat: (128, 128, 255).
    const std::vector<unsigned char> bump = texels(normal);
    // A flat normal is (0, 0, 1). Mapping -1..1 to 0..255 turns 0 into 127.5, stored as 128, and 1
    // into 255.
    EXPECT_EQ(bump[0], 128);
    EXPECT_EQ(bump[1], 128);
    EXPECT_EQ(bump[2], 255);
}

TEST_F(CacheTest, CubeAndPlainTexturesShareOneKeySpace)
{
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
        QELTest::makeImage("-size 2x2 xc:blue", std::string("PNG24:data/textures/sky_") + face + ".png");
    // The pattern with its %s is itself the key, so six face files make a single entry.
    GLTexture* cube = cache->getCubeTexture("data/textures/sky_%s.png");
    EXPECT_EQ(cube->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    // Whichever is asked for first is returned for both.
    EXPECT_EQ(cache->getTexture("data/textures/sky_%s.png"), cube);
    EXPECT_EQ(cache->textures.size(), 1u);
}

TEST_F(CacheTest, PreludeFollowsTheSettings)
{
    // SPECULAR comes before the shadow define. Types 1 to 3 each have their own define, while
    // values outside that range, such as 4 and -1, add nothing.
    struct Case {
        bool specular;
        int shadowType;
        const char* prelude;
    } cases[] = {
        {false, 0, ""},
        {true, 0, "#define SPECULAR\n"},
        {false, 1, "#define SM_SHADOWS\n"},
        {true, 2, "#define SPECULAR\n#define SM_SHADOWS_PCF_2\n"},
        {true, 3, "#define SPECULAR\n#define SM_SHADOWS_PCF_3\n"},
        {false, 4, ""},
        {true, -1, "#define SPECULAR\n"},
    };
    Config* config = Config::get();
    for (const Case& c : cases) {
        config->setBool("light_specular", c.specular);
        config->setInt("light_shadowtype", c.shadowType);
        EXPECT_EQ(ResourceManager::buildShaderDefines(), c.prelude) << c.specular << " " << c.shadowType;
    }

    // A shader made after a change gets the new prelude without a reload.
    config->setBool("light_specular", true);
    config->setInt("light_shadowtype", 1);
    dir.write("data/shaders/late.glsl", kShader);
    GLShader* late = cache->getShader("data/shaders/late.glsl");
    // rfind() with position 0 can match only at the very start, so this tests for a prefix and
    // ignores the shader text that follows.
    EXPECT_EQ(QELTest::shaderSource(late->vertexShader).rfind("#define SPECULAR\n#define SM_SHADOWS\n", 0), 0u);
}

// Uses no fixture, because the first check needs a process in which no configuration has been
// created.
TEST(ShaderDefines, AbsentKeysReadAsOff)
{
    QELTest::TempDir dir;
    EXPECT_EQ(ResourceManager::buildShaderDefines(), ""); // no configuration yet
    // Without spaces around its equals sign the light_specular line is not taken as a setting, and
    // light_shadowtype is missing altogether, so both read as off.
    dir.write("qel_conf.txt", "window_width = 320\nlight_specular=1\n");
    Config::create("qel_conf.txt");
    EXPECT_EQ(ResourceManager::buildShaderDefines(), "");
}

TEST_F(CacheTest, ReloadKeepsShaderRecordsAndMaterialsBindTheNewProgram)
{
    dir.write("data/shaders/a.glsl", kShader);
    dir.write("data/shaders/b.glsl", kShader);
    dir.write("data/materials/m.qmtr", "pass Ambient\nshader = a.glsl\n}\n");
    Material* material = cache->getMaterial("m.qmtr");
    GLShader* a = material->passes[0].shader;
    GLShader* b = cache->getShader("data/shaders/b.glsl");
    // Asked for twice so that b's count is 2 and a's is 1; a reload that reset or raised the
    // counts would show up below.
    cache->getShader("data/shaders/b.glsl");
    const GLhandleARB oldProgram = a->program;
    EXPECT_EQ(QELTest::shaderSource(a->fragmentShader).find("#define"), std::string::npos);

    Config::get()->setBool("light_specular", true);
    Config::get()->setInt("light_shadowtype", 3);
    cache->reloadShaders();

    // The records must survive at the same addresses, since materials hold plain pointers to them.
    EXPECT_EQ(cache->shaders["data/shaders/a.glsl"].resource, a);
    EXPECT_EQ(cache->shaders["data/shaders/b.glsl"].resource, b);
    EXPECT_EQ(cache->shaders["data/shaders/a.glsl"].count, 1u);
    EXPECT_EQ(cache->shaders["data/shaders/b.glsl"].count, 2u);
    EXPECT_NE(a->program, oldProgram);
    EXPECT_EQ(QELTest::shaderSource(a->fragmentShader).rfind("#define SPECULAR\n#define SM_SHADOWS_PCF_3\n", 0), 0u);
    EXPECT_EQ(QELTest::shaderSource(b->vertexShader).rfind("#define SPECULAR\n#define SM_SHADOWS_PCF_3\n", 0), 0u);

    // The pass reaches the program through its shader pointer, so it binds the rebuilt one without
    // the material being loaded again.
    ASSERT_TRUE(material->bindPass("Ambient"));
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLhandleARB>(current), a->program);
    material->unbindPass();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

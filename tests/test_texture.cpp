// Images, textures, framebuffers and the drawing helpers on the real driver.
#include "core/log.h"
#include "gl/draw.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "gl/il_image.h"
#include "gl/il_system.h"
#include "gl/texture.h"
#include "platform/win32.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace QELEngine;

namespace {

// One colour with components from 0 to 255. They are ints, so bytes read back from the driver
// widen into them and can be compared within a tolerance.
struct Rgba {
    int r, g, b, a;
};

// Builds an image in memory, in contrast to QELTest::makeImage, which the tests below use to
// produce image files. The caller must pass width * height * bytesPerPixel bytes, since nothing
// checks it. Any pixel size other than 4 is labelled GL_RGB, even the one-byte grey images, so
// code that has to refuse those must look at bytesPerPixel and not at format.
ILImage makeImage(int width, int height, int bytesPerPixel, const std::vector<unsigned char>& pixels)
{
    ILImage image;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = bytesPerPixel;
    image.format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    image.data = pixels;
    return image;
}

// Asks the driver about the texture currently bound to `target`, so the caller binds first. A
// query that fails leaves the variable untouched, and -1 then shows up in the comparison instead
// of a random value.
GLint texParameter(GLenum target, GLenum name)
{
    GLint value = -1;
    glGetTexParameteriv(target, name, &value);
    return value;
}

// The same for a property of mipmap level 0, again of the bound texture. An undefined level
// reports a width of 0, which the test of unknown format codes relies on.
GLint levelParameter(GLenum target, GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(target, 0, name, &value);
    return value;
}

// The first texel of level 0 of `target` (a 2D target or a cube face).
Rgba firstTexel(GLenum target, int width, int height)
{
    // glGetTexImage has no size argument and writes the whole level, so width and height must be
    // those of the bound texture; smaller ones would make it write past the buffer. Asking for
    // RGBA gives four bytes per texel whatever the internal format, with alpha 255 where the
    // texture stores none.
    std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4);
    glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return {texels[0], texels[1], texels[2], texels[3]};
}

// Compares channel by channel, alpha included; a tolerance of 0 demands equality. Failures are
// reported at the lines in here, which is why callers that loop name the current case with
// SCOPED_TRACE.
void expectTexel(const Rgba& got, const Rgba& want, int tolerance)
{
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

} // namespace

TEST(HeightToNormalMap, TwoByTwoWithOneWhitePixel)
{
    // Grey values 255 at (0, 0) and 0 elsewhere; the edges wrap.
    ILImage image = makeImage(2, 2, 3, {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The conversion works in place, yet pixels 1 and 2 both need the old height of pixel 0. Pixel
    // 1 has the white pixel beside it in its row and tilts only in green; pixel 2 has it in its
    // column and tilts only in red. The bytes of pixel 1 fit the vector (0, 4, 1): normalised it
    // is (0, 0.970, 0.243), and n * 127.5 + 127.5 rounds to 128, 251, 158. Pixel 3 has only black
    // neighbours and stays flat.
    heightToNormalMap(&image);
    const std::vector<unsigned char> expected = {216, 39, 150, 128, 251, 158, 4, 128, 158, 128, 128, 255};
    EXPECT_EQ(image.data, expected);
}

TEST(HeightToNormalMap, UniformMapIsFlatAndKeepsAlpha)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 6; ++i)
        pixels.insert(pixels.end(), {90, 100, 110, static_cast<unsigned char>(i * 40)});
    // The colour is not grey but the same everywhere, so there is no slope and the normal points
    // straight up, (0, 0, 1), stored as 128, 128, 255. Alpha differs per pixel, from 0 to 200, to
    // show that it is neither overwritten nor moved.
    ILImage image = makeImage(3, 2, 4, pixels);
    heightToNormalMap(&image);
    for (int i = 0; i < 6; ++i) {
        const unsigned char* p = &image.data[i * 4];
        EXPECT_EQ(p[0], 128);
        EXPECT_EQ(p[1], 128);
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[3], i * 40) << "alpha of pixel " << i;
    }
}

// Images that are not two-dimensional RGB or RGBA must come back byte for byte, without an error
// or an exit.
TEST(HeightToNormalMap, LeavesImagesItCannotReadAlone)
{
    ILImage grey = makeImage(2, 1, 1, {10, 200});
    heightToNormalMap(&grey);
    EXPECT_EQ(grey.data, (std::vector<unsigned char>{10, 200}));
    ILImage volume = makeImage(1, 1, 3, {255, 0, 0});
    // The data holds a single slice of one pixel, so only the depth tells this image from an
    // ordinary RGB one.
    volume.depth = 2;
    heightToNormalMap(&volume);
    EXPECT_EQ(volume.data, (std::vector<unsigned char>{255, 0, 0}));
}

// The fixture for tests that need the driver or files: they take `dir` from the base class and
// call OpenGL without setting up a context themselves. The height map tests above only change
// bytes in memory and do without it.
class TextureTest : public QELTest::ContentTest {};

TEST_F(TextureTest, FileTypesBecomeTrilinearRepeatingTextures)
{
    struct Case {
        const char* file;
        const char* arguments;
        GLenum internalFormat;
        Rgba texel;
        // Largest difference allowed per channel. JPEG gets 12 because its compression changes
        // colours; the half-transparent PNG gets 1 because an alpha of 0.5 is 127.5 and may round
        // either way.
        int tolerance; // lossy formats
    } cases[] = {
        {"BMP3:a.bmp", "-size 4x2 xc:'rgb(200,40,10)'", GL_RGB8, {200, 40, 10, 255}, 0},
        {"a.tga", "-size 4x2 xc:'rgb(200,40,10)'", GL_RGB8, {200, 40, 10, 255}, 0},
        {"a.jpg", "-size 4x2 xc:'rgb(200,40,10)'", GL_RGB8, {200, 40, 10, 255}, 12},
        {"PNG24:rgb.png", "-size 4x2 xc:'rgb(200,40,10)'", GL_RGB8, {200, 40, 10, 255}, 0},
        {"PNG32:rgba.png", "-size 4x2 xc:'rgba(200,40,10,0.5)'", GL_RGBA8, {200, 40, 10, 128}, 1},
        {"a.dds", "-size 4x4 xc:'rgb(200,40,10)' -define dds:compression=none", GL_RGB8, {200, 40, 10, 255}, 0},
        // Palette and grey files arrive as RGB.
        {"a.gif", "-size 4x2 xc:'rgb(200,40,10)'", GL_RGB8, {200, 40, 10, 255}, 0},
        {"PNG8:pal.png", "-size 4x2 xc:'rgb(200,40,10)'", GL_RGB8, {200, 40, 10, 255}, 0},
        {"grey.png", "-size 4x2 xc:'rgb(90,90,90)'", GL_RGB8, {90, 90, 90, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QELTest::makeImage(c.arguments, c.file);
        // Drops the format prefix that only the image writer understands: "BMP3:a.bmp" becomes
        // "a.bmp". Without a colon find() returns npos, and npos + 1 wraps to 0, so "a.tga" is
        // kept whole.
        const std::string path = std::string(c.file).substr(std::string(c.file).find(':') + 1);
        std::unique_ptr<GLTexture> t(loadTexture2D(path));
        EXPECT_EQ(t->target, static_cast<GLenum>(GL_TEXTURE_2D));
        // The fields of the object are checked first and the driver's own state after binding,
        // because the two are separate records that could drift apart.
        EXPECT_EQ(t->internalFormat, c.internalFormat);
        EXPECT_EQ(t->minFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_LINEAR));
        EXPECT_EQ(t->magFilter, static_cast<GLenum>(GL_LINEAR));
        EXPECT_EQ(t->wrap, static_cast<GLenum>(GL_REPEAT));
        EXPECT_EQ(t->anisotropy, 0);

        glBindTexture(GL_TEXTURE_2D, t->id);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.internalFormat));
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), t->width);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT), t->height);
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        // The minification filter reads mipmaps. Without generated levels the texture would be
        // incomplete and could not be sampled, though level 0 would still read back correctly.
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, GL_GENERATE_MIPMAP), GL_TRUE);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            EXPECT_EQ(texParameter(GL_TEXTURE_2D, wrap), GL_REPEAT);
        expectTexel(firstTexel(GL_TEXTURE_2D, t->width, t->height), c.texel, c.tolerance);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Released explicitly inside the loop, so that the error check after it covers the release
        // as well as the loading.
        t->release();
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(TextureTest, ImageSystemLogsItsBlockOnce)
{
    EXPECT_EQ(ILSystem::create(), ILSystem::get());
    const std::vector<std::string> log = QELTest::readLines(kLogFileName);
    const std::vector<std::string> block = {"ILSystem::create()", "{", "}", ""};
    const auto at = std::find(log.begin(), log.end(), block[0]);
    // Guards the iterator arithmetic below: if the block is missing, `at` equals end() and at + 4
    // would run past the log.
    ASSERT_GE(log.end() - at, static_cast<long>(block.size()));
    EXPECT_EQ(std::vector<std::string>(at, at + 4), block);
    // The create() call at the top of this test must return the existing instance without writing
    // a second block.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ILSystem::create()"), 1);
}

TEST_F(TextureTest, ImagesOfOtherChannelCountsAreRefused)
{
    ILImage grey = makeImage(2, 1, 1, {10, 200});
    // EXPECT_EXIT runs the statement in a child process, so the fatal exit does not end the test
    // run. The pattern is matched against the child's stderr, hence the escaped parentheses.
    EXPECT_EXIT(createTextureFromImage(&grey), testing::ExitedWithCode(1),
                "createTextureFromImage\\(\\) error: the image has 1 bytes per pixel; a texture needs 3 \\(RGB\\) or 4 "
                "\\(RGBA\\)");
}

TEST_F(TextureTest, ExtensionsMatchExactly)
{
    // The PNG24 prefix fixes the contents whatever the name, so these are real PNG files and the
    // name alone causes the refusal. An unknown type gives null and a log line; it does not exit.
    QELTest::makeImage("-size 2x2 xc:red", "PNG24:upper.PNG");
    QELTest::makeImage("-size 2x2 xc:red", "PNG24:noext");
    QELTest::makeImage("-size 2x2 xc:red", "PNG24:png"); // a name, not an extension
    EXPECT_EQ(ILImage::create2d("upper.PNG"), nullptr);
    EXPECT_EQ(ILImage::create2d("noext"), nullptr);
    EXPECT_EQ(ILImage::create2d("png"), nullptr);
    const std::vector<std::string> log = QELTest::readLines(kLogFileName);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "ILImage::create2d() error: image file 'upper.PNG' is not of a known type (extension 'PNG')");
    EXPECT_EQ(log[log.size() - 2], "ILImage::create2d() error: image file 'noext' is not of a known type (extension '')");
    EXPECT_EQ(log.back(), "ILImage::create2d() error: image file 'png' is not of a known type (extension '')");
}

TEST_F(TextureTest, UndecodableFileIsLoggedAndGivesNull)
{
    dir.write("broken.png", "this is no PNG");
    EXPECT_EQ(ILImage::create2d("broken.png"), nullptr);
    const std::string last = QELTest::readLines(kLogFileName).back();
    // The rest of the message is the reason for the failed decoding, whose wording is not fixed
    // here. The test only asks that the line starts with the prefix (rfind at position 0) and that
    // something follows it.
    EXPECT_EQ(last.rfind("ILImage::create2d() error: ", 0), 0u) << last;
    EXPECT_GT(last.size(), std::string("ILImage::create2d() error: ").size());
    // create2d() only returns null for such a file; it is loadTexture2D() that turns the null into
    // a fatal error.
    EXPECT_EXIT(loadTexture2D("broken.png"), testing::ExitedWithCode(1),
                "loadTexture2D\\(\\) error: image file 'broken.png' could not be decoded");
}

TEST_F(TextureTest, MissingFileIsFatal)
{
    // Unlike a file that cannot be decoded, a missing one already ends the process inside
    // create2d(), as the name in the message shows.
    EXPECT_EXIT(loadTexture2D("nothing.png"), testing::ExitedWithCode(1),
                "ILImage::create2d\\(\\) error: image file 'nothing.png' not found");
    EXPECT_EXIT(loadTexture2D("data/textures/"), testing::ExitedWithCode(1),
                "ILImage::create2d\\(\\) error: image file 'data/textures/' not found");
}

TEST_F(TextureTest, CubeMapFacesInSuffixOrder)
{
    const char* suffixes[] = {"px", "nx", "py", "ny", "pz", "nz"};
    // Six different colours, so that any two swapped faces are noticed.
    const Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                            {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    for (int i = 0; i < 6; ++i) {
        char arguments[64];
        // With three-digit components the text takes 31 characters, so 64 bytes are enough.
        std::snprintf(arguments, sizeof arguments, "-size 2x2 xc:'rgb(%d,%d,%d)'", colours[i].r, colours[i].g, colours[i].b);
        QELTest::makeImage(arguments, std::string("PNG24:sky/100%_") + suffixes[i] + ".png");
    }
    // "%%" is a literal percent sign, as sprintf reads it.
    std::unique_ptr<GLTexture> t(loadCubeMap("sky/100%%_%s.png"));
    EXPECT_EQ(t->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->internalFormat, static_cast<GLenum>(GL_RGB8));
    glBindTexture(GL_TEXTURE_CUBE_MAP, t->id);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(suffixes[i]);
        // The face targets are consecutive constants in the order +X, -X, +Y, -Y, +Z, -Z, which is
        // the order of the suffixes; index 3 is therefore "ny" and must be yellow.
        expectTexel(firstTexel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 2, 2), colours[i], 0);
    }
    EXPECT_EQ(texParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(TextureTest, CubeMapFaceOfAnotherSizeIsFatal)
{
    // Only the fifth face differs, and only in its width, so the four before it must pass and the
    // comparison must look at more than the height. OpenGL needs equal square faces for a complete
    // cube map.
    for (const char* suffix : {"px", "nx", "py", "ny", "pz", "nz"})
        QELTest::makeImage(std::string("-size ") + (std::string(suffix) == "pz" ? "1x2" : "2x2") + " xc:red",
                           std::string("PNG24:c_") + suffix + ".png");
    EXPECT_EXIT(loadCubeMap("c_%s.png"), testing::ExitedWithCode(1),
                "loadCubeMap\\(\\) error: image file 'c_pz.png' is 1x2 with 3 bytes per pixel, unlike the first face "
                "\\(2x2 with 3\\)");
}

TEST_F(TextureTest, FormatCodesAndTargets)
{
    struct Case {
        int code;
        // `format` and `type` describe the pixel data handed over by the caller, `internalFormat`
        // the storage in the driver. The data pointer is null below, so only storage is allocated
        // and no pixels are read.
        GLenum internalFormat, format, type;
    } cases[] = {
        {RGB8, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},       {RGBA8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {RGB16, GL_RGB16, GL_RGB, GL_UNSIGNED_INT},      {RGBA16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_INT},
        {RGB16F, GL_RGB16F_ARB, GL_RGB, GL_FLOAT},       {RGBA16F, GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT},
        {RGB32F, GL_RGB32F_ARB, GL_RGB, GL_FLOAT},       {RGBA32F, GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<GLTexture> t(GLTexture::create(c.code, 8, 4, 1, GL_TEXTURE_2D, nullptr));
        EXPECT_EQ(t->internalFormat, c.internalFormat);
        EXPECT_EQ(t->format, c.format);
        EXPECT_EQ(t->type, c.type);
        glBindTexture(GL_TEXTURE_2D, t->id);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.internalFormat));
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 8);
        glBindTexture(GL_TEXTURE_2D, 0);
        t->release();
        EXPECT_NO_GL_ERROR();
    }

    // A depth of 3 differs from the width and height of 4, so mixed-up size arguments would show.
    std::unique_ptr<GLTexture> volume(GLTexture::create(RGBA8, 4, 4, 3, GL_TEXTURE_3D, nullptr));
    glBindTexture(GL_TEXTURE_3D, volume->id);
    EXPECT_EQ(levelParameter(GL_TEXTURE_3D, GL_TEXTURE_DEPTH), 3);
    glBindTexture(GL_TEXTURE_3D, 0);

    // An unknown code records no formats and uploads nothing.
    std::unique_ptr<GLTexture> unknown(GLTexture::create(8, 4, 4, 1, GL_TEXTURE_2D, nullptr));
    EXPECT_EQ(unknown->internalFormat, 0u);
    glBindTexture(GL_TEXTURE_2D, unknown->id);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, ClampToEdgeKeepsFilters)
{
    ILImage image = makeImage(1, 1, 4, {1, 2, 3, 4});
    std::unique_ptr<GLTexture> t(createTextureFromImage(&image));
    EXPECT_EQ(t->internalFormat, static_cast<GLenum>(GL_RGBA8));
    // Only the wrap mode may change: the filters and the texel are read back afterwards to show
    // that the rest of the texture survived.
    setClampToEdge(t.get());
    EXPECT_EQ(t->wrap, static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    glBindTexture(GL_TEXTURE_2D, t->id);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        EXPECT_EQ(texParameter(GL_TEXTURE_2D, wrap), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    expectTexel(firstTexel(GL_TEXTURE_2D, 1, 1), {1, 2, 3, 4}, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The image stays the caller's, unchanged.
    EXPECT_EQ(image.data, (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST_F(TextureTest, FramebufferWithDepthBuffer)
{
    // An extension function that has to be looked up at run time; wglGetProcAddress needs a
    // current context for that.
    auto glGetRenderbufferParameterivEXT = reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC>(
        win32::wglGetProcAddress("glGetRenderbufferParameterivEXT"));
    ASSERT_NE(glGetRenderbufferParameterivEXT, nullptr);

    GLFBO fbo(64);
    EXPECT_NE(fbo.framebuffer, 0u);
    EXPECT_EQ(fbo.width, 64);
    EXPECT_EQ(fbo.height, 64);
    fbo.createDepthBuffer();
    GLint value = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &value);
    // createDepthBuffer() must leave the default framebuffer bound, but its renderbuffer stays
    // bound. The size and format queries below depend on that, as they ask about the current
    // renderbuffer.
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &value);
    EXPECT_EQ(value, static_cast<GLint>(fbo.depthBuffer));
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &value);
    EXPECT_EQ(value, 64);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &value);
    EXPECT_EQ(value, 64);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &value);
    EXPECT_EQ(value, GL_DEPTH_COMPONENT24);

    // Render into a colour texture of our own and read the result back.
    std::unique_ptr<GLTexture> colour(GLTexture::create(RGBA8, 64, 64, 1, GL_TEXTURE_2D, nullptr));
    // The texture must be assigned before set(), after which the framebuffer is expected to be
    // bound, complete and covered by the viewport.
    fbo.colorTexture = colour->id;
    fbo.set();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &value);
    EXPECT_EQ(value, static_cast<GLint>(fbo.framebuffer));
    EXPECT_EQ(ext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 64);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Reads from the framebuffer that set() bound, so the green pixel proves that the clear
    // reached the colour texture's framebuffer and not the window.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    // Goes back to the default framebuffer, so that later drawing does not land in this one.
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(QELTest::readFile(kLogFileName).find("GLFBO::set() error"), std::string::npos);
}

TEST_F(TextureTest, FramebufferWithoutAttachmentsStillSetsViewport)
{
    GLFBO fbo(32);
    // A framebuffer without any attachment is not complete, yet set() must still return and apply
    // its size to the viewport. The depth buffer name stays 0 because createDepthBuffer() was
    // never called.
    fbo.set();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 32);
    EXPECT_EQ(fbo.depthBuffer, 0u);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

TEST_F(TextureTest, DrawQuadMapsCornersToTextureCoordinates)
{
    // A 2 x 2 texture of four colours drawn over a 2 x 2 viewport with
    // t running from 1 at the bottom to 0 at the top shows it upside down.
    ILImage image = makeImage(2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    std::unique_ptr<GLTexture> t(createTextureFromImage(&image));
    glBindTexture(GL_TEXTURE_2D, t->id);
    // Nearest filtering gives every pixel exactly one texel, without blending or mipmaps, so the
    // comparison below can be exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // With both matrices at identity the corners -1 and 1 are the edges of the viewport, and the
    // quad covers its four pixels exactly.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 2, 2);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The corner (-1, -1) gets texture coordinate (0, 1) and the corner (1, 1) gets (1, 0).
    drawQuad(-1, -1, 1, 1, 0, 1, 1, 0);
    unsigned char pixels[16] = {};
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // glReadPixels starts at the bottom row, so row y shows texel row 1 - y. Pixel (0, 0) is
    // compared with the bytes from index 8 on, the blue texel 0, 0, 255, 255.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(pixels[(y * 2 + x) * 4 + c], image.data[((1 - y) * 2 + x) * 4 + c])
                    << "pixel " << x << "," << y;
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, MatrixReadBack)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const Mat4 mv = currentModelviewMatrix();
    // Matrices are stored by columns, so the translation sits in elements 12 to 14 and the x scale
    // in element 0.
    EXPECT_FLOAT_EQ(mv[12], 1);
    EXPECT_FLOAT_EQ(mv[14], 3);
    EXPECT_FLOAT_EQ(currentProjectionMatrix()[0], 2);
    // Projection times modelview: the translation is scaled too.
    const Mat4 mvp = currentMvpMatrix();
    // The scale by 2 turns the translation (1, 2, 3) into (2, 4, 6). Multiplied in the other
    // order, the product would keep 1, 2, 3.
    EXPECT_FLOAT_EQ(mvp[12], 2);
    EXPECT_FLOAT_EQ(mvp[13], 4);
    EXPECT_FLOAT_EQ(mvp[14], 6);
    EXPECT_FLOAT_EQ(mvp[15], 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // With the projection back at identity the product is the modelview matrix alone, so the x
    // translation is 1 again. This also shows that the product is read afresh on each call.
    EXPECT_FLOAT_EQ(currentMvpMatrix()[12], 1);
}

// The ".qmtr" material reader on the real driver: every shader and texture a
// line names is fetched through the resource cache, compiled and uploaded,
// and every pass read is then bound and unbound once. Needs a display (run
// under Xvfb); the engine starts once, in a scratch directory with a few
// small shaders and images that the seeds and the dictionary name.
#include "core/engine.h"
#include "scene/material.h"
#include "support/fuzz_support.h"

#include <cstdlib>
#include <unistd.h>

using namespace QELEngine;

namespace {

// A 24-bit BMP of `width` x `height` pixels of one colour.
std::string bmp(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    const int dataBytes = rowBytes * height;
    std::string file(54 + dataBytes, '\0');
    auto put = [&file](int at, int value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, 54 + dataBytes, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, dataBytes, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int at = 54 + y * rowBytes + x * 3;
            file[at] = static_cast<char>(b);
            file[at + 1] = static_cast<char>(g);
            file[at + 2] = static_cast<char>(r);
        }
    return file;
}

const char* const kShader = "[GLSL_VERTEX_SHADER]\n"
                            "void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }\n"
                            "[GLSL_FRAGMENT_SHADER]\n"
                            "uniform sampler2D diffuse;\nuniform samplerCube sky;\nuniform float f;\n"
                            "uniform vec2 v2;\nuniform vec3 v3;\nuniform vec4 v4;\nuniform mat4 m;\n"
                            "void main() { gl_FragColor = texture2D(diffuse, gl_TexCoord[0].xy) + textureCube(sky, v3)"
                            " + vec4(f, v2, 1.0) + v4 + m[0]; }\n";

void writeContent()
{
    QELFuzz::writeFile("qel_conf.txt", "window_width = 64\nwindow_height = 64\nwindow_bpp = 32\n"
                                       "window_zdepth = 24\nlight_shadowtype = 1\nlight_specular = 1\n");
    // Decode failures are logged as the run goes on: keep millions of them
    // off the disk.
    symlink("/dev/null", "qel_log.txt");
    QELFuzz::writeFile("data/shaders/lit.glsl", kShader);
    QELFuzz::writeFile("data/shaders/fragment_only.glsl", "[GLSL_FRAGMENT_SHADER]\n"
                                                          "void main() { gl_FragColor = vec4(1.0); }\n");
    QELFuzz::writeFile("data/shaders/broken.glsl", "[GLSL_VERTEX_SHADER]\nvoid main() { undeclared = 1; }\n");
    QELFuzz::writeFile("data/textures/red.bmp", bmp(2, 2, 255, 0, 0));
    QELFuzz::writeFile("data/textures/height.bmp", bmp(4, 4, 90, 90, 90));
    QELFuzz::writeFile("data/textures/not_an_image.png", "plain text\n");
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
        QELFuzz::writeFile(std::string("data/textures/sky_") + face + ".bmp", bmp(2, 2, 0, 0, 255));
    // One face of another size: the cube loader refuses the set.
    for (const char* face : {"px", "nx", "py", "ny", "pz"})
        QELFuzz::writeFile(std::string("data/textures/odd_") + face + ".bmp", bmp(2, 2, 0, 255, 0));
    QELFuzz::writeFile("data/textures/odd_nz.bmp", bmp(4, 4, 0, 255, 0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("ALSOFT_DRIVERS", "null", 0); // no sound card where fuzzers run
    QELFuzz::enterScratchDirectory("fuzz_material");
    writeContent();
    Engine::create(); // window, GL context, image system and cache; fatal without a display
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QELFuzz::InputStream input(data, size);
    Material material;
    if (!QELFuzz::survivesFatalErrors([&] { material.read(input.get(), "data/materials/fuzz.qmtr"); }))
        return 0;
    // A file that reads without an error has at least one whole pass.
    if (material.passes.empty())
        std::abort();
    for (const MaterialPass& pass : material.passes) {
        material.bindPass(pass.name);
        material.unbindPass();
    }
    return 0;
}

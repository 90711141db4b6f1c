#pragma once
// Helpers for the tests of images, shaders, models, materials and the cache.
#include <string>

namespace QELTest {

// startEngine(extraConfig), then the image system and the resource cache, as
// the engine's start-up creates them.
void startContentEngine(const std::string& extraConfig = "");

// Writes an image file with ImageMagick: `spec` is what convert takes before
// the output name, e.g. "-size 4x2 xc:red"; `path` may carry a format
// prefix such as "BMP3:". Parent directories are created. Fails the test
// when convert fails.
void makeImage(const std::string& spec, const std::string& path);

// The GL error left behind, as text ("" when there is none).
std::string glErrorText();

} // namespace QELTest

// Every GL test ends with no error left behind.
#define EXPECT_NO_GL_ERROR() EXPECT_EQ(QELTest::glErrorText(), "")

#pragma once
// Helpers for the tests of images, shaders, models, materials and the cache.
#include "gl/gl.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace QELTest {

// startEngine(extraConfig), then the image system and the resource cache, as
// the engine's start-up creates them.
void startContentEngine(const std::string& extraConfig = "");

// Writes an image file with ImageMagick: `arguments` is what convert takes before
// the output name, e.g. "-size 4x2 xc:red"; `path` may carry a format
// prefix such as "BMP3:". Parent directories are created. Fails the test
// when convert fails.
void makeImage(const std::string& arguments, const std::string& path);

// The GL error left behind, as text ("" when there is none).
std::string glErrorText();

// The source text the driver holds for a shader object.
std::string shaderSource(GLhandleARB shader);

// A test on the real driver in a fresh working directory: skipped without a
// display, started engine with image system and cache, and no GL error may
// be left behind at the end.
class ContentTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Extra configuration lines for the engine start.
    virtual std::string extraConfig() const { return ""; }

    TempDir dir;
};

} // namespace QELTest

// Every GL test ends with no error left behind.
#define EXPECT_NO_GL_ERROR() EXPECT_EQ(QELTest::glErrorText(), "")

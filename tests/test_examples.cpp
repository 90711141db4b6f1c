// The example programs (examples/), each run as a user runs it: from a
// working directory with its data, on the test display, driven through
// xdotool, and judged by what it shows and what it writes to its log.
#include "core/log.h"
#include "support/demo_support.h"
#include "support/sound_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace QELTest;

namespace {

constexpr int kWidth = 400, kHeight = 300;

// A run of examples/NAME with its built data, in a window of 400 x 300
// unless said otherwise.
DemoRun::Options example(const std::string& name, const std::vector<std::string>& settings = {},
                         int width = kWidth, int height = kHeight)
{
    // Sound to OpenAL Soft's null backend, as on a machine without a sound
    // card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    DemoRun::Options options;
    // Built with the sanitizers, every example ends with two 56-byte blocks
    // calloc'ed by a system library (no frame of ours on their stacks) that
    // the demo does not leave: the leak check is left to the demo's tests.
    options.checkLeaks = false;
    options.program = std::string(QEL_EXAMPLES_DIR) + "/" + name + "/" + name;
    options.data = std::string(QEL_EXAMPLES_DIR) + "/" + name + "/data";
    options.width = width;
    options.height = height;
    options.settings = settings;
    return options;
}

// The log lines that begin with `prefix`.
std::vector<std::string> linesOf(const DemoRun& run, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : run.log())
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// Waits until the log holds more than `already` lines beginning with
// `prefix`, and gives the last of them.
testing::AssertionResult waitForLine(const DemoRun& run, const std::string& prefix, size_t already,
                                     std::string& line, int seconds = 30)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> found = linesOf(run, prefix);
        if (found.size() > already) {
            line = found.back();
            return testing::AssertionSuccess();
        }
        if (!run.running())
            return testing::AssertionFailure() << "the example ended before logging '" << prefix << "'";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return testing::AssertionFailure() << "no log line '" << prefix << "' within " << seconds << " s";
}

// The number after `key` in a log line.
float numberAfter(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? NAN : std::strtof(line.c_str() + at + key.size(), nullptr);
}

// Escape ends every example in order: exit code 0, the log closed by the
// engine's shut-down block.
void endWithEscape(DemoRun& run)
{
    xdotool("keydown Escape");
    const ProcessResult result = run.finish(30);
    xdotool("keyup Escape");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> log = run.log();
    while (!log.empty() && log.back().empty())
        log.pop_back();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Engine::destroy()", "{", "}"}));
}

// Share of a rectangle's pixels for which `test(r, g, b)` holds.
template <typename Test>
double shareWhere(const Image& image, const Rect& r, Test test)
{
    int n = 0, hits = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const unsigned char* p = image.at(x, y);
            hits += test(p[0], p[1], p[2]);
            ++n;
        }
    return n ? static_cast<double>(hits) / n : 0;
}

const Rect kWhole{0, 0, kWidth, kHeight};

// Share of the pixels that `after` shows brighter than `before` by more
// than `by` (images of one size).
double brighterShare(const Image& before, const Image& after, float by)
{
    int hits = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            hits += after.brightness(x, y) > before.brightness(x, y) + by;
    return static_cast<double>(hits) / (before.width * before.height);
}

void saveOnFailure(const Image& image, const std::string& name)
{
    if (testing::Test::HasFailure())
        savePng(image, std::string(testing::TempDir()) + "/" + name + ".png");
}

} // namespace

// The ball is lit from the light's side and shadowed on the other; W and
// the mouse move the free camera; given a frame count, the program ends by
// itself and saves its last frame.
TEST(Examples, HelloShowsALitBallAndTheCameraFlies)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun run(example("hello"));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitFrames(3));
    const Image first = run.capture();
    // The ball fills the middle; the light is up and to the right.
    const float lit = first.meanBrightness(214, 118, 4), dark = first.meanBrightness(182, 150, 4);
    EXPECT_GT(lit, dark + 60) << "lit side " << lit << ", far side " << dark;
    EXPECT_GT(lit, 150);
    ASSERT_TRUE(run.waitFrames(2));
    EXPECT_LT(differingShare(first, run.capture(), 8), 0.01) << "nothing moves without input";

    // The camera rides a physics body driven in real time, so how far a
    // number of frames carries it depends on how fast the machine draws:
    // W is held until the view has changed, within a bound of frames.
    xdotool("keydown w");
    double moved = 0;
    for (int frames = 0; frames < 150 && moved <= 0.2; frames += 5) {
        if (!run.waitFrames(5))
            break;
        moved = differingShare(first, run.capture(), 30);
    }
    xdotool("keyup w");
    ASSERT_TRUE(run.waitFrames(2));
    const Image closer = run.capture();
    EXPECT_GT(moved, 0.2) << "W flies along the view";

    int x, y;
    run.pointer(x, y);
    ASSERT_TRUE(run.movePointer(x + 120, y));
    ASSERT_TRUE(run.waitFrames(2));
    EXPECT_GT(differingShare(closer, run.capture(), 30), 0.3) << "the mouse turns the view";
    saveOnFailure(closer, "hello");
    endWithEscape(run);

    DemoRun counted(example("hello"));
    std::vector<std::string> environment;
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    Process process({std::string(QEL_EXAMPLES_DIR) + "/hello/hello", "5"}, counted.directory().path(), environment);
    const ProcessResult result = process.wait(60);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> saved = linesOf(counted, "Screenshot saved: ");
    ASSERT_EQ(saved.size(), 1u);
    const Image last = loadPng(counted.directory().path() + "/" + saved[0].substr(18));
    EXPECT_EQ(last.width, kWidth);
    EXPECT_GT(last.meanBrightness(214, 118, 4), 150) << "the saved frame shows the lit ball";
}

namespace {

// A stand-in for the materials example's shader: magenta with the
// SPECULAR define of the prelude, green without.
const char* const kMarkerShader = R"([GLSL_VERTEX_SHADER]
void main() { gl_Position = ftransform(); }
[GLSL_FRAGMENT_SHADER]
void main()
{
#ifdef SPECULAR
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
#else
    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);
#endif
}
)";

bool magenta(int r, int g, int b)
{
    return r > 240 && b > 240 && g < 170;
}

bool green(int r, int g, int b)
{
    return g > 240 && r < 170 && b < 170;
}

} // namespace

// R builds the shaders again from their files, H with the highlights
// switched, which the prelude tells the shader.
TEST(Examples, MaterialsRebuildsItsShaderFromTheFileWithThePrelude)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun run(example("materials", {"light_specular = 1"}));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitFrames(3));
    const Image before = run.capture();
    EXPECT_LT(shareWhere(before, kWhole, magenta), 0.001);
    // The material's light pass adds the glow's blue on the wood.
    EXPECT_GT(shareWhere(before, kWhole, [](int r, int g, int b) { return b > r + 40 && b > 120; }), 0.002);

    const fs::path shader = fs::path(run.directory().path()) / "data/shaders/glazed.glsl";
    fs::remove(shader);
    run.directory().write("data/shaders/glazed.glsl", kMarkerShader);
    ASSERT_TRUE(run.waitFrames(2));
    EXPECT_LT(shareWhere(run.capture(), kWhole, magenta), 0.001) << "the file is read only when asked";

    std::string line;
    ASSERT_TRUE(run.holdKey("r"));
    ASSERT_TRUE(waitForLine(run, "materials: shaders rebuilt", 0, line));
    EXPECT_NE(line.find("#define SPECULAR"), std::string::npos) << line;
    const Image rebuilt = run.capture();
    EXPECT_GT(shareWhere(rebuilt, kWhole, magenta), 0.05);

    ASSERT_TRUE(run.holdKey("h"));
    ASSERT_TRUE(waitForLine(run, "materials: shaders rebuilt", 1, line));
    EXPECT_EQ(line.find("SPECULAR"), std::string::npos) << line;
    const Image plain = run.capture();
    EXPECT_LT(shareWhere(plain, kWhole, magenta), 0.001);
    EXPECT_GT(shareWhere(plain, kWhole, green), 0.05);
    saveOnFailure(rebuilt, "materials");
    endWithEscape(run);
}

// The spot light's cone lies on the floor, bounded, and goes with the
// light; shadows inside it go with the shadow type; a new map size remakes
// the lights and they still draw.
TEST(Examples, LightsPutTheSpotConeOnTheFloorAndSwitchShadows)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun run(example("lights", {"light_shadowtype = 1", "light_shadowsize = 256"}));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitFrames(2));
    const Image all = run.capture();
    // Point light and directional light off, the motion stopped.
    ASSERT_TRUE(run.holdKey("1"));
    ASSERT_TRUE(run.holdKey("3"));
    ASSERT_TRUE(run.holdKey("space"));
    ASSERT_TRUE(run.waitFrames(2));
    const Image spot = run.capture();
    EXPECT_GT(all.meanBrightness(kWhole), spot.meanBrightness(kWhole) + 3) << "two lights fewer";

    // The cone: what the spot light alone adds (seen by switching it off)
    // is a patch of the floor, well inside the picture.
    ASSERT_TRUE(run.holdKey("2"));
    ASSERT_TRUE(run.waitFrames(2));
    const Image dark = run.capture();
    int lit = 0, left = kWidth, right = 0, top = kHeight, bottom = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (spot.brightness(x, y) > dark.brightness(x, y) + 40) {
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(lit, kWidth * kHeight / 60);
    EXPECT_LT(lit, kWidth * kHeight / 3);
    EXPECT_GT(left, 40);
    EXPECT_LT(right, kWidth - 40);
    EXPECT_GT(top, kHeight / 4) << "below the horizon";
    EXPECT_LT(bottom, kHeight - 30);
    EXPECT_LT(brighterShare(spot, dark, 10), 0.001) << "nothing else changed";
    ASSERT_TRUE(run.holdKey("2"));

    // T: shadow maps (1) -> 2 x 2 -> 3 x 3 -> none (0). Without shadows the
    // bodies' shadows in the cone are lit too.
    std::string line;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(run.holdKey("t"));
        ASSERT_TRUE(waitForLine(run, "lights: shadow type", i, line));
    }
    EXPECT_EQ(numberAfter(line, "shadow type "), 0) << line;
    ASSERT_TRUE(run.waitFrames(2));
    const Image unshadowed = run.capture();
    EXPECT_GT(brighterShare(spot, unshadowed, 30), 0.003) << "the bodies' shadows in the cone";
    EXPECT_LT(brighterShare(unshadowed, spot, 30), 0.001) << "without shadows nothing is darker";
    ASSERT_TRUE(run.holdKey("t"));
    ASSERT_TRUE(waitForLine(run, "lights: shadow type", 3, line));

    // Z: maps of 512 texels, new lights in the same places.
    ASSERT_TRUE(run.holdKey("z"));
    ASSERT_TRUE(waitForLine(run, "lights: shadow maps of", 0, line));
    EXPECT_EQ(numberAfter(line, "maps of "), 512) << line;
    ASSERT_TRUE(run.waitFrames(2));
    const Image remade = run.capture();
    EXPECT_LT(differingShare(spot, remade, 40), 0.03) << "the same cone and shadows at another map size";
    saveOnFailure(spot, "lights");
    endWithEscape(run);
}

// The stack settles, a click throws a ball that knocks it about with
// sound, and gravity turned upside down lifts the boxes.
TEST(Examples, PhysicsThrowsABallIntoTheStackAndFlipsGravity)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun::Options options = example("physics");
    options.soundFile = "sound.wav";
    DemoRun run(options);
    ASSERT_TRUE(run.start());
    std::string line;
    ASSERT_TRUE(waitForLine(run, "physics: the boxes are at rest", 0, line));
    const float standing = numberAfter(line, "mean height ");
    EXPECT_NEAR(standing, 15, 0.5) << "four rows of 10-unit boxes: " << line;
    const Image stack = run.capture();

    ASSERT_TRUE(run.pressButton());
    ASSERT_TRUE(run.releaseButton());
    ASSERT_TRUE(waitForLine(run, "physics: threw a ball", 0, line));
    ASSERT_TRUE(waitForLine(run, "physics: the boxes are moving", 0, line, 10));
    ASSERT_TRUE(waitForLine(run, "physics: the boxes are at rest", 1, line));
    const float knocked = numberAfter(line, "mean height ");
    EXPECT_LT(knocked, standing - 0.5) << "the ball knocked boxes off the stack: " << line;
    EXPECT_GT(differingShare(stack, run.capture(), 40), 0.05);

    ASSERT_TRUE(run.holdKey("g"));
    ASSERT_TRUE(waitForLine(run, "physics: gravity", 0, line));
    EXPECT_GT(numberAfter(line, "gravity "), 9) << line;
    const float before = numberAfter(line, "mean height ");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(run.holdKey("g"));
    ASSERT_TRUE(waitForLine(run, "physics: gravity", 1, line));
    EXPECT_LT(numberAfter(line, "gravity "), -9) << line;
    EXPECT_GT(numberAfter(line, "mean height "), before + 2) << "the boxes rose: " << line;
    saveOnFailure(stack, "physics");
    endWithEscape(run);

    // Impacts were heard after the throw.
    Sound sound;
    std::string error;
    ASSERT_TRUE(readWav(run.directory().path() + "/sound.wav", sound, error)) << error;
    float loudest = 0;
    for (float s : sound.samples)
        loudest = std::max(loudest, std::abs(s));
    EXPECT_GT(loudest, 0.005f);
}

// Each widget's callback runs when it is clicked, and what it changes
// shows; the window follows the pointer while the button is held on it.
TEST(Examples, GuiRunsTheWidgetsCallbacksAndDragsItsWindow)
{
    QEL_REQUIRE_DISPLAY();
    // GUI sizes are in pixels: a larger window leaves the torus in view.
    DemoRun run(example("gui", {}, 640, 480));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitFrames(2));
    std::string line;
    // The torus stands right of the GUI's window.
    const Rect torus{405, 180, 90, 100};

    ASSERT_TRUE(run.click(47, 77)); // "spin"
    ASSERT_TRUE(waitForLine(run, "gui: spin", 0, line));
    EXPECT_EQ(line, "gui: spin off");
    ASSERT_TRUE(run.waitFrames(2));
    const Image still = run.capture();
    ASSERT_TRUE(run.waitFrames(3));
    EXPECT_LT(differingShare(still.crop(torus), run.capture().crop(torus), 8), 0.01) << "the torus stopped";

    ASSERT_TRUE(run.click(207, 107)); // "marble"
    ASSERT_TRUE(waitForLine(run, "gui: material", 0, line));
    EXPECT_EQ(line, "gui: material marble.qmtr");
    ASSERT_TRUE(run.waitFrames(2));
    const Image marble = run.capture();
    // Wood is brown; marble is grey.
    const float woodWarmth = still.meanChannel(torus, 0) - still.meanChannel(torus, 2);
    const float marbleWarmth = marble.meanChannel(torus, 0) - marble.meanChannel(torus, 2);
    EXPECT_LT(marbleWarmth, woodWarmth - 10);

    ASSERT_TRUE(run.click(47, 107)); // "bright light"
    ASSERT_TRUE(waitForLine(run, "gui: light", 0, line));
    EXPECT_EQ(line, "gui: light dim");
    ASSERT_TRUE(run.waitFrames(2));
    EXPECT_LT(run.capture().meanBrightness(torus), marble.meanBrightness(torus) - 15);

    for (int clicks = 1; clicks <= 2; ++clicks) {
        ASSERT_TRUE(run.click(95, 187)); // "Reset"
        ASSERT_TRUE(waitForLine(run, "gui: reset clicked", clicks - 1, line));
        EXPECT_EQ(line, "gui: reset clicked " + std::to_string(clicks) + " times");
    }

    // Held on an empty part of the window and moved in steps, the pointer
    // takes the window 60 pixels right and 40 down.
    const Image placed = run.capture();
    ASSERT_TRUE(run.movePointer(290, 40));
    ASSERT_TRUE(run.pressButton());
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(run.movePointer(290 + 15 * step, 40 + 10 * step));
    ASSERT_TRUE(run.releaseButton());
    ASSERT_TRUE(run.waitFrames(2));
    const Image dragged = run.capture();
    const Rect title{30, 25, 200, 20};
    EXPECT_LT(differingShare(placed.crop(title), dragged.crop(Rect{90, 65, 200, 20}), 24), 0.05)
        << "the window's title bar moved with the pointer";
    EXPECT_GT(differingShare(placed.crop(title), dragged.crop(title), 24), 0.3);
    EXPECT_EQ(linesOf(run, "gui: ").size(), 5u) << "the drag ran no callback";
    saveOnFailure(dragged, "gui");
    endWithEscape(run);
}

// Bodies dropped into the pool float at the surface; smoke rises from the
// chimneys; B takes the lamp's glow away and F lays the wireframe over the
// scene.
TEST(Examples, EffectsFloatTheBodiesWithSmokeBloomAndWireframe)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun run(example("effects", {"light_shadowtype = 1"}));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitFrames(2));
    const auto start = std::chrono::steady_clock::now();

    // Smoke: the sky above the chimneys changes from frame to frame and is
    // lighter than the sky beside it.
    const Rect smoke{120, 0, 40, 40}, sky{10, 0, 40, 40};
    // Smoke moves in real time: the two pictures are at least a quarter
    // of a second apart however fast the frames come.
    const Image a = run.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(run.waitFrames(4));
    const Image b = run.capture();
    EXPECT_GT(differingShare(a.crop(smoke), b.crop(smoke), 10), 0.05);
    EXPECT_LT(differingShare(a.crop(sky), b.crop(sky), 10), 0.01);
    EXPECT_GT(b.meanBrightness(smoke), b.meanBrightness(sky) + 20);

    std::string line;
    ASSERT_TRUE(run.holdKey("b"));
    ASSERT_TRUE(waitForLine(run, "effects: bloom", 0, line));
    EXPECT_EQ(line, "effects: bloom off");
    ASSERT_TRUE(run.waitFrames(2));
    const Image plain = run.capture();
    // The glow spreads from the white-hot lamp into the sky around it.
    const Rect lamp{180, 44, 40, 40};
    EXPECT_GT(b.meanBrightness(lamp), plain.meanBrightness(lamp) + 3) << "the lamp's glow";

    auto white = [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; };
    ASSERT_TRUE(run.holdKey("f"));
    ASSERT_TRUE(waitForLine(run, "effects: wireframe", 0, line));
    EXPECT_EQ(line, "effects: wireframe on");
    ASSERT_TRUE(run.waitFrames(2));
    const Image wire = run.capture();
    const Rect pool{100, 150, 200, 100};
    EXPECT_GT(shareWhere(wire, pool, white), shareWhere(plain, pool, white) + 0.03);

    // Five seconds after the start the bodies float, their centres near
    // the surface: none on the pool's floor (20 below), none in the air.
    std::this_thread::sleep_until(start + std::chrono::seconds(5));
    saveOnFailure(wire, "effects");
    endWithEscape(run);
    const std::vector<std::string> heights = linesOf(run, "effects: a body at height ");
    ASSERT_EQ(heights.size(), 6u);
    for (const std::string& body : heights) {
        EXPECT_GT(numberAfter(body, "height "), -6) << body;
        EXPECT_LT(numberAfter(body, "height "), 3) << body;
    }
}

// The OBJ and glTF models, imported while building, load with the
// materials the importer wrote and show in their colours.
TEST(Examples, ImportShowsTheModelsBroughtInByQelImport)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun run(example("import"));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitFrames(3));
    EXPECT_EQ(linesOf(run, "import: "),
              (std::vector<std::string>{"import: arch subset 'sandstone' has 7 material passes",
                                        "import: arch subset 'terracotta' has 7 material passes",
                                        "import: crystal subset 'glass' has 7 material passes"}));
    const Image shown = run.capture();
    // The terracotta lintel across the top, the blue crystal in the middle,
    // the sandstone pillars' light brick on both sides of it.
    auto terracotta = [](int r, int g, int b) { return r > g + 50 && r > b + 70; };
    auto blue = [](int r, int g, int b) { return b > r + 60 && b > 120; };
    auto sandstone = [](int r, int g, int b) { return r > b + 15 && g > b && r > 120; };
    EXPECT_GT(shareWhere(shown, Rect{100, 40, 200, 40}, terracotta), 0.3);
    EXPECT_GT(shareWhere(shown, Rect{175, 100, 50, 70}, blue), 0.15);
    EXPECT_GT(shareWhere(shown, Rect{115, 90, 50, 80}, sandstone), 0.3);
    EXPECT_GT(shareWhere(shown, Rect{220, 90, 45, 80}, sandstone), 0.3);
    saveOnFailure(shown, "import");
    endWithEscape(run);
}

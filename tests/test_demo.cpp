// The demonstration end to end: the real qel program on the test display,
// driven through xdotool as a user drives it, judged by what its window
// shows, what it logs, what it plays and how it ends.
#include "core/log.h"
#include "demo/frame_rate.h"
#include "support/demo_support.h"
#include "support/sound_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace QELTest;

namespace {

// Names of the creation blocks in a log, in order: each is a line followed by "{".
std::vector<std::string> creationBlocks(const std::vector<std::string>& log)
{
    std::vector<std::string> blocks;
    for (size_t i = 0; i + 1 < log.size(); ++i)
        if (log[i + 1] == "{")
            blocks.push_back(log[i]);
    return blocks;
}

// The largest difference of a channel's mean between a region of `shown`
// and a region of `picture` stretched over it, over a grid of blocks: small
// when the picture is drawn there. Regions are fractions of each image.
float pictureDifference(const Image& shown, const Image& picture, float x0, float y0, float x1, float y1,
                        float px0 = 0, float py0 = 0, float px1 = 1, float py1 = 1)
{
    const int blocksX = 6, blocksY = 3;
    float worst = 0;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx) {
            auto block = [&](const Image& image, float fx0, float fy0, float fx1, float fy1) {
                const float w = (fx1 - fx0) / blocksX, h = (fy1 - fy0) / blocksY;
                // One pixel in from each side: edges blend with their neighbours.
                const int left = static_cast<int>((fx0 + bx * w) * image.width) + 1;
                const int top = static_cast<int>((fy0 + by * h) * image.height) + 1;
                const int right = static_cast<int>((fx0 + (bx + 1) * w) * image.width) - 1;
                const int bottom = static_cast<int>((fy0 + (by + 1) * h) * image.height) - 1;
                return Rect{left, top, right - left, bottom - top};
            };
            const Rect a = block(shown, x0, y0, x1, y1), b = block(picture, px0, py0, px1, py1);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(shown.meanChannel(a, c) - picture.meanChannel(b, c)));
        }
    return worst;
}

std::string logText(const DemoRun& demo)
{
    std::string text;
    for (const std::string& line : demo.log())
        text += line + "\n";
    return text;
}

} // namespace

// The set-up is held where it opens the level's model, until the test lets
// it go on: the window must show the loading screen then, before any frame
// of the main loop.
TEST(Demo, ShowsTheLoadingScreenThenRunsFrames)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun::Options options;
    options.width = 480;
    options.height = 360;
    options.holdOpen = "data/meshes/sponza.qmdl";
    DemoRun demo(options);
    ASSERT_TRUE(demo.start());
    ASSERT_TRUE(demo.waitUntilHeld()) << "the demo never started loading the level";

    const Image loading = demo.capture();
    ASSERT_EQ(loading.width, 480);
    ASSERT_EQ(loading.height, 360);
    const std::string logos = std::string(QEL_SOURCE_DIR) + "/data/textures/logos/";
    struct Place {
        const char* picture;
        float x0, y0, x1, y1;
    } const places[] = {
        {"qelLogo.jpg", 0, 0, 0.3f, 0.1f},     {"glLogo.jpg", 0.15f, 0.9f, 0.3f, 1},
        {"alLogo.jpg", 0.3f, 0.9f, 0.45f, 1},  {"ilLogo.jpg", 0.45f, 0.9f, 0.6f, 1},
        {"newtonLogo.jpg", 0.6f, 0.9f, 0.8f, 1},
    };
    for (const Place& p : places)
        EXPECT_LT(pictureDifference(loading, loadPng(logos + p.picture), p.x0, p.y0, p.x1, p.y1), 20) << p.picture;
    // Between the logos, the background fills the window.
    EXPECT_LT(pictureDifference(loading, loadPng(logos + "background.jpg"), 0.3f, 0.15f, 0.95f, 0.85f, 0.3f, 0.15f,
                                0.95f, 0.85f),
              20);

    // Every system exists by now, each with its block, in the order of creation.
    const std::vector<std::string> expected = {"WindowSystem::create()", "GLSystem::create()",
                                               "ALSystem::create()",     "ILSystem::create()",
                                               "PhysSystem::create()",   "GUISystem::create()"};
    const std::vector<std::string> log = demo.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "QEL engine 0.2.8");
    EXPECT_EQ(log[1], "");
    EXPECT_EQ(creationBlocks(log), expected) << logText(demo);

    // Let the set-up go on.
    demo.release();

    ASSERT_TRUE(demo.waitUntilRunning());
    const int rate = readFrameRateLabel(demo.capture());
    EXPECT_GE(rate, 1);
    EXPECT_LE(rate, 1000);
    EXPECT_EQ(creationBlocks(demo.log()), expected) << "nothing else is created with a block";

    // F12: the finished frame, GUI included, at the window's size.
    std::string name;
    ASSERT_TRUE(demo.screenshot(name));
    EXPECT_EQ(name.rfind("screenshot_", 0), 0u) << name;
    const Image saved = loadPng(demo.directory().path() + "/" + name);
    EXPECT_EQ(saved.width, 480);
    EXPECT_EQ(saved.height, 360);
    EXPECT_GT(readFrameRateLabel(saved), 0) << "the label is drawn into the screenshot";
    // The same scene as the window shows (a few frames later, so not to the pixel).
    EXPECT_LT(differingShare(saved, demo.capture(), 48), 0.25);
    EXPECT_GT(pictureDifference(saved, loading, 0, 0, 1, 1), 20) << "not the loading screen";
}

namespace {

// The settings window's place and size in the demo's window.
const Rect kSettings{500, 300, 400, 300};

// Share of the pixels of `r` in which `shown` is `under` with the settings
// window's skin drawn over it at the GUI's 80 % opacity.
double skinShare(const Image& shown, const Image& under, const Rect& r)
{
    static const std::string skin = std::string(QEL_SOURCE_DIR) + "/data/textures/gui/window.png";
    static const Image colour = loadPng(skin), coverage = loadCoverage(skin);
    int fitting = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            // The skin is stretched over the window's 400 x 300.
            const int u = (x - kSettings.x) * colour.width / kSettings.width;
            const int v = (y - kSettings.y) * colour.height / kSettings.height;
            const float alpha = 0.8f * coverage.at(u, v)[0] / 255.0f;
            bool fits = true;
            for (int c = 0; c < 3; ++c) {
                const float expected = 0.8f * colour.at(u, v)[c] + (1 - alpha) * under.at(x, y)[c];
                fits = fits && std::abs(expected - shown.at(x, y)[c]) <= 24;
            }
            fitting += fits;
        }
    return static_cast<double>(fitting) / (r.width * r.height);
}

// The upper part of the view, above the water and the settings window and
// below the frame-rate label: walls and arcades that stand still.
const Rect kStillPart{0, 60, 900, 220};

} // namespace

TEST(Demo, EscapeSwitchesBetweenTheSettingsWindowAndMouseLook)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun demo;
    ASSERT_TRUE(demo.start());
    ASSERT_TRUE(demo.waitUntilRunning());

    // Mouse-look at start: no cursor, and the settings window is hidden.
    EXPECT_FALSE(cursorShown());
    const Image look = demo.capture();

    ASSERT_TRUE(demo.holdKey("Escape"));
    const Image settings = demo.capture();
    EXPECT_TRUE(cursorShown());
    // The skin covers exactly (500, 300) to (900, 600): most of it shows
    // the skin over the scene (the rest is text and boxes), and so do its
    // left and top borders, which would show the scene or the skin's
    // inside were the window a pixel off.
    EXPECT_GT(skinShare(settings, look, kSettings), 0.8);
    EXPECT_GT(differingShare(settings.crop(kSettings), look.crop(kSettings), 32), 0.3);
    EXPECT_GT(skinShare(settings, look, {kSettings.x, kSettings.y, 3, 300}), 0.8) << "its left border";
    EXPECT_GT(skinShare(settings, look, {kSettings.x, kSettings.y, 400, 3}), 0.8) << "its top border";

    // The pointer is free: it stays where it is put (and the view, checked
    // below, does not turn with it).
    ASSERT_TRUE(demo.movePointer(150, 120));
    int x, y;
    demo.pointer(x, y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 120);

    ASSERT_TRUE(demo.holdKey("Escape"));
    const Image back = demo.capture();
    EXPECT_FALSE(cursorShown());
    EXPECT_LT(differingShare(back.crop(kSettings), look.crop(kSettings), 32), 0.1) << "the settings window is hidden";
    // The view kept its heading over both switches: a turn of a degree
    // moves the walls by about ten pixels.
    EXPECT_LT(differingShare(back.crop(kStillPart), look.crop(kStillPart), 32), 0.05);

    // Captured again: every frame puts the pointer back to the centre.
    ASSERT_TRUE(demo.movePointer(470, 290));
    demo.pointer(x, y);
    EXPECT_EQ(x, 450);
    EXPECT_EQ(y, 300);
    EXPECT_GT(differingShare(demo.capture().crop(kStillPart), look.crop(kStillPart), 32), 0.2)
        << "a captured pointer's travel turns the view";
}

namespace {

// Turns the view with the captured pointer, which turns it by -0.4 degrees
// per pixel of travel: positive yaw turns left, positive pitch looks up. The
// pointer is put back to the centre every frame, so a long turn is made of
// moves that each stay inside the window.
testing::AssertionResult turn(DemoRun& demo, float yaw, float pitch, int width = 900, int height = 600)
{
    int dx = static_cast<int>(std::lround(-yaw / 0.4f)), dy = static_cast<int>(std::lround(-pitch / 0.4f));
    while (dx != 0 || dy != 0) {
        const int stepX = std::max(-width / 4, std::min(width / 4, dx));
        const int stepY = std::max(-height / 4, std::min(height / 4, dy));
        const testing::AssertionResult moved = demo.movePointer(width / 2 + stepX, height / 2 + stepY);
        if (!moved)
            return moved;
        dx -= stepX;
        dy -= stepY;
    }
    return testing::AssertionSuccess();
}

// The arcades at the left and right edges of the view from the far end:
// near the camera, below the smoke, beside the basin where the bodies
// float and clear of the settings window.
const Rect kLeftArcade{0, 120, 200, 300};
const Rect kRightArcade{700, 120, 200, 170};

// Turns round and backs away from the bodies to the far end of the court,
// where the camera stops against the end wall, looking back over the whole
// court. Most tests look from there: falling and floating bodies knock the
// camera about when it stays among them.
testing::AssertionResult goToFarEnd(DemoRun& demo)
{
    testing::AssertionResult done = turn(demo, 180, 0);
    if (!done)
        return done;
    // The camera flies 24 units a second and the wall is 110 away: it is
    // there after 5 s, sooner when the arcades beside it stand still. A
    // loaded machine takes longer: frames over a quarter of a second
    // simulate only that much, so the camera is slower than the clock.
    xdotool("keydown s");
    const auto start = std::chrono::steady_clock::now();
    Image last = demo.capture();
    while (done && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        done = demo.waitFrames(2);
        const Image now = demo.capture();
        const bool still = differingShare(now.crop(kLeftArcade), last.crop(kLeftArcade), 24) < 0.02 &&
                           differingShare(now.crop(kRightArcade), last.crop(kRightArcade), 24) < 0.02;
        last = now;
        if (still && std::chrono::steady_clock::now() - start > std::chrono::seconds(3))
            break;
    }
    xdotool("keyup s");
    if (done)
        done = demo.waitFrames(2);
    return done;
}

// Pixels that a setting changed, from three pictures: before it was
// switched, while switched, and after it was switched back. A pixel counts
// only when the middle picture differs from both others the same way by
// more than 12: falling bodies, smoke and waves move on between the
// pictures and change pixels both ways, a setting changes them one way.
struct Change {
    double brighter = 0, darker = 0; // shares of the pixels looked at
};

Change settingChange(const Image& before, const Image& switched, const Image& back, const std::vector<Rect>& regions)
{
    int brighter = 0, darker = 0, n = 0;
    for (const Rect& r : regions)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const float b = switched.brightness(x, y);
                brighter += b > before.brightness(x, y) + 12 && b > back.brightness(x, y) + 12;
                darker += b < before.brightness(x, y) - 12 && b < back.brightness(x, y) - 12;
                ++n;
            }
    return {static_cast<double>(brighter) / n, static_cast<double>(darker) / n};
}

} // namespace

TEST(Demo, SettingsWindowSwitchesTheLook)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun demo;
    ASSERT_TRUE(demo.start());
    ASSERT_TRUE(demo.waitUntilRunning());
    ASSERT_TRUE(goToFarEnd(demo));
    ASSERT_TRUE(demo.holdKey("Escape"));

    // Each control: where to click it in the settings window (at (500,
    // 300)), where to click to switch back, and what the switch must do to
    // the picture, as shares of the pixels that get brighter or darker.
    // The arcades show the lighting; the black sky around the bright smoke
    // shows the glow.
    const std::vector<Rect> arcades = {kLeftArcade, kRightArcade}, sky = {{160, 0, 580, 110}};
    struct Control {
        const char* name;
        int x, y, backX, backY;
        const std::vector<Rect>& regions;
        double minBrighter, minDarker;
        // How much of the change may go the other way, as a share of the
        // main way: the glow's edge also moves with the smoke it follows.
        double otherWay;
    } const controls[] = {
        {"specular (off)", 517, 487, 517, 487, arcades, 0, 0.03, 0.5}, // highlights go
        {"no shadows", 527, 347, 527, 437, arcades, 0.08, 0, 0.5},     // shadowed walls get light
        {"HDR bloom (on)", 517, 517, 517, 517, sky, 0.1, 0, 0.6},      // glow around bright parts
        {"wireframe (on)", 517, 547, 517, 547, arcades, 0.06, 0, 0.5}, // white lines
    };
    for (const Control& c : controls) {
        // A body flying past can hide a change: up to three tries.
        Change change;
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(demo.movePointer(c.x, c.y)) << c.name;
            const Image before = demo.capture();
            ASSERT_TRUE(demo.pressButton()) << c.name;
            ASSERT_TRUE(demo.releaseButton()) << c.name;
            const Image switched = demo.capture();
            ASSERT_TRUE(demo.click(c.backX, c.backY)) << c.name;
            change = settingChange(before, switched, demo.capture(), c.regions);
            const bool oneWay = c.minBrighter > 0 ? change.darker < change.brighter * c.otherWay
                                                  : change.brighter < change.darker * c.otherWay;
            if (change.brighter >= c.minBrighter && change.darker >= c.minDarker && oneWay)
                break;
        }
        EXPECT_GE(change.brighter, c.minBrighter) << c.name;
        EXPECT_GE(change.darker, c.minDarker) << c.name;
        EXPECT_LT(c.minBrighter > 0 ? change.darker : change.brighter,
                  (c.minBrighter > 0 ? change.brighter : change.darker) * c.otherWay)
            << c.name;
    }
}

namespace {

// The floor in front of the camera at the far end, at the height of the
// basin's rim. Dry, it stands still from frame to frame; under water it
// moves with the waves.
const Rect kNearFloor{0, 560, 900, 40};

enum class Floor { dry, wet, unclear };

// Looks at the floor over two frames, up to three times while a passing
// body or the water right at the floor's height leaves it unclear.
testing::AssertionResult lookAtFloor(DemoRun& demo, Floor& floor)
{
    floor = Floor::unclear;
    for (int look = 0; look < 3 && floor == Floor::unclear; ++look) {
        const Image before = demo.capture();
        const testing::AssertionResult done = demo.waitFrames(2);
        if (!done)
            return done;
        const double moving = differingShare(demo.capture().crop(kNearFloor), before.crop(kNearFloor), 8);
        floor = moving > 0.05 ? Floor::wet : moving < 0.02 ? Floor::dry : Floor::unclear;
    }
    return testing::AssertionSuccess();
}

// Holds `key` a frame at a time until the floor is as wanted; the number of
// presses it took, or -1 after 20.
int pressUntil(DemoRun& demo, const std::string& key, Floor wanted)
{
    for (int presses = 1; presses <= 20; ++presses) {
        Floor floor;
        if (!demo.holdKey(key, 1) || !lookAtFloor(demo, floor))
            return -1;
        if (floor == wanted)
            return presses;
    }
    return -1;
}

} // namespace

TEST(Demo, ZRaisesTheWaterAndXLowersIt)
{
    QEL_REQUIRE_DISPLAY();
    DemoRun demo;
    ASSERT_TRUE(demo.start());
    ASSERT_TRUE(demo.waitUntilRunning());
    ASSERT_TRUE(goToFarEnd(demo));
    Floor floor;
    ASSERT_TRUE(lookAtFloor(demo, floor));
    ASSERT_EQ(floor, Floor::dry) << "the floor is under water at the start";

    // The water starts 4 units below the floor and rises a unit a frame
    // while Z is held; X takes it down again.
    EXPECT_GT(pressUntil(demo, "z", Floor::wet), 0) << "holding Z never flooded the floor";
    EXPECT_GT(pressUntil(demo, "x", Floor::dry), 0) << "holding X never took the water off the floor";
}

namespace {

// Pixels that look like the bodies: lit grey (white light on a grey
// grid), where the sky is black, the smoke coloured and the stone warm.
double bodyShare(const Image& image, const Rect& r)
{
    int n = 0, grey = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const unsigned char* p = image.at(x, y);
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            grey += high >= 40 && high - low <= 6;
            ++n;
        }
    return static_cast<double>(grey) / n;
}

// One run from the first frame to Exit: the bodies fall out of the sky
// above the camera into the basin below it, the first hard impact breaks
// the silence of the captured sound, and Exit shuts the engine down in order.
// Without a sound device the same run plays silent and says why in its log.
void playThroughToExit(bool soundDevice)
{
    DemoRun::Options options;
    if (soundDevice)
        options.soundFile = "sound.wav"; // in the working directory
    else
        options.noSoundDevice = true;
    // Sanitized, a run played through and left by Exit ends with two blocks
    // of 56 bytes that point only at each other. They come from calloc,
    // which the engine never calls, in a system library without frame
    // pointers, so their stack cannot be read or suppressed. Window-close
    // runs of the same set-up are checked for leaks (test_window).
    options.checkLeaks = false;
    DemoRun demo(options);
    ASSERT_TRUE(demo.start());
    ASSERT_TRUE(demo.waitUntilRunning());

    // Straight up, behind the start view: the bodies are stacked up to 100
    // units above the camera.
    const Rect middle{150, 80, 600, 440};
    ASSERT_TRUE(turn(demo, 180, 75));
    const Image up = demo.capture();
    EXPECT_GT(bodyShare(up, middle), 0.01) << "no bodies above the camera";
    // They fall past it: a few seconds later the sky there is empty.
    double left = 1;
    for (int i = 0; i < 200 && left > 0.002; ++i) {
        ASSERT_TRUE(demo.waitFrames(1));
        left = bodyShare(demo.capture(), middle);
    }
    EXPECT_LE(left, 0.002) << "the bodies stayed in the sky";

    // Below the camera they lie on the basin's floor or float on the
    // water, lit far brighter than the dark tiles around them.
    ASSERT_TRUE(turn(demo, 0, -150));
    const Image down = demo.capture();
    EXPECT_GT(down.brightShare(middle, 140), 0.03) << "no bodies in the basin";

    // Exit, on the settings window's button at (800, 550).
    ASSERT_TRUE(demo.holdKey("Escape"));
    ASSERT_TRUE(demo.movePointer(840, 565));
    xdotool("mousedown 1");
    const ProcessResult result = demo.finish(60);
    xdotool("mouseup 1");
    ASSERT_FALSE(result.timedOut) << "Exit did not end the program";
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> log = demo.log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"Engine::destroy()", "{", "}", ""}))
        << "the shut-down block closes the log";

    const auto logged = [&log](const std::string& prefix) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(logged("ALSystem::create() error: error while creating"), !soundDevice);
    EXPECT_EQ(logged("Cause:      no output device (OpenAL: "), !soundDevice);
    if (!soundDevice)
        return;

    // The sound: silence through the start-up and the first fall (the
    // first hard impact comes more than 1.5 s after the device opens), then
    // the impacts.
    Sound sound;
    std::string error;
    ASSERT_TRUE(readWav(demo.directory().path() + "/sound.wav", sound, error)) << error;
    size_t first = 0;
    while (first < sound.samples.size() && std::abs(sound.samples[first]) < 0.001f)
        ++first;
    const double firstSecond = static_cast<double>(first) / sound.channels / sound.rate;
    const double seconds = static_cast<double>(sound.samples.size()) / sound.channels / sound.rate;
    float loudest = 0;
    for (float s : sound.samples)
        loudest = std::max(loudest, std::abs(s));
    EXPECT_GT(firstSecond, 1.5) << "sound before the first impact";
    EXPECT_LT(firstSecond, seconds) << "no impact was heard";
    EXPECT_GT(loudest, 0.005f);
}

} // namespace

TEST(Demo, BodiesFallAndSoundTheirImpactsAndExitEndsInOrder)
{
    QEL_REQUIRE_DISPLAY();
    for (const bool soundDevice : {true, false}) {
        SCOPED_TRACE(soundDevice ? "wave backend" : "no sound device");
        playThroughToExit(soundDevice);
    }
}

// A content file that is missing ends the run at once, wherever in the
// loading it is needed: its loader's message in the log, on standard error
// and in the error box, and exit code 1.
TEST(Demo, MissingContentEndsTheRunWithTheLoadersMessage)
{
    QEL_REQUIRE_DISPLAY();
    struct Case {
        const char* file;
        const char* message;
    } const cases[] = {
        // Before anything is drawn.
        {"data/textures/logos/glLogo.jpg", "ILImage::create2d() error: image file 'data/textures/logos/glLogo.jpg' not found"},
        // While the loading screen shows.
        {"data/meshes/torus.qmdl", "Model::Model() error: object file 'data/meshes/torus.qmdl' not found"},
        {"data/sounds/impact.ogg", "ALSound::create() error: sound file data/sounds/impact.ogg not found"},
    };
    for (const Case& c : cases) {
        DemoRun::Options options;
        options.width = 320;
        options.height = 240;
        DemoRun demo(options);
        fs::remove(demo.directory().path() + "/" + c.file);
        ASSERT_TRUE(demo.start()) << c.file;
        ASSERT_TRUE(dismissErrorBox(60)) << c.file << ": no error box; log:\n" << logText(demo);
        const ProcessResult result = demo.finish(30);
        ASSERT_FALSE(result.timedOut) << c.file << ": the box did not end the run";
        EXPECT_EQ(result.exitCode, 1) << c.file;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.file << ": " << result.output;
        const std::vector<std::string> log = demo.log();
        ASSERT_FALSE(log.empty()) << c.file;
        EXPECT_EQ(log.back(), c.message);
    }
}

// The label's figure. A frame after a pause of seconds used to read 0, as
// though nothing had been drawn.
TEST(DemoFrameRate, LabelFigureForAFrameTime)
{
    struct Case {
        int frameMs;
        int rate; // 0: the label keeps its text
    } cases[] = {
        {16, 62}, {1, 1000}, {3, 333}, {999, 1}, {1000, 1}, {1001, 1}, {120000, 1}, {0, 0}, {-7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QELDemo::frameRate(c.frameMs), c.rate) << c.frameMs << " ms";
}

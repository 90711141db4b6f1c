#include "support/demo_support.h"

#include "core/log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QELTest {

namespace {

// The label's place and font size in the demo, and the font's advance.
constexpr int kLabelX = 20, kLabelY = 40, kGlyphSize = 15, kAdvance = 12;
const int kLabelPrefix = 5; // "FPS: "

std::string key(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    return word;
}

// The GUI font's glyph sheet, 16 x 16 glyphs of 15 x 15: colour and coverage.
struct DigitGlyphs {
    Image colour, coverage;
    bool loaded = false;
};

const DigitGlyphs& digitGlyphs()
{
    static DigitGlyphs glyphs;
    if (!glyphs.loaded) {
        const std::string font = std::string(QEL_SOURCE_DIR) + "/data/textures/gui/font.png";
        glyphs.colour = loadPng(font);
        glyphs.coverage = loadCoverage(font);
        glyphs.loaded = glyphs.colour.width == 16 * kGlyphSize && glyphs.coverage.width == 16 * kGlyphSize;
    }
    return glyphs;
}

// How badly digit d drawn at (x, y) fits the picture: the share of the
// glyph's opaque texels whose colour is off by more than 70. Drawn at 80 %
// opacity over the scene, an opaque texel shows 0.8 of its colour plus at
// most 51 of the scene, so the right digit fits nearly everywhere and a
// wrong one misses where their strokes differ. The last three columns are
// left out: the next glyph overlaps them.
double digitMisfit(const Image& image, int x, int y, int d, const DigitGlyphs& glyphs)
{
    int misses = 0, n = 0;
    for (int j = 0; j < kGlyphSize; ++j)
        for (int i = 0; i < kAdvance; ++i) {
            // Digits are bytes 48 to 57: row 3, columns 0 to 9.
            const int u = d * kGlyphSize + i, v = 3 * kGlyphSize + j;
            if (glyphs.coverage.at(u, v)[0] < 230)
                continue;
            const unsigned char* drawn = image.at(x + i, y + j);
            const unsigned char* glyph = glyphs.colour.at(u, v);
            bool miss = false;
            for (int c = 0; c < 3; ++c)
                miss = miss || std::abs(drawn[c] - 0.8 * glyph[c]) > 70;
            misses += miss;
            ++n;
        }
    return n ? static_cast<double>(misses) / n : 1;
}

} // namespace

void mirrorRepositoryData(const TempDir& dir)
{
    mirrorData(dir, fs::path(QEL_SOURCE_DIR) / "data");
}

void mirrorData(const TempDir& dir, const std::string& data)
{
    const fs::path from = data;
    const fs::path to = fs::path(dir.path()) / "data";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(target);
        else
            fs::create_symlink(entry.path(), target);
    }
}

std::string demoConfig(int width, int height, const std::vector<std::string>& overrides)
{
    std::vector<std::string> replace = overrides;
    replace.push_back("window_width = " + std::to_string(width));
    replace.push_back("window_height = " + std::to_string(height));
    std::ostringstream out;
    for (const std::string& line : readLines(std::string(QEL_SOURCE_DIR) + "/qel_conf.txt")) {
        bool replaced = false;
        for (const std::string& r : replace)
            replaced = replaced || key(r) == key(line);
        if (!replaced)
            out << line << "\n";
    }
    for (const std::string& r : replace)
        out << r << "\n";
    return out.str();
}

int readFrameRateLabel(const Image& image)
{
    const DigitGlyphs& glyphs = digitGlyphs();
    if (!glyphs.loaded) {
        ADD_FAILURE() << "the GUI font could not be read";
        return -1;
    }
    int value = -1;
    for (int k = 0; k < 5; ++k) {
        const int x = kLabelX + (kLabelPrefix + k) * kAdvance;
        if (x + kGlyphSize > image.width || kLabelY + kGlyphSize > image.height)
            break;
        int best = -1;
        double bestMisfit = 1, secondMisfit = 1;
        for (int d = 0; d < 10; ++d) {
            const double m = digitMisfit(image, x, kLabelY, d, glyphs);
            if (m < bestMisfit) {
                secondMisfit = bestMisfit;
                bestMisfit = m;
                best = d;
            } else if (m < secondMisfit) {
                secondMisfit = m;
            }
        }
        if (best < 0 || bestMisfit > 0.05 || secondMisfit < bestMisfit + 0.04)
            break;
        value = (value < 0 ? 0 : value * 10) + best;
    }
    return value;
}

DemoRun::DemoRun(const Options& options)
    : width_(options.width), height_(options.height),
      argv_(1, options.program.empty() ? std::string(QEL_BINARY) : options.program)
{
    argv_.insert(argv_.end(), options.arguments.begin(), options.arguments.end());
    dir_.write("qel_conf.txt", demoConfig(options.width, options.height, options.settings));
    if (options.data.empty())
        mirrorRepositoryData(dir_);
    else
        mirrorData(dir_, options.data);
    if (!options.soundFile.empty()) {
        // Read by OpenAL Soft in the child only; the program reads no environment.
        dir_.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " + options.soundFile + "\n");
        environment_ = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir_.path() + "/alsoft.conf"};
    }
    if (options.noSoundDevice)
        environment_ = {"ALSOFT_DRIVERS=no-such-backend"};
    std::string sanitizerOptions;
    if (!options.holdOpen.empty()) {
        environment_.push_back(std::string("LD_PRELOAD=") + QEL_HOLD_OPEN_LIBRARY);
        environment_.push_back("QEL_HOLD_OPEN=" + options.holdOpen);
        environment_.push_back("QEL_HOLD_RELEASE=" + dir_.path() + "/hold_release");
        // A sanitized program wants its runtime first; the preloaded library
        // comes before it and is harmless.
        sanitizerOptions += ":verify_asan_link_order=0";
    }
    if (!options.checkLeaks)
        sanitizerOptions += ":detect_leaks=0";
    // Only the sanitized run sets ASAN_OPTIONS: elsewhere these mean nothing.
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (asan && !sanitizerOptions.empty())
        environment_.push_back(std::string("ASAN_OPTIONS=") + asan + sanitizerOptions);
}

DemoRun::~DemoRun()
{
    frames_.reset();
    process_.reset(); // kills a program still running
    // Keys or a button left down by a failed test would reach the next one.
    xdotool("keyup Escape keyup z keyup x keyup s keyup F12 mouseup 1");
}

testing::AssertionResult DemoRun::start()
{
    process_ = std::make_unique<Process>(argv_, dir_.path(), environment_);
    window_ = waitForWindow("QEL engine", process_->pid(), 60);
    if (!window_) {
        const ProcessResult early = process_->wait(1);
        return testing::AssertionFailure() << "the demo's window never appeared; output:\n" << early.output;
    }
    frames_ = std::make_unique<FrameWatch>(window_);
    // The window is mapped after it is named: retry until it takes the focus.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shell("timeout 5 xdotool windowfocus --sync " + std::to_string(window_) + " >/dev/null 2>&1") != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return testing::AssertionFailure() << "the demo's window never took the keyboard focus";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult DemoRun::waitUntilHeld()
{
    const std::string waiting = dir_.path() + "/hold_release.waiting";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (access(waiting.c_str(), F_OK) != 0) {
        if (!running())
            return testing::AssertionFailure() << "the demo ended before it was held; log:\n"
                                               << readFile(dir_.path() + "/" + QELEngine::kLogFileName);
        if (std::chrono::steady_clock::now() > deadline)
            return testing::AssertionFailure() << "the demo never opened the held file";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::AssertionSuccess();
}

void DemoRun::release()
{
    dir_.write("hold_release", "");
}

testing::AssertionResult DemoRun::waitUntilRunning()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!running())
            return testing::AssertionFailure() << "the demo ended before its first frame; log:\n"
                                               << readFile(dir_.path() + "/" + QELEngine::kLogFileName);
        if (readFrameRateLabel(capture()) > 0)
            return testing::AssertionSuccess();
        frames_->wait(1, 2);
    }
    return testing::AssertionFailure() << "the frame-rate label never showed a number";
}

testing::AssertionResult DemoRun::waitFrames(int count)
{
    if (!frames_ || !frames_->wait(count, 90))
        return testing::AssertionFailure() << "the demo presented no new frame for 90 s"
                                           << (running() ? "" : " (it has ended)");
    return testing::AssertionSuccess();
}

Image DemoRun::capture() const
{
    return captureWindow(window_);
}

testing::AssertionResult DemoRun::holdKey(const std::string& name, int frames)
{
    xdotool("keydown " + name);
    const testing::AssertionResult held = waitFrames(frames + 1);
    xdotool("keyup " + name);
    if (!held)
        return held;
    return waitFrames(2);
}

testing::AssertionResult DemoRun::movePointer(int x, int y)
{
    xdotool("mousemove --window " + std::to_string(window_) + " " + std::to_string(x) + " " + std::to_string(y));
    return waitFrames(2);
}

void DemoRun::pointer(int& x, int& y) const
{
    int wx, wy;
    windowPosition(window_, wx, wy);
    pointerPosition(x, y);
    x -= wx;
    y -= wy;
}

testing::AssertionResult DemoRun::pressButton()
{
    xdotool("mousedown 1");
    return waitFrames(2);
}

testing::AssertionResult DemoRun::releaseButton()
{
    xdotool("mouseup 1");
    return waitFrames(2);
}

testing::AssertionResult DemoRun::click(int x, int y)
{
    // Moving and pressing in one frame would drag a window under the
    // pointer by the move: a hand moves first, then clicks.
    testing::AssertionResult done = movePointer(x, y);
    if (done)
        done = pressButton();
    if (done)
        done = releaseButton();
    return done;
}

testing::AssertionResult DemoRun::screenshot(std::string& name)
{
    auto saved = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : log())
            if (line.rfind("Screenshot saved: ", 0) == 0)
                lines.push_back(line.substr(18));
        return lines;
    };
    const size_t before = saved().size();
    // A press is seen only when a frame saw the key up before: retry until
    // one frame sees it go down.
    for (int attempt = 0; attempt < 10; ++attempt) {
        xdotool("keydown F12");
        const testing::AssertionResult seen = waitFrames(2);
        xdotool("keyup F12");
        if (!seen)
            return seen;
        const std::vector<std::string> now = saved();
        if (now.size() > before) {
            name = now.back();
            return waitFrames(2); // the release seen, so the next press counts
        }
        if (!waitFrames(2))
            break;
    }
    return testing::AssertionFailure() << "F12 never saved a screenshot";
}

std::vector<std::string> DemoRun::log() const
{
    return readLines(dir_.path() + "/" + QELEngine::kLogFileName);
}

ProcessResult DemoRun::finish(int timeoutSeconds)
{
    frames_.reset();
    return process_ ? process_->wait(timeoutSeconds) : ProcessResult();
}

} // namespace QELTest

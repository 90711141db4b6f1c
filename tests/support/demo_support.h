#pragma once
// The demonstration program driven from outside, as a user would: the real
// qel binary in a temporary working directory on the test display, input
// through xdotool, frames counted and pictures read from the X server.
#include "support/image.h"
#include "support/test_support.h"
#include "support/x_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QELTest {

// Fills dir/data with links to each file of the repository's data/, so a
// test can remove or replace single files.
void mirrorRepositoryData(const TempDir& dir);
// The same from another data folder.
void mirrorData(const TempDir& dir, const std::string& data);

// The repository's qel_conf.txt with the window size and any other listed
// keys replaced ("key = value" lines).
std::string demoConfig(int width, int height, const std::vector<std::string>& overrides = {});

// The number the demo's frame-rate label shows in a picture of its window,
// read glyph by glyph against the GUI font; -1 when it shows none.
int readFrameRateLabel(const Image& image);

// One run of the demo, or of another program of the engine (an example).
// The constructor prepares the working directory (settings, data/
// mirrored); start() launches the program.
class DemoRun {
public:
    struct Options {
        int width = 900, height = 600;
        std::vector<std::string> settings; // "key = value" lines over the repository's
        // Another program than the demo, with its arguments, run with data/
        // mirrored from `data` instead of the repository's.
        std::string program;
        std::vector<std::string> arguments;
        std::string data;
        // When set, what the program plays is written to this WAV file by
        // OpenAL Soft's wave backend instead of going to the null device.
        std::string soundFile;
        // When set, OpenAL Soft finds no backend, as on a machine without
        // a sound card: the program runs silent.
        bool noSoundDevice = false;
        // When set, the program's opening of this file (its name as the
        // program gives it) waits until release() is called.
        std::string holdOpen;
        // Whether a sanitized program's leak check at exit may fail the run.
        bool checkLeaks = true;
    };
    DemoRun() : DemoRun(Options()) {}
    explicit DemoRun(const Options& options);
    ~DemoRun();

    const TempDir& directory() const { return dir_; }
    // Launches the program and waits for its window, then gives it the keyboard.
    testing::AssertionResult start();
    // Waits until the program is held at opening Options::holdOpen.
    testing::AssertionResult waitUntilHeld();
    // Lets a held program go on.
    void release();
    // Waits until the main loop runs: the frame-rate label shows a number.
    testing::AssertionResult waitUntilRunning();
    // Waits for `count` frames presented after the call.
    testing::AssertionResult waitFrames(int count);
    // The window as it shows now.
    Image capture() const;

    // Holds a key (xdotool's name) for at least `frames` frames, then releases
    // it and waits until the release has been seen.
    testing::AssertionResult holdKey(const std::string& key, int frames = 1);
    // Moves the pointer to a point of the client area and waits until a frame has seen it.
    testing::AssertionResult movePointer(int x, int y);
    // Where the pointer is, in client coordinates.
    void pointer(int& x, int& y) const;
    // Presses and releases the left button, each seen by a frame of its own.
    testing::AssertionResult pressButton();
    testing::AssertionResult releaseButton();
    // Moves there, presses and releases.
    testing::AssertionResult click(int x, int y);
    // Presses F12 until a screenshot is saved; returns its file name.
    testing::AssertionResult screenshot(std::string& name);

    std::vector<std::string> log() const;
    // Waits for the program to end on its own.
    ProcessResult finish(int timeoutSeconds = 60);
    bool running() const { return process_ && process_->running(); }
    int pid() const { return process_ ? process_->pid() : -1; }
    unsigned long window() const { return window_; }

private:
    int width_, height_;
    std::vector<std::string> argv_;
    std::vector<std::string> environment_;
    TempDir dir_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<FrameWatch> frames_;
    unsigned long window_ = 0;
};

} // namespace QELTest

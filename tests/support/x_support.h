#pragma once
// Driving real windows on the test display: xdotool for input, Xlib for the
// close request a window manager would send, for reading what a window
// shows and for counting the frames another process presents.
#include "support/image.h"

#include <string>

namespace QELTest {

// Runs "xdotool <arguments>" and returns its trimmed output.
std::string xdotool(const std::string& arguments);
// Waits until a window whose title is exactly `title` exists (belonging to
// `pid` when it is not 0) and returns its id, or 0 after `timeoutSeconds`.
unsigned long waitForWindow(const std::string& title, int pid = 0, int timeoutSeconds = 20);
// Waits for the engine's error box ("QEL engine error") and answers it with
// Return, as a user would; false when no box appears in time.
bool dismissErrorBox(int timeoutSeconds = 20);
// Sends WM_DELETE_WINDOW, as a window manager's close button does.
void requestClose(unsigned long window);
// Position of the pointer on the screen.
void pointerPosition(int& x, int& y);
// Screen position of a window's top-left corner.
void windowPosition(unsigned long window, int& x, int& y);
// Colour of a pixel of a window as the X server shows it (0xRRGGBB), or -1.
long windowPixel(unsigned long window, int x, int y);
// Lets injected X events reach the engine's connection before the next pump.
void settle();
// What the window shows now; an empty image when it cannot be read.
Image captureWindow(unsigned long window);
// Whether the pointer shows a visible cursor (not the blank one that
// hiding the cursor installs).
bool cursorShown();

// Counts the times a window is drawn into, which for a GL window on the
// test display is once per presented frame. Input sent before wait(2)
// starts has been seen by the frame on screen when it returns: the first
// frame counted may have read its input before the input was sent, the
// second cannot have.
class FrameWatch {
public:
    explicit FrameWatch(unsigned long window);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // Waits for `count` frames presented after the call; false after
    // `timeoutSeconds` or when the window cannot be watched.
    bool wait(int count, int timeoutSeconds = 60);

private:
    void* display_ = nullptr;
    unsigned long damage_ = 0;
    int eventBase_ = 0;
};

} // namespace QELTest

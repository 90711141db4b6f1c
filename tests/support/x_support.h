#pragma once
// Driving real windows on the test display: xdotool for input, Xlib for the
// close request a window manager would send.
#include <string>

namespace QELTest {

// Runs "xdotool <arguments>" and returns its trimmed output.
std::string xdotool(const std::string& arguments);
// Waits until a window whose title is exactly `title` exists (belonging to
// `pid` when it is not 0) and returns its id, or 0 after `timeoutSeconds`.
unsigned long waitForWindow(const std::string& title, int pid = 0, int timeoutSeconds = 20);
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

} // namespace QELTest

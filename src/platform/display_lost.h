#pragma once
// What the program says when its display goes away under it.

namespace QELEngine {
namespace win32 {

// Installed once the window system is up: when the connection to the
// display breaks (its X server ended, the session logged out), the log and
// standard error get a line naming the display before the process ends
// with exit code 1, which Xlib does on its own. Nothing to do on Windows.
#ifdef _WIN32
inline void watchForLostDisplay() {}
#else
void watchForLostDisplay();
#endif

} // namespace win32
} // namespace QELEngine

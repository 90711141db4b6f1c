#pragma once
// The modal message box behind win32::MessageBoxA.

namespace QELEngine {
namespace win32 {

// Shows `text` in a modal box titled `caption` with an OK button, with or
// without the engine's window. Returns when the user presses OK, Return,
// Enter, Space or Escape, or closes the box. On X11 it draws the box on its
// own connection and returns at once without a display (callers also write
// the text to standard error); on Windows it is the system's MessageBoxA.
int showMessageBox(const char* text, const char* caption, bool errorIcon);

} // namespace win32
} // namespace QELEngine

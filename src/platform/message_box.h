#pragma once
// The modal message box behind win32::MessageBoxA.

namespace QELEngine {
namespace win32 {

// Shows `text` in a modal box titled `caption` with an OK button, on its
// own X connection so that it works with or without the engine's window.
// Returns when the user presses OK, Return, Enter, Space or Escape, or
// closes the box. Without a display it returns at once (callers also write
// the text to standard error).
int showMessageBox(const char* text, const char* caption, bool errorIcon);

} // namespace win32
} // namespace QELEngine

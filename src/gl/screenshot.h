#pragma once
// Saving what the window shows.
#include <string>

namespace QELEngine {

// Writes the back buffer of the current frame (the window's size) as an
// 8-bit RGB PNG at `path`. False, with the reason in `error`, when the
// file cannot be written.
bool saveScreenshot(const std::string& path, std::string& error);

} // namespace QELEngine

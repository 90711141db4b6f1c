#pragma once
// Saving what the window shows.
#include <string>

namespace QELEngine {

// Writes the back buffer of the current frame (the window's size) as an
// 8-bit RGB PNG at `path`. False, with the reason in `error`, when the
// file cannot be written.
bool saveScreenshot(const std::string& path, std::string& error);

// Writes `width` x `height` RGB pixels, rows bottom-up as GL reads them, as
// a PNG at `path`. Every write and the close are checked: false, with the
// reason in `error`, when the file could not be written whole, and then the
// partial file is removed.
bool writeScreenshotPng(const std::string& path, const unsigned char* rgbBottomUp, int width, int height,
                        std::string& error);

} // namespace QELEngine

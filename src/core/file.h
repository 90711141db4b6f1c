#pragma once
/// @file
/// Opening content files for reading.
#include <cstdio>
#include <memory>
#include <string>

namespace QELEngine {

/// fopen(path, mode) for reading, or null when the path is not a regular file
/// that can be read. A directory counts as unreadable: fopen accepts one on
/// Linux, but a content name that is empty or ends in '/' names a directory,
/// and reading it would silently yield an empty file. So do devices and FIFOs:
/// a name that leads to /dev/zero would never end, and a FIFO blocks the open.
/// A path holding a NUL byte opens nothing either.
FILE* openForReading(const std::string& path, const char* mode = "r");

/// Why openForReading gives null for `path`, worded to follow the quoted
/// name in a message: "not found", "is a directory, not a file", "is not a
/// regular file (a device, a FIFO or a socket)", "cannot be read: " and the
/// system's reason. "" when the file can be opened.
std::string whyUnreadable(const std::string& path);

/// Owns an open stream: readers that can end in a fatal error hold their
/// file in one, so a handler that throws (log.h) does not leave it open.
struct FileCloser {
    /// Closes `file`; never called with null.
    void operator()(FILE* file) const { std::fclose(file); }
};
/// An open stream that closes itself.
using FilePtr = std::unique_ptr<FILE, FileCloser>;

} // namespace QELEngine

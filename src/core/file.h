#pragma once
// Opening content files for reading.
#include <cstdio>
#include <string>

namespace QELEngine {

// fopen(path, mode) for reading, or null when the path cannot be read as a
// file. A directory counts as unreadable: fopen accepts one on Linux, but a
// content name that is empty or ends in '/' names a directory, and reading it
// would silently yield an empty file.
FILE* openForReading(const std::string& path, const char* mode = "r");

} // namespace QELEngine

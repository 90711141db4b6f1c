#pragma once
// Writes a content file in one piece; says on stderr which file could not be
// written.
#include <cstdio>
#include <string>

namespace content {

inline bool writeTextFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = file && std::fclose(file) == 0;
    if (!written || !closed)
        std::fprintf(stderr, "cannot write '%s'\n", path.c_str());
    return written && closed;
}

} // namespace content

#include "core/file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace QELEngine {

FILE* openForReading(const std::string& path, const char* mode)
{
    // A name with a NUL byte would open the file its first part names.
    if (path.find('\0') != std::string::npos)
        return nullptr;
    // Looked at before opening: fopen of a FIFO waits for a writer.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    return std::fopen(path.c_str(), mode);
}

std::string whyUnreadable(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return "not found (its name holds a NUL byte)";
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "not found";
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode))
        return "is a directory, not a file";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file (a device, a FIFO or a socket)";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::string("cannot be read: ") + std::strerror(errno);
    std::fclose(file);
    return "";
}

} // namespace QELEngine

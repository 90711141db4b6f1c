#include "core/file.h"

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

} // namespace QELEngine

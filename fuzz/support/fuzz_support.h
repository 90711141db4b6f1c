#pragma once
// Shared by the fuzz targets: the input as the stream the readers expect,
// and fatal errors that return to the target instead of ending the process.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace QELFuzz {

// The input bytes as a read-only FILE*, in memory (fmemopen): going through
// a file on disk costs more than the parsing itself.
class InputStream {
public:
    InputStream(const uint8_t* data, size_t size);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    FILE* get() const { return file_; }

private:
    FILE* file_;
};

// Runs `read` with fatal errors turned into a return: true when it finished,
// false when a fatal error ended it. A clean fatal error is a normal outcome
// for bad input; what the fuzzer looks for is a crash, a sanitizer report, a
// leak or a hang on the way there.
template <typename Read>
bool survivesFatalErrors(Read read);

// Makes a fresh working directory under /tmp and enters it; the engine
// reads and writes everything relative to it. Returns its path.
std::string enterScratchDirectory(const char* targetName);

// Writes `content` to `path` (relative), creating parent directories.
void writeFile(const std::string& path, const std::string& content);

// --- implementation details ---
struct FatalErrorThrown {};
void throwOnFatalError();

template <typename Read>
bool survivesFatalErrors(Read read)
{
    throwOnFatalError();
    try {
        read();
        return true;
    } catch (const FatalErrorThrown&) {
        return false;
    }
}

} // namespace QELFuzz

#include "support/fuzz_support.h"

#include "core/log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace QELFuzz {

InputStream::InputStream(const uint8_t* data, size_t size)
{
    static uint8_t empty = 0;
    // fmemopen reads the buffer and never writes it in mode "r".
    file_ = fmemopen(data ? const_cast<uint8_t*>(data) : &empty, size, "r");
    if (!file_)
        std::abort(); // only when out of memory: nothing the input did
}

InputStream::~InputStream()
{
    std::fclose(file_);
}

namespace {
[[noreturn]] void throwFatalError(const std::string&)
{
    throw FatalErrorThrown();
}
} // namespace

void throwOnFatalError()
{
    QELEngine::setFatalErrorHandler(throwFatalError);
}

std::string enterScratchDirectory(const char* targetName)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string("qel_") + targetName + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // Gone after a normal end; a crash leaves it for a look at the content.
    static std::string path;
    path = dir.string();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
    return path;
}

void writeFile(const std::string& path, const std::string& content)
{
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

} // namespace QELFuzz

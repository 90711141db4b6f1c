// Fuzz target: DDS files through the image loader, from memory.
#include "image_fuzz.h"

#include "gl/il_system.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // DDS files that pass our header check go on to DevIL, which needs
    // initialising once.
    QELEngine::ILSystem::create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QELFuzz::decodeImage(data, size, "dds");
}

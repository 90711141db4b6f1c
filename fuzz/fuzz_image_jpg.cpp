// Fuzz target: JPEG files through the image loader, from memory.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QELFuzz::decodeImage(data, size, "jpg");
}

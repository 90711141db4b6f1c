// Cube-map face names: the pattern comes from a material's samplerCube line
// and holds "%s" where the face suffix goes.
#include "gl/texture.h"
#include "support/fuzz_support.h"

#include <cstdlib>

using namespace QELEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string pattern(reinterpret_cast<const char*>(data), size);
    const std::array<std::string, 6> names = cubeFaceNames(pattern);
    // "%s" becomes a two-letter suffix and "%%" one '%', so the six names
    // are equally long and never longer than the pattern.
    for (const std::string& name : names)
        if (name.size() != names[0].size() || name.size() > pattern.size())
            std::abort();
    return 0;
}

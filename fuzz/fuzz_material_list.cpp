// The ".qmtrlst" material list reader. What it hands on becomes material
// names, cache keys and file names, so every assignment must name a
// material and neither name may hold a NUL byte, and a list read without
// an error must assign something; the target aborts if not. Applying the names (the cache, the material reader) is the material
// target's ground.
#include "scene/object.h"
#include "support/fuzz_support.h"

#include <cstdlib>

using namespace QELEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QELFuzz::InputStream input(data, size);
    std::vector<MaterialAssignment> list;
    if (!QELFuzz::survivesFatalErrors([&] { list = readMaterialList(input.get(), "fuzz.qmtrlst"); }))
        return 0;
    if (list.empty())
        std::abort();
    for (const MaterialAssignment& assignment : list)
        if (assignment.subset.empty() || assignment.material.empty() ||
            assignment.subset.find('\0') != std::string::npos || assignment.material.find('\0') != std::string::npos)
            std::abort();
    return 0;
}

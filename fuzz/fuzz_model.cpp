// The ".qmdl" model reader and the CPU steps after it: tangent frames and
// bounds. The vertex buffer upload is the driver's and stays out.
#include "scene/model.h"
#include "support/fuzz_support.h"

#include <cstdlib>

using namespace QELEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Model model;
    const bool read = QELFuzz::survivesFatalErrors(
        [&] { model.readText("fuzz.qmdl", std::string(reinterpret_cast<const char*>(data), size)); });
    if (!read)
        return 0;
    // What the reader accepted is what drawing and physics index with.
    for (const ModelSubset& subset : model.subsets) {
        if (subset.numVertices != static_cast<int>(subset.vertices.size()) ||
            subset.numIndices != static_cast<int>(subset.indices.size()) || subset.numIndices % 3 != 0)
            std::abort();
        for (unsigned int index : subset.indices)
            if (index >= subset.vertices.size())
                std::abort();
    }
    model.computeTangentSpace();
    model.computeBounds();
    return 0;
}

// The shader file's section reader. Compiling is the driver's work and stays
// out: the sections are what the engine hands to it.
#include "gl/shader_file.h"
#include "support/fuzz_support.h"

#include <cstdlib>

using namespace QELEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QELFuzz::InputStream input(data, size);
    const std::vector<ShaderSection> sections = readShaderSections(input.get());
    for (const ShaderSection& section : sections) {
        if (section.kind != GL_VERTEX_SHADER_ARB && section.kind != GL_FRAGMENT_SHADER_ARB)
            std::abort();
        // Every line of a section goes in with its line break.
        if (!section.text.empty() && section.text.back() != '\n')
            std::abort();
    }
    return 0;
}

#pragma once
// The sections of a shader file, read apart from compiling them so that the
// file is closed before any driver work, and so that the reading can be
// tested and fuzzed without a GL context.
#include "gl/gl.h"

#include <cstdio>
#include <string>
#include <vector>

namespace QELEngine {

// A line that is exactly "[GLSL_VERTEX_SHADER]" opens a vertex section and
// one that is exactly "[GLSL_FRAGMENT_SHADER]" a fragment section; a vertex
// section runs to the next fragment header, a fragment section to the next
// vertex header, which it consumes (so a vertex section right after a
// fragment one is skipped). Lines before the first header are ignored.
struct ShaderSection {
    GLenum kind;       // GL_VERTEX_SHADER_ARB or GL_FRAGMENT_SHADER_ARB
    std::string text;  // the section's lines, each followed by "\n"
    int firstLine = 0; // line of the file that holds the text's first line, from 1
};

// Every section of an open shader file, in file order. A kind may occur more
// than once; the builder keeps the last of each.
std::vector<ShaderSection> readShaderSections(FILE* file);

} // namespace QELEngine

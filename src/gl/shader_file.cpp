#include "gl/shader_file.h"

#include "core/text.h"

namespace QELEngine {

namespace {

const char* const kVertexHeader = "[GLSL_VERTEX_SHADER]";
const char* const kFragmentHeader = "[GLSL_FRAGMENT_SHADER]";

// Collects lines up to (and consuming) a line equal to `end`, or to the end
// of the file. `stoppedAt` receives the line that ended the section.
std::string readSection(FILE* file, const char* end, std::string& stoppedAt)
{
    std::string text;
    stoppedAt.clear();
    while (!std::feof(file)) {
        const std::string line = readLine(file);
        if (line == end) {
            stoppedAt = line;
            break;
        }
        text += line + "\n";
    }
    return text;
}

} // namespace

std::vector<ShaderSection> readShaderSections(FILE* file)
{
    std::vector<ShaderSection> sections;
    while (!std::feof(file)) {
        std::string line = readLine(file);
        if (line == kVertexHeader)
            sections.push_back({GL_VERTEX_SHADER_ARB, readSection(file, kFragmentHeader, line)});
        // Also the header that ended the vertex section.
        if (line == kFragmentHeader) {
            std::string stoppedAt;
            sections.push_back({GL_FRAGMENT_SHADER_ARB, readSection(file, kVertexHeader, stoppedAt)});
        }
    }
    return sections;
}

} // namespace QELEngine

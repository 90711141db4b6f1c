#include "gl/shader_file.h"

#include "core/text.h"

namespace QELEngine {

namespace {

const char* const kVertexHeader = "[GLSL_VERTEX_SHADER]";
const char* const kFragmentHeader = "[GLSL_FRAGMENT_SHADER]";

// Collects lines up to (and consuming) a line equal to `end`, or to the end
// of the file. `stoppedAt` receives the line that ended the section;
// `lineNumber` counts the lines read.
std::string readSection(FILE* file, const char* end, std::string& stoppedAt, int& lineNumber)
{
    std::string text;
    stoppedAt.clear();
    while (!std::feof(file)) {
        const std::string line = readLine(file);
        ++lineNumber;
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
    int lineNumber = 0;
    while (!std::feof(file)) {
        std::string line = readLine(file);
        ++lineNumber;
        if (line == kVertexHeader) {
            const int first = lineNumber + 1;
            sections.push_back({GL_VERTEX_SHADER_ARB, readSection(file, kFragmentHeader, line, lineNumber), first});
        }
        // Also the header that ended the vertex section.
        if (line == kFragmentHeader) {
            std::string stoppedAt;
            const int first = lineNumber + 1;
            sections.push_back(
                {GL_FRAGMENT_SHADER_ARB, readSection(file, kVertexHeader, stoppedAt, lineNumber), first});
        }
    }
    return sections;
}

} // namespace QELEngine

#pragma once
/// @file
/// A linked GLSL program built from one shader file with a vertex and a
/// fragment section.
#include "gl/gl.h"

#include <string>

namespace QELEngine {

/// File format (gl/shader_file.h): a line that is exactly
/// "[GLSL_VERTEX_SHADER]" opens the vertex section and one that is exactly
/// "[GLSL_FRAGMENT_SHADER]" the fragment section; each runs to the other's
/// header or the end of the file. The vertex section must come first. Each
/// compiled source is the prelude followed by the section's lines; of two
/// sections of one kind the later is used.
class GLShader {
public:
    /// Reads, compiles and links; a missing file, a compile error or a link
    /// error is fatal. `prelude` is put in front of both sources; each of its
    /// lines ends in "\n".
    static GLShader* create(const std::string& fileName, const std::string& prelude);
    /// Deletes the driver objects and frees the record.
    void release();
    /// Deletes the driver objects and builds them again from `fileName` with
    /// `prelude`, keeping this record, so every holder sees the new program.
    void rebuild(const std::string& fileName, const std::string& prelude);

    GLhandleARB vertexShader = 0;   ///< 0 when the file has no vertex section
    GLhandleARB fragmentShader = 0; ///< 0 when the file has no fragment section
    GLhandleARB program = 0;        ///< what glUseProgramObjectARB receives

private:
    GLShader() = default;
    void build(const std::string& fileName, const std::string& prelude);
    void deleteObjects();
};

} // namespace QELEngine

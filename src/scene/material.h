#pragma once
/// @file
/// How a surface is drawn in each rendering pass: named passes read from a
/// ".qmtr" file, each with a shader, uniform values, textures, "scene::"
/// bindings, a blend mode and an alpha-test setting.
#include "gl/gl.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "scene/scene_values.h"

#include <cstdio>
#include <string>
#include <vector>

namespace QELEngine {

class GLShader;
class GLTexture;

/// A value a pass gives one uniform (or sampler) of its shader at every bind.
template <typename T>
struct PassUniform {
    std::string name; ///< the uniform's name in the shader
    T value;          ///< the constant, texture or scene value it receives
};

/// One "pass" block of a material file.
/// A pass's textures and shader are shared cache objects, never freed by it.
struct MaterialPass {
    std::string name; ///< what the renderer asks for, e.g. "Ambient" or "LightOmni"
    /// The program of the "shader" line; null without one, and the pass then
    /// draws with the fixed-function pipeline.
    GLShader* shader = nullptr;
    ///@{
    /// The declarations of the block by type, each list in file order: the
    /// textures bound to units 0, 1, ... (2D first), the constants, and the
    /// values taken from the renderer's SceneValues at bind time.
    std::vector<PassUniform<GLTexture*>> textures2D;
    std::vector<PassUniform<GLTexture*>> texturesCube;
    std::vector<PassUniform<float>> floatUniforms;
    std::vector<PassUniform<Vec2>> vec2Uniforms;
    std::vector<PassUniform<Vec3>> vec3Uniforms;
    std::vector<PassUniform<Vec4>> vec4Uniforms;
    std::vector<PassUniform<Mat4>> mat4Uniforms;
    std::vector<PassUniform<SceneValue>> sceneUniforms;
    ///@}
    /// Set by a "blending" line with two known factors. Only the Ambient
    /// pass's setting is used: it puts the surface among the translucent
    /// ones, drawn after the opaque ones with these factors.
    bool blending = false;
    GLenum blendSrc = 0; ///< not set until a "blending" line names a known factor
    GLenum blendDst = 0; ///< not set until a "blending" line names a known factor
    ///@{
    /// As read from an "alpha_test" line (alphaTest false for an unknown
    /// function). The renderer does not apply them: a shader that wants
    /// cut-outs discards the fragments itself.
    bool alphaTest = false;
    GLenum alphaFunc = 0; ///< not set until an "alpha_test" line names a known function
    float alphaRef = 0;
    ///@}
    ///@{
    /// As read from "cast_shadows" and "recieve_shadows" lines. The renderer
    /// does not consult them: every subset with a material casts shadows,
    /// and a pass receives them by reading scene::shadow_map.
    bool castShadows = true;
    bool receiveShadows = true;
    ///@}
    /// First texture unit not yet used while the pass is bound or unbound.
    int textureUnit = 0;
};

/// How a surface is drawn in each of the renderer's passes, read from a
/// ".qmtr" file. The resource cache owns the materials it loads (and the
/// renderer its three own); docs/content-guide.md describes the file for
/// content makers.
///
/// File format, line by line, words as getWord splits them; "sep" is a word
/// that is never examined:
/// @verbatim
///   pass NAME            opens a block that runs to a line "}"
///   // ...               comment (inside a block, first two characters)
///   cast_shadows sep N | recieve_shadows sep N
///   blending sep SRC DST | alpha_test sep FUNC REF
///   shader sep FILE
///   sampler2D NAME sep FILE | scene::shadow_map | scene::viewport_map |
///             scene::spot_map | normal_map() HEIGHTFILE
///   samplerCube NAME sep PATTERN | scene::shadow_map
///   float | vec2 | vec3 | vec4 | mat4 NAME sep VALUES... (or a scene:: name)
/// @endverbatim
/// Lines that match no keyword are ignored. A file without a pass, a block
/// without its "}", a "pass" line inside a block and a keyword line short of
/// the words it takes are fatal, naming the file and the line, before any
/// shader or texture is fetched.
class Material {
public:
    /// Reads "data/materials/" + name; a missing file is fatal. Shaders and
    /// textures are fetched through the resource cache as their lines are read.
    explicit Material(const std::string& name);
    /// A material without passes, for read().
    Material() = default;
    /// Appends the passes of an open material stream, as the constructor
    /// does after opening the file; `path` names the file in messages. A
    /// line that holds a NUL byte is fatal, and so is a malformed file (above).
    void read(FILE* file, const std::string& path);

    /// Makes the last pass named `passName` current: binds its program,
    /// loads its uniforms, binds its textures to units 0, 1, ... (2D first,
    /// then cube) and the scene textures to the three units after them
    /// (shadow, viewport, spot). False, changing nothing, when there is no
    /// such pass.
    bool bindPass(const std::string& passName);
    /// Releases the texture units and the program of the current pass; does
    /// nothing before the first bindPass. Blend state is the caller's to restore.
    void unbindPass();
    /// Whether the material has a pass of that name.
    bool hasPass(const std::string& passName) const { return findPass(passName) != nullptr; }
    /// Whether the named pass blends; false when there is no such pass.
    bool passHasBlending(const std::string& passName) const;
    /// For a blending pass: depth writes off, blending on with its factors.
    void applyPassBlending(const std::string& passName) const;

    std::vector<MaterialPass> passes; ///< file order, duplicates kept
    MaterialPass* currentPass = nullptr; ///< the pass of the last successful bindPass; null before

private:
    const MaterialPass* findPass(const std::string& passName) const;
};

} // namespace QELEngine

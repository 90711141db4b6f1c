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

template <typename T>
struct PassUniform {
    std::string name; ///< the uniform's name in the shader
    T value;
};

/// A pass's textures and shader are shared cache objects, never freed by it.
struct MaterialPass {
    std::string name;
    GLShader* shader = nullptr;
    std::vector<PassUniform<GLTexture*>> textures2D;
    std::vector<PassUniform<GLTexture*>> texturesCube;
    std::vector<PassUniform<float>> floatUniforms;
    std::vector<PassUniform<Vec2>> vec2Uniforms;
    std::vector<PassUniform<Vec3>> vec3Uniforms;
    std::vector<PassUniform<Vec4>> vec4Uniforms;
    std::vector<PassUniform<Mat4>> mat4Uniforms;
    std::vector<PassUniform<SceneValue>> sceneUniforms;
    bool blending = false;
    GLenum blendSrc = 0; ///< not set until a "blending" line names a known factor
    GLenum blendDst = 0;
    bool alphaTest = false;
    GLenum alphaFunc = 0; ///< not set until an "alpha_test" line names a known function
    float alphaRef = 0;
    bool castShadows = true;
    bool receiveShadows = true;
    /// First texture unit not yet used while the pass is bound or unbound.
    int textureUnit = 0;
};

/// File format, line by line, words as getWord splits them; "sep" is a word
/// that is never examined:
///   pass NAME            opens a block that runs to a line "}"
///   // ...               comment (inside a block, first two characters)
///   cast_shadows sep N | recieve_shadows sep N
///   blending sep SRC DST | alpha_test sep FUNC REF
///   shader sep FILE
///   sampler2D NAME sep FILE | scene::shadow_map | scene::viewport_map |
///             scene::spot_map | normal_map() HEIGHTFILE
///   samplerCube NAME sep PATTERN | scene::shadow_map
///   float | vec2 | vec3 | vec4 | mat4 NAME sep VALUES... (or a scene:: name)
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
    /// Whether the named pass blends; false when there is no such pass.
    bool passHasBlending(const std::string& passName) const;
    /// For a blending pass: depth writes off, blending on with its factors.
    void applyPassBlending(const std::string& passName) const;

    std::vector<MaterialPass> passes; ///< file order, duplicates kept
    MaterialPass* currentPass = nullptr;

private:
    const MaterialPass* findPass(const std::string& passName) const;
};

} // namespace QELEngine

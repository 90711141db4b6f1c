#include "scene/material.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"
#include "gl/il_image.h"
#include "gl/texture.h"
#include "scene/resource_manager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace QELEngine {

namespace {

struct NamedEnum {
    const char* name;
    GLenum value;
};

const NamedEnum kBlendFactors[] = {
    {"ONE", GL_ONE},
    {"ZERO", GL_ZERO},
    {"SRC_COLOR", GL_SRC_COLOR},
    {"DST_COLOR", GL_DST_COLOR},
    {"SRC_ALPHA", GL_SRC_ALPHA},
    {"DST_ALPHA", GL_DST_ALPHA},
    {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
    {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
};

const NamedEnum kAlphaFunctions[] = {
    {"NEVER", GL_NEVER},     {"LESS", GL_LESS},         {"EQUAL", GL_EQUAL},   {"LEQUAL", GL_LEQUAL},
    {"GREATER", GL_GREATER}, {"NOTEQUAL", GL_NOTEQUAL}, {"GEQUAL", GL_GEQUAL}, {"ALWAYS", GL_ALWAYS},
};

// Stores the value named `word` in `out`; false, leaving `out`, when unknown.
template <size_t N>
bool lookUp(const NamedEnum (&table)[N], const std::string& word, GLenum& out)
{
    for (const NamedEnum& entry : table)
        if (word == entry.name) {
            out = entry.value;
            return true;
        }
    return false;
}

struct SceneName {
    const char* name;
    SceneValue value;
};
const SceneName kSceneNames[] = {
    {"scene::time", SceneValue::Time},
    {"scene::light_iradius", SceneValue::LightInvRadius},
    {"scene::light_color", SceneValue::LightColor},
    {"scene::light_position", SceneValue::LightPosition},
    {"scene::light_direction", SceneValue::LightDirection},
    {"scene::view_position", SceneValue::ViewPosition},
    {"scene::ambient_color", SceneValue::AmbientColor},
    {"scene::mvp", SceneValue::Mvp},
    {"scene::world", SceneValue::World},
    {"scene::viewport_transform", SceneValue::ViewportTransform},
    {"scene::spot_transform", SceneValue::SpotTransform},
    {"scene::shadow_map", SceneValue::ShadowMap},
    {"scene::viewport_map", SceneValue::ViewportMap},
    {"scene::spot_map", SceneValue::SpotMap},
};

// The scene value named `word` if it is one of `first`..`last` (the values a
// declaration type accepts).
bool sceneValue(const std::string& word, SceneValue first, SceneValue last, SceneValue& out)
{
    for (const SceneName& entry : kSceneNames)
        if (word == entry.name && entry.value >= first && entry.value <= last) {
            out = entry.value;
            return true;
        }
    return false;
}

const char* const kTextureDir = "data/textures/";
const char* const kShaderDir = "data/shaders/";

void parseLine(const std::string& line, MaterialPass& pass)
{
    const std::string keyword = getWord(line, 1);
    const std::string name = getWord(line, 2);
    auto real = [&line](int n) { return getWordFloat(line, n); };
    SceneValue scene;

    if (keyword == "cast_shadows") {
        pass.castShadows = std::atoi(getWord(line, 3).c_str()) != 0;
    } else if (keyword == "recieve_shadows") {
        pass.receiveShadows = std::atoi(getWord(line, 3).c_str()) != 0;
    } else if (keyword == "blending") {
        pass.blending = true;
        const bool src = lookUp(kBlendFactors, getWord(line, 3), pass.blendSrc);
        const bool dst = lookUp(kBlendFactors, getWord(line, 4), pass.blendDst);
        if (!src || !dst)
            pass.blending = false;
    } else if (keyword == "alpha_test") {
        pass.alphaTest = lookUp(kAlphaFunctions, getWord(line, 3), pass.alphaFunc);
        pass.alphaRef = real(4);
    } else if (keyword == "shader") {
        pass.shader = ResourceManager::create()->getShader(kShaderDir + getWord(line, 3));
    } else if (keyword == "sampler2D") {
        const std::string source = getWord(line, 4);
        if (sceneValue(source, SceneValue::ShadowMap, SceneValue::SpotMap, scene)) {
            pass.sceneUniforms.push_back({name, scene});
        } else if (source == "normal_map()") {
            const std::string path = kTextureDir + getWord(line, 5);
            // Converted at every such line; only the texture is shared.
            std::unique_ptr<ILImage> image(ILImage::create2d(path));
            if (!image)
                fatalError("Material::Material() error: height map '" + path + "' could not be decoded");
            heightToNormalMap(image.get());
            pass.textures2D.push_back(
                {name, ResourceManager::create()->getNormalMapTexture(path + "_NORMAL_MAP", image.get())});
        } else {
            pass.textures2D.push_back({name, ResourceManager::create()->getTexture(kTextureDir + source)});
        }
    } else if (keyword == "samplerCube") {
        const std::string source = getWord(line, 4);
        if (sceneValue(source, SceneValue::ShadowMap, SceneValue::ShadowMap, scene))
            pass.sceneUniforms.push_back({name, scene});
        else
            pass.texturesCube.push_back({name, ResourceManager::create()->getCubeTexture(kTextureDir + source)});
    } else if (keyword == "float") {
        if (sceneValue(getWord(line, 4), SceneValue::Time, SceneValue::LightInvRadius, scene))
            pass.sceneUniforms.push_back({name, scene});
        else
            pass.floatUniforms.push_back({name, real(4)});
    } else if (keyword == "vec2") {
        if (!getWord(line, 4).empty())
            pass.vec2Uniforms.push_back({name, Vec2(real(4), real(5))});
    } else if (keyword == "vec3") {
        if (sceneValue(getWord(line, 4), SceneValue::LightColor, SceneValue::AmbientColor, scene))
            pass.sceneUniforms.push_back({name, scene});
        else
            pass.vec3Uniforms.push_back({name, Vec3(real(4), real(5), real(6))});
    } else if (keyword == "vec4") {
        if (!getWord(line, 4).empty())
            pass.vec4Uniforms.push_back({name, Vec4(real(4), real(5), real(6), real(7))});
    } else if (keyword == "mat4") {
        if (sceneValue(getWord(line, 4), SceneValue::Mvp, SceneValue::SpotTransform, scene))
            pass.sceneUniforms.push_back({name, scene});
        else
            pass.mat4Uniforms.push_back({name, fromRows(real(4), real(5), real(6), real(7), real(8), real(9),
                                                        real(10), real(11), real(12), real(13), real(14), real(15),
                                                        real(16), real(17), real(18), real(19))});
    }
}

// Words a keyword line needs before its values can be taken by number. A
// value word that begins with "scene::" stands alone: it is a scene value,
// or (under a type that does not accept it) a constant read as 0, as it
// has always been.
struct LineShape {
    const char* keyword;
    int words;
    const char* form;
};
const LineShape kLineShapes[] = {
    {"cast_shadows", 3, "cast_shadows = N"},
    {"recieve_shadows", 3, "recieve_shadows = N"},
    {"blending", 4, "blending = SRC DST"},
    {"alpha_test", 4, "alpha_test = FUNC REF"},
    {"shader", 3, "shader = FILE"},
    {"sampler2D", 4, "sampler2D NAME = FILE"},
    {"samplerCube", 4, "samplerCube NAME = PATTERN"},
    {"float", 4, "float NAME = X"},
    {"vec2", 5, "vec2 NAME = X Y"},
    {"vec3", 6, "vec3 NAME = X Y Z"},
    {"vec4", 7, "vec4 NAME = X Y Z W"},
    {"mat4", 19, "mat4 NAME = sixteen numbers, row by row"},
};

// What is missing from a line inside a pass block; "" when it has every word
// its keyword takes (or is no keyword line at all, which has no effect).
std::string checkLineShape(const std::string& line)
{
    const std::string keyword = getWord(line, 1);
    for (const LineShape& shape : kLineShapes) {
        if (keyword != shape.keyword)
            continue;
        int words = shape.words;
        const char* form = shape.form;
        const std::string value = getWord(line, 4);
        if (keyword == "sampler2D" && value == "normal_map()") {
            words = 5;
            form = "sampler2D NAME = normal_map() HEIGHTFILE";
        } else if (words > 4 && value.compare(0, 7, "scene::") == 0) {
            words = 4;
        }
        if (!getWord(line, words).empty())
            return "";
        int have = 0;
        while (have < words && !getWord(line, have + 1).empty())
            ++have;
        return "'" + keyword + "' needs " + intToString(words) + " words, as in '" + form + "', but has " +
               intToString(have);
    }
    return "";
}

} // namespace

Material::Material(const std::string& name)
{
    const std::string path = "data/materials/" + name;
    // Held by an owner: a shader or texture named inside can end the read
    // in a fatal error while the file is open.
    const FilePtr file(openForReading(path, "r"));
    if (!file)
        fatalError("Material::Material() error: material file " + quoteForMessage(path, kMaxQuotedPath) + " " +
                   whyUnreadable(path));
    read(file.get(), path);
}

void Material::read(FILE* file, const std::string& path)
{
    const std::string where = "Material::Material() error: material file '" + path + "'";
    auto fail = [&where](size_t index, const std::string& what) {
        fatalError(where + " line " + intToString(static_cast<int>(index) + 1) + ": " + what);
    };

    // The whole file is read and its shape checked before any line is
    // applied: a file cut short must be reported against itself, not
    // against the shader or image that its cut last word fails to name.
    std::vector<std::string> lines;
    while (!std::feof(file)) {
        lines.push_back(readLine(file));
        // A name cut at a NUL byte opens another file than the cache key
        // names, so every different tail after it would load that file again.
        if (lines.back().find('\0') != std::string::npos)
            fatalError(where + " line " + intToString(static_cast<int>(lines.size())) + " holds a NUL byte");
    }

    struct Block {
        size_t header;              // index of the "pass" line
        std::vector<size_t> body;   // indices of the lines to apply
    };
    std::vector<Block> blocks;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (getWord(lines[i], 1) != "pass")
            continue;
        const std::string name = getWord(lines[i], 2);
        if (name.empty())
            fail(i, "'pass' names no pass");
        Block block{i, {}};
        bool closed = false;
        // The block runs up to and including a line "}"; only that line
        // shows that the pass was read whole.
        while (!closed && ++i < lines.size()) {
            const std::string& line = lines[i];
            if (line.compare(0, 2, "//") == 0)
                continue;
            const std::string keyword = getWord(line, 1);
            if (keyword == "}") {
                closed = true;
            } else if (keyword == "pass") {
                fail(i, "pass '" + getWord(line, 2) + "' begins inside pass '" + name + "' of line " +
                            intToString(static_cast<int>(block.header) + 1) + ", which has no closing '}'");
            } else {
                const std::string shapeError = checkLineShape(line);
                if (!shapeError.empty())
                    fail(i, shapeError);
                block.body.push_back(i);
            }
        }
        if (!closed)
            fail(block.header, "pass '" + name + "' has no closing '}' before the end of the file");
        blocks.push_back(std::move(block));
    }
    // A material without a pass draws nothing, or draws white where the
    // renderer falls back; an empty or foreign file is no material.
    if (blocks.empty())
        fatalError(where + " holds no pass");

    for (const Block& block : blocks) {
        passes.emplace_back();
        MaterialPass& pass = passes.back();
        pass.name = getWord(lines[block.header], 2);
        for (size_t index : block.body)
            parseLine(lines[index], pass);
    }
}

} // namespace QELEngine

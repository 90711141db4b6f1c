// Brings a model from any format that assimp reads (OBJ, glTF 2.0, FBX,
// Collada, ...) into the engine's content:
//
//   qel-import [--scale S] [--z-up] [--out DIR] MODEL
//
// writes, under DIR (default: the working directory):
//   data/meshes/NAME.qmdl       one subset per source material, triangles
//   data/meshes/NAME.qmtrlst    each subset's material
//   data/materials/NAME_*.qmtr  one per material, on the standard lit shaders
//   data/textures/NAME_*        the textures the materials use
// NAME is the model file's name without its extension. Every output name is
// built from the source's names made safe (letters, digits, '_' and '-'
// only), so nothing the source says can lead outside DIR, and the model's
// name goes first so that models imported side by side do not overwrite
// each other's materials and textures.
#include <IL/il.h>
#include <IL/ilu.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "scene/model_limits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: qel-import [--scale S] [--z-up] [--out DIR] MODEL\n"
    "  --scale S  multiply every position by S (> 0), for sources in other units\n"
    "  --z-up     the source has +Z up: turn it so that +Z becomes the engine's +Y\n"
    "  --out DIR  write data/meshes, data/materials and data/textures under DIR\n"
    "             (default: the working directory)\n";

// The engine's subset names live in a 32-byte field.
const std::size_t kMaxSubsetName = 31;

[[noreturn]] void fail(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "qel-import: error: '%s': %s\n", file.c_str(), what.c_str());
    std::exit(1);
}

void warn(const std::string& what)
{
    std::fprintf(stderr, "qel-import: warning: %s\n", what.c_str());
}

struct Options {
    float scale = 1;
    bool zUp = false;
    std::string outDir = ".";
    std::string input;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    auto usage = [](const std::string& problem) {
        std::fprintf(stderr, "qel-import: %s\n%s", problem.c_str(), kUsage);
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--scale") {
            const std::string text = value();
            char* end = nullptr;
            errno = 0;
            const double scale = std::strtod(text.c_str(), &end);
            // A negative factor would mirror the model and turn every
            // triangle inside out.
            if (end == text.c_str() || *end || errno || !std::isfinite(scale) || scale <= 0)
                usage("--scale takes a number above 0, not '" + text + "'");
            options.scale = static_cast<float>(scale);
        } else if (arg == "--z-up") {
            options.zUp = true;
        } else if (arg == "--out") {
            options.outDir = value();
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage("unknown option " + arg);
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            usage("one model at a time: '" + options.input + "' and '" + arg + "'");
        }
    }
    if (options.input.empty())
        usage("no model file given");
    return options;
}

// `name` with every character but letters, digits, '_' and '-' turned into
// '_', at most `maxLength` characters; `fallback` when nothing is left.
std::string safeName(const std::string& name, const std::string& fallback, std::size_t maxLength = 64)
{
    std::string safe;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        safe += (std::isalnum(u) && u < 128) || c == '_' || c == '-' ? c : '_';
    }
    if (safe.find_first_not_of('_') == std::string::npos)
        safe = fallback;
    return safe.substr(0, maxLength);
}

// Hands out names that are unique within one set, adding "_2", "_3", ...
// (within the length limit) to names already taken.
class UniqueNames {
public:
    explicit UniqueNames(std::size_t maxLength = 64) : maxLength_(maxLength) {}

    std::string take(const std::string& wanted)
    {
        std::string name = wanted.substr(0, maxLength_);
        for (int n = 2; !taken_.insert(name).second; ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = wanted.substr(0, maxLength_ - suffix.size()) + suffix;
        }
        return name;
    }

private:
    std::size_t maxLength_;
    std::set<std::string> taken_;
};

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    out.close();
    if (!out)
        fail(path.string(), "cannot be written");
}

// ---------------------------------------------------------------- geometry

struct Vertex {
    aiVector3D position, normal;
    float u, v;
};

struct Subset {
    std::string name;
    unsigned int material; // index into the scene's materials
    std::vector<Vertex> vertices;
    std::vector<unsigned int> indices; // three per triangle
};

// The engine refuses a model whose numbers are not finite or beyond
// kMaxModelValue; said here, with the mesh and the vertex, instead of when
// the engine loads what was written.
void checkVertex(const Options& options, const aiMesh* mesh, unsigned int index, const Vertex& vertex)
{
    const float values[] = {vertex.position.x, vertex.position.y, vertex.position.z, vertex.normal.x,
                            vertex.normal.y,   vertex.normal.z,   vertex.u,          vertex.v};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        if (std::isfinite(values[i]) && std::fabs(values[i]) <= QELEngine::kMaxModelValue)
            continue;
        static const char* const kNames[] = {"position x", "position y", "position z", "normal x",
                                             "normal y",   "normal z",   "texture u",  "texture v"};
        char value[64];
        std::snprintf(value, sizeof value, "%g", values[i]);
        fail(options.input, "mesh '" + std::string(mesh->mName.C_Str()) + "' vertex " + std::to_string(index) + ": " +
                                kNames[i] + " is " + value +
                                (i < 3 && options.scale != 1 ? " after --scale" : "") +
                                ", and a model's numbers must be finite and no larger than 1e6 either way");
    }
}

// One subset per source material that has triangles, in the source's
// material order; the meshes of one material are joined.
std::vector<Subset> collectSubsets(const aiScene* scene, const Options& options)
{
    std::vector<Subset> subsets;
    for (unsigned int m = 0; m < scene->mNumMaterials; ++m) {
        Subset subset;
        subset.material = m;
        for (unsigned int i = 0; i < scene->mNumMeshes; ++i) {
            const aiMesh* mesh = scene->mMeshes[i];
            if (mesh->mMaterialIndex != m || !(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
                continue;
            const unsigned int base = static_cast<unsigned int>(subset.vertices.size());
            for (unsigned int v = 0; v < mesh->mNumVertices; ++v) {
                Vertex vertex;
                vertex.position = mesh->mVertices[v];
                vertex.normal = mesh->HasNormals() ? mesh->mNormals[v] : aiVector3D(0, 0, 0);
                if (options.zUp) {
                    // A quarter turn about x: +Z goes to +Y and +Y to -Z.
                    // A rotation, so the triangles keep their winding.
                    vertex.position = aiVector3D(vertex.position.x, vertex.position.z, -vertex.position.y);
                    vertex.normal = aiVector3D(vertex.normal.x, vertex.normal.z, -vertex.normal.y);
                }
                vertex.position *= options.scale;
                const aiVector3D uv = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0][v] : aiVector3D(0, 0, 0);
                vertex.u = uv.x;
                vertex.v = uv.y;
                checkVertex(options, mesh, v, vertex);
                subset.vertices.push_back(vertex);
            }
            for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                if (face.mNumIndices != 3)
                    continue; // points and lines left in a mixed mesh
                for (int k = 0; k < 3; ++k)
                    subset.indices.push_back(base + face.mIndices[k]);
            }
        }
        if (!subset.indices.empty())
            subsets.push_back(std::move(subset));
    }
    return subsets;
}

std::string modelText(const std::vector<Subset>& subsets)
{
    std::string text = "qel_model\nnum_subsets " + std::to_string(subsets.size()) + "\n";
    char line[256];
    for (const Subset& s : subsets) {
        text += "subset " + s.name + "\nnum_vertices " + std::to_string(s.vertices.size()) + "\n";
        for (const Vertex& v : s.vertices) {
            // Nine significant digits bring a float back exactly.
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", v.position.x, v.position.y,
                          v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v);
            text += line;
        }
        text += "num_faces " + std::to_string(s.indices.size() / 3) + "\n";
        for (std::size_t i = 0; i < s.indices.size(); i += 3) {
            std::snprintf(line, sizeof line, "%u %u %u\n", s.indices[i], s.indices[i + 1], s.indices[i + 2]);
            text += line;
        }
    }
    return text;
}

// ---------------------------------------------------------------- textures

// Where a material's texture comes from: a file beside the model, or an
// image embedded in the model file.
struct TextureSource {
    fs::path file;
    const aiTexture* embedded = nullptr;
    std::string label; // for messages
    std::string stem;  // the source's own name, before it is made safe
};

bool startsWith(const std::string& bytes, const char* signature)
{
    return bytes.compare(0, std::strlen(signature), signature) == 0;
}

// Writes the textures of one model into data/textures, each source once.
class TextureWriter {
public:
    TextureWriter(const fs::path& dir, const std::string& modelName) : dir_(dir), modelName_(modelName)
    {
        // Images keep the row order of their files (TGA and BMP mostly
        // from the bottom) with the origin noted; the PNG writer turns them
        // to PNG's rows from the top, where the engine puts t = 0.
        ilInit();
        iluInit();
        ilEnable(IL_FILE_OVERWRITE);
        ilGenImages(1, &image_);
        ilBindImage(image_);
    }
    ~TextureWriter() { ilDeleteImages(1, &image_); }
    TextureWriter(const TextureWriter&) = delete;
    TextureWriter& operator=(const TextureWriter&) = delete;

    // The file name (relative to data/textures) that a source texture is
    // written to, with `suffix` after its name; "" when it cannot be read,
    // after a warning. PNG and JPEG files are copied as they are, anything
    // else becomes PNG.
    std::string write(const TextureSource& source, const std::string& suffix)
    {
        const std::string key = source.label + "|" + suffix;
        const auto done = written_.find(key);
        if (done != written_.end())
            return done->second;
        return written_[key] = convert(source, suffix);
    }

    // A small texture of one colour, for materials without an image.
    std::string flatColour(const std::string& materialName, const aiColor4D& colour)
    {
        auto byte = [](float c) { return static_cast<ILubyte>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
        const ILubyte texel[4] = {byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
        return writeFlat(materialName + "_colour", texel, 4);
    }

    // A flat height map (128 grey), one per model, the stand-in for a
    // missing bump map: it becomes a normal map that points straight out of
    // the surface.
    std::string flatHeight()
    {
        std::string& name = written_["|flat height"];
        if (name.empty()) {
            const ILubyte texel[3] = {128, 128, 128};
            name = writeFlat("flat_height", texel, 3);
        }
        return name;
    }

private:
    std::string convert(const TextureSource& source, const std::string& suffix)
    {
        std::string bytes;
        if (source.embedded && source.embedded->mHeight == 0) {
            bytes.assign(reinterpret_cast<const char*>(source.embedded->pcData), source.embedded->mWidth);
        } else if (!source.embedded) {
            std::ifstream in(source.file, std::ios::binary);
            if (!in) {
                warn("texture '" + source.label + "' not found");
                return "";
            }
            std::ostringstream all;
            all << in.rdbuf();
            bytes = all.str();
        }

        if (source.embedded && source.embedded->mHeight != 0) {
            // Uncompressed embedded texels, BGRA.
            const aiTexture* t = source.embedded;
            std::vector<ILubyte> rgba(static_cast<std::size_t>(t->mWidth) * t->mHeight * 4);
            for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
                const aiTexel& texel = t->pcData[i];
                rgba[4 * i] = texel.r;
                rgba[4 * i + 1] = texel.g;
                rgba[4 * i + 2] = texel.b;
                rgba[4 * i + 3] = texel.a;
            }
            ilTexImage(t->mWidth, t->mHeight, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, rgba.data());
            ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT); // assimp's texel rows run from the top
        } else if (bytes.size() > UINT32_MAX || !ilLoadL(IL_TYPE_UNKNOWN, bytes.data(), static_cast<ILuint>(bytes.size()))) {
            // Checked for the files that are copied too: the engine cannot
            // draw with what it cannot decode.
            warn("texture '" + source.label + "' could not be decoded: " + iluErrorString(ilGetError()));
            return "";
        }

        const bool png = startsWith(bytes, "\x89PNG\r\n\x1a\n");
        const bool jpeg = startsWith(bytes, "\xFF\xD8\xFF");
        // The extension is always lower case: the engine chooses the decoder
        // by its exact extension.
        const std::string name = names_.take(modelName_ + "_" + safeName(source.stem, "texture") + suffix) +
                                 (jpeg ? ".jpg" : ".png");
        const fs::path path = dir_ / name;
        if (png || jpeg) {
            writeFile(path, bytes);
        } else {
            const ILint format = ilGetInteger(IL_IMAGE_FORMAT), palette = ilGetInteger(IL_PALETTE_TYPE);
            const bool alpha = format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA ||
                               (format == IL_COLOUR_INDEX && (palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32));
            ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE);
            save(path);
        }
        return name;
    }

    std::string writeFlat(const std::string& stem, const ILubyte* texel, int channels)
    {
        const std::string name = names_.take(modelName_ + "_" + stem) + ".png";
        const int size = 4;
        std::vector<ILubyte> pixels;
        for (int i = 0; i < size * size; ++i)
            pixels.insert(pixels.end(), texel, texel + channels);
        ilTexImage(size, size, 1, static_cast<ILubyte>(channels), channels == 4 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE,
                   pixels.data());
        save(dir_ / name);
        return name;
    }

    void save(const fs::path& path)
    {
        if (!ilSave(IL_PNG, path.c_str()))
            fail(path.string(), std::string("cannot be written: ") + iluErrorString(ilGetError()));
    }

    fs::path dir_;
    std::string modelName_;
    ILuint image_ = 0;
    UniqueNames names_;
    std::map<std::string, std::string> written_; // source and kind -> file name
};

// The file or embedded image behind a material's texture path, or none.
bool findTexture(const aiScene* scene, const aiMaterial* material, aiTextureType type, const fs::path& modelDir,
                 TextureSource& source)
{
    aiString path;
    if (material->GetTextureCount(type) == 0 || material->GetTexture(type, 0, &path) != AI_SUCCESS)
        return false;
    std::string text = path.C_Str();
    if (text.empty())
        return false;
    source.label = text;
    if (const aiTexture* embedded = scene->GetEmbeddedTexture(text.c_str())) {
        source.embedded = embedded;
        const std::string hint = embedded->mFilename.length ? embedded->mFilename.C_Str() : "";
        source.stem = hint.empty() ? "embedded" + text.substr(text[0] == '*' ? 1 : 0) : fs::path(hint).stem().string();
        return true;
    }
    // Paths from tools on Windows.
    std::replace(text.begin(), text.end(), '\\', '/');
    fs::path file = fs::path(text);
    source.stem = file.stem().string();
    file = file.is_absolute() ? file : modelDir / file;
    // Exporters often write the path of the machine the model was made on;
    // the file itself usually travels beside the model.
    if (!fs::exists(file) && fs::exists(modelDir / file.filename()))
        file = modelDir / file.filename();
    source.file = file;
    return true;
}

// ---------------------------------------------------------------- materials

struct MaterialFiles {
    std::string diffuse; // relative to data/textures
    std::string height;
    bool blend = false;
};

// The standard lit material: an ambient pass, then one pass per light kind,
// and for an opaque surface each light's pass with the ambient term, which
// the renderer draws the surface with in one pass where it can.
std::string materialText(const MaterialFiles& m)
{
    const std::string diffuseMap = "sampler2D diffuseMap = " + m.diffuse + "\n";
    const std::string normalMap = "sampler2D normalMap = normal_map() " + m.height + "\n";
    const std::string transforms = "mat4 mvp = scene::mvp\nmat4 world = scene::world\n";
    const std::string specular = "vec3 specularColor = 0.25 0.25 0.25\nfloat specularPower = 24\n";
    const std::string pointLight = transforms +
                                   "vec3 lightPosition = scene::light_position\n"
                                   "vec3 lightColor = scene::light_color\n"
                                   "float lightInvRadius = scene::light_iradius\n"
                                   "vec3 viewPosition = scene::view_position\n" +
                                   specular;
    std::string text;
    text += "pass Ambient\n{\nshader = lit_ambient.glsl\n" + diffuseMap + transforms +
            "vec3 ambientColor = scene::light_color\n";
    if (m.blend)
        text += "blending = SRC_ALPHA ONE_MINUS_SRC_ALPHA\n";
    text += "}\n";
    struct LightPass {
        const char* name;
        const char* shader; // after "lit_", or "lit_ambient_" for the combined pass
        std::string body;
    };
    const LightPass lights[] = {
        {"LightOmni", "omni.glsl", diffuseMap + normalMap + "samplerCube shadowMap = scene::shadow_map\n" + pointLight},
        {"LightSpot", "spot.glsl",
         diffuseMap + normalMap + "sampler2D shadowMap = scene::shadow_map\n" + pointLight +
             "vec3 lightDirection = scene::light_direction\n"
             "mat4 spotTransform = scene::spot_transform\n"
             "sampler2D spotMap = scene::spot_map\n"},
        {"LightDirect", "direct.glsl",
         diffuseMap + normalMap + transforms +
             "vec3 lightDirection = scene::light_direction\n"
             "vec3 lightColor = scene::light_color\n"
             "vec3 viewPosition = scene::view_position\n" +
             specular},
    };
    for (const LightPass& light : lights)
        text += std::string("pass ") + light.name + "\n{\nshader = lit_" + light.shader + "\n" + light.body + "}\n";
    if (!m.blend)
        for (const LightPass& light : lights)
            text += std::string("pass Ambient") + light.name + "\n{\nshader = lit_ambient_" + light.shader + "\n" +
                    light.body + "vec3 ambientColor = scene::ambient_color\n}\n";
    return text;
}

MaterialFiles materialFiles(const aiScene* scene, const aiMaterial* material, const std::string& name,
                            const fs::path& modelDir, TextureWriter& textures)
{
    MaterialFiles files;
    aiColor4D colour(1, 1, 1, 1);
    material->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
    float opacity = 1;
    material->Get(AI_MATKEY_OPACITY, opacity);
    // Some formats keep the opacity in the colour's alpha instead.
    colour.a = std::clamp(std::min(opacity, colour.a), 0.0f, 1.0f);
    files.blend = colour.a < 1;

    TextureSource source;
    if (findTexture(scene, material, aiTextureType_DIFFUSE, modelDir, source) ||
        findTexture(scene, material, aiTextureType_BASE_COLOR, modelDir, source))
        files.diffuse = textures.write(source, "");
    if (files.diffuse.empty())
        files.diffuse = textures.flatColour(name, colour);

    source = TextureSource();
    if (findTexture(scene, material, aiTextureType_HEIGHT, modelDir, source))
        files.height = textures.write(source, "_height");
    else if (findTexture(scene, material, aiTextureType_NORMALS, modelDir, source))
        // The lit shaders take the engine's own normal encoding, made from a
        // height map; a normal map cannot be turned back into heights.
        warn("material '" + name + "': normal map '" + source.label +
             "' not used (the engine's materials take height maps); the surface is drawn flat");
    if (files.height.empty())
        files.height = textures.flatHeight();
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    const std::string& input = options.input;

    std::error_code error;
    if (fs::is_directory(input, error))
        fail(input, "is a directory, not a file");
    if (!std::ifstream(input, std::ios::binary))
        fail(input, fs::exists(input, error) ? "cannot be read" : "not found");
    if (fs::file_size(input, error) == 0)
        fail(input, "is empty");

    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Node transforms are baked into the vertices; texture coordinates are
    // turned to the engine's t = 0 on an image's first (top) row, where
    // assimp puts v = 0 on the bottom row.
    const unsigned int steps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                               aiProcess_PreTransformVertices | aiProcess_GenSmoothNormals | aiProcess_GenUVCoords |
                               aiProcess_FlipUVs | aiProcess_ValidateDataStructure;
    const aiScene* scene = importer.ReadFile(input, steps);
    if (!scene)
        fail(input, std::string("not a model that can be read: ") + importer.GetErrorString());
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)
        fail(input, "the model is incomplete (it holds no meshes, or only a skeleton or an animation)");

    const std::string modelName = safeName(fs::path(input).stem().string(), "model");
    const fs::path modelDir = fs::path(input).parent_path();
    std::vector<Subset> subsets = collectSubsets(scene, options);
    if (subsets.empty())
        fail(input, "holds no triangles");

    const fs::path out(options.outDir);
    const fs::path meshDir = out / "data" / "meshes", materialDir = out / "data" / "materials",
                   textureDir = out / "data" / "textures";
    for (const fs::path& dir : {meshDir, materialDir, textureDir}) {
        fs::create_directories(dir, error);
        if (error)
            fail(dir.string(), "cannot be made: " + error.message());
    }

    TextureWriter textures(textureDir, modelName);
    UniqueNames subsetNames(kMaxSubsetName), materialNames;
    std::string list;
    for (Subset& subset : subsets) {
        const aiMaterial* material = scene->mMaterials[subset.material];
        aiString sourceName;
        material->Get(AI_MATKEY_NAME, sourceName);
        const std::string name = safeName(sourceName.C_Str(), "material");
        subset.name = subsetNames.take(name);
        const std::string materialFile = materialNames.take(modelName + "_" + name) + ".qmtr";
        writeFile(materialDir / materialFile,
                  materialText(materialFiles(scene, material, name, modelDir, textures)));
        // No line break after the last line: the engine's list reader
        // applies every line it reads, and an empty one names no material.
        list += (list.empty() ? "" : "\n") + subset.name + " = " + materialFile;
    }
    writeFile(meshDir / (modelName + ".qmdl"), modelText(subsets));
    writeFile(meshDir / (modelName + ".qmtrlst"), list);

    std::size_t vertices = 0, triangles = 0;
    for (const Subset& s : subsets) {
        vertices += s.vertices.size();
        triangles += s.indices.size() / 3;
    }
    std::printf("%s: %zu subsets, %zu vertices, %zu triangles -> %s and %s\n", input.c_str(), subsets.size(),
                vertices, triangles, (meshDir / (modelName + ".qmdl")).c_str(),
                (meshDir / (modelName + ".qmtrlst")).c_str());
    return 0;
}

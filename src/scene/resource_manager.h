#pragma once
/// @file
/// The engine's one cache of loaded content: every model, material, sound,
/// texture and shader is loaded once per key and then shared. Nothing is
/// ever released; the cache lives until the process ends.
#include <map>
#include <string>

namespace QELEngine {

class ALSound;
class GLShader;
class GLTexture;
class ILImage;
class Material;
class Model;

/// A cached object and how often it was asked for.
template <typename T>
struct ResourceEntry {
    T* resource = nullptr; ///< owned by the cache, never freed
    unsigned int count = 0; ///< 1 when stored, +1 for every later request
};

/// Every loaded model, material, sound, texture and shader, by key. Made on
/// the first create (Engine::create makes it); never destroyed. Callers
/// never free what it returns.
class ResourceManager {
public:
    /// Builds the cache with empty tables on the first call; later calls
    /// return it.
    static ResourceManager* create();
    /// The cache, or null before the first create.
    static ResourceManager* get();

    /// Every get returns the shared object for its key, making it on a miss
    /// (a loader that fails is fatal, so nothing empty is ever stored).
    /// `name` relative to "data/materials/"; see Material for the file.
    Material* getMaterial(const std::string& name);
    /// Full paths: "data/meshes/" + name, "data/textures/" + name, ...
    /// Fatal when the model file is missing or malformed (see Model).
    Model* getModel(const std::string& fileName);
    /// See getModel; fatal when the sound cannot be read or decoded.
    ALSound* getSound(const std::string& fileName);
    /// See getModel; fatal when the image is missing or cannot be decoded.
    GLTexture* getTexture(const std::string& fileName);
    /// A cube map from a face-name pattern; shares the key space of 2D textures.
    GLTexture* getCubeTexture(const std::string& pattern);
    /// `key` ends in "_NORMAL_MAP". On a miss the texture is made from `image`,
    /// already converted by the caller; the image stays the caller's.
    GLTexture* getNormalMapTexture(const std::string& key, const ILImage* image);
    /// On a miss the shader is built with the prelude of the moment.
    GLShader* getShader(const std::string& fileName);

    /// The "#define" lines chosen by "light_specular" and "light_shadowtype".
    static std::string buildShaderDefines();
    /// Rebuilds every cached shader in place with a fresh prelude; holders of
    /// the shaders bind the new programs from then on. Counts are unchanged.
    void reloadShaders();

    ///@{
    /// The tables, by the key their get takes; textures holds 2D, cube and
    /// normal-map textures alike. Keys compare as exact byte strings; maps
    /// iterate in key order.
    std::map<std::string, ResourceEntry<Material>> materials;
    std::map<std::string, ResourceEntry<Model>> models;
    std::map<std::string, ResourceEntry<ALSound>> sounds;
    std::map<std::string, ResourceEntry<GLTexture>> textures;
    std::map<std::string, ResourceEntry<GLShader>> shaders;
    ///@}

private:
    ResourceManager() = default;
};

} // namespace QELEngine

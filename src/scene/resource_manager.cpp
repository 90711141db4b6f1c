/*
 * Each getter passes fetch its table, its key and a lambda that makes the object; the lambda runs
 * on a miss alone, so a hit costs one map lookup. Shaders depend on more than their key: the
 * prelude from buildShaderDefines goes in when they are made, so a changed setting reaches shaders
 * already cached only through reloadShaders.
 */
#include "scene/resource_manager.h"

#include "audio/al_sound.h"
#include "core/config.h"
#include "gl/shader.h"
#include "gl/texture.h"
#include "scene/material.h"
#include "scene/model.h"

namespace QELEngine {

namespace {

ResourceManager* g_resourceManager = nullptr; // lives until the process ends

// The get rule shared by every table: count a hit, or make and store on a miss.
template <typename T, typename Make>
T* fetch(std::map<std::string, ResourceEntry<T>>& table, const std::string& key, Make make)
{
    auto found = table.find(key);
    if (found != table.end() && found->second.resource) {
        ++found->second.count;
        return found->second.resource;
    }
    // The entry is stored after make returns, so a loader that throws leaves no empty entry
    // behind. Storing by key covers both kinds of miss: an absent key and an entry whose resource
    // is null.
    T* resource = make();
    table[key] = {resource, 1};
    return resource;
}

} // namespace

ResourceManager* ResourceManager::create()
{
    if (!g_resourceManager)
        g_resourceManager = new ResourceManager();
    return g_resourceManager;
}

ResourceManager* ResourceManager::get()
{
    return g_resourceManager;
}

Material* ResourceManager::getMaterial(const std::string& name)
{
    return fetch(materials, name, [&] { return new Material(name); });
}

Model* ResourceManager::getModel(const std::string& fileName)
{
    return fetch(models, fileName, [&] { return new Model(fileName); });
}

ALSound* ResourceManager::getSound(const std::string& fileName)
{
    return fetch(sounds, fileName, [&] { return ALSound::create(fileName); });
}

GLTexture* ResourceManager::getTexture(const std::string& fileName)
{
    return fetch(textures, fileName, [&] { return loadTexture2D(fileName); });
}

GLTexture* ResourceManager::getCubeTexture(const std::string& pattern)
{
    return fetch(textures, pattern, [&] { return loadCubeMap(pattern); });
}

GLTexture* ResourceManager::getNormalMapTexture(const std::string& key, const ILImage* image)
{
    // A hit returns the earlier texture without looking at image.
    return fetch(textures, key, [&] { return createTextureFromImage(image); });
}

GLShader* ResourceManager::getShader(const std::string& fileName)
{
    return fetch(shaders, fileName, [&] { return GLShader::create(fileName, buildShaderDefines()); });
}

std::string ResourceManager::buildShaderDefines()
{
    const Config* config = Config::get();
    std::string defines;
    if (config && config->getBool("light_specular"))
        defines += "#define SPECULAR\n";
    // Without a config, or for a value outside 1 to 3, no shadow define is added. With
    // light_specular on and light_shadowtype 2, the result is the SPECULAR line followed by the
    // SM_SHADOWS_PCF_2 line.
    switch (config ? config->getInt("light_shadowtype") : 0) {
    case 1:
        defines += "#define SM_SHADOWS\n";
        break;
    case 2:
        defines += "#define SM_SHADOWS_PCF_2\n";
        break;
    case 3:
        defines += "#define SM_SHADOWS_PCF_3\n";
        break;
    default:
        break;
    }
    return defines;
}

void ResourceManager::reloadShaders()
{
    // Built once, so all shaders get the same prelude.
    const std::string defines = buildShaderDefines();
    for (auto& entry : shaders)
        entry.second.resource->rebuild(entry.first, defines);
}

} // namespace QELEngine

// Material passes at draw time: binding programs, uniforms, textures and the
// renderer's scene values.
#include "core/config.h"
#include "gl/gl.h"
#include "gl/shader.h"
#include "gl/texture.h"
#include "scene/material.h"
#include "scene/scene_values.h"

namespace QELEngine {

namespace {

int shadowType()
{
    const Config* config = Config::get();
    // Read at every bind: a key longer than the small-string buffer would
    // cost a heap allocation each time if it were built from a literal.
    static const std::string key = "light_shadowtype";
    return config ? config->getInt(key) : 0;
}

// The scene texture bound for `value`, or null when the renderer has none
// (or has published no values at all). The shadow map counts only while
// shadows are switched on.
GLTexture* sceneTexture(const SceneValues* values, SceneValue value)
{
    if (!values)
        return nullptr;
    switch (value) {
    case SceneValue::ShadowMap:
        return shadowType() != 0 ? values->shadowMap : nullptr;
    case SceneValue::ViewportMap:
        return values->viewportMap;
    case SceneValue::SpotMap:
        return values->spotMap;
    default:
        return nullptr;
    }
}

// Unit offset of each scene texture after the pass's own textures.
int sceneTextureOffset(SceneValue value)
{
    return value == SceneValue::ShadowMap ? 0 : value == SceneValue::ViewportMap ? 1 : 2;
}

void bindTexture(int unit, const GLTexture* texture)
{
    ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glEnable(texture->target);
    glBindTexture(texture->target, texture->id);
}

void unbindTexture(int unit, const GLTexture* texture)
{
    ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glBindTexture(texture->target, 0);
    glDisable(texture->target);
}

} // namespace

const MaterialPass* Material::findPass(const std::string& passName) const
{
    // The last pass of that name wins.
    for (auto pass = passes.rbegin(); pass != passes.rend(); ++pass)
        if (pass->name == passName)
            return &*pass;
    return nullptr;
}

bool Material::bindPass(const std::string& passName)
{
    const MaterialPass* found = findPass(passName);
    if (!found)
        return false;
    MaterialPass& pass = passes[found - passes.data()];
    currentPass = &pass;
    pass.textureUnit = 0;

    // A pass without a shader line draws with the fixed-function pipeline:
    // with no program current, uniform calls would only raise GL errors.
    const GLhandleARB program = pass.shader ? pass.shader->program : 0;
    ext::glUseProgramObjectARB(program);
    auto location = [program](const std::string& name) {
        return program ? ext::glGetUniformLocationARB(program, name.c_str()) : -1;
    };
    auto setSampler = [program, &location](const std::string& name, int unit) {
        if (program)
            ext::glUniform1iARB(location(name), unit);
    };

    if (program) {
        for (const auto& u : pass.floatUniforms)
            ext::glUniform1fARB(location(u.name), u.value);
        for (const auto& u : pass.vec2Uniforms)
            ext::glUniform2fvARB(location(u.name), 1, &u.value.x);
        for (const auto& u : pass.vec3Uniforms)
            ext::glUniform3fvARB(location(u.name), 1, &u.value.x);
        for (const auto& u : pass.vec4Uniforms)
            ext::glUniform4fvARB(location(u.name), 1, &u.value.x);
        for (const auto& u : pass.mat4Uniforms)
            ext::glUniformMatrix4fvARB(location(u.name), 1, GL_FALSE, u.value.data());
    }

    for (size_t i = 0; i < pass.textures2D.size(); ++i) {
        setSampler(pass.textures2D[i].name, pass.textureUnit + static_cast<int>(i));
        bindTexture(pass.textureUnit + static_cast<int>(i), pass.textures2D[i].value);
    }
    pass.textureUnit += static_cast<int>(pass.textures2D.size());
    for (size_t i = 0; i < pass.texturesCube.size(); ++i) {
        setSampler(pass.texturesCube[i].name, pass.textureUnit + static_cast<int>(i));
        bindTexture(pass.textureUnit + static_cast<int>(i), pass.texturesCube[i].value);
    }
    pass.textureUnit += static_cast<int>(pass.texturesCube.size());

    const SceneValues* values = publishedSceneValues();
    for (const auto& u : pass.sceneUniforms) {
        switch (u.value) {
        case SceneValue::ShadowMap:
        case SceneValue::ViewportMap:
        case SceneValue::SpotMap:
            // Fixed units after the pass's own textures; textureUnit stays.
            if (const GLTexture* texture = sceneTexture(values, u.value)) {
                const int unit = pass.textureUnit + sceneTextureOffset(u.value);
                setSampler(u.name, unit);
                bindTexture(unit, texture);
                // Shadow maps come in any size: a shader that filters or
                // biases by the texel finds the edge length, in texels, in
                // the float named after its sampler with "Size" appended.
                if (u.value == SceneValue::ShadowMap && program)
                    ext::glUniform1fARB(location(u.name + "Size"), static_cast<float>(texture->width));
            }
            break;
        default:
            if (!program || !values)
                break;
            const GLint at = location(u.name);
            switch (u.value) {
            case SceneValue::Time:
                ext::glUniform1fARB(at, values->time);
                break;
            case SceneValue::LightInvRadius:
                ext::glUniform1fARB(at, values->lightInvRadius);
                break;
            case SceneValue::LightColor:
                ext::glUniform3fvARB(at, 1, &values->lightColor.x);
                break;
            case SceneValue::LightPosition:
                ext::glUniform3fvARB(at, 1, &values->lightPosition.x);
                break;
            case SceneValue::LightDirection:
                ext::glUniform3fvARB(at, 1, &values->lightDirection.x);
                break;
            case SceneValue::ViewPosition:
                ext::glUniform3fvARB(at, 1, &values->viewPosition.x);
                break;
            case SceneValue::AmbientColor:
                ext::glUniform3fvARB(at, 1, &values->ambientColor.x);
                break;
            case SceneValue::Mvp:
                ext::glUniformMatrix4fvARB(at, 1, GL_FALSE, values->mvp.data());
                break;
            case SceneValue::World:
                ext::glUniformMatrix4fvARB(at, 1, GL_FALSE, values->world.data());
                break;
            case SceneValue::ViewportTransform:
                ext::glUniformMatrix4fvARB(at, 1, GL_FALSE, values->viewportTransform.data());
                break;
            case SceneValue::SpotTransform:
                ext::glUniformMatrix4fvARB(at, 1, GL_FALSE, values->spotTransform.data());
                break;
            default:
                break;
            }
        }
    }
    return true;
}

void Material::unbindPass()
{
    if (!currentPass)
        return;
    MaterialPass& pass = *currentPass;
    pass.textureUnit = 0;
    ext::glUseProgramObjectARB(0);
    for (size_t i = 0; i < pass.textures2D.size(); ++i)
        unbindTexture(pass.textureUnit + static_cast<int>(i), pass.textures2D[i].value);
    pass.textureUnit += static_cast<int>(pass.textures2D.size());
    for (size_t i = 0; i < pass.texturesCube.size(); ++i)
        unbindTexture(pass.textureUnit + static_cast<int>(i), pass.texturesCube[i].value);
    pass.textureUnit += static_cast<int>(pass.texturesCube.size());

    // Whether or not the pass declared them.
    const SceneValues* values = publishedSceneValues();
    for (SceneValue value : {SceneValue::ShadowMap, SceneValue::ViewportMap, SceneValue::SpotMap})
        if (const GLTexture* texture = sceneTexture(values, value))
            unbindTexture(pass.textureUnit + sceneTextureOffset(value), texture);
}

bool Material::passHasBlending(const std::string& passName) const
{
    const MaterialPass* pass = findPass(passName);
    return pass && pass->blending;
}

void Material::applyPassBlending(const std::string& passName) const
{
    const MaterialPass* pass = findPass(passName);
    if (!pass || !pass->blending)
        return;
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(pass->blendSrc, pass->blendDst);
}

} // namespace QELEngine

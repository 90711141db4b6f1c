/*
 * Keeps one unowned pointer to the published block; withdrawing a texture edits the block itself.
 */
#include "scene/scene_values.h"

#include <initializer_list>

namespace QELEngine {

namespace {
SceneValues* g_sceneValues = nullptr; // the renderer's, while it exists
}

void publishSceneValues(SceneValues* values)
{
    g_sceneValues = values;
}

void withdrawSceneTexture(const GLTexture* texture)
{
    if (!g_sceneValues || !texture)
        return;
    // The loop goes on after a match, so a texture standing in several slots leaves them all.
    for (GLTexture** slot : {&g_sceneValues->shadowMap, &g_sceneValues->viewportMap, &g_sceneValues->spotMap})
        if (*slot == texture)
            *slot = nullptr;
}

const SceneValues* publishedSceneValues()
{
    return g_sceneValues;
}

} // namespace QELEngine

#include "scene/scene_values.h"

namespace QELEngine {

namespace {
const SceneValues* g_sceneValues = nullptr; // the renderer's, while it exists
}

void publishSceneValues(const SceneValues* values)
{
    g_sceneValues = values;
}

const SceneValues* publishedSceneValues()
{
    return g_sceneValues;
}

} // namespace QELEngine

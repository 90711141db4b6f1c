#include "gl/il_system.h"

#include "core/log.h"

#include <IL/il.h>
#include <IL/ilu.h>

namespace QELEngine {

namespace {
ILSystem* g_ilSystem = nullptr;
}

ILSystem* ILSystem::create()
{
    if (g_ilSystem)
        return g_ilSystem;
    g_ilSystem = new ILSystem();
    logMessage("ILSystem::create()");
    logMessage("{");
    logMessage("}\n");
    ilInit();
    iluInit();
    return g_ilSystem;
}

ILSystem* ILSystem::get()
{
    return g_ilSystem;
}

ILSystem::~ILSystem()
{
    if (g_ilSystem == this)
        g_ilSystem = nullptr;
}

} // namespace QELEngine

/*
 * Holds the one ILSystem, whose presence decodeDds requires before decoding. create starts DevIL
 * only in builds that have it, and the destructor clears the pointer so get returns null.
 */
#include "gl/il_system.h"

#include "core/log.h"

#ifdef QEL_HAVE_DEVIL
#include <IL/il.h>
#include <IL/ilu.h>
#endif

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
#ifdef QEL_HAVE_DEVIL
    ilInit();
    iluInit();
#endif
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

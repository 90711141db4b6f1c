#include "audio/al_system.h"

#include "core/log.h"

#include <AL/al.h>

#include <string>

namespace QELEngine {

namespace {
ALSystem* g_alSystem = nullptr;

std::string alString(ALenum name)
{
    const ALchar* value = alGetString(name);
    return value ? value : "";
}
} // namespace

ALSystem* ALSystem::get()
{
    return g_alSystem;
}

ALSystem* ALSystem::create()
{
    if (g_alSystem)
        return g_alSystem;
    ALSystem* as = g_alSystem = new ALSystem();

    const std::string failed = "ALSystem::create() error: error while creating";
    logMessage("ALSystem::create()");
    as->device = alcOpenDevice(nullptr);
    if (as->device)
        as->context = alcCreateContext(as->device, nullptr);
    if (!as->device || !as->context || !alcMakeContextCurrent(as->context))
        fatalError(failed);

    logMessage("{");
    logMessage("Vendor:     " + alString(AL_VENDOR));
    logMessage("Renderer:   " + alString(AL_RENDERER));
    logMessage("Version:    " + alString(AL_VERSION));
    logMessage("Extensions: " + alString(AL_EXTENSIONS));
    if (alGetError() != AL_NO_ERROR)
        fatalError(failed);
    logMessage("}\n");

    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return as;
}

ALSystem::~ALSystem()
{
    alcMakeContextCurrent(nullptr);
    if (context)
        alcDestroyContext(context);
    if (device)
        alcCloseDevice(device);
    if (g_alSystem == this)
        g_alSystem = nullptr;
}

} // namespace QELEngine

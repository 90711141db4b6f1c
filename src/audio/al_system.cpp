#include "audio/al_system.h"

#include "core/log.h"

#include <AL/al.h>

#include <cstdlib>
#include <string>

namespace QELEngine {

namespace {
ALSystem* g_alSystem = nullptr;

std::string alString(ALenum name)
{
    const ALchar* value = alGetString(name);
    return value ? value : "";
}

// What OpenAL reports for the last failed device call, e.g. "Invalid Value".
std::string alcErrorText(ALCdevice* device)
{
    const ALCenum error = alcGetError(device);
    if (error == ALC_NO_ERROR)
        return "no error reported";
    const ALCchar* text = alcGetString(device, error);
    return text && *text ? text : "error " + std::to_string(error);
}
// An exit that skips the shut-down (a fatal error, a lost display) still
// closes the device: OpenAL Soft complains on standard error about every
// device left open, which would bury the error that ended the run.
void releaseAtExit()
{
    if (g_alSystem)
        g_alSystem->release();
}
} // namespace

ALSystem* ALSystem::get()
{
    return g_alSystem;
}

bool ALSystem::silent()
{
    return g_alSystem && !g_alSystem->context;
}

ALSystem* ALSystem::create()
{
    if (g_alSystem)
        return g_alSystem;
    ALSystem* as = g_alSystem = new ALSystem();
    static const bool releasedAtExit = std::atexit(releaseAtExit) == 0;
    (void)releasedAtExit;

    const std::string failed = "ALSystem::create() error: error while creating";
    logMessage("ALSystem::create()");
    as->device = alcOpenDevice(nullptr);
    if (!as->device) {
        as->silentReason = "no output device (OpenAL: " + alcErrorText(nullptr) + ")";
    } else {
        as->context = alcCreateContext(as->device, nullptr);
        if (!as->context || !alcMakeContextCurrent(as->context)) {
            as->silentReason = "no context on the output device (OpenAL: " + alcErrorText(as->device) + ")";
            if (as->context)
                alcDestroyContext(as->context);
            as->context = nullptr;
            alcCloseDevice(as->device);
            as->device = nullptr;
        }
    }
    if (!as->context) {
        // Sound is no reason to refuse to run: the game goes on without it.
        logMessage("{");
        logMessage(failed);
        logMessage("Cause:      " + as->silentReason);
        logMessage("Sound:      off, the run goes on silent");
        logMessage("}\n");
        return as;
    }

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

void ALSystem::release()
{
    if (!device)
        return;
    alcMakeContextCurrent(nullptr);
    if (context)
        alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

ALSystem::~ALSystem()
{
    release();
    if (g_alSystem == this)
        g_alSystem = nullptr;
}

} // namespace QELEngine

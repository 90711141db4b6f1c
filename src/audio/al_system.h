#pragma once
/// @file
/// The OpenAL output: the default device and the one context that is current
/// for the whole run, with the inverse-distance-clamped model. A machine
/// without a sound card runs silent: no device, no context, and every sound
/// operation of the engine does nothing.
#include <AL/alc.h>

#include <string>

namespace QELEngine {

/// The sound output, made once by Engine::create and deleted by Engine::destroy.
class ALSystem {
public:
    /// First call: opens the default device, makes a context current and logs
    /// the library strings. Without a device or a context it logs why and
    /// runs silent; an OpenAL error after that is fatal. Later calls return
    /// the instance.
    static ALSystem* create();
    /// The instance, or null before create and after destruction.
    static ALSystem* get();
    /// True when the system exists but has no output: sounds are decoded
    /// and checked, nothing is handed to OpenAL.
    static bool silent();
    /// Releases the context and closes the device, which ends every sound,
    /// buffer and source; the system is silent afterwards. Also done at exit
    /// for a system that was never destroyed.
    void release();
    /// Releases as above.
    ~ALSystem();

    ///@{
    /// OpenAL's context and device; null on a silent system.
    ALCcontext* context = nullptr;
    ALCdevice* device = nullptr;
    ///@}
    /// Why there is no output, for a silent system; empty otherwise.
    std::string silentReason;

private:
    ALSystem() = default;
};

} // namespace QELEngine

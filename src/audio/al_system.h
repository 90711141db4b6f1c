#pragma once
// The OpenAL output: the default device and the one context that is current
// for the whole run, with the inverse-distance-clamped model.
#include <AL/alc.h>

namespace QELEngine {

class ALSystem {
public:
    // First call: opens the default device, makes a context current and logs
    // the library strings; fatal when that fails. Later calls return the
    // instance.
    static ALSystem* create();
    static ALSystem* get();
    // Releases the context and closes the device, which ends every sound,
    // buffer and source.
    ~ALSystem();

    ALCcontext* context = nullptr;
    ALCdevice* device = nullptr;

private:
    ALSystem() = default;
};

} // namespace QELEngine

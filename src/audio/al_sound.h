#pragma once
// A sound decoded whole from an Ogg Vorbis file into one OpenAL buffer, and
// the sources that play it. Needs ALSystem::create() first.
#include <AL/al.h>

#include <string>

namespace QELEngine {

class ALSound {
public:
    // Decodes `path` (the full file name, e.g. "data/sounds/hit.ogg") and
    // uploads it. Every failure is fatal and names the file.
    static ALSound* create(const std::string& path);

    ALenum format = AL_FORMAT_MONO16; // mono or stereo, 16-bit
    short* data = nullptr;            // the decoded samples, kept after the upload
    int frequency = 0;                // samples per second
    int size = 0;                     // bytes in data: frames × channels × 2
    ALuint buffer = 0;

private:
    ALSound() = default;
};

// A new source bound to the sound; its position is set when it is played.
// Sounds and sources live until the device is closed.
ALuint* createSource(ALSound* sound);

} // namespace QELEngine

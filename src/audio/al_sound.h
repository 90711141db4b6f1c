#pragma once
/// @file
/// A sound decoded whole from an Ogg Vorbis file into one OpenAL buffer, and
/// the sources that play it. Needs ALSystem::create() first.
#include "math/vector.h"

#include <AL/al.h>

#include <string>

namespace QELEngine {

/// One decoded sound and its OpenAL buffer. Made by create and freed by
/// release, never by delete.
class ALSound {
public:
    /// Decodes `path` (the full file name, e.g. "data/sounds/hit.ogg") and
    /// uploads it. Every failure is fatal and names the file. A silent
    /// system gets the decoded samples and no buffer (0).
    static ALSound* create(const std::string& path);
    /// Deletes the buffer and the samples and frees the record. The engine
    /// keeps its sounds in the resource cache to the end; whoever makes a
    /// sound of its own frees it here, after the sources that play it.
    void release();

    ALenum format = AL_FORMAT_MONO16; ///< mono or stereo, 16-bit
    short* data = nullptr;            ///< the decoded samples, kept after the upload
    int frequency = 0;                ///< samples per second
    int size = 0;                     ///< bytes in data: frames × channels × 2
    ALuint buffer = 0;                ///< the OpenAL buffer; 0 on a silent system

private:
    ALSound() = default;
    ~ALSound() = default;
};

/// A new source bound to the sound; its position is set when it is played.
/// The engine's sources live until the device is closed. A silent system
/// gives source name 0, which plays nothing.
ALuint* createSource(ALSound* sound);
/// Deletes a source made by createSource and frees its name.
void releaseSource(ALuint* source);

/// The listener at `position`, looking along `direction` with y up; nothing
/// on a silent system.
void setListener(const Vec3& position, const Vec3& direction);
/// Starts `source` at `position` unless it is still playing; source 0 (a
/// silent system's) never plays. True when it was started.
bool playImpact(ALuint source, const Vec3& position);

} // namespace QELEngine

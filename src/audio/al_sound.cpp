#include "audio/al_sound.h"
#include "audio/al_system.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace QELEngine {

namespace {
struct SoundReleaser {
    void operator()(ALSound* sound) const { sound->release(); }
};
} // namespace

ALSound* ALSound::create(const std::string& path)
{
    // Owned here until uploaded: a fatal error that returns to a handler's
    // catcher must not leave the record and its samples behind.
    std::unique_ptr<ALSound, SoundReleaser> sound(new ALSound());
    const std::string prefix = "ALSound::create() error: sound file " + path;

    if (getExtension(path) != "ogg")
        fatalError(prefix + " is not a OGG file");
    FILE* file = openForReading(path, "rb");
    if (!file)
        fatalError(prefix + " " + whyUnreadable(path));

    OggVorbis_File stream;
    if (ov_open(file, &stream, nullptr, 0) < 0) {
        std::fclose(file);
        fatalError(prefix + " is not a valid OGG file");
    }
    const vorbis_info* info = ov_info(&stream, -1);
    const ogg_int64_t frames = ov_pcm_total(&stream, -1);
    if (!info || frames < 0) {
        ov_clear(&stream);
        fatalError(prefix + " is not a valid OGG file");
    }
    // An OpenAL buffer holds one or two channels; a file with more would be
    // uploaded as stereo and play as noise.
    const ogg_int64_t bytes = frames * info->channels * 2;
    if (info->channels > 2 || bytes > INT_MAX) {
        ov_clear(&stream);
        fatalError(prefix + " could not be loaded");
    }

    sound->format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    sound->frequency = int(info->rate);
    sound->size = int(bytes);
    // Zero-filled, so a stream that ends early uploads silence after it.
    sound->data = new short[sound->size / 2 + 1]();

    char* out = reinterpret_cast<char*>(sound->data);
    int done = 0;
    while (done < sound->size) {
        int section = 0;
        const long got = ov_read(&stream, out + done, sound->size - done, 0, 2, 1, &section);
        if (got <= 0)
            break;
        done += int(got);
    }
    ov_clear(&stream); // closes the file too

    // Without an output the file is still read and checked, so a broken
    // sound is found on every machine, not only on those with a sound card.
    if (ALSystem::silent())
        return sound.release();
    // Clear an error left by an earlier call so that only the upload is judged.
    alGetError();
    alGenBuffers(1, &sound->buffer);
    alBufferData(sound->buffer, sound->format, sound->data, sound->size, sound->frequency);
    if (alGetError() != AL_NO_ERROR)
        fatalError(prefix + " could not be loaded");
    return sound.release();
}

void ALSound::release()
{
    if (buffer != 0)
        alDeleteBuffers(1, &buffer);
    delete[] data;
    delete this;
}

void setListener(const Vec3& position, const Vec3& direction)
{
    if (ALSystem::silent())
        return;
    alListenerfv(AL_POSITION, &position.x);
    const float orientation[6] = {direction.x, direction.y, direction.z, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
}

bool playImpact(ALuint source, const Vec3& position)
{
    if (source == 0)
        return false;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return false; // a sound already under way is neither restarted nor moved
    alSourcefv(source, AL_POSITION, &position.x);
    alSourcePlay(source);
    return true;
}

ALuint* createSource(ALSound* sound)
{
    ALuint* source = new ALuint(0);
    if (ALSystem::silent())
        return source; // name 0 is never a source: it plays nothing
    alGenSources(1, source);
    alSourcei(*source, AL_BUFFER, ALint(sound->buffer));
    alSourcef(*source, AL_MIN_GAIN, 0.0f);
    alSourcef(*source, AL_MAX_GAIN, 1.0f);
    return source;
}

void releaseSource(ALuint* source)
{
    if (*source != 0)
        alDeleteSources(1, source);
    delete source;
}

} // namespace QELEngine

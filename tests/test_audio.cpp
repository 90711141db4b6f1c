// The OpenAL device and context, Ogg Vorbis decoding into buffers, sources,
// and every fatal path, on OpenAL Soft's null backend; and a
// run without any device, which is silent.
#include "audio/al_sound.h"
#include "audio/al_system.h"
#include "core/log.h"
#include "support/sound_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QELEngine;

TEST(ALSystemTest, CreateLogsLibraryStringsAndSetsTheModel)
{
    QELTest::TempDir dir;
    ALSystem* as = ALSystem::create();
    ASSERT_NE(as, nullptr);
    EXPECT_EQ(ALSystem::create(), as);
    EXPECT_EQ(alcGetCurrentContext(), as->context);
    EXPECT_EQ(alcGetContextsDevice(as->context), as->device);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);

    const std::vector<std::string> lines = QELTest::readLines("qel_log.txt");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "ALSystem::create()");
    EXPECT_EQ(lines[1], "{");
    EXPECT_EQ(lines[2], "Vendor:     " + std::string(alGetString(AL_VENDOR)));
    EXPECT_EQ(lines[3], "Renderer:   " + std::string(alGetString(AL_RENDERER)));
    EXPECT_EQ(lines[4], "Version:    " + std::string(alGetString(AL_VERSION)));
    EXPECT_EQ(lines[5], "Extensions: " + std::string(alGetString(AL_EXTENSIONS)));
    EXPECT_EQ(lines[6], "}");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(ALSystemTest, DestroyReleasesContextAndDevice)
{
    QELTest::TempDir dir;
    ALSystem* as = ALSystem::create();
    delete as;
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(ALSystem::get(), nullptr);
}

// A machine without a sound card: OpenAL opens no device, and the run goes
// on silent. OpenAL Soft is told to trap on any AL error, which every AL
// call without a context raises, so a sound operation that still reaches
// OpenAL ends the test.
TEST(ALSystemTest, NoDeviceRunsSilentAndEverySoundOperationIsANoOp)
{
    struct Case {
        const char* name;
        const char* drivers;
        const char* config; // alsoft.conf text
    } const cases[] = {
        {"no backend at all", "no-such-backend", ""},
        {"a backend that cannot open its device", "wave", "[wave]\nfile=/no/such/directory/out.wav\n"},
    };
    QELTest::TempDir dir; // the children's working directory too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                std::remove("qel_log.txt"); // an earlier case's
                dir.write("alsoft.conf", c.config);
                setenv("ALSOFT_CONF", (dir.path() + "/alsoft.conf").c_str(), 1);
                setenv("ALSOFT_DRIVERS", c.drivers, 1);
                setenv("ALSOFT_TRAP_AL_ERROR", "true", 1);
                ALSystem* as = ALSystem::create();
                auto check = [](bool ok, const std::string& what) {
                    if (!ok) {
                        std::fprintf(stderr, "failed: %s\n", what.c_str());
                        std::exit(2);
                    }
                };
                check(as && ALSystem::create() == as, "one instance");
                check(ALSystem::silent(), "silent");
                check(!as->device && !as->context && !alcGetCurrentContext(), "no device or context");
                const std::vector<std::string> lines = QELTest::readLines("qel_log.txt");
                check(lines.size() == 7, "seven log lines");
                check(lines[0] == "ALSystem::create()" && lines[1] == "{", "block opened");
                check(lines[2] == "ALSystem::create() error: error while creating", "error line kept");
                check(lines[3].rfind("Cause:      no output device (OpenAL: ", 0) == 0 && lines[3].back() == ')' &&
                          lines[3].size() > 40,
                      "cause with OpenAL's word: " + lines[3]);
                check(lines[4] == "Sound:      off, the run goes on silent", "sound off");
                check(lines[5] == "}" && lines[6] == "", "block closed");

                // The sound is still decoded whole, but nothing is uploaded.
                QELTest::writeOgg("data/sounds/tone.ogg", 2, 22050, 5000);
                ALSound* sound = ALSound::create("data/sounds/tone.ogg");
                check(sound->size == 5000 * 2 * 2 && sound->format == AL_FORMAT_STEREO16, "decoded size");
                check(*std::max_element(sound->data, sound->data + sound->size / 2) > 8000, "decoded samples");
                check(sound->buffer == 0, "no buffer");
                ALuint* source = createSource(sound);
                check(source && *source == 0, "source 0");
                check(!playImpact(*source, Vec3(1, 2, 3)), "source 0 never plays");
                setListener(Vec3(1, 2, 3), Vec3(0, 0, -1));
                releaseSource(source);
                sound->release();
                delete as;
                check(!ALSystem::get(), "released");
                std::fprintf(stderr, "silent run done\n");
                std::exit(0);
            },
            testing::ExitedWithCode(0), "silent run done");
    }
}

TEST(ALSoundTest, DecodesMonoAndStereoWhole)
{
    struct Case {
        int channels;
        int rate;
        int frames;
        ALenum format;
    } cases[] = {
        {1, 22050, 11025, AL_FORMAT_MONO16},
        {2, 44100, 30000, AL_FORMAT_STEREO16},
    };
    QELTest::TempDir dir;
    ALSystem::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string path = "data/sounds/tone" + std::to_string(c.channels) + ".ogg";
        QELTest::writeOgg(path, c.channels, c.rate, c.frames);
        ALSound* sound = ALSound::create(path);
        EXPECT_EQ(sound->format, c.format);
        EXPECT_EQ(sound->frequency, c.rate);
        EXPECT_EQ(sound->size, c.frames * c.channels * 2);

        // The tone was decoded, not left as the zeroed allocation.
        const short* begin = sound->data;
        const short* end = sound->data + sound->size / 2;
        const short peak = *std::max_element(begin, end);
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 24000);

        ALint channels = 0, bits = 0, bytes = 0, frequency = 0;
        alGetBufferi(sound->buffer, AL_CHANNELS, &channels);
        alGetBufferi(sound->buffer, AL_BITS, &bits);
        alGetBufferi(sound->buffer, AL_SIZE, &bytes);
        alGetBufferi(sound->buffer, AL_FREQUENCY, &frequency);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(bytes, sound->size);
        EXPECT_EQ(frequency, c.rate);

        const ALuint name = sound->buffer;
        sound->release();
        EXPECT_FALSE(alIsBuffer(name));
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(ALSoundTest, SourcePlaysItsSound)
{
    QELTest::TempDir dir;
    ALSystem::create();
    QELTest::writeOgg("data/sounds/tone.ogg", 1, 22050, 22050);
    ALSound* sound = ALSound::create("data/sounds/tone.ogg");
    ALuint* source = createSource(sound);
    ALint buffer = 0;
    ALfloat minGain = -1, maxGain = -1;
    alGetSourcei(*source, AL_BUFFER, &buffer);
    alGetSourcef(*source, AL_MIN_GAIN, &minGain);
    alGetSourcef(*source, AL_MAX_GAIN, &maxGain);
    EXPECT_EQ(ALuint(buffer), sound->buffer);
    EXPECT_EQ(minGain, 0.0f);
    EXPECT_EQ(maxGain, 1.0f);

    alSourcePlay(*source);
    ALint state = 0;
    alGetSourcei(*source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);

    // A buffer that a source still holds cannot be deleted: sources go first.
    const ALuint sourceName = *source;
    releaseSource(source);
    EXPECT_FALSE(alIsSource(sourceName));
    sound->release();
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(ALSoundTest, ErrorLeftByAnEarlierCallIsNotBlamedOnTheSound)
{
    QELTest::TempDir dir;
    ALSystem::create();
    QELTest::writeOgg("data/sounds/tone.ogg", 1, 22050, 1000);
    ALint ignored = 0;
    alGetSourcei(12345, AL_SOURCE_STATE, &ignored); // no such source: leaves AL_INVALID_NAME
    ALSound* sound = ALSound::create("data/sounds/tone.ogg");
    EXPECT_NE(sound->buffer, 0u);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    sound->release();
}

TEST(ALSoundDeathTest, BadFilesAreFatalAndNamed)
{
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"data/sounds/upper.OGG", "ALSound::create\\(\\) error: sound file data/sounds/upper.OGG is not a OGG file"},
        {"ogg", "ALSound::create\\(\\) error: sound file ogg is not a OGG file"},
        {"data/sounds/missing.ogg", "ALSound::create\\(\\) error: sound file data/sounds/missing.ogg not found"},
        {"data/sounds/folder.ogg", "ALSound::create\\(\\) error: sound file data/sounds/folder.ogg is a directory, not a file"},
        {"data/sounds/text.ogg", "ALSound::create\\(\\) error: sound file data/sounds/text.ogg is not a valid OGG file"},
        {"data/sounds/three.ogg", "ALSound::create\\(\\) error: sound file data/sounds/three.ogg could not be loaded"},
    };
    QELTest::TempDir dir;
    dir.write("data/sounds/text.ogg", "this is not an Ogg Vorbis stream\n");
    dir.write("data/sounds/folder.ogg/inside", ""); // a directory is no sound file
    // A real file with the wrong case of extension: the name alone decides.
    QELTest::writeOgg("data/sounds/upper.OGG", 1, 22050, 1000);
    QELTest::writeOgg("ogg", 1, 22050, 1000); // a name, not an extension
    // Three channels do not fit an OpenAL buffer.
    QELTest::writeOgg("data/sounds/three.ogg", 3, 22050, 1001);
    // A silent system (no device) checks the files just the same: a broken
    // sound must not pass on a machine without a sound card and fail on one
    // with it.
    for (const char* drivers : {"null", "no-such-backend"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(drivers) + " " + c.path);
            EXPECT_EXIT(
                {
                    setenv("ALSOFT_DRIVERS", drivers, 1);
                    ALSystem::create();
                    ALSound::create(c.path);
                },
                testing::ExitedWithCode(1), c.message);
        }
}

// Impact sounds: the speed threshold, sources already playing, both bodies
// of a pair, resting contacts, a recorded impact on the wave backend, and
// impacts on a machine without a sound device.
#include "audio/al_sound.h"
#include "audio/al_system.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "scene/resource_manager.h"
#include "support/phys_scene.h"
#include "support/sound_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace QELEngine;
using QELTest::PhysScene;
using QELTest::place;
using QELTest::positionOf;

namespace {

// A second of tone, long enough to still be playing while a test looks.
// The resource cache keeps it, as it keeps the demo's impact sounds.
ALSound* impactSound()
{
    QELTest::writeOgg("data/sounds/impact.ogg", 1, 22050, 22050);
    return ResourceManager::create()->getSound("data/sounds/impact.ogg");
}

bool playing(const ALuint* source)
{
    ALint state = 0;
    alGetSourcei(*source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

Vec3 sourcePosition(const ALuint* source)
{
    Vec3 p;
    alGetSourcefv(*source, AL_POSITION, &p.x);
    return p;
}

// Runs the end of a contact whose fastest point had `speed` at `at`.
void endContact(PhysSystem* ps, PhysBody* body0, PhysBody* body1, float speed, const Vec3& at)
{
    ps->contactBody0 = body0;
    ps->contactBody1 = body1;
    ps->contactSpeed = speed;
    ps->contactPosition = at;
    PhysSystem::contactEnd(nullptr);
}

} // namespace

TEST(ImpactSoundTest, PlaysOnlyAboveFifteen)
{
    struct Case {
        float speed;
        bool plays;
    } cases[] = {{0, false}, {14.9f, false}, {15, false}, {15.1f, true}, {40, true}};
    QELTest::TempDir dir;
    ALSystem::create();
    ALSound* sound = impactSound();
    PhysSystem* ps = PhysSystem::create();
    PhysBody* body = PhysBody::createBox({1, 1, 1}, 1);
    PhysBody* silent = PhysBody::createBox({1, 1, 1}, 1); // no source: skipped
    body->impactSource = createSource(sound);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        alSourceStop(*body->impactSource);
        endContact(ps, silent, body, c.speed, {1, 2, 3});
        EXPECT_EQ(playing(body->impactSource), c.plays);
        if (c.plays)
            EXPECT_EQ(sourcePosition(body->impactSource).y, 2);
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(ImpactSoundTest, PlayingSourceIsNeitherRestartedNorMoved)
{
    QELTest::TempDir dir;
    ALSystem::create();
    ALSound* sound = impactSound();
    PhysSystem* ps = PhysSystem::create();
    PhysBody* body = PhysBody::createBox({1, 1, 1}, 1);
    body->impactSource = createSource(sound);

    endContact(ps, body, nullptr, 30, {1, 0, 0});
    ASSERT_TRUE(playing(body->impactSource));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ALint before = 0;
    alGetSourcei(*body->impactSource, AL_SAMPLE_OFFSET, &before);
    ASSERT_GT(before, 0) << "the mixer did not advance";

    endContact(ps, body, nullptr, 30, {50, 0, 0});
    ALint after = 0;
    alGetSourcei(*body->impactSource, AL_SAMPLE_OFFSET, &after);
    EXPECT_GE(after, before);
    EXPECT_EQ(sourcePosition(body->impactSource).x, 1);
}

namespace {

// A static base with its top face at y = 4 and a box of edge 4 falling on
// it from y = 40, each with an impact source of `sound`.
void dropBoxOnBase(PhysScene& scene, ALSound* sound, PhysBody*& base, PhysBody*& box)
{
    scene.addFloor();
    base = PhysBody::createBox({20, 4, 20}, 0);
    place(base, {0, 2, 0});
    box = PhysBody::createBox({4, 4, 4}, 1);
    place(box, {0, 40, 0});
    scene.addFalling(box);
    base->impactSource = createSource(sound);
    box->impactSource = createSource(sound);
}

} // namespace

TEST(ImpactSoundTest, BothBodiesPlayAtTheImpactPointAndRestingIsSilent)
{
    QELTest::TempDir dir;
    ALSystem::create();
    ALSound* sound = impactSound();
    PhysScene scene;
    PhysBody *base, *box;
    dropBoxOnBase(scene, sound, base, box);

    int steps = 0;
    while (!playing(box->impactSource) && steps < 300) {
        scene.step();
        ++steps;
    }
    ASSERT_TRUE(playing(box->impactSource)) << "no impact heard";
    EXPECT_TRUE(playing(base->impactSource));
    const Vec3 a = sourcePosition(box->impactSource), b = sourcePosition(base->impactSource);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_NEAR(a.y, 4, 0.5f);    // on the top face
    EXPECT_LE(std::fabs(a.x), 2.1f); // under the falling box
    EXPECT_LE(std::fabs(a.z), 2.1f);

    // Let the bounces die out, then a resting contact plays nothing.
    scene.step(700);
    ASSERT_NEAR(positionOf(box).y, 6, 0.5f);
    alSourceStop(*box->impactSource);
    alSourceStop(*base->impactSource);
    scene.step(100);
    EXPECT_FALSE(playing(box->impactSource));
    EXPECT_FALSE(playing(base->impactSource));
}

// A machine without a sound card: the impacts still run through the contact
// callbacks, hard enough to play, and the bodies land as they do with sound;
// the sources, named 0, play nothing.
TEST(ImpactSoundTest, WithoutADeviceImpactsRunSilent)
{
    QELTest::TempDir dir;
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    ALSystem::create();
    ASSERT_TRUE(ALSystem::silent());
    ALSound* sound = impactSound();
    PhysScene scene;
    PhysBody *base, *box;
    dropBoxOnBase(scene, sound, base, box);
    ASSERT_EQ(*box->impactSource, 0u);

    float hardest = 0;
    for (int i = 0; i < 300; ++i) {
        scene.step();
        if (scene.system->contactBody0 && scene.system->contactBody1)
            hardest = std::max(hardest, scene.system->contactSpeed);
    }
    EXPECT_GT(hardest, 15) << "no impact hard enough to sound reached the contact callbacks";
    EXPECT_NEAR(scene.system->contactPosition.y, 4, 0.5f); // on the top face
    scene.step(700);
    EXPECT_NEAR(positionOf(box).y, 6, 0.5f);
    EXPECT_EQ(*box->impactSource, 0u);
    EXPECT_EQ(*base->impactSource, 0u);
}

namespace {

// 16-bit samples of a PCM wave file as OpenAL Soft's wave backend writes
// it (the data chunk may still have a zero length until the device closes).
std::vector<int16_t> waveSamples(const std::string& path, int& channels, int& rate)
{
    const std::string bytes = QELTest::readFile(path);
    std::vector<int16_t> samples;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (id == "fmt ") {
            uint16_t ch = 0;
            uint32_t r = 0;
            std::memcpy(&ch, bytes.data() + at + 10, 2);
            std::memcpy(&r, bytes.data() + at + 12, 4);
            channels = ch;
            rate = int(r);
        } else if (id == "data") {
            const size_t begin = at + 8;
            samples.resize((bytes.size() - begin) / 2);
            std::memcpy(samples.data(), bytes.data() + begin, samples.size() * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

int peak(const std::vector<int16_t>& samples, size_t begin, size_t end)
{
    int p = 0;
    for (size_t i = begin; i < end && i < samples.size(); ++i)
        p = std::max(p, std::abs(int(samples[i])));
    return p;
}

} // namespace

TEST(ImpactSoundTest, ImpactIsHeardOnTheWaveBackend)
{
    QELTest::TempDir dir;
    const std::string wave = dir.path() + "/out.wav";
    dir.write("alsoft.conf", "[general]\nchannels=stereo\nsample-type=int16\nfrequency=44100\ndither=false\n"
                             "[wave]\nfile=" + wave + "\n");
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (dir.path() + "/alsoft.conf").c_str(), 1);

    using Clock = std::chrono::steady_clock;
    ALSystem* as = ALSystem::create();
    const Clock::time_point opened = Clock::now();
    ALSound* sound = impactSound();
    PhysScene scene;
    scene.addFloor();
    PhysBody* box = PhysBody::createBox({10, 10, 10}, 1);
    place(box, {0, 90, 0});
    scene.addFalling(box);
    box->impactSource = createSource(sound);

    // Some silence first, then the fall, which runs much faster than real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double quietUntil = std::chrono::duration<double>(Clock::now() - opened).count();
    for (int i = 0; i < 400 && !playing(box->impactSource); ++i)
        scene.step();
    ASSERT_TRUE(playing(box->impactSource));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    delete as; // closing the device finishes the file

    int channels = 0, rate = 0;
    const std::vector<int16_t> samples = waveSamples(wave, channels, rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, 44100);
    // The backend mixes a little ahead of the clock: leave it 100 ms.
    const size_t quiet = size_t((quietUntil - 0.1) * rate * channels);
    ASSERT_GT(samples.size(), quiet + size_t(0.2 * rate * channels)) << "too little was written";
    EXPECT_EQ(peak(samples, 0, quiet), 0) << "sound before the impact";
    EXPECT_GT(peak(samples, quiet, samples.size()), 1000) << "no sound after the impact";
}

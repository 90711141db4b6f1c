#pragma once
// Small Ogg Vorbis files made on the spot for the audio and impact tests.
#include <string>
#include <vector>

namespace QELTest {

// Encodes `frames` frames of a sine tone at `toneHz` (every channel the
// same, at `amplitude` of full scale) into the Ogg Vorbis file `path`,
// creating parent directories. Fails the current test if the encoder fails.
void writeOgg(const std::string& path, int channels, int rate, int frames, double toneHz = 440,
              double amplitude = 0.5);

// A WAV file's samples as floats in -1..1, all channels interleaved.
struct Sound {
    int rate = 0, channels = 0;
    std::vector<float> samples;
};

// Reads 16-bit integer or 32-bit float WAV files, as OpenAL Soft's wave
// backend writes them; false with `error` saying why otherwise.
bool readWav(const std::string& path, Sound& sound, std::string& error);

} // namespace QELTest

#pragma once
// Small Ogg Vorbis files made on the spot for the audio and impact tests.
#include <string>

namespace QELTest {

// Encodes `frames` frames of a sine tone at `toneHz` (every channel the
// same, at `amplitude` of full scale) into the Ogg Vorbis file `path`,
// creating parent directories. Fails the current test if the encoder fails.
void writeOgg(const std::string& path, int channels, int rate, int frames, double toneHz = 440,
              double amplitude = 0.5);

} // namespace QELTest

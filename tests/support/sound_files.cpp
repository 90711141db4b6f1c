/*
 * Makes Ogg Vorbis files and reads WAV files back into floats. Encoding writes the tone as raw
 * 16-bit samples beside the target and has the oggenc program, run through shell(), turn them into
 * the final file. Reading loads the whole file with readFile() and walks its chunks up to the
 * sample data. The format chunk has to come before the data chunk, because the samples are decoded
 * by what it said.
 */
#include "support/sound_files.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace QELTest {

void writeOgg(const std::string& path, int channels, int rate, int frames, double toneHz, double amplitude)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        // Scaling by 32767 keeps an amplitude of 1 within int16_t; at 0.5 the peaks come to about
        // 16384.
        const double value = amplitude * 32767 * std::sin(2 * M_PI * toneHz * i / rate);
        for (int c = 0; c < channels; ++c)
            samples.push_back(int16_t(std::lround(value)));
    }
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    const std::string raw = path + ".raw";
    // The unnamed stream closes at the end of this statement, so the raw data is on disk before
    // oggenc opens it.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(int16_t)));

    // Raw samples carry no header, so the options have to repeat their width, channel count and
    // rate.
    const std::string command = "oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " +
                                std::to_string(rate) + " --raw-endianness 0 -o '" + path + "' '" + raw + "'";
    std::string output;
    // A failed assertion leaves only this function: the caller goes on, and the raw file stays
    // behind.
    ASSERT_EQ(shell(command, &output), 0) << command << "\n" << output;
    std::remove(raw.c_str());
}

bool readWav(const std::string& path, Sound& sound, std::string& error)
{
    const std::string data = readFile(path);
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file";
        return false;
    }
    // Bytes go through unsigned char so that values from 0x80 up are not sign-extended. For
    // example, the bytes 44 AC 00 00 make 0xAC44 in u32, a rate of 44100.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= data.size();) {
        const std::string id = data.substr(at, 4);
        size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            format = static_cast<int>(u16(body));
            sound.channels = static_cast<int>(u16(body + 2));
            sound.rate = static_cast<int>(u32(body + 4));
            bits = static_cast<int>(u16(body + 14));
            if (format == 0xFFFE) // extensible: the sub-format's first two bytes
                format = static_cast<int>(u16(body + 24));
        } else if (id == "data") {
            // A size larger than what the file holds is cut down to the bytes present.
            size = std::min(size, data.size() - body);
            if (format == 1 && bits == 16) {
                for (size_t i = 0; i + 1 < size; i += 2)
                    sound.samples.push_back(static_cast<int16_t>(u16(body + i)) / 32768.0f);
            } else if (format == 3 && bits == 32) {
                for (size_t i = 0; i + 3 < size; i += 4) {
                    const uint32_t word = u32(body + i);
                    float value;
                    std::memcpy(&value, &word, 4);
                    sound.samples.push_back(value);
                }
            } else {
                error = "sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
                return false;
            }
            return sound.channels > 0 && sound.rate > 0;
        }
        // Chunks start at even offsets: a body of 5 bytes at 20 is followed by a padding byte, and
        // the next header is at 26.
        at = body + size + (size & 1);
    }
    error = "no sound data";
    return false;
}

} // namespace QELTest

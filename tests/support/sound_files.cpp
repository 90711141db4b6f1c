#include "support/sound_files.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace QELTest {

void writeOgg(const std::string& path, int channels, int rate, int frames, double toneHz, double amplitude)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * 32767 * std::sin(2 * M_PI * toneHz * i / rate);
        for (int c = 0; c < channels; ++c)
            samples.push_back(int16_t(std::lround(value)));
    }
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    const std::string raw = path + ".raw";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(int16_t)));

    const std::string command = "oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " +
                                std::to_string(rate) + " --raw-endianness 0 -o '" + path + "' '" + raw + "'";
    std::string output;
    ASSERT_EQ(shell(command, &output), 0) << command << "\n" << output;
    std::remove(raw.c_str());
}

} // namespace QELTest

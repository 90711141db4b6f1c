// Decoding image files from memory: a 512 x 512 texture of each format, and
// the broken files that once crashed, hung or exhausted memory (kept under
// tests/fixtures/bad-images), each of which must fail in well under a
// millisecond. peak_rss_MiB is the process's high-water mark after the
// benchmark, so one that allocates far too much stands out. Needs no display:
//   build/bench/bench_image_decode
#include "gl/il_image.h"
#include "gl/il_system.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace QELEngine;

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Whether each file decodes is the tests' business; this times it.
void decode(benchmark::State& state, const std::vector<unsigned char>& bytes, const std::string& extension)
{
    std::string error;
    for (auto _ : state) {
        ILImage* image = ILImage::create2dFromMemory(bytes.data(), bytes.size(), extension, "bench", error);
        if (image)
            state.SetBytesProcessed(state.bytes_processed() + image->data.size());
        delete image;
    }
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

} // namespace

int main(int argc, char** argv)
{
    // ILSystem writes its log block, and the textures are made, in a
    // directory of our own.
    const fs::path dir = fs::temp_directory_path() / "qel_bench_image_decode";
    fs::create_directories(dir);
    fs::current_path(dir);
    ILSystem::create();

    // One plasma picture in every format; DDS as DXT1, as textures ship.
    struct Texture {
        const char *extension, *options, *prefix;
    } kTextures[] = {
        {"bmp", "", "BMP3:"}, {"tga", "", ""}, {"jpg", "", ""},
        {"png", "", "PNG24:"}, {"gif", "", ""}, {"dds", "-define dds:compression=dxt1", ""},
    };
    for (const Texture& texture : kTextures) {
        const std::string name = std::string("plasma.") + texture.extension;
        const std::string command = std::string("convert -size 512x512 -seed 7 plasma:fractal ") + texture.options +
                                    " '" + texture.prefix + name + "' 2>/dev/null";
        if (!fs::exists(name) && std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_image_decode: ImageMagick's convert could not make %s\n", name.c_str());
            return 1;
        }
        benchmark::RegisterBenchmark((std::string("BM_DecodeTexture512/") + texture.extension).c_str(), decode,
                                     readBytes(name), texture.extension);
    }

    const fs::path broken = fs::path(QEL_SOURCE_DIR) / "tests" / "fixtures" / "bad-images";
    for (const fs::directory_entry& entry : fs::directory_iterator(broken)) {
        const std::string extension = entry.path().extension().string();
        if (extension.size() != 4)
            continue; // not an image file
        benchmark::RegisterBenchmark(("BM_DecodeBrokenFile/" + entry.path().filename().string()).c_str(), decode,
                                     readBytes(entry.path()), extension.substr(1));
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Makes the bodies' impact sound: a short knock on wood, synthesised as a
// few decaying resonances struck by a soft noise burst, then encoded as Ogg
// Vorbis.
//
//   make_sound [output directory]      (default data/sounds)
//
// 0.3 s, mono, 44.1 kHz. The strike rises over 2 ms and the tail fades out
// over the last 30 ms, so that neither end clicks. The Ogg stream's serial
// number is fixed and the noise is a fixed sequence, so the file is the
// same on every run.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int kRate = 44100;
const int kFrames = kRate * 3 / 10;
const int kSerial = 0x51454C; // any fixed number

std::vector<float> knock()
{
    // Resonances of a small wooden block: frequency (Hz), level, decay (1/s).
    const struct {
        double hz, level, decay;
    } modes[] = {{196, 0.55, 22}, {437, 0.35, 30}, {811, 0.22, 45}, {1372, 0.12, 70}, {2230, 0.06, 110}};
    std::vector<float> samples(kFrames);
    uint32_t seed = 12345;
    double noise = 0;
    for (int i = 0; i < kFrames; ++i) {
        const double t = double(i) / kRate;
        double s = 0;
        for (const auto& m : modes)
            s += m.level * std::exp(-m.decay * t) * std::sin(2 * M_PI * m.hz * t);
        // The strike: a few milliseconds of low-passed noise.
        seed = seed * 1664525u + 1013904223u;
        const double white = (seed >> 8) / double(1 << 24) * 2 - 1;
        noise += (white - noise) * 0.35;
        s += 0.5 * noise * std::exp(-t * 400);
        const double attack = t < 0.002 ? 0.5 - 0.5 * std::cos(M_PI * t / 0.002) : 1.0;
        const double left = double(kFrames - 1 - i) / kRate;
        const double release = left < 0.03 ? 0.5 - 0.5 * std::cos(M_PI * left / 0.03) : 1.0;
        samples[i] = static_cast<float>(0.8 * s * attack * release);
    }
    return samples;
}

bool encode(const std::vector<float>& samples, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write '%s'\n", path.c_str());
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kRate, 0.4f) != 0) {
        std::fprintf(stderr, "make_sound: the Vorbis encoder refused its settings\n");
        std::fclose(file);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerial);

    ogg_page page;
    ogg_packet packet;
    bool ok = true;
    auto writePage = [&] {
        ok = ok && std::fwrite(page.header, 1, page.header_len, file) == size_t(page.header_len) &&
             std::fwrite(page.body, 1, page.body_len, file) == size_t(page.body_len);
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    const int chunk = 1024;
    for (size_t done = 0; done <= samples.size();) {
        const int n = static_cast<int>(std::min<size_t>(chunk, samples.size() - done));
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0); // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int i = 0; i < n; ++i)
                buffer[0][i] = samples[done + i];
            vorbis_analysis_wrote(&dsp, n);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    writePage();
            }
        }
        if (n == 0)
            break;
        done += n;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "cannot write '%s'\n", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data/sounds";
    std::filesystem::create_directories(dir);
    return encode(knock(), dir + "/impact.ogg") ? 0 : 1;
}

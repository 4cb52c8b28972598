// make_chime PATH: writes a short two-note chime as a 16-bit mono PCM WAV
// file (RIFF, little-endian, 22050 samples a second), the folders on the way
// made. The program ships it as "Sounds/Default.wav" until real artwork
// replaces it. Exit code 1 when the file cannot be written.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void put16(std::string& Out, std::uint16_t Value)
{
    Out += char(Value & 0xFF);
    Out += char(Value >> 8);
}

void put32(std::string& Out, std::uint32_t Value)
{
    for (int shift = 0; shift < 32; shift += 8)
        Out += char((Value >> shift) & 0xFF);
}

std::vector<std::int16_t> chimeSamples(int Rate)
{
    // Two notes (E6, then C6), each fading out, 0.18 s apiece.
    const double pi = 3.14159265358979323846;
    const double notes[] = {1318.51, 1046.50};
    const int perNote = Rate * 18 / 100;
    std::vector<std::int16_t> samples;
    for (double frequency : notes)
        for (int i = 0; i < perNote; ++i) {
            const double t = double(i) / Rate;
            const double fade = std::exp(-6.0 * t / 0.18);
            samples.push_back(std::int16_t(std::lround(12000.0 * fade * std::sin(2 * pi * frequency * t))));
        }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_chime PATH\n");
        return 1;
    }
    const int rate = 22050;
    const std::vector<std::int16_t> samples = chimeSamples(rate);
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::string wave = "RIFF";
    put32(wave, 36 + dataBytes);
    wave += "WAVEfmt ";
    put32(wave, 16);
    put16(wave, 1);  // PCM
    put16(wave, 1);  // mono
    put32(wave, rate);
    put32(wave, rate * 2);  // bytes a second
    put16(wave, 2);         // bytes a frame
    put16(wave, 16);        // bits a sample
    wave += "data";
    put32(wave, dataBytes);
    for (std::int16_t sample : samples)
        put16(wave, std::uint16_t(sample));

    const std::filesystem::path path(argv[1]);
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(wave.data(), std::streamsize(wave.size()));
        if (!out) {
            std::fprintf(stderr, "make_chime: cannot write %s\n", temporary.string().c_str());
            return 1;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "make_chime: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}

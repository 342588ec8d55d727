// Writes pallimo's default update sound: a short two-note chime as a 16-bit mono PCM WAV.
// Run at build time; usage: make_chime <output.wav>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_chime <output.wav>\n");
        return 2;
    }
    constexpr int kRate = 22050;
    // E6 then C6, each ringing out with a soft attack and an exponential fade.
    struct Note {
        double frequency, start, length;
    };
    const Note notes[] = {{1318.5, 0.0, 0.55}, {1046.5, 0.18, 0.75}};
    const double total = 0.95;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(total * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (const Note& n : notes) {
            const double local = t - n.start;
            if (local < 0 || local > n.length) continue;
            const double attack = std::min(1.0, local / 0.005);
            const double decay = std::exp(-local * 6.0);
            const double phase = 2 * std::numbers::pi * n.frequency * local;
            v += attack * decay * (std::sin(phase) + 0.25 * std::sin(2 * phase));
        }
        samples[i] =
            static_cast<std::int16_t>(std::lround(std::clamp(v * 0.35, -1.0, 1.0) * 32767));
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    PutLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLe(out, 16, 4);  // fmt chunk size
    PutLe(out, 1, 2);   // PCM
    PutLe(out, 1, 2);   // mono
    PutLe(out, kRate, 4);
    PutLe(out, kRate * 2, 4);  // byte rate
    PutLe(out, 2, 2);          // block align
    PutLe(out, 16, 2);         // bits per sample
    out.write("data", 4);
    PutLe(out, dataBytes, 4);
    for (std::int16_t s : samples) PutLe(out, static_cast<std::uint16_t>(s), 2);
    return out ? 0 : 1;
}

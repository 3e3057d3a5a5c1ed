// tobrin-synth: writes the game's placeholder sounds as WAV files, made from oscillators and
// envelopes, so that no recording has to be fetched. Usage: tobrin-synth OUTPUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Used both to place samples in time and in the WAV header, so pitch and length stay right only
// while the two agree.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// A tiny deterministic noise source (xorshift), the same on every machine.
struct Noise {
    // Any start value but zero works: xorshift maps zero to zero, and the noise would be a
    // constant -1.
    uint32_t state = 0x9e3779b9u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^31 maps the 32-bit state to 0..2, and the subtraction centres it, giving
        // values strictly between -1 and 1.
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// One tone with its envelope. The sound table and tune() fill it by position, so reordering the
// fields would change the sounds; trailing fields left out keep these defaults.
struct Note {
    double start = 0;     // seconds
    double length = 0.1;  // seconds
    double freq = 440;    // Hz at the start
    double freqEnd = 0;   // Hz at the end (0: constant)
    Wave wave = Wave::Square;
    double volume = 0.5;
    double attack = 0.005, release = 0.05;
};

// Phase counts cycles, not radians, and only its fraction matters: 2.25 is a quarter of the way
// through a cycle. Noise ignores the phase and draws the next value instead.
double oscillator(Wave w, double phase, Noise& noise) {
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return std::sin(2 * kPi * p);
        case Wave::Square:
            return p < 0.5 ? 1.0 : -1.0;
        case Wave::Triangle:
            return 4 * std::abs(p - 0.5) - 1;
        case Wave::Saw:
            return 2 * p - 1;
        case Wave::Noise:
            return noise.next();
    }
    return 0;
}

// Mixes the notes into one buffer by adding them, so the sum may pass ±1 until writeWav clamps it.
// One noise source serves the whole call: noise notes differ from each other, yet a sound comes
// out the same on every run.
std::vector<double> render(const std::vector<Note>& notes, double seconds) {
    std::vector<double> out(static_cast<size_t>(seconds * kRate), 0.0);
    Noise noise;
    for (const Note& n : notes) {
        const size_t first = static_cast<size_t>(n.start * kRate);
        const size_t count = static_cast<size_t>(n.length * kRate);
        double phase = 0;
        // The second test cuts off a note that runs past the buffer's end.
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f =
                n.freqEnd > 0 ? n.freq + (n.freqEnd - n.freq) * (t / n.length) : n.freq;
            // Adding up the phase sample by sample keeps the wave continuous while the frequency
            // slides; at 440 Hz each step is about 0.02 of a cycle.
            phase += f / kRate;
            double env = 1.0;
            // The ramps avoid clicks at a note's edges. Attack is tested first and wins where the
            // two overlap; with a zero attack or release its branch is not taken, so nothing
            // divides by zero.
            if (t < n.attack)
                env = t / n.attack;
            else if (t > n.length - n.release)
                env = std::max(0.0, (n.length - t) / n.release);
            out[first + i] += oscillator(n.wave, phase, noise) * env * n.volume;
        }
    }
    return out;
}

bool writeWav(const std::filesystem::path& path, const std::vector<double>& samples) {
    std::ofstream f(path, std::ios::binary);
    if (!f)
        return false;
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    u32(36 + dataBytes);
    f.write("WAVEfmt ", 8);
    // Size of the format fields that follow, up to the bits per sample.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from
    // 16-bit mono.
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(dataBytes);
    for (double s : samples) {
        // Clamped first, because a mixed sample beyond ±1 could overflow 16 bits and wrap into a
        // loud crack. Full scale becomes 32000, just under the 32767 limit.
        const double c = s > 1 ? 1 : (s < -1 ? -1 : s);
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32000))));
    }
    return static_cast<bool>(f);
}

// Note frequency from semitones above A4.
double semi(int n) {
    // Twelve semitones double the frequency: 12 gives 880 Hz, -12 gives 220 Hz.
    return 440.0 * std::pow(2.0, n / 12.0);
}

// Lead notes start one beat apart and bass notes two. Each sounds slightly shorter than its slot,
// so repeated pitches stay separate.
std::vector<Note> tune(const std::vector<int>& melody, const std::vector<int>& bass, double beat) {
    std::vector<Note> notes;
    // A rest adds no note but still uses up its index, which leaves a beat of silence.
    for (size_t i = 0; i < melody.size(); ++i)
        if (melody[i] > -100)
            notes.push_back(
                {i * beat, beat * 0.9, semi(melody[i]), 0, Wave::Square, 0.18, 0.01, 0.06});
    // Bass numbers are written two octaves above where they sound: 3 becomes -21, about 131 Hz.
    // There is no rest test here, so each entry sounds.
    for (size_t i = 0; i < bass.size(); ++i)
        notes.push_back(
            {i * beat * 2, beat * 1.9, semi(bass[i] - 24), 0, Wave::Triangle, 0.3, 0.01, 0.1});
    return notes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tobrin-synth OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::error_code ec;
    // With an error code this does not throw; a folder that could not be made shows up below as
    // failed writes.
    std::filesystem::create_directories(out, ec);
    constexpr int R = -1000;  // a rest
    struct Sound {
        const char* name;
        std::vector<Note> notes;
        double seconds;
    };
    // Each length runs 0.02 s past the end of its last note, so that render() does not cut the
    // release.
    const std::vector<Sound> sounds = {
        {"button", {{0, 0.06, 880, 1320, Wave::Square, 0.35}}, 0.08},
        {"return", {{0, 0.08, 660, 330, Wave::Square, 0.35}}, 0.1},
        {"play",
         {{0, 0.08, semi(3)},
          {0.08, 0.08, semi(7)},
          {0.16, 0.16, semi(10), 0, Wave::Square, 0.5, 0.005, 0.1}},
         0.34},
        {"coin",
         {{0, 0.05, semi(14)}, {0.05, 0.15, semi(19), 0, Wave::Square, 0.4, 0.005, 0.1}},
         0.22},
        {"coin_lose", {{0, 0.2, semi(7), semi(-5), Wave::Triangle, 0.5}}, 0.22},
        {"gem",
         {{0, 0.06, semi(19), 0, Wave::Sine, 0.5},
          {0.06, 0.06, semi(23), 0, Wave::Sine, 0.5},
          {0.12, 0.2, semi(26), 0, Wave::Sine, 0.5, 0.005, 0.15}},
         0.34},
        {"gem_lose", {{0, 0.25, semi(19), semi(2), Wave::Sine, 0.5}}, 0.27},
        {"jump", {{0, 0.18, 300, 700, Wave::Square, 0.3}}, 0.2},
        {"dash", {{0, 0.2, 0, 0, Wave::Noise, 0.4, 0.005, 0.15}}, 0.22},
        {"hurt", {{0, 0.25, 220, 90, Wave::Saw, 0.45}, {0, 0.12, 0, 0, Wave::Noise, 0.2}}, 0.27},
        {"explosion",
         {{0, 0.6, 0, 0, Wave::Noise, 0.6, 0.002, 0.5}, {0, 0.4, 120, 40, Wave::Square, 0.3}},
         0.62},
        {"buy",
         {{0, 0.07, semi(12)},
          {0.07, 0.07, semi(16)},
          {0.14, 0.07, semi(19)},
          {0.21, 0.2, semi(24), 0, Wave::Square, 0.45, 0.005, 0.15}},
         0.43},
        {"equip", {{0, 0.12, semi(0), semi(12), Wave::Triangle, 0.5}}, 0.14},
        {"voice_tobrin",
         {{0, 0.3, 180, 260, Wave::Saw, 0.3, 0.02, 0.1},
          {0.3, 0.2, 260, 200, Wave::Saw, 0.3, 0.02, 0.1}},
         0.52},
    };
    int failures = 0;
    // A failed file is only counted, and the rest are still written.
    for (const Sound& s : sounds)
        if (!writeWav(out / (std::string(s.name) + ".wav"), render(s.notes, s.seconds)))
            ++failures;
    // Two looping tracks: eight bars each, a square lead over a triangle bass.
    const std::vector<int> menuLead = {3, R, 7, 10, 12, 10, 7,  R,  5, R, 8, 12, 10, 8, 5, R,
                                       3, R, 7, 10, 15, 14, 12, 10, 8, 7, 5, 3,  2,  R, 3, R};
    const std::vector<int> menuBass = {3, 3, 8, 8, 3, 3, 10, 3};
    const std::vector<int> gameLead = {0,  3, 7, 3, 10, 7, 3, 7, 0,  3, 8, 3, 12, 8, 3, 8,
                                       -2, 2, 5, 2, 10, 5, 2, 5, -2, 2, 7, 2, 11, 7, 2, 7};
    const std::vector<int> gameBass = {0, 0, 8, 8, -2, -2, 7, 7};
    // Seconds per lead step: 32 steps make 9.6 s for the menu and 5.12 s for the game.
    const double menuBeat = 0.3, gameBeat = 0.16;
    if (!writeWav(out / "music_menu.wav",
                  render(tune(menuLead, menuBass, menuBeat), menuLead.size() * menuBeat)))
        ++failures;
    if (!writeWav(out / "music_game.wav",
                  render(tune(gameLead, gameBass, gameBeat), gameLead.size() * gameBeat)))
        ++failures;
    if (failures) {
        std::fprintf(stderr, "tobrin-synth: %d sounds could not be written to %s\n", failures,
                     argv[1]);
        return 1;
    }
    return 0;
}

/*
 * Builds each alarm sound from sine waves as a list of samples and wraps it in a WAV file. The
 * small generators append to one shared vector, so the order of their calls is the order in which
 * the parts are heard. Volume is applied only when the samples are turned into 16-bit numbers, so
 * the waveforms themselves don't depend on it. The stored words and the form labels are looked up
 * separately, and nothing is kept between calls.
 */
#include "domain/localwatch/alarm_sound.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain::localwatch {

namespace {

// The sums below are written in the order the sounds were tuned in; the source
// is compiled without fused multiply-adds so every build gives the same bytes.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kRate = kSoundRate;

// A 150-sample rise and fall at the ends of a segment of n samples.
double edge_fade(size_t k, size_t n) { return std::min(static_cast<double>(std::min(k, n - k)) / 150.0, 1.0); }

void tone(std::vector<double>& out, double f, size_t n) {
    for (size_t k = 0; k < n; ++k) out.push_back(std::sin(static_cast<double>(k) / kRate * f * kTwoPi) * edge_fade(k, n));
}

// Tripling the sine and cutting it at ±1 flattens its peaks, which gives the harsh overtones. The
// fade comes after the cut, because fading first would leave the ends too loud.
void harsh_tone(std::vector<double>& out, double f, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        const double v = std::clamp(3.0 * std::sin(static_cast<double>(k) / kRate * f * kTwoPi), -1.0, 1.0);
        out.push_back(v * edge_fade(k, n));
    }
}

void silence(std::vector<double>& out, size_t n) { out.insert(out.end(), n, 0.0); }

void siren(std::vector<double>& out) {
    constexpr size_t n = 30870;
    double phase = 0;
    for (size_t k = 0; k < n; ++k) {
        const double u = std::abs(2.0 * static_cast<double>(k) / static_cast<double>(n) - 1.0);
        const double f = (1.0 - u) * 900.0 + 600.0;
        phase += f / kRate * kTwoPi;
        out.push_back(std::sin(phase) * std::min(static_cast<double>(std::min(k, n - k)) / 300.0, 1.0));
    }
}

// Each note lasts 0.45 s and decays to about 7 % of its level, while the 80-sample rise avoids a
// click at the start. The weaker second sine is one octave up, and the weights 0.8 and 0.2 keep
// the sum within ±1.
void chime_note(std::vector<double>& out, double f) {
    for (size_t k = 0; k < 9922; ++k) {
        const double t = static_cast<double>(k) / kRate;
        const double rise = std::min(static_cast<double>(k) / 80.0, 1.0);
        out.push_back(rise * std::exp(t * -6.0) *
                      (0.8 * std::sin(f * t * kTwoPi) + 0.2 * std::sin((f * t + f * t) * kTwoPi)));
    }
}

// Low byte first, as WAV requires, whatever the byte order of the machine.
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    put_u16(out, static_cast<uint16_t>(v));
    put_u16(out, static_cast<uint16_t>(v >> 16));
}

void put_text(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::string_view sound_word(Sound sound) {
    switch (sound) {
        case Sound::beeps: return "beeps";
        case Sound::siren: return "siren";
        case Sound::klaxon: return "klaxon";
        case Sound::chime: return "chime";
        case Sound::pulse: return "pulse";
    }
    // Reached only by a number outside the enum, which is then treated as beeps, as in the label
    // lookup.
    return "beeps";
}

std::string_view sound_label(Sound sound) {
    switch (sound) {
        case Sound::beeps: return "Beeps (two-tone)";
        case Sound::siren: return "Siren (sweep)";
        case Sound::klaxon: return "Klaxon (harsh horn)";
        case Sound::chime: return "Chime (soft bell)";
        case Sound::pulse: return "Pulse (fast pips)";
    }
    return "Beeps (two-tone)";
}

std::optional<Sound> sound_from_name(std::string_view name) {
    for (Sound s : kSounds)
        if (sound_word(s) == name) return s;
    return std::nullopt;
}

uint8_t sound_volume_step(uint8_t volume) {
    // The limit comes before the rounding: 255 gives 100, 73 gives 70, and 1 to 4 give 0.
    const uint8_t v = std::min<uint8_t>(volume, 100);
    return static_cast<uint8_t>(v - v % 5);
}

std::vector<double> alarm_sound_samples(Sound sound) {
    std::vector<double> out;
    switch (sound) {
        case Sound::beeps:
            // The reserved sizes are the exact sample counts, here 3 × (2425 + 882 + 2425 + 1984)
            // = 23148; change them along with the segments.
            out.reserve(23148);
            for (int i = 0; i < 3; ++i) {
                tone(out, 1400, 2425);
                silence(out, 882);
                tone(out, 1000, 2425);
                silence(out, 1984);
            }
            break;
        case Sound::siren:
            out.reserve(30870);
            siren(out);
            break;
        case Sound::klaxon:
            out.reserve(27783);
            for (int i = 0; i < 3; ++i) {
                harsh_tone(out, 420, 3969);
                harsh_tone(out, 330, 3969);
                silence(out, 1323);
            }
            break;
        case Sound::chime:
            out.reserve(29766);
            chime_note(out, 1318.5);
            chime_note(out, 1046.5);
            chime_note(out, 1318.5);
            break;
        case Sound::pulse:
            out.reserve(17632);
            for (int i = 0; i < 8; ++i) {
                tone(out, 1800, 1102);
                silence(out, 1102);
            }
            break;
    }
    return out;
}

std::vector<uint8_t> alarm_sound_wav(Sound sound, uint8_t volume) {
    const std::vector<double> samples = alarm_sound_samples(sound);
    const double gain = static_cast<double>(std::min<uint8_t>(volume, 100)) / 100.0 * 0.95;
    const auto n = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> out;
    out.reserve(44 + 2 * static_cast<size_t>(n));
    put_text(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the data plus 36 of the 44 header
    // bytes: 46332 for the beeps.
    put_u32(out, 2 * n + 36);
    put_text(out, "WAVEfmt ");
    put_u32(out, 16);
    put_u16(out, 1);   // PCM
    put_u16(out, 1);   // one channel
    put_u32(out, kSoundRate);
    put_u32(out, kSoundRate * 2);
    put_u16(out, 2);
    put_u16(out, 16);
    put_text(out, "data");
    put_u32(out, 2 * n);
    for (double s : samples) {
        const double v = std::clamp(s * gain * 32767.0, -32768.0, 32767.0);
        // Going through int16_t keeps the bits of negative samples, so -1 is written as FF FF;
        // converting a negative double straight to an unsigned type is undefined.
        put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::trunc(v))));
    }
    return out;
}

}  // namespace vantrel::domain::localwatch

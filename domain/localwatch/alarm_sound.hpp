// The Local watch's alarm sounds, made in memory rather than stored: the five
// sounds a player chooses from, their stored words and form labels, the volume
// steps the player's cache keys on, and each sound computed as a complete mono
// 16-bit WAV file at 22,050 samples a second. The alarm-sound player (app) and
// the settings read and make them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::domain::localwatch {

// The numbers are the settings form's order; the stored form is the word.
enum class Sound : uint8_t { beeps = 0, siren = 1, klaxon = 2, chime = 3, pulse = 4 };

inline constexpr std::array<Sound, 5> kSounds = {Sound::beeps, Sound::siren, Sound::klaxon, Sound::chime,
                                                 Sound::pulse};

inline constexpr uint32_t kSoundRate = 22050;

// "beeps", "siren", "klaxon", "chime", "pulse".
std::string_view sound_word(Sound sound);
// "Beeps (two-tone)", "Siren (sweep)", "Klaxon (harsh horn)", "Chime (soft bell)", "Pulse (fast pips)".
std::string_view sound_label(Sound sound);
// Exactly one of the five words, case and all; anything else is none.
std::optional<Sound> sound_from_name(std::string_view name);

// min(volume, 100) taken down to a multiple of 5: at most 21 steps a sound.
uint8_t sound_volume_step(uint8_t volume);

// The sound's samples in -1..1 before the volume is applied.
std::vector<double> alarm_sound_samples(Sound sound);

// The whole WAV file: 44 header bytes, then the samples times
// min(volume, 100) / 100 × 0.95 × 32767, clamped and cut toward zero.
std::vector<uint8_t> alarm_sound_wav(Sound sound, uint8_t volume);

}  // namespace vantrel::domain::localwatch

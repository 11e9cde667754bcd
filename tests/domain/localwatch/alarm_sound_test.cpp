/*
 * Checks the alarm sounds as finished WAV bytes and, for some, as raw samples before volume is
 * applied. The helpers read numbers back out of the bytes and rely on a 44-byte header followed by
 * 16-bit samples of one channel. Header, loudness and the lookups by name and volume step are
 * tested in that order.
 */
#include "domain/localwatch/alarm_sound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace vantrel::domain::localwatch {
namespace {

// Low byte first: 0x98, 0x79 gives 0x7998 = 31128. The cast turns values from 0x8000 up into
// negative ones. The caller must keep k within the data.
int16_t sample_at(const std::vector<uint8_t>& wav, size_t k) {
    return static_cast<int16_t>(wav[44 + 2 * k] | wav[45 + 2 * k] << 8);
}

uint32_t u32_at(const std::vector<uint8_t>& wav, size_t at) {
    uint32_t v = 0;
    // Copying avoids an unaligned read; the bytes are taken in the host's order, so a
    // little-endian host is expected.
    std::memcpy(&v, wav.data() + at, 4);
    return v;
}

std::vector<int16_t> samples_of(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> out;
    // The test is on the sample's second byte, so a lone last byte is left out and a bare header
    // gives no samples.
    for (size_t k = 0; 44 + 2 * k + 1 < wav.size(); ++k) out.push_back(sample_at(wav, k));
    return out;
}

TEST(AlarmSound, EachSoundHasItsLengthAtEveryVolume) {
    struct Case {
        Sound sound;
        size_t bytes;
    };
    // Sizes are 44 + 2 × samples. The siren has 30,870 samples, 1.4 s at 22,050 a second, hence
    // 61,784 bytes.
    const Case cases[] = {{Sound::beeps, 46'340}, {Sound::siren, 61'784}, {Sound::klaxon, 55'610},
                          {Sound::chime, 59'576}, {Sound::pulse, 35'308}};
    for (const auto& c : cases) {
        for (uint8_t volume : {0, 50, 100, 255}) {
            const auto wav = alarm_sound_wav(c.sound, volume);
            // Stops the test on a wrong size, because the lines below read at fixed places.
            ASSERT_EQ(wav.size(), c.bytes) << sound_word(c.sound) << " at " << int{volume};
            EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
            // The length field leaves out its own 4 bytes and the 4 before it: 61,776 for the
            // siren. The data length further down leaves out the whole header: 61,740.
            EXPECT_EQ(u32_at(wav, 4), c.bytes - 8);
            EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
            EXPECT_EQ(u32_at(wav, 24), 22'050u);
            EXPECT_EQ(u32_at(wav, 28), 44'100u);
            EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
            EXPECT_EQ(u32_at(wav, 40), c.bytes - 44);
            EXPECT_EQ(sample_at(wav, 0), 0) << "every sound starts at 0";
        }
    }
    const auto pulse = alarm_sound_wav(Sound::pulse, 100);
    const std::vector<uint8_t> header(pulse.begin() + 16, pulse.begin() + 36);
    // Low bytes first: 0x5622 is 22,050 samples a second and 0xAC44 is 44,100 bytes a second, two
    // for each sample.
    EXPECT_EQ(header, (std::vector<uint8_t>{16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0}));
}

TEST(AlarmSound, VolumeScalesTheClippedHornAndTonesStartSilent) {
    // The horn is three times a sine clipped to 1, so past its fade-in many
    // samples are exactly 1.0 times the gain.
    const auto loud = samples_of(alarm_sound_wav(Sound::klaxon, 100));
    EXPECT_EQ(*std::ranges::max_element(loud), 31'128) << "1.0 × 0.95 × 32767, cut toward zero";
    EXPECT_EQ(*std::ranges::min_element(loud), -31'128);
    // An unclipped sine would touch its peak in few samples; a count this high shows the flat top.
    EXPECT_GT(std::ranges::count(loud, 31'128), 1000);
    const auto half = samples_of(alarm_sound_wav(Sound::klaxon, 50));
    EXPECT_EQ(*std::ranges::max_element(half), 15'564) << "1.0 × 0.475 × 32767 = 15564.3";
    // A volume above 100 gives the same bytes as 100.
    EXPECT_EQ(alarm_sound_wav(Sound::klaxon, 150), alarm_sound_wav(Sound::klaxon, 100));
    for (Sound s : kSounds) {
        const auto silent = samples_of(alarm_sound_wav(s, 0));
        EXPECT_TRUE(std::ranges::all_of(silent, [](int16_t v) { return v == 0; })) << sound_word(s);
    }

    // Each beep tone starts from silence: sin 0 under a fade of 0.
    const auto beeps = alarm_sound_samples(Sound::beeps);
    // The last two starts are the first two moved on by 7,716 samples; three times that is 23,148,
    // the sound's full length.
    for (size_t start : {0u, 3307u, 7716u, 11023u}) EXPECT_EQ(beeps[start], 0.0) << start;
    EXPECT_NE(beeps[1], 0.0);
    const auto siren = alarm_sound_samples(Sound::siren);
    EXPECT_NEAR(*std::ranges::max_element(siren), 1.0, 1e-3) << "the sweep reaches full scale in its middle";
    const auto chime = alarm_sound_samples(Sound::chime);
    // Compares two single samples, so a change of pitch or note start can move this result as well
    // as the decay.
    EXPECT_GT(std::abs(chime[100]), std::abs(chime[9'800])) << "each bell note decays";
}

TEST(AlarmSound, NamesStepsAndLabels) {
    struct Step {
        uint8_t volume, step;
    };
    // Steps go down to a multiple of 5 and end at 100: 7 gives 5, 99 gives 95, 255 gives 100.
    for (const Step& c : std::initializer_list<Step>{{0, 0}, {4, 0}, {7, 5}, {100, 100}, {255, 100}, {99, 95}})
        EXPECT_EQ(sound_volume_step(c.volume), c.step) << int{c.volume};

    for (Sound s : kSounds) EXPECT_EQ(sound_from_name(sound_word(s)), s);
    // Names must match exactly, including case and spaces.
    for (std::string_view other : {"Klaxon", "siren ", " beeps", "", "horn"})
        EXPECT_EQ(sound_from_name(other), std::nullopt) << other;
    EXPECT_EQ(sound_label(Sound::chime), "Chime (soft bell)");
    EXPECT_EQ(sound_label(Sound::pulse), "Pulse (fast pips)");
}

}  // namespace
}  // namespace vantrel::domain::localwatch

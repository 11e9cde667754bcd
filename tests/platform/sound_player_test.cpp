/*
 * Checks the reading of WAV bytes and the players that take them. Files are built in memory, with
 * some of them damaged on purpose, and the reader's view of the samples is compared with what went
 * in. The ALSA player works apart from its caller, so its tests poll a count of handled sounds
 * instead of expecting a result at once. The last test puts a recording player in the process-wide
 * place and takes it out again.
 */
#include "platform/sound_player.hpp"

#include "domain/localwatch/alarm_sound.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace vantrel::platform {
namespace {

using namespace std::chrono_literals;

// Builds a WAV file around the given samples, with an optional block ahead of the format. The
// sample width in the derived fields stays at 2 bytes whatever bits says, which is enough for the
// cases that must be refused.
std::vector<uint8_t> wav_of(uint16_t kind, uint16_t channels, uint16_t bits, std::vector<uint8_t> data,
                            std::vector<uint8_t> extra_block = {}) {
    std::vector<uint8_t> out;
    auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    // WAV numbers are little-endian: 22050 is 0x5622 and is written as 22 56. u32 writes its low
    // half first for the same reason.
    auto u16 = [&](uint16_t v) { out.push_back(v & 0xFF), out.push_back(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    text("RIFF");
    // The overall size is left at 0, so the reader has to go by the blocks and not by this field.
    u32(0);
    text("WAVE");
    if (!extra_block.empty()) {
        text("LIST");
        u32(static_cast<uint32_t>(extra_block.size()));
        out.insert(out.end(), extra_block.begin(), extra_block.end());
        // Blocks start at even offsets. The pad byte is not part of the size written above, so a
        // reader that trusts the size alone would land one byte early.
        if (extra_block.size() % 2) out.push_back(0);
    }
    text("fmt ");
    u32(16);
    u16(kind);
    u16(channels);
    u32(22050);
    u32(22050u * channels * 2);
    u16(static_cast<uint16_t>(channels * 2));
    u16(bits);
    text("data");
    u32(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(SoundPlayer, ReadsSixteenBitPcmFromWavBytes) {
    const auto alarm = domain::localwatch::alarm_sound_wav(domain::localwatch::Sound::beeps, 100);
    const auto pcm = read_wav_pcm(alarm);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->channels, 1);
    EXPECT_EQ(pcm->rate, 22050u);
    // The header takes 12 bytes for RIFF and WAVE, 24 for the format block and 8 for the data
    // block's name and size, 44 in all.
    EXPECT_EQ(pcm->frames.size(), alarm.size() - 44);
    // The frames point into the caller's bytes, so those must outlive the result.
    EXPECT_EQ(pcm->frames.data(), alarm.data() + 44) << "played in place, not copied";

    const std::vector<uint8_t> four = {1, 2, 3, 4};
    const auto skipped = read_wav_pcm(wav_of(1, 1, 16, four, {9, 9, 9}));
    ASSERT_TRUE(skipped) << "an odd-sized block before the format is skipped with its pad byte";
    EXPECT_EQ(skipped->frames.size(), 4u);
    // A stereo frame is 4 bytes, so of 6 bytes one frame is kept and 2 are dropped. The temporary
    // file lives until the end of the statement, long enough to read the size.
    EXPECT_EQ(read_wav_pcm(wav_of(1, 2, 16, {1, 2, 3, 4, 5, 6}))->frames.size(), 4u) << "whole stereo frames only";

    auto cut = wav_of(1, 1, 16, {1, 2, 3, 4, 5, 6});
    // The data block still claims 6 bytes but only 3 are left, which hold one whole 16-bit sample.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(read_wav_pcm(cut)->frames.size(), 2u) << "a cut file plays what it has";

    const std::vector<std::vector<uint8_t>> refused = {
        {},
        wav_of(3, 1, 16, four),   // floats
        wav_of(1, 1, 8, four),
        wav_of(1, 0, 16, four),
        std::vector<uint8_t>(alarm.begin(), alarm.begin() + 30),   // ends inside the format
    };
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_FALSE(read_wav_pcm(refused[i])) << i;
    auto not_riff = alarm;
    std::memcpy(not_riff.data(), "RIFX", 4);
    EXPECT_FALSE(read_wav_pcm(not_riff));
}

// Polls for up to about 3 seconds (300 waits of 10 ms) and returns as soon as the condition holds,
// so only a failing test takes the full time.
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 300; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(SoundPlayer, AMissingDeviceIsSilenceAndStopsAndReplacementsAreTakenUp) {
    auto wav = std::make_shared<const std::vector<uint8_t>>(
        domain::localwatch::alarm_sound_wav(domain::localwatch::Sound::pulse, 100));
    {
        AlsaSoundPlayer nowhere("no-such-device");
        nowhere.stop();
        EXPECT_EQ(nowhere.handled(), 0u) << "a stop before any sound starts nothing";
        nowhere.play(wav);
        // A sound counts as handled even when its device can't be opened; otherwise this would
        // wait in vain.
        EXPECT_TRUE(eventually([&] { return nowhere.handled() == 1; }));
    }
    // ALSA's null device takes the samples and plays them nowhere.
    AlsaSoundPlayer null_device("null");
    null_device.play(wav);
    null_device.play(wav);
    null_device.stop();
    // The second play and the stop may arrive before the first sound is taken up, so the exact
    // count depends on timing and only a lower bound is checked.
    EXPECT_TRUE(eventually([&] { return null_device.handled() >= 1; }));
    null_device.play(nullptr);
    null_device.play(std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(eventually([&] { return null_device.handled() >= 2; })) << "bytes that aren't a WAV file play nothing";
}

TEST(SoundPlayer, TheProcessPlayerCanBeReplaced) {
    struct Recorder final : SoundPlayer {
        std::vector<SoundBytes> played;
        int stops = 0;
        void play(SoundBytes wav) override { played.push_back(std::move(wav)); }
        void stop() override { ++stops; }
    };
    auto recorder = std::make_shared<Recorder>();
    // Setting a player returns the one it replaces; null shows that none was set before.
    EXPECT_EQ(set_sound_player(recorder), nullptr);
    auto wav = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1});
    play_sound_bytes(wav);
    stop_sound();
    // Shared pointers compare by address, so this proves that the very same bytes object was
    // passed on.
    EXPECT_EQ(recorder->played, std::vector<SoundBytes>{wav});
    EXPECT_EQ(recorder->stops, 1);
    // Clearing the player hands the recorder back and keeps it from receiving the sounds of later
    // tests.
    EXPECT_EQ(set_sound_player(nullptr), recorder);
}

}  // namespace
}  // namespace vantrel::platform

// Playing the program's own alarm sounds from memory, in place of PlaySoundW
// with SND_MEMORY | SND_ASYNC: a WAV file's bytes go to one ALSA player thread
// that plays one sound at a time, a new sound cutting off the one before, and
// stop ends whichever is playing. A machine without a sound device stays
// silent; that is not an error. The Local watch's alarms and sound test call
// play_sound_bytes and stop_sound; tests put a recording player in place.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::platform {

// Shared so the bytes stay in place for as long as the player may read them.
using SoundBytes = std::shared_ptr<const std::vector<uint8_t>>;

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Returns at once; the sound plays on while the caller goes on.
    virtual void play(SoundBytes wav) = 0;
    virtual void stop() = 0;
};

// The 16-bit PCM samples of a WAV file: its "fmt " block (format 1, 16 bits,
// 1 to 8 channels) and its "data" block, which may end early in a cut file.
struct WavPcm {
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::span<const uint8_t> frames;   // whole frames only
};
std::optional<WavPcm> read_wav_pcm(std::span<const uint8_t> wav);

// Plays on the ALSA device named (the user's "default" unless told otherwise),
// opened afresh for each sound. Its thread starts with the first sound and ends
// with the player.
class AlsaSoundPlayer final : public SoundPlayer {
public:
    explicit AlsaSoundPlayer(std::string device = "default");
    ~AlsaSoundPlayer() override;
    AlsaSoundPlayer(const AlsaSoundPlayer&) = delete;
    AlsaSoundPlayer& operator=(const AlsaSoundPlayer&) = delete;

    void play(SoundBytes wav) override;
    void stop() override;

    // How many sounds and stops the thread has taken up and is done with
    // (played out, cut off, or refused by the device): for tests.
    uint64_t handled() const { return handled_.load(); }

private:
    void run();
    void ask(SoundBytes wav);
    void play_now(const WavPcm& pcm, uint64_t asked);

    const std::string device_;
    std::mutex mutex_;
    std::condition_variable wake_;
    SoundBytes next_;
    std::atomic<uint64_t> asked_{0};   // bumped by every play and stop: the sound playing ends
    uint64_t taken_ = 0;
    bool quit_ = false;
    std::atomic<uint64_t> handled_{0};
    std::thread thread_;
};

// The process's player: an AlsaSoundPlayer on "default", made on first use
// and never ended, unless set_sound_player put another one in place.
void play_sound_bytes(SoundBytes wav);
void stop_sound();
// Tests: the player that play_sound_bytes and stop_sound reach (nullptr puts the
// ALSA one back). Gives back the one before (nullptr for the ALSA one).
std::shared_ptr<SoundPlayer> set_sound_player(std::shared_ptr<SoundPlayer> player);

}  // namespace vantrel::platform

/*
 * Plays WAV bytes through ALSA on one worker thread, with a request counter that lets a new sound
 * or a stop interrupt the one playing. play and stop both go through ask, which stores the bytes
 * (null for a stop) and bumps asked_ under the mutex. run takes the newest request, and play_now
 * compares the counter with the number it was started for between chunks. Only the newest request
 * is kept, so of several made in quick succession the earlier ones may never be heard.
 */
#include "platform/sound_player.hpp"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace vantrel::platform {

namespace {

// Frames written at a time: about 46 ms of a 22,050 Hz sound, so a stop or a
// new sound cuts the one playing off that quickly.
constexpr snd_pcm_uframes_t kChunkFrames = 1024;
constexpr unsigned kLatencyMicros = 200'000;

// WAV numbers are little-endian: the bytes 22 56 (hex) give 0x5622, which is 22,050. The caller
// checks that the bytes exist.
uint16_t le16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t le32(std::span<const uint8_t> b, size_t at) { return le16(b, at) | static_cast<uint32_t>(le16(b, at + 2)) << 16; }

// alsa-lib prints its complaints (no card, an unknown device) to standard
// error; a missing device is ordinary here.
void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa_once() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quiet_alsa_error); });
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};

std::mutex player_mutex;
std::shared_ptr<SoundPlayer> installed_player;

SoundPlayer& alsa_player() {
    // Never destroyed: its thread may be playing when the program ends.
    static auto* player = new AlsaSoundPlayer();
    return *player;
}

std::shared_ptr<SoundPlayer> current_player() {
    std::lock_guard lock(player_mutex);
    return installed_player;
}

}  // namespace

// Walks the blocks after the 12-byte file header; each has a four-letter name, a 4-byte size and a
// body. The frames returned point into `wav`, so its bytes must outlive the result; run holds them
// while they play.
std::optional<WavPcm> read_wav_pcm(std::span<const uint8_t> wav) {
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<WavPcm> format;
    size_t at = 12;
    while (wav.size() - at >= 8) {
        const uint32_t size = le32(wav, at + 4);
        const size_t body = at + 8;
        const size_t available = wav.size() - body;
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || available < 16) return std::nullopt;
            const uint16_t kind = le16(wav, body), channels = le16(wav, body + 2), bits = le16(wav, body + 14);
            const uint32_t rate = le32(wav, body + 4);
            if (kind != 1 || bits != 16 || channels < 1 || channels > 8 || rate == 0) return std::nullopt;
            format = WavPcm{channels, rate, {}};
        } else if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            if (!format) return std::nullopt;
            const size_t frame = 2u * format->channels;
            size_t bytes = std::min<size_t>(size, available);
            // Drops a partial last frame: 1,003 bytes of stereo, at 4 bytes a frame, become 1,000.
            bytes -= bytes % frame;
            format->frames = wav.subspan(body, bytes);
            return format;
        }
        // Blocks are padded to an even length.
        const size_t next = static_cast<size_t>(size) + (size & 1);
        // A block of 5 bytes takes up 6. Refusing one that runs past the end keeps `at` within the
        // file, so the subtraction in the loop condition can't wrap around.
        if (next > available) return std::nullopt;
        at = body + next;
    }
    return std::nullopt;
}

AlsaSoundPlayer::AlsaSoundPlayer(std::string device) : device_(std::move(device)) {}

AlsaSoundPlayer::~AlsaSoundPlayer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        // Makes play_now give up the sound it is on; without this the join would wait for it to
        // play out.
        asked_.fetch_add(1);
    }
    wake_.notify_all();
    // Joined after the lock is released, because run needs the mutex to see quit_ and return.
    if (thread_.joinable()) thread_.join();
}

void AlsaSoundPlayer::play(SoundBytes wav) { ask(std::move(wav)); }

void AlsaSoundPlayer::stop() { ask(nullptr); }

void AlsaSoundPlayer::ask(SoundBytes wav) {
    {
        std::lock_guard lock(mutex_);
        next_ = std::move(wav);
        asked_.fetch_add(1);
        if (!thread_.joinable()) {
            if (!next_) return;   // nothing plays before the first sound
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                // No thread, no sound; the next call tries again.
                next_ = nullptr;
                taken_ = asked_.load();
                return;
            }
        }
    }
    wake_.notify_all();
}

void AlsaSoundPlayer::run() {
    quiet_alsa_once();
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a request made before the thread got here is
        // not missed.
        wake_.wait(lock, [&] { return quit_ || asked_.load() != taken_; });
        if (quit_) return;
        // Takes up everything asked so far: three requests made before this point count as one,
        // and handled_ rises by one for them.
        taken_ = asked_.load();
        const SoundBytes wav = std::exchange(next_, nullptr);
        const uint64_t asked = taken_;
        // Unlocked while playing, so that ask and the destructor can get in and interrupt.
        lock.unlock();
        if (wav)
            if (auto pcm = read_wav_pcm(*wav)) play_now(*pcm, asked);
        handled_.fetch_add(1);
        lock.lock();
    }
}

void AlsaSoundPlayer::play_now(const WavPcm& pcm, uint64_t asked) {
    snd_pcm_t* raw = nullptr;
    // Not waiting for a device another program holds: the alarm would come late.
    if (snd_pcm_open(&raw, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
    std::unique_ptr<snd_pcm_t, PcmCloser> handle(raw);
    // Back to blocking mode once the device is open, so that each write waits for room in the
    // buffer.
    if (snd_pcm_nonblock(raw, 0) < 0) return;
    if (snd_pcm_set_params(raw, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, pcm.channels, pcm.rate, 1,
                           kLatencyMicros) < 0)
        return;
    const size_t frame = 2u * pcm.channels;
    const auto superseded = [&] { return asked_.load() != asked; };
    size_t done = 0;
    const size_t frames = pcm.frames.size() / frame;
    while (done < frames && !superseded()) {
        const auto n = static_cast<snd_pcm_uframes_t>(std::min<size_t>(kChunkFrames, frames - done));
        const snd_pcm_sframes_t wrote = snd_pcm_writei(raw, pcm.frames.data() + done * frame, n);
        if (wrote < 0) {
            // Recovers from an underrun or a suspend; `done` has not moved, so the same chunk is
            // written again.
            if (snd_pcm_recover(raw, static_cast<int>(wrote), 1) < 0) return;
            continue;
        }
        done += static_cast<size_t>(wrote);
    }
    // What is still buffered plays out unless something else is asked for.
    while (!superseded()) {
        snd_pcm_sframes_t delay = 0;
        // The delay is the number of frames still to be heard; an error here, such as an underrun
        // once the buffer is empty, also ends the wait.
        if (snd_pcm_delay(raw, &delay) < 0 || delay <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Throws away what is still buffered, so an interrupted sound falls silent now and not up to
    // 200 ms later.
    snd_pcm_drop(raw);
}

void play_sound_bytes(SoundBytes wav) {
    // The copied pointer keeps the player alive through the call even if another is put in place
    // meanwhile.
    if (auto player = current_player()) return player->play(std::move(wav));
    alsa_player().play(std::move(wav));
}

void stop_sound() {
    if (auto player = current_player()) return player->stop();
    alsa_player().stop();
}

std::shared_ptr<SoundPlayer> set_sound_player(std::shared_ptr<SoundPlayer> player) {
    std::lock_guard lock(player_mutex);
    return std::exchange(installed_player, std::move(player));
}

}  // namespace vantrel::platform

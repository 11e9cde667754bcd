/*
 * Makes alarm sounds on demand, keeps them in one process-wide map and hands them to the
 * platform's player. Playing goes through alarm_sound_bytes, whose lock covers both lookup and
 * making, so concurrent callers share one copy.
 */
#include "app/localwatch/alarm_sounds.hpp"

#include "app/localwatch/watch_config.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

std::mutex cache_mutex;

std::map<std::pair<Sound, uint8_t>, platform::SoundBytes>& sound_cache() {
    // Never emptied nor destroyed: the player may be reading an entry.
    static auto* cache = new std::map<std::pair<Sound, uint8_t>, platform::SoundBytes>();
    return *cache;
}

}  // namespace

platform::SoundBytes alarm_sound_bytes(Sound sound, uint8_t volume) {
    const uint8_t step = domain::localwatch::sound_volume_step(volume);
    std::lock_guard lock(cache_mutex);
    // A new key gets an empty pointer here, which the check below fills; should the making throw,
    // the pointer stays empty and the next call tries again.
    auto& entry = sound_cache()[{sound, step}];
    if (!entry)
        entry = std::make_shared<const std::vector<uint8_t>>(domain::localwatch::alarm_sound_wav(sound, step));
    return entry;
}

void play_sound(Sound sound, uint8_t volume) { platform::play_sound_bytes(alarm_sound_bytes(sound, volume)); }

void stop_alarm_sound() { platform::stop_sound(); }

void test_alert_sound(std::string_view sound_name, std::optional<uint8_t> sound_sample_volume) {
    const Config config = local_watch_config_load();
    const Sound sound = domain::localwatch::sound_from_name(sound_name).value_or(config.sound);
    // A sample volume of 250 plays at 100; the stored volume is capped the same way.
    const uint8_t volume = std::min<uint8_t>(sound_sample_volume.value_or(config.volume), 100);
    play_sound(sound, volume);
}

}  // namespace vantrel::app

// Sounding the Local watch's alarms: each (sound, volume step) made once and
// kept for the life of the process, its bytes staying where they are while the
// player reads them; playing one replaces whatever plays. The alarms, the
// repeat step of the watch engine and the sound test of the settings call it.
#pragma once
#include "domain/localwatch/alarm_sound.hpp"
#include "platform/sound_player.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::app {

using domain::localwatch::Sound;

// The cached WAV file of the sound at the volume's step, made on first use.
platform::SoundBytes alarm_sound_bytes(Sound sound, uint8_t volume);

// Returns at once; the sound plays on.
void play_sound(Sound sound, uint8_t volume);
void stop_alarm_sound();

// The settings' "Test" buttons: the named sound (one of the five words, else
// the stored alarm sound) at the given volume (else the stored one), at most
// 100, played once.
void test_alert_sound(std::string_view sound_name, std::optional<uint8_t> sound_sample_volume);

}  // namespace vantrel::app

// The Local watch's settings record, `Config`, stored as compact JSON under the
// settings key "local_watch": its defaults, its stored form, the decoding of
// what is stored (an object by member names or an array by position; anything
// unreadable gives the whole default record), the record the settings form
// posts, and the lookout pilots' names. The watch engine, the alarms, the pilot
// read, the settings section, the sound test and the previews read it; only the
// settings route writes it.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "base/result.hpp"
#include "domain/localwatch/alarm_sound.hpp"
#include "domain/localwatch/local_tally.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::localwatch::Hostile;
using domain::localwatch::Sound;

inline constexpr std::string_view kLocalWatchKey = "local_watch";
inline constexpr std::string_view kLocalWatchSavedText = "Local watch settings saved.";

// Which changes raise an alarm besides a neutral, orange or red coming in.
struct Rules {
    bool change_while_hostile = true;   // Local changes at all while one is there
    bool any_change = false;            // any change, even all blue

    bool operator==(const Rules&) const = default;
};

// The members in declaration order: the stored array form takes them so.
struct Config {
    Rules rules;
    Hostile hostile;
    uint32_t repeat_secs = 5;   // 0: the alarm sounds once
    Sound sound = Sound::beeps;
    uint8_t volume = 100;
    bool toast = true;
    bool clear_toast = true;
    std::vector<int64_t> lookouts;   // character ids
    Sound lookout_sound = Sound::klaxon;
    uint8_t lookout_volume = 100;
    bool try_model = true;

    bool operator==(const Config&) const = default;
};

// The stored form: an object with members in ascending byte order of their
// names, sounds as their words. json_compact of it is the stored text.
boost::json::value local_watch_config_json(const Config& config);

// A member of the wrong kind, a number out of range or with a fraction, an
// unknown sound word, an array longer than the record, or a value that is
// neither object nor array fails the whole record. Unknown members are skipped.
Result<Config> local_watch_config_decode(const boost::json::value& stored);

// The stored record, or the defaults when nothing usable is stored: a missing
// key, a text that isn't JSON, one naming a member twice, or a failed decoding.
Config local_watch_config_load();

// The record the settings form states, built from the form alone (see the
// rules in the source); an empty form gives every box unticked.
Config local_watch_config_from_form(const FormPairs& form);

// Builds the record from the form and stores it: kLocalWatchSavedText, or the
// settings store's error text (the stored value then stays as it was).
ActionOutcome local_watch_config_save(const FormPairs& form);

// The names of the stored characters that are lookouts, in character-list
// order; empty without lookouts (the characters file is then not read) or
// when the characters file can't be read.
std::vector<std::string> local_watch_lookout_names();

}  // namespace vantrel::app

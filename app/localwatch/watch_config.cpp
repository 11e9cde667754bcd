/*
 * Turns the settings record into JSON and back, and builds it from a posted form. Stored text is
 * parsed and goes through decode_record, which hands each value to a Slot that checks it and
 * writes it into a Config; the first refusal ends the decoding, and loading then falls back to the
 * defaults. Form input is treated leniently instead: an unreadable number or sound takes that
 * field's fallback and the rest stands. Saving starts from the form alone, so nothing of the
 * previously stored record is carried over.
 */
#include "app/localwatch/watch_config.hpp"

#include "base/json_read.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/character_store.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <span>

namespace vantrel::app {

namespace json = boost::json;

namespace {

using domain::localwatch::sound_from_name;
using domain::localwatch::sound_word;

constexpr uint32_t kFormRepeatDefault = 5;
constexpr uint32_t kFormRepeatCap = 120;
constexpr uint8_t kFormVolumeDefault = 100;
constexpr uint8_t kFormVolumeCap = 100;

Error bad(std::string_view member, std::string_view what) {
    return Error{fmt::format("`{}`: {}", member, what)};
}

// The stored value of a member or array slot, decoded in place.
using Slot = std::function<Status(const json::value&)>;
// `take` writes through a reference to its target and `name` is a view, so what both point to must
// outlive the table.
struct Member {
    std::string_view name;
    Slot take;
};

// An object takes its members by name, an array by position; missing ones keep
// what `out` holds (the defaults).
Status decode_record(const json::value& v, std::string_view what, std::span<const Member> members) {
    if (const auto* o = v.if_object()) {
        for (const Member& m : members)
            if (const auto* value = o->if_contains(m.name)) TRY_VOID(m.take(*value));
        return ok();
    }
    if (const auto* a = v.if_array()) {
        // Checked before the first slot is taken, which also keeps members[i] below within the
        // table; a shorter array leaves the trailing members at their defaults.
        if (a->size() > members.size()) return std::unexpected(bad(what, "more elements than members"));
        for (size_t i = 0; i < a->size(); ++i) TRY_VOID(members[i].take((*a)[i]));
        return ok();
    }
    return std::unexpected(bad(what, "neither an object nor an array"));
}

Slot boolean(std::string_view name, bool& out) {
    return [name, &out](const json::value& v) -> Status {
        // No conversion: 1 or "true" is refused.
        if (!v.is_bool()) return std::unexpected(bad(name, "not a boolean"));
        out = v.get_bool();
        return ok();
    };
}

// A JSON integer (never a number with a fraction or an exponent form that
// reads as one) from 0 to `max`.
template <class T>
Slot whole(std::string_view name, T& out) {
    return [name, &out](const json::value& v) -> Status {
        // The ceiling is the type's own: for the uint8_t volume 255 passes and 256 fails. A 5.0 is
        // held as a double, so neither test below takes it.
        const uint64_t max = std::numeric_limits<T>::max();
        if (v.is_uint64() && v.get_uint64() <= max) {
            out = static_cast<T>(v.get_uint64());
            return ok();
        }
        // Boost.JSON's parser gives int64 for integers that fit one, while the unsigned members
        // put in by local_watch_config_json are uint64, hence both kinds. The sign is tested
        // before the cast, which would turn -1 into a huge number.
        if (v.is_int64() && v.get_int64() >= 0 && static_cast<uint64_t>(v.get_int64()) <= max) {
            out = static_cast<T>(v.get_int64());
            return ok();
        }
        return std::unexpected(bad(name, "not a whole number in range"));
    };
}

Slot sound(std::string_view name, Sound& out) {
    return [name, &out](const json::value& v) -> Status {
        const auto* s = v.if_string();
        const auto found = s ? sound_from_name(std::string_view(*s)) : std::nullopt;
        if (!found) return std::unexpected(bad(name, "not one of the sounds"));
        out = *found;
        return ok();
    };
}

Slot lookouts(std::vector<int64_t>& out) {
    return [&out](const json::value& v) -> Status {
        const auto* a = v.if_array();
        if (!a) return std::unexpected(bad("lookouts", "not an array"));
        // Gathered apart and moved in at the end: one bad element fails the list with `out`
        // untouched, and a good list replaces what was there.
        std::vector<int64_t> ids;
        for (const auto& e : *a) {
            if (e.is_int64()) {
                ids.push_back(e.get_int64());
            } else if (e.is_uint64() && e.get_uint64() <= static_cast<uint64_t>(INT64_MAX)) {
                ids.push_back(static_cast<int64_t>(e.get_uint64()));
            } else {
                return std::unexpected(bad("lookouts", "not a list of character ids"));
            }
        }
        out = std::move(ids);
        return ok();
    };
}

Slot rules(Rules& out) {
    return [&out](const json::value& v) -> Status {
        // As a nested record this may itself be an array: [false, true] clears
        // change_while_hostile and sets any_change. An error in it fails the whole config.
        const Member members[] = {{"change_while_hostile", boolean("change_while_hostile", out.change_while_hostile)},
                                  {"any_change", boolean("any_change", out.any_change)}};
        return decode_record(v, "rules", members);
    };
}

Slot hostile(Hostile& out) {
    return [&out](const json::value& v) -> Status {
        const Member members[] = {{"none", boolean("none", out.none)},
                                  {"grey", boolean("grey", out.grey)},
                                  {"orange", boolean("orange", out.orange)},
                                  {"red", boolean("red", out.red)}};
        return decode_record(v, "hostile", members);
    };
}

// The view returned points into `form`, so it is good only while the form lives.
std::optional<std::string_view> first_value(const FormPairs& form, std::string_view name) {
    for (const auto& [n, v] : form)
        if (n == name) return v;
    return std::nullopt;
}

// Unlike first_value this looks past the first pair of the name, so `toast=0` followed by
// `toast=1` is ticked; a value other than "1", such as "on", doesn't count.
bool ticked(const FormPairs& form, std::string_view name) {
    return std::ranges::any_of(form, [&](const auto& p) { return p.first == name && p.second == "1"; });
}

// The first pair's value trimmed, as an unsigned decimal (an optional "+");
// `fallback` when missing, unreadable or above `max`; then capped.
uint64_t form_number(const FormPairs& form, std::string_view name, uint64_t max, uint64_t fallback, uint64_t cap) {
    const auto text = first_value(form, name);
    if (!text) return fallback;
    const auto n = parse_form_uint(trim_white_space(*text));
    // Above `max` means the fallback, not the cap: for repeat_secs 500 becomes 120, but 5000000000
    // exceeds uint32_t and becomes 5. With these caps and fallbacks the callers' narrowing casts
    // lose nothing.
    if (!n || *n > max) return fallback;
    return std::min(*n, cap);
}

Sound form_sound(const FormPairs& form, std::string_view name, Sound fallback) {
    const auto text = first_value(form, name);
    if (!text) return fallback;
    return sound_from_name(*text).value_or(fallback);
}

}  // namespace

json::value local_watch_config_json(const Config& c) {
    json::array ids;
    for (int64_t id : c.lookouts) ids.emplace_back(id);
    // Members written in ascending byte order of their names.
    return json::object{
        {"clear_toast", c.clear_toast},
        {"hostile",
         json::object{{"grey", c.hostile.grey}, {"none", c.hostile.none}, {"orange", c.hostile.orange}, {"red", c.hostile.red}}},
        {"lookout_sound", sound_word(c.lookout_sound)},
        {"lookout_volume", c.lookout_volume},
        {"lookouts", std::move(ids)},
        {"repeat_secs", c.repeat_secs},
        {"rules", json::object{{"any_change", c.rules.any_change}, {"change_while_hostile", c.rules.change_while_hostile}}},
        {"sound", sound_word(c.sound)},
        {"toast", c.toast},
        {"try_model", c.try_model},
        {"volume", c.volume},
    };
}

Result<Config> local_watch_config_decode(const json::value& stored) {
    Config c;
    // In the array form the position here is the only name a value has: the third element is
    // repeat_secs. A member added anywhere but at the end would shift the meaning of arrays
    // already stored.
    const Member members[] = {
        {"rules", rules(c.rules)},
        {"hostile", hostile(c.hostile)},
        {"repeat_secs", whole("repeat_secs", c.repeat_secs)},
        {"sound", sound("sound", c.sound)},
        {"volume", whole("volume", c.volume)},
        {"toast", boolean("toast", c.toast)},
        {"clear_toast", boolean("clear_toast", c.clear_toast)},
        {"lookouts", lookouts(c.lookouts)},
        {"lookout_sound", sound("lookout_sound", c.lookout_sound)},
        {"lookout_volume", whole("lookout_volume", c.lookout_volume)},
        {"try_model", boolean("try_model", c.try_model)},
    };
    // A failure can come after some members of `c` were written; returning the error drops that
    // half-filled record.
    TRY_VOID(decode_record(stored, "local_watch", members));
    return c;
}

Config local_watch_config_load() {
    // The raw text, so that a member named twice is refused rather than read as
    // its last value.
    auto text = core::setting_text(core::db_path(), kLocalWatchKey);
    if (!text || !*text) return Config{};
    auto value = parse_json(**text, {.reject_duplicate_keys = true});
    if (!value) return Config{};
    return local_watch_config_decode(*value).value_or(Config{});
}

Config local_watch_config_from_form(const FormPairs& form) {
    Config c;
    // Braces fill by declaration order, and swapped bools would still compile. A box missing from
    // the form is false here, whatever its default in Config.
    c.rules = {ticked(form, "change_while_hostile"), ticked(form, "any_change")};
    c.hostile = {ticked(form, "none"), ticked(form, "grey"), ticked(form, "orange"), ticked(form, "red")};
    c.repeat_secs = static_cast<uint32_t>(
        form_number(form, "repeat_secs", std::numeric_limits<uint32_t>::max(), kFormRepeatDefault, kFormRepeatCap));
    c.sound = form_sound(form, "sound", Sound::beeps);
    c.volume = static_cast<uint8_t>(form_number(form, "volume", 255, kFormVolumeDefault, kFormVolumeCap));
    c.toast = ticked(form, "toast");
    c.clear_toast = ticked(form, "clear_toast");
    c.lookouts.clear();
    // Each `lookout` pair adds one id in form order; a value that doesn't parse is passed over and
    // a repeated id is kept twice.
    for (const auto& [name, value] : form)
        if (name == "lookout")
            if (auto id = parse_form_int(trim_white_space(value))) c.lookouts.push_back(*id);
    c.lookout_sound = form_sound(form, "lookout_sound", Sound::klaxon);
    c.lookout_volume = static_cast<uint8_t>(form_number(form, "lookout_volume", 255, kFormVolumeDefault, kFormVolumeCap));
    c.try_model = ticked(form, "try_model");
    return c;
}

ActionOutcome local_watch_config_save(const FormPairs& form) {
    const Config c = local_watch_config_from_form(form);
    if (auto stored = core::setting_set(core::db_path(), kLocalWatchKey, local_watch_config_json(c)); !stored)
        return ActionOutcome::failure(std::move(stored.error().text));
    return ActionOutcome::success(std::string(kLocalWatchSavedText));
}

std::vector<std::string> local_watch_lookout_names() {
    const Config c = local_watch_config_load();
    std::vector<std::string> names;
    if (c.lookouts.empty()) return names;
    auto store = core::load_characters();
    if (!store) return names;
    // Going through the characters instead of the ids names a character once even if its id is
    // listed twice, and leaves out ids with no stored character.
    for (const core::Character& pilot : core::list_characters(*store))
        if (std::ranges::find(c.lookouts, pilot.character_id) != c.lookouts.end()) names.push_back(pilot.name);
    return names;
}

}  // namespace vantrel::app

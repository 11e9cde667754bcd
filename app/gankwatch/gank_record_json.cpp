/*
 * Converts the watch's settings and state between records and JSON. Reading is driven by tables
 * that pair a key with a function filling one member; `read_record` walks the object, looks up
 * each key and stops at the first value of a wrong type, and each level puts its field, key or
 * item number before the error text. Writing is done by hand, one function per record. A member
 * therefore has to appear in both its table and its writer, under the same key, or it is lost
 * between a save and the next load.
 */
#include "app/gankwatch/gank_record_json.hpp"

#include "base/json_text.hpp"
#include "base/json_util.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::BackoffEntry;
using domain::Cfg;
using domain::Concorded;
using domain::Fight;
using domain::IdListMap;
using domain::Kind;
using domain::Manual;
using domain::State;

namespace {

// ---------------------------------------------------------------- reading

std::string found_text(const json::value& v) {
    // Numbers and booleans are shown by value, while texts, arrays and objects are only named by
    // type, which keeps the messages short and their contents out of them.
    switch (v.kind()) {
        case json::kind::null: return "null";
        case json::kind::bool_: return v.get_bool() ? "true" : "false";
        case json::kind::int64: return std::to_string(v.get_int64());
        case json::kind::uint64: return std::to_string(v.get_uint64());
        case json::kind::double_: return json_double_text(v.get_double());
        case json::kind::string: return "a text";
        case json::kind::array: return "an array";
        case json::kind::object: return "an object";
    }
    // Reached only for a kind outside the enum; the cases above cover each JSON kind.
    return "a value";
}

std::unexpected<Error> wrong(std::string_view expected, const json::value& v) {
    return fail(fmt::format("expected {}, found {}", expected, found_text(v)));
}

// Any JSON integer within Int's range; a number with a fraction or an exponent is
// a double to the parser and so refused, as 10.0 is.
template <class Int>
Result<Int> read_int(const json::value& v, std::string_view expected) {
    // The parser yields a signed integer where the number fits and an unsigned one above that, so
    // both are tried. `std::in_range` compares by true value across signedness: -1 is refused for
    // an unsigned field instead of turning into a huge count, and 3000000000 is refused for a
    // 32-bit one.
    if (v.is_int64() && std::in_range<Int>(v.get_int64())) return static_cast<Int>(v.get_int64());
    if (v.is_uint64() && std::in_range<Int>(v.get_uint64())) return static_cast<Int>(v.get_uint64());
    return wrong(expected, v);
}

Result<int32_t> read_i32(const json::value& v) { return read_int<int32_t>(v, "a signed 32-bit integer"); }
Result<int64_t> read_i64(const json::value& v) { return read_int<int64_t>(v, "a signed 64-bit integer"); }
Result<uint64_t> read_u64(const json::value& v) { return read_int<uint64_t>(v, "an unsigned 64-bit integer"); }

// Looser than `read_int`: a whole number such as 5 is accepted and becomes 5.0, though very large
// integers lose their last digits in a double.
Result<double> read_number(const json::value& v) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return wrong("a number", v);
}

Result<bool> read_bool(const json::value& v) {
    if (v.is_bool()) return v.get_bool();
    return wrong("true or false", v);
}

Result<std::string> read_text(const json::value& v) {
    if (v.is_string()) return std::string(v.get_string());
    return wrong("a text", v);
}

// A value that isn't text and a text that names no kind end in the same error, which lists the
// accepted words.
Result<Kind> read_kind(const json::value& v) {
    if (v.is_string())
        if (auto k = domain::kind_from_name(v.get_string())) return *k;
    return wrong("\"alliance\", \"corporation\" or \"character\"", v);
}

// One bad item fails the whole list, so a caller never gets a shortened one. Items are counted
// from 0: [1, 2, "x"] read as ids gives "item 2: expected a signed 64-bit integer, found a text".
template <class T, class Read>
Result<std::vector<T>> read_list(const json::value& v, Read read) {
    const json::array* a = v.if_array();
    if (!a) return wrong("an array", v);
    std::vector<T> out;
    out.reserve(a->size());
    for (size_t i = 0; i < a->size(); ++i) {
        auto item = read((*a)[i]);
        if (!item) return fail(fmt::format("item {}: {}", i, item.error().text));
        out.push_back(std::move(*item));
    }
    return out;
}

Result<std::vector<int64_t>> read_ids(const json::value& v) { return read_list<int64_t>(v, read_i64); }
Result<std::vector<std::string>> read_texts(const json::value& v) { return read_list<std::string>(v, read_text); }

// Like `read_list`, but the error names the key. The result is a `std::map`, so its keys come out
// sorted whatever their order in the JSON.
template <class T, class Read>
Result<std::map<std::string, T>> read_map(const json::value& v, Read read) {
    const json::object* o = v.if_object();
    if (!o) return wrong("an object", v);
    std::map<std::string, T> out;
    for (const auto& member : *o) {
        auto item = read(member.value());
        if (!item) return fail(fmt::format("\"{}\": {}", std::string_view(member.key()), item.error().text));
        out.insert_or_assign(std::string(member.key()), std::move(*item));
    }
    return out;
}

Result<IdListMap> read_id_lists(const json::value& v) { return read_map<std::vector<int64_t>>(v, read_ids); }

Result<BackoffEntry> read_backoff_entry(const json::value& v) {
    const json::array* a = v.if_array();
    // Exactly two numbers, first `until` and then `wait`. Only the position tells them apart, so
    // the order has to match the one `gank_state_to_json` writes.
    if (!a || a->size() != 2) return wrong("two numbers", v);
    return BackoffEntry{TRY(read_number((*a)[0])), TRY(read_number((*a)[1]))};
}

Result<std::map<std::string, BackoffEntry>> read_backoff(const json::value& v) {
    return read_map<BackoffEntry>(v, read_backoff_entry);
}

// Joins a typed reader to a member of the record. The member is assigned only on success, and a
// failed read passes its error on unchanged for `read_record` to put the field name in front.
template <class T>
Status into(T& slot, Result<T> read) {
    if (!read) return std::unexpected(std::move(read.error()));
    slot = std::move(*read);
    return ok();
}

// One row of a table: the JSON key and the function that reads its value into the record. The
// lambdas in the tables capture nothing, which is what lets them convert to this plain function
// pointer.
template <class R>
struct Field {
    std::string_view name;
    Status (*read)(const json::value&, R&);
};

// The record from an object's members: unknown keys skipped, the first wrong
// field failing the whole record. A nested record names every field.
template <class R, size_t N>
Result<R> read_record(const json::value& v, const std::array<Field<R>, N>& fields, bool every_field) {
    const json::object* o = v.if_object();
    if (!o) return wrong("an object", v);
    // Starts from the record's own defaults, so a key absent from the object leaves its member at
    // the default.
    R record{};
    std::array<bool, N> seen{};
    for (const auto& member : *o) {
        for (size_t i = 0; i < N; ++i) {
            if (fields[i].name != std::string_view(member.key())) continue;
            if (auto st = fields[i].read(member.value(), record); !st)
                return fail(fmt::format("`{}`: {}", fields[i].name, st.error().text));
            seen[i] = true;
            break;
        }
    }
    // Runs after the whole object was read, so a wrong value is reported before a missing one.
    if (every_field)
        for (size_t i = 0; i < N; ++i)
            if (!seen[i]) return fail(fmt::format("missing field `{}`", fields[i].name));
    return record;
}

// The count in the type has to equal the rows listed. One too many would leave a row with an empty
// name and no function, which a record needing every field would then report as missing.
const std::array<Field<Manual>, 4> kManualFields{{
    {"id", [](const json::value& v, Manual& m) { return into(m.id, read_i64(v)); }},
    {"kind", [](const json::value& v, Manual& m) { return into(m.kind, read_kind(v)); }},
    {"name", [](const json::value& v, Manual& m) { return into(m.name, read_text(v)); }},
    {"standing", [](const json::value& v, Manual& m) { return into(m.standing, read_i32(v)); }},
}};

// All six keys are required on reading, so an id that is zero still has to be written out, as
// `concorded_json` does.
const std::array<Field<Concorded>, 6> kConcordedFields{{
    {"killmail_id", [](const json::value& v, Concorded& c) { return into(c.killmail_id, read_i64(v)); }},
    {"time", [](const json::value& v, Concorded& c) { return into(c.time, read_text(v)); }},
    {"system_id", [](const json::value& v, Concorded& c) { return into(c.system_id, read_i64(v)); }},
    {"character_id", [](const json::value& v, Concorded& c) { return into(c.character_id, read_i64(v)); }},
    {"corporation_id", [](const json::value& v, Concorded& c) { return into(c.corporation_id, read_i64(v)); }},
    {"alliance_id", [](const json::value& v, Concorded& c) { return into(c.alliance_id, read_i64(v)); }},
}};

const std::array<Field<Fight>, 4> kFightFields{{
    {"killmail_id", [](const json::value& v, Fight& f) { return into(f.killmail_id, read_i64(v)); }},
    {"time", [](const json::value& v, Fight& f) { return into(f.time, read_text(v)); }},
    {"system_id", [](const json::value& v, Fight& f) { return into(f.system_id, read_i64(v)); }},
    {"attackers", [](const json::value& v, Fight& f) { return into(f.attackers, read_ids(v)); }},
}};

// `true` makes every listed key required in these nested records: a list entry lacking one fails
// the whole load instead of being filled with defaults.
Result<Manual> read_manual(const json::value& v) { return read_record(v, kManualFields, true); }
Result<Concorded> read_concorded(const json::value& v) { return read_record(v, kConcordedFields, true); }
Result<Fight> read_fight(const json::value& v) { return read_record(v, kFightFields, true); }

// Row order has no effect on reading, as keys are matched by name. A new setting needs a row here
// and a line in `gank_cfg_to_json`; settings stored without its key still load and keep the
// default.
const std::array<Field<Cfg>, 10> kCfgFields{{
    {"enabled", [](const json::value& v, Cfg& c) { return into(c.enabled, read_bool(v)); }},
    {"center", [](const json::value& v, Cfg& c) { return into(c.center, read_text(v)); }},
    {"jumps", [](const json::value& v, Cfg& c) { return into(c.jumps, read_i32(v)); }},
    {"days", [](const json::value& v, Cfg& c) { return into(c.days, read_i64(v)); }},
    {"min_group", [](const json::value& v, Cfg& c) { return into(c.min_group, read_u64(v)); }},
    {"characters", [](const json::value& v, Cfg& c) { return into(c.characters, read_ids(v)); }},
    {"never", [](const json::value& v, Cfg& c) { return into(c.never, read_ids(v)); }},
    {"manual",
     [](const json::value& v, Cfg& c) { return into(c.manual, read_list<Manual>(v, read_manual)); }},
    {"alert_jumps", [](const json::value& v, Cfg& c) { return into(c.alert_jumps, read_i32(v)); }},
    {"alert_hours", [](const json::value& v, Cfg& c) { return into(c.alert_hours, read_i64(v)); }},
}};

// The rows follow the same rules as the settings'. `applied` and `yours` are objects of id lists
// keyed by text, and `backoff` an object of number pairs.
const std::array<Field<State>, 16> kStateFields{{
    {"seq", [](const json::value& v, State& s) { return into(s.seq, read_i64(v)); }},
    {"loaded", [](const json::value& v, State& s) { return into(s.loaded, read_text(v)); }},
    {"loading_key", [](const json::value& v, State& s) { return into(s.loading_key, read_text(v)); }},
    {"loading_done", [](const json::value& v, State& s) { return into(s.loading_done, read_u64(v)); }},
    {"applied", [](const json::value& v, State& s) { return into(s.applied, read_id_lists(v)); }},
    {"yours", [](const json::value& v, State& s) { return into(s.yours, read_id_lists(v)); }},
    {"feed_at", [](const json::value& v, State& s) { return into(s.feed_at, read_text(v)); }},
    {"sweep_at", [](const json::value& v, State& s) { return into(s.sweep_at, read_text(v)); }},
    {"apply_at", [](const json::value& v, State& s) { return into(s.apply_at, read_text(v)); }},
    {"errors", [](const json::value& v, State& s) { return into(s.errors, read_texts(v)); }},
    {"concord",
     [](const json::value& v, State& s) { return into(s.concord, read_list<Concorded>(v, read_concorded)); }},
    {"fights", [](const json::value& v, State& s) { return into(s.fights, read_list<Fight>(v, read_fight)); }},
    {"toasted", [](const json::value& v, State& s) { return into(s.toasted, read_text(v)); }},
    {"errors_at", [](const json::value& v, State& s) { return into(s.errors_at, read_text(v)); }},
    {"own_groups", [](const json::value& v, State& s) { return into(s.own_groups, read_ids(v)); }},
    {"backoff", [](const json::value& v, State& s) { return into(s.backoff, read_backoff(v)); }},
}};

// ---------------------------------------------------------------- writing
//
// Members are emplaced in ascending byte order of their keys: Boost keeps the
// order they were put in, and the compact writer keeps it too.

json::array ids_json(const std::vector<int64_t>& ids) {
    return json_array_of(ids, [](int64_t id) { return json::value(id); });
}

json::object id_lists_json(const IdListMap& lists) {
    json::object o;
    // `emplace` leaves an existing key alone, but the keys of a map are unique, so no list is
    // dropped.
    for (const auto& [key, ids] : lists) o.emplace(key, ids_json(ids));   // std::map: byte order already
    return o;
}

json::object manual_json(const Manual& m) {
    json::object o;
    o.emplace("id", m.id);
    // Written as the word from `kind_name`, since `read_kind` accepts only text, not the enum's
    // number.
    o.emplace("kind", json::string(domain::kind_name(m.kind)));
    o.emplace("name", m.name);
    o.emplace("standing", m.standing);
    return o;
}

// The order here differs from that of `kConcordedFields`, which does no harm because reading goes
// by key.
json::object concorded_json(const Concorded& c) {
    json::object o;
    o.emplace("alliance_id", c.alliance_id);
    o.emplace("character_id", c.character_id);
    o.emplace("corporation_id", c.corporation_id);
    o.emplace("killmail_id", c.killmail_id);
    o.emplace("system_id", c.system_id);
    o.emplace("time", c.time);
    return o;
}

json::object fight_json(const Fight& f) {
    json::object o;
    o.emplace("attackers", ids_json(f.attackers));
    o.emplace("killmail_id", f.killmail_id);
    o.emplace("system_id", f.system_id);
    o.emplace("time", f.time);
    return o;
}

}  // namespace

// `false` lets keys be absent, so an empty object gives the default settings. A key that is
// present with a wrong type still fails the whole load.
Result<Cfg> gank_cfg_from_json(const json::value& v) { return read_record(v, kCfgFields, false); }

Result<State> gank_state_from_json(const json::value& v) { return read_record(v, kStateFields, false); }

// A new member has to be put in at its sorted place, not at the end, or the keys are no longer in
// byte order.
json::value gank_cfg_to_json(const Cfg& cfg) {
    json::object o;
    o.emplace("alert_hours", cfg.alert_hours);
    o.emplace("alert_jumps", cfg.alert_jumps);
    o.emplace("center", cfg.center);
    o.emplace("characters", ids_json(cfg.characters));
    o.emplace("days", cfg.days);
    o.emplace("enabled", cfg.enabled);
    o.emplace("jumps", cfg.jumps);
    o.emplace("manual", json_array_of(cfg.manual, manual_json));
    o.emplace("min_group", cfg.min_group);
    o.emplace("never", ids_json(cfg.never));
    return o;
}

json::value gank_state_to_json(const State& s) {
    json::object backoff;
    // Each entry becomes a two-item array in the order `read_backoff_entry` expects. The source
    // map is sorted, so these keys are in byte order as well.
    for (const auto& [key, e] : s.backoff) backoff.emplace(key, json::array{e.until, e.wait});
    json::object o;
    // Byte order decides close names: "applied" precedes "apply_at" because i sorts before y, and
    // "errors" precedes "errors_at" because a prefix comes first.
    o.emplace("applied", id_lists_json(s.applied));
    o.emplace("apply_at", s.apply_at);
    o.emplace("backoff", std::move(backoff));
    o.emplace("concord", json_array_of(s.concord, concorded_json));
    o.emplace("errors", json_array_of(s.errors, [](const std::string& e) { return json::string(e); }));
    o.emplace("errors_at", s.errors_at);
    o.emplace("feed_at", s.feed_at);
    o.emplace("fights", json_array_of(s.fights, fight_json));
    o.emplace("loaded", s.loaded);
    o.emplace("loading_done", s.loading_done);
    o.emplace("loading_key", s.loading_key);
    o.emplace("own_groups", ids_json(s.own_groups));
    o.emplace("seq", s.seq);
    o.emplace("sweep_at", s.sweep_at);
    o.emplace("toasted", s.toasted);
    o.emplace("yours", id_lists_json(s.yours));
    return o;
}

}  // namespace vantrel::app

/*
 * Turns the two records into JSON for the settings table and back. Writing builds an object from
 * each record; reading goes through a table of named fields, each with a small function that
 * checks one value and stores it in its member. One bad value fails the whole record, and the
 * loading functions then give none or an empty record instead of an error. The field tables and
 * the writers must change together, because a key known to only one side is passed over without a
 * message.
 */
#include "app/localmodel/model_records.hpp"

#include "base/json_read.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <span>

namespace vantrel::app {

namespace json = boost::json;

namespace {

Error unreadable(std::string_view what) { return Error{std::string(what) + " can't be read"}; }

using Field = std::function<bool(const json::value&)>;
// The key finds the field in the object form, its place in the table finds it in the array form,
// so the order of a table matters too.
struct Named {
    std::string_view key;
    Field take;
};

// Fields by key in an object, by position in an array; missing ones keep what
// the record holds (its defaults).
bool read_fields(const json::value& v, std::span<const Named> fields) {
    if (const auto* o = v.if_object()) {
        for (const Named& f : fields)
            if (const auto* value = o->if_contains(f.key); value && !f.take(*value)) return false;
        return true;
    }
    if (const auto* a = v.if_array()) {
        // A shorter array leaves the remaining fields at their defaults. A longer one is refused,
        // which also keeps fields[i] within the table.
        if (a->size() > fields.size()) return false;
        for (size_t i = 0; i < a->size(); ++i)
            if (!fields[i].take((*a)[i])) return false;
        return true;
    }
    return false;
}

// Integers are taken as well, so a time stored as 5 reads as 5.0.
std::optional<double> number(const json::value& v) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return std::nullopt;
}

// A JSON integer from 0 to the type's largest value; never a number written
// with a fraction or an exponent.
template <class T>
std::optional<T> whole(const json::value& v) {
    constexpr uint64_t max = std::numeric_limits<T>::max();
    // The parser keeps an integer as int64 when it fits and as uint64 when it is larger, so both
    // are tried. For a uint32_t, 4294967295 passes and 4294967296 doesn't.
    if (v.is_uint64() && v.get_uint64() <= max) return static_cast<T>(v.get_uint64());
    if (v.is_int64() && v.get_int64() >= 0 && static_cast<uint64_t>(v.get_int64()) <= max)
        return static_cast<T>(v.get_int64());
    return std::nullopt;
}

// The returned function holds a reference to out, so it may be used only while the record lives. A
// value of the wrong kind leaves out untouched.
Field real(double& out) {
    return [&out](const json::value& v) {
        const auto n = number(v);
        if (n) out = *n;
        return n.has_value();
    };
}

template <class T>
Field count(T& out) {
    return [&out](const json::value& v) {
        const auto n = whole<T>(v);
        if (n) out = *n;
        return n.has_value();
    };
}

Field head(std::vector<float>& out) {
    return [&out](const json::value& v) {
        const auto* a = v.if_array();
        if (!a) return false;
        // Gathered apart and moved over at the end, so one bad element doesn't leave half a head
        // behind.
        std::vector<float> values;
        values.reserve(a->size());
        for (const auto& e : *a) {
            const auto n = number(e);
            if (!n) return false;
            values.push_back(static_cast<float>(*n));
        }
        out = std::move(values);
        return true;
    };
}

Field better(std::vector<BetterEntry>& out) {
    return [&out](const json::value& v) {
        const auto* a = v.if_array();
        if (!a) return false;
        std::vector<BetterEntry> entries;
        entries.reserve(a->size());
        for (const auto& e : *a) {
            const auto* four = e.if_array();
            // An entry needs exactly four elements, unlike the record itself, which may be short:
            // [1700000500, 3, 5, 6] means 3 of 6 right before and 5 after.
            if (!four || four->size() != 4) return false;
            const auto when = number((*four)[0]);
            const auto from = whole<uint32_t>((*four)[1]), to = whole<uint32_t>((*four)[2]),
                       of = whole<uint32_t>((*four)[3]);
            if (!when || !from || !to || !of) return false;
            entries.push_back({*when, *from, *to, *of});
        }
        out = std::move(entries);
        return true;
    };
}

Field text(std::string& out) {
    return [&out](const json::value& v) {
        const auto* s = v.if_string();
        if (s) out = std::string(*s);
        return s != nullptr;
    };
}

// The raw stored text read strictly: a key given twice makes it unreadable
// rather than quietly keeping the last one.
std::optional<json::value> stored_value(std::string_view key) {
    auto text = core::setting_text(core::db_path(), key);
    // Two checks: the read itself may fail, or it may succeed and find nothing. Callers get none
    // either way.
    if (!text || !*text) return std::nullopt;
    auto value = parse_json(**text, {.reject_duplicate_keys = true});
    if (!value) return std::nullopt;
    return std::move(*value);
}

}  // namespace

json::value score_json(const Score& s) {
    return json::object{
        {"detail", s.detail},         {"fewer", s.fewer},           {"looks", s.looks},
        {"more", s.more},             {"ms", s.ms},                 {"only_model", s.only_model},
        {"only_today", s.only_today}, {"same", s.same},             {"since", s.since},
    };
}

json::value learned_json(const Learned& l) {
    json::array better;
    for (const BetterEntry& e : l.better) better.push_back(json::array{e.when, e.from, e.to, e.of});
    json::array head;
    // Widening a float to a double is exact, so the cast in head gives the same float back.
    for (float v : l.head) head.emplace_back(static_cast<double>(v));
    return json::object{
        {"better", std::move(better)}, {"fixes", l.fixes},     {"head", std::move(head)},
        {"model", l.model},            {"refused", l.refused}, {"tried", l.tried},
    };
}

Result<Score> score_from_json(const json::value& stored) {
    Score s;
    // Follows the order of Score's members, not the key order score_json writes. The array
    // [1700000000, 10, 8] sets since, looks 10 and same 8, and leaves the rest at 0.
    const Named fields[] = {{"since", real(s.since)},           {"looks", count(s.looks)},
                            {"same", count(s.same)},            {"detail", count(s.detail)},
                            {"fewer", count(s.fewer)},          {"more", count(s.more)},
                            {"only_model", count(s.only_model)}, {"only_today", count(s.only_today)},
                            {"ms", real(s.ms)}};
    if (!read_fields(stored, fields)) return std::unexpected(unreadable(kLocalModelTrialKey));
    return s;
}

Result<Learned> learned_from_json(const json::value& stored) {
    Learned l;
    // Also in member order, as the array form needs; moving a line here would change what stored
    // arrays mean.
    const Named fields[] = {{"model", text(l.model)},   {"head", head(l.head)},     {"tried", real(l.tried)},
                            {"fixes", count(l.fixes)},  {"better", better(l.better)}, {"refused", count(l.refused)}};
    if (!read_fields(stored, fields)) return std::unexpected(unreadable(kLocalModelLearnedKey));
    return l;
}

std::optional<Score> stored_score() {
    const auto value = stored_value(kLocalModelTrialKey);
    if (!value) return std::nullopt;
    auto score = score_from_json(*value);
    if (!score) return std::nullopt;
    return *score;
}

Learned load_learned() {
    const auto value = stored_value(kLocalModelLearnedKey);
    if (!value) return {};
    auto learned = learned_from_json(*value);
    if (!learned) return {};
    // One entry that is too old drops the head and the counters too. The empty record has no
    // fingerprint, so open_local_model starts it afresh and counts the stored fix lessons.
    if (std::ranges::any_of(learned->better, [](const BetterEntry& e) { return e.when < kOldestBetterEntry; })) return {};
    return std::move(*learned);
}

void store_local_model_records(const Score& score, const Learned& learned) {
    // The records are written one after the other, so one may be stored without the other; each is
    // read back on its own.
    const auto db = core::db_path();
    (void)core::setting_set(db, kLocalModelTrialKey, score_json(score));
    (void)core::setting_set(db, kLocalModelLearnedKey, learned_json(learned));
}

}  // namespace vantrel::app

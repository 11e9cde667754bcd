/*
 * Converts the two stored planetary records between JSON and structs. To read, a record lists its
 * fields as names tied to slots and small typed readers; read_record matches an object or a
 * positional array against that list and fills a local struct through references, and the first
 * failure travels up through TRY with its path. To write, plain functions build objects with keys
 * in ascending order and replace figures that are not finite, so the readers accept the result.
 * The two halves share only the field names, so a new field has to be added to both.
 */
#include "app/planetary/pi_records.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <span>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// ---- reading ----

Result<int64_t> read_signed(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    // Boost keeps only integers above the signed range as unsigned.
    return fail("expected a signed 64-bit integer");
}

// Takes either integer kind Boost may hold: a signed value of 0 or more, or an unsigned one. With
// a max of 255, the value 300 fails as out of range and -1 as not unsigned; 5.0 is held as a
// double and fails too.
Result<uint64_t> read_unsigned(const json::value& v, uint64_t max) {
    uint64_t n = 0;
    if (v.is_int64() && v.get_int64() >= 0) {
        n = static_cast<uint64_t>(v.get_int64());
    } else if (v.is_uint64()) {
        n = v.get_uint64();
    } else {
        return fail("expected an unsigned integer");
    }
    if (n > max) return fail(fmt::format("{} is out of range", n));
    return n;
}

// Integers are accepted too, so a figure stored as 7 reads as 7.0. An integer beyond 2^53 may be
// rounded in the conversion.
Result<double> read_float(const json::value& v) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return fail("expected a number");
}

Result<std::optional<double>> read_float_or_null(const json::value& v) {
    if (v.is_null()) return std::optional<double>{};
    return std::optional<double>{TRY(read_float(v))};
}

Result<std::string> read_text(const json::value& v) {
    if (!v.is_string()) return fail("expected a text");
    return std::string(v.get_string());
}

Result<bool> read_bool(const json::value& v) {
    if (!v.is_bool()) return fail("expected true or false");
    return v.get_bool();
}

Result<std::optional<int64_t>> read_signed_or_null(const json::value& v) {
    if (v.is_null()) return std::optional<int64_t>{};
    return std::optional<int64_t>{TRY(read_signed(v))};
}

Result<uint64_t> read_u64(const json::value& v) { return read_unsigned(v, std::numeric_limits<uint64_t>::max()); }

// The limit of 255 makes the narrowing cast lossless: 256 fails here instead of wrapping to 0.
Result<uint8_t> read_stage(const json::value& v) { return static_cast<uint8_t>(TRY(read_unsigned(v, 255))); }

using FieldRead = std::function<Status(const json::value&)>;
// One entry of a record's field list. Its place in the list is also its place in the array form,
// so reordering a list changes how stored arrays are read.
struct Field {
    std::string_view name;
    bool required;
    FieldRead read;
};

// A field whose value `read` turns into what `slot` holds.
template <class T, class Read>
Field field(std::string_view name, bool required, T& slot, Read read) {
    // The slot is captured by reference, so the struct being filled must outlive the Field. When
    // the reader fails, TRY returns before the assignment and the slot keeps its former value.
    return {name, required, [&slot, read](const json::value& x) -> Status {
                slot = TRY(read(x));
                return ok();
            }};
}

// A record as an object by key or an array by position. `short_array` allows an
// array that leaves trailing fields to their defaults.
Status read_record(const json::value& v, std::string_view record, std::span<const Field> fields, bool short_array) {
    if (const json::object* o = v.if_object()) {
        std::vector<bool> seen(fields.size(), false);
        for (const auto& member : *o) {
            auto it = std::ranges::find(fields, std::string_view(member.key()), &Field::name);
            if (it == fields.end()) continue;
            const size_t i = static_cast<size_t>(it - fields.begin());
            // Each level puts its own record and field in front, so a pilot name of the wrong type
            // in a restart state reports "RestartState.colonies: Colony.pilot: expected a text".
            if (auto st = it->read(member.value()); !st)
                return fail(fmt::format("{}.{}: {}", record, it->name, st.error().text));
            seen[i] = true;
        }
        // Members may come in any order, so a required field can only be found missing after the
        // whole object has been read.
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].required && !seen[i]) return fail(fmt::format("missing field `{}` of {}", fields[i].name, record));
        return ok();
    }
    // Value i goes to field i. The required flags are not consulted in this form; the length check
    // stands in for them, so short_array suits records whose fields are all optional.
    if (const json::array* a = v.if_array()) {
        if (a->size() > fields.size()) return fail(fmt::format("{}: too many values", record));
        if (!short_array && a->size() < fields.size()) return fail(fmt::format("{}: too few values", record));
        for (size_t i = 0; i < a->size(); ++i)
            if (auto st = fields[i].read((*a)[i]); !st)
                return fail(fmt::format("{}.{}: {}", record, fields[i].name, st.error().text));
        return ok();
    }
    return fail(fmt::format("expected the record {}", record));
}

// Keeps the stored order and gives up at the first element that fails, so no partial list is
// returned. An empty array gives an empty list.
template <class T, class Read>
Result<std::vector<T>> read_list(const json::value& v, Read read) {
    const json::array* a = v.if_array();
    if (!a) return fail("expected an array");
    std::vector<T> out;
    out.reserve(a->size());
    for (const json::value& e : *a) out.push_back(TRY(read(e)));
    return out;
}

using CountPair = std::pair<int64_t, uint32_t>;

Result<CountPair> read_pair(const json::value& v);

Result<CountPairs> read_pairs(const json::value& v) { return read_list<CountPair>(v, read_pair); }

Result<CountPair> read_pair(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a || a->size() != 2) return fail("expected an [id, count] pair");
    const int64_t id = TRY(read_signed((*a)[0]));
    // Bounding the count by the uint32_t maximum here keeps the cast below lossless.
    const uint64_t count = TRY(read_unsigned((*a)[1], std::numeric_limits<uint32_t>::max()));
    return std::pair{id, static_cast<uint32_t>(count)};
}

Result<Colony> read_colony(const json::value& v) {
    Colony c;
    // The array form must hold all seven values in this order, with null for a stop time that is
    // not known. In object form the two stop times may be left out and stay empty.
    const Field fields[] = {
        field("character_id", true, c.character_id, read_signed), field("pilot", true, c.pilot, read_text),
        field("planet_id", true, c.planet_id, read_signed),       field("planet", true, c.planet, read_text),
        field("extractors", true, c.extractors, read_u64),        field("first_stop", false, c.first_stop, read_float_or_null),
        field("last_stop", false, c.last_stop, read_float_or_null),
    };
    TRY_VOID(read_record(v, "Colony", fields, false));
    return c;
}

Result<Toasted> read_toasted(const json::value& v) {
    Toasted t;
    const Field fields[] = {field("first_stop", true, t.first_stop, read_float), field("stage", true, t.stage, read_stage)};
    TRY_VOID(read_record(v, "Toasted", fields, false));
    return t;
}

Result<domain::ToastedMap> read_toasted_map(const json::value& v) {
    const json::object* o = v.if_object();
    if (!o) return fail("expected an object of notice marks");
    domain::ToastedMap out;
    for (const auto& member : *o) out.insert_or_assign(std::string(member.key()), TRY(read_toasted(member.value())));
    return out;
}

Result<Actual> read_actual(const json::value& v) {
    Actual a;
    // Nothing is required, so {} reads as a default Actual. The array [1, 2, null, 5.5] sets the
    // first four fields and leaves both pair lists empty and running false.
    const Field fields[] = {
        field("character_id", false, a.character_id, read_signed), field("planet_id", false, a.planet_id, read_signed),
        field("product", false, a.product, read_signed_or_null),   field("per_day", false, a.per_day, read_float),
        field("factories", false, a.factories, read_pairs),        field("heads", false, a.heads, read_pairs),
        field("running", false, a.running, read_bool),
    };
    TRY_VOID(read_record(v, "Actual", fields, true));
    return a;
}

Result<std::vector<Colony>> read_colonies(const json::value& v) { return read_list<Colony>(v, read_colony); }
Result<std::vector<Actual>> read_actuals(const json::value& v) { return read_list<Actual>(v, read_actual); }

// ---- writing ----

// Where the record allows no null, a figure that is not finite is stored as 0.
json::value finite_or_zero(double d) { return json::value(std::isfinite(d) ? d : 0.0); }

// An empty optional and a value that is not finite both become null, which read_float_or_null
// turns back into an empty optional.
json::value float_or_null(const std::optional<double>& d) {
    if (!d || !std::isfinite(*d)) return nullptr;
    return json::value(*d);
}

json::array pairs_json(const CountPairs& pairs) {
    json::array out;
    out.reserve(pairs.size());
    for (const auto& [id, count] : pairs) out.push_back(json::array{id, static_cast<uint64_t>(count)});
    return out;
}

// Members are inserted in ascending key order, so the compact writer keeps them sorted.
json::object colony_json(const Colony& c) {
    json::object o;
    o["character_id"] = c.character_id;
    o["extractors"] = c.extractors;
    o["first_stop"] = float_or_null(c.first_stop);
    o["last_stop"] = float_or_null(c.last_stop);
    o["pilot"] = c.pilot;
    o["planet"] = c.planet;
    o["planet_id"] = c.planet_id;
    return o;
}

// The keys go in alphabetically, which is not the order of the list in read_actual. That works
// because objects are matched by name; a new key belongs at its sorted place.
json::object actual_json(const Actual& a) {
    json::object o;
    o["character_id"] = a.character_id;
    o["factories"] = pairs_json(a.factories);
    o["heads"] = pairs_json(a.heads);
    o["per_day"] = finite_or_zero(a.per_day);
    o["planet_id"] = a.planet_id;
    o["product"] = a.product ? json::value(*a.product) : json::value(nullptr);
    o["running"] = a.running;
    return o;
}

}  // namespace

Result<RestartState> pi_restart_state_from_json(const json::value& v) {
    RestartState s;
    // Each field is optional: a missing toasted member leaves the map empty, and the array [[],
    // 12] sets colonies and read_at alone.
    const Field fields[] = {field("colonies", false, s.colonies, read_colonies),
                            field("read_at", false, s.read_at, read_float),
                            field("toasted", false, s.toasted, read_toasted_map)};
    TRY_VOID(read_record(v, "RestartState", fields, true));
    return s;
}

Result<CheckState> pi_colony_state_from_json(const json::value& v) {
    CheckState s;
    const Field fields[] = {field("colonies", false, s.colonies, read_actuals),
                            field("read_at", false, s.read_at, read_float)};
    TRY_VOID(read_record(v, "CheckState", fields, true));
    return s;
}

json::value write_pi_restart_state(const RestartState& state) {
    json::array colonies;
    colonies.reserve(state.colonies.size());
    for (const Colony& c : state.colonies) colonies.push_back(colony_json(c));
    // Pointers into the caller's map are sorted by key, so the output does not depend on the map's
    // own order and no entry is copied for the sort. The comparison is by text: "10:5" comes
    // before "9:5".
    std::vector<const domain::ToastedMap::value_type*> marks;
    marks.reserve(state.toasted.size());
    for (const auto& entry : state.toasted) marks.push_back(&entry);
    std::ranges::sort(marks, {}, [](const auto* e) { return std::string_view(e->first); });
    json::object toasted;
    for (const auto* e : marks) {
        json::object mark;
        mark["first_stop"] = finite_or_zero(e->second.first_stop);
        mark["stage"] = static_cast<uint64_t>(e->second.stage);
        toasted[e->first] = std::move(mark);
    }
    json::object o;
    o["colonies"] = std::move(colonies);
    o["read_at"] = finite_or_zero(state.read_at);
    o["toasted"] = std::move(toasted);
    return o;
}

json::value colony_state_to_json(const CheckState& state) {
    json::array colonies;
    colonies.reserve(state.colonies.size());
    for (const Actual& a : state.colonies) colonies.push_back(actual_json(a));
    json::object o;
    o["colonies"] = std::move(colonies);
    o["read_at"] = finite_or_zero(state.read_at);
    return o;
}

}  // namespace vantrel::app

/*
 * Converts fit entries between JSON and their structs. Each text reader goes through read_fit_json
 * and then the value reader of the same shape, and the document reader reuses the rack and stack
 * readers for its lists. Records pass through read_record with a table of keys and a function that
 * fills one field, so the object and array forms share the same field code. TRY returns the first
 * error at once; the writers have no error path.
 */
#include "domain/fitting/fit_entries.hpp"

#include "base/json_read.hpp"
#include "domain/fitting/fit_record_read.hpp"

#include <cmath>

namespace vantrel::domain {

namespace json = boost::json;
using namespace fit_read;

namespace {

constexpr std::string_view kPair = "a tuple of size 2";
constexpr std::string_view kFiveRacks = "an array of length 5";
constexpr std::string_view kDocShape = "struct Doc";

// A key's position here is its field number in the switch of stack_field or fitted_field: "on"
// stands at 2, so case 2 reads it. Reordering a list without its switch would put values in the
// wrong fields.
constexpr std::string_view kStackKeys[] = {"t", "n", "on"};
constexpr std::string_view kFittedKeys[] = {"t", "s", "c", "r"};
constexpr RecordShape kStack{"Stack", kStackKeys};
constexpr RecordShape kFitted{"Fitted", kFittedKeys};

Result<std::pair<int64_t, double>> read_pair(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kPair);
    if (a->size() < 2) return invalid_length(a->size(), kPair);
    if (a->size() > 2) return invalid_length(a->size(), kFewer);
    // Both indexes exist because the length checks have already run.
    const int64_t id = TRY(read_i64((*a)[0]));
    const double value = TRY(read_f64((*a)[1]));
    return std::pair{id, value};
}

// One field by its position in the record: the object form names it, the array
// form places it.
Status stack_field(Stack& out, size_t field, const json::value& v) {
    switch (field) {
        case 0: out.t = TRY(read_i64(v)); break;
        case 1: out.n = TRY(read_i64(v)); break;
        case 2: out.on = TRY(read_bool(v)); break;
    }
    return ok();
}

Status fitted_field(Fitted& out, size_t field, const json::value& v) {
    switch (field) {
        case 0: out.t = TRY(read_i64(v)); break;
        case 1: out.s = TRY(read_u8(v)); break;
        case 2: out.c = TRY(read_opt_i64(v)); break;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument in two.
        case 3: out.r = TRY((read_list<std::pair<int64_t, double>>(v, read_pair))); break;
    }
    return ok();
}

Result<Slot> read_slot(const json::value& v) {
    if (v.is_null()) return Slot{};
    return Slot{TRY(fitted_from_json(v))};
}

}  // namespace

Result<json::value> read_fit_json(std::string_view text) {
    return parse_json(text, {.reject_duplicate_keys = true});
}

Result<Stack> stack_from_json(const json::value& v) { return read_record<Stack>(v, kStack, stack_field); }

Result<Fitted> fitted_from_json(const json::value& v) { return read_record<Fitted>(v, kFitted, fitted_field); }

Result<std::vector<Stack>> stacks_from_json(const json::value& v) { return read_list<Stack>(v, stack_from_json); }

Result<Racks> racks_from_json(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kFiveRacks);
    // An array of 4 fails against kFiveRacks and one of 6 against kFewer, so the loop below can
    // index up to kRackCount without a check of its own.
    if (a->size() < kRackCount) return invalid_length(a->size(), kFiveRacks);
    if (a->size() > kRackCount) return invalid_length(a->size(), kFewer);
    Racks out;
    for (size_t i = 0; i < kRackCount; ++i) out[i] = TRY(read_list<Slot>((*a)[i], read_slot));
    return out;
}

Result<FitEntries> fit_entries_from_json(const json::value& doc) {
    const json::object* o = doc.if_object();
    if (!o) return invalid_type(doc, kDocShape);
    FitEntries out;
    // Members come in the order of the text, so when two lists are bad the error is that of the
    // earlier one.
    for (const auto& member : *o) {
        std::string_view key(member.key().data(), member.key().size());
        if (key == "racks")
            out.racks = TRY(racks_from_json(member.value()));
        else if (key == "drones")
            out.drones = TRY(stacks_from_json(member.value()));
        else if (key == "fighters")
            out.fighters = TRY(stacks_from_json(member.value()));
        else if (key == "cargo")
            out.cargo = TRY(stacks_from_json(member.value()));
    }
    return out;
}

Result<Stack> read_stack(std::string_view text) { return stack_from_json(TRY(read_fit_json(text))); }
Result<Fitted> read_fitted(std::string_view text) { return fitted_from_json(TRY(read_fit_json(text))); }
Result<Racks> read_racks(std::string_view text) { return racks_from_json(TRY(read_fit_json(text))); }
Result<FitEntries> read_fit_entries(std::string_view text) { return fit_entries_from_json(TRY(read_fit_json(text))); }

json::value stack_to_json(const Stack& stack) {
    return json::object{{"t", stack.t}, {"n", stack.n}, {"on", stack.on}};
}

json::value fitted_to_json(const Fitted& fitted) {
    // The cast stores s as a signed integer like t; Boost.JSON would hold a bare uint8_t as an
    // unsigned value, which is a different kind.
    json::object o{{"t", fitted.t}, {"s", static_cast<int64_t>(fitted.s)}};
    if (fitted.c) o["c"] = *fitted.c;
    if (!fitted.r.empty()) {
        json::array pairs;
        pairs.reserve(fitted.r.size());
        for (const auto& [id, value] : fitted.r) pairs.push_back(json::array{json::value(id), measure_to_json(value)});
        o["r"] = std::move(pairs);
    }
    return o;
}

// JSON has no number for infinity or NaN: 1.5 stays 1.5, infinity becomes null.
json::value measure_to_json(double value) { return std::isfinite(value) ? json::value(value) : json::value(nullptr); }

json::value slot_to_json(const Slot& slot) { return slot ? fitted_to_json(*slot) : json::value(nullptr); }

// Empty racks are still written, since racks_from_json insists on five: a fit without modules
// gives [[],[],[],[],[]]. Empty slots keep their null, so a module's position in its rack survives
// the round trip.
json::value racks_to_json(const Racks& racks) {
    json::array out;
    out.reserve(kRackCount);
    for (const Rack& rack : racks) {
        json::array slots;
        slots.reserve(rack.size());
        for (const Slot& slot : rack) slots.push_back(slot_to_json(slot));
        out.push_back(std::move(slots));
    }
    return out;
}

}  // namespace vantrel::domain

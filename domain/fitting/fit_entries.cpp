#include "domain/fitting/fit_entries.hpp"

#include "base/json_read.hpp"
#include "base/json_text.hpp"

#include <fmt/format.h>

#include <string>

namespace vantrel::domain {

namespace json = boost::json;

namespace {

// The shapes an error says were expected.
constexpr std::string_view kI64 = "i64";
constexpr std::string_view kU8 = "u8";
constexpr std::string_view kF64 = "f64";
constexpr std::string_view kBoolean = "a boolean";
constexpr std::string_view kSequence = "a sequence";
constexpr std::string_view kPair = "a tuple of size 2";
constexpr std::string_view kFewer = "fewer elements in array";
constexpr std::string_view kFiveRacks = "an array of length 5";
constexpr std::string_view kStackShape = "struct Stack";
constexpr std::string_view kFittedShape = "struct Fitted";
constexpr std::string_view kDocShape = "struct Doc";

constexpr size_t kStackFields = 3;    // t, n, on
constexpr size_t kFittedFields = 4;   // t, s, c, r

std::string found(const json::value& v) {
    switch (v.kind()) {
        case json::kind::null: return "null";
        case json::kind::bool_: return fmt::format("boolean `{}`", v.get_bool());
        case json::kind::int64: return fmt::format("integer `{}`", v.get_int64());
        case json::kind::uint64: return fmt::format("integer `{}`", v.get_uint64());
        case json::kind::double_: return fmt::format("floating point `{}`", json_double_text(v.get_double()));
        case json::kind::string: return "string " + json_quote(v.get_string());
        case json::kind::array: return "sequence";
        case json::kind::object: return "map";
    }
    return "value";
}

std::unexpected<Error> invalid_type(const json::value& v, std::string_view expected) {
    return fail(fmt::format("invalid type: {}, expected {}", found(v), expected));
}
std::unexpected<Error> invalid_value(const json::value& v, std::string_view expected) {
    return fail(fmt::format("invalid value: {}, expected {}", found(v), expected));
}
std::unexpected<Error> invalid_length(size_t n, std::string_view expected) {
    return fail(fmt::format("invalid length {}, expected {}", n, expected));
}

// A whole number only: 2.0 has a fraction part even when it is zero.
Result<int64_t> read_i64(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) return invalid_value(v, kI64);
    return invalid_type(v, kI64);
}

Result<uint8_t> read_u8(const json::value& v) {
    if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 255) return static_cast<uint8_t>(v.get_int64());
    if (v.is_int64() || v.is_uint64()) return invalid_value(v, kU8);
    return invalid_type(v, kU8);
}

Result<double> read_f64(const json::value& v) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return invalid_type(v, kF64);
}

Result<bool> read_bool(const json::value& v) {
    if (v.is_bool()) return v.get_bool();
    return invalid_type(v, kBoolean);
}

Result<std::optional<int64_t>> read_charge(const json::value& v) {
    if (v.is_null()) return std::optional<int64_t>{};
    return std::optional<int64_t>{TRY(read_i64(v))};
}

Result<std::pair<int64_t, double>> read_pair(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kPair);
    if (a->size() < 2) return invalid_length(a->size(), kPair);
    if (a->size() > 2) return invalid_length(a->size(), kFewer);
    const int64_t id = TRY(read_i64((*a)[0]));
    const double value = TRY(read_f64((*a)[1]));
    return std::pair{id, value};
}

Result<std::vector<std::pair<int64_t, double>>> read_pairs(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kSequence);
    std::vector<std::pair<int64_t, double>> out;
    out.reserve(a->size());
    for (const json::value& e : *a) out.push_back(TRY(read_pair(e)));
    return out;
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
        case 2: out.c = TRY(read_charge(v)); break;
        case 3: out.r = TRY(read_pairs(v)); break;
    }
    return ok();
}

std::optional<size_t> stack_key(std::string_view key) {
    if (key == "t") return 0;
    if (key == "n") return 1;
    if (key == "on") return 2;
    return std::nullopt;
}

std::optional<size_t> fitted_key(std::string_view key) {
    if (key == "t") return 0;
    if (key == "s") return 1;
    if (key == "c") return 2;
    if (key == "r") return 3;
    return std::nullopt;
}

template <class R, class KeyOf, class SetField>
Result<R> read_record(const json::value& v, std::string_view shape, size_t fields, KeyOf key_of, SetField set) {
    R out;
    if (const json::object* o = v.if_object()) {
        for (const auto& member : *o) {
            std::string_view key(member.key().data(), member.key().size());
            if (auto field = key_of(key)) TRY_VOID(set(out, *field, member.value()));
        }
        return out;
    }
    if (const json::array* a = v.if_array()) {
        if (a->size() > fields) return invalid_length(a->size(), kFewer);
        for (size_t i = 0; i < a->size(); ++i) TRY_VOID(set(out, i, (*a)[i]));
        return out;
    }
    return invalid_type(v, shape);
}

Result<Rack> read_rack(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kSequence);
    Rack out;
    out.reserve(a->size());
    for (const json::value& slot : *a) {
        if (slot.is_null())
            out.emplace_back();
        else
            out.emplace_back(TRY(fitted_from_json(slot)));
    }
    return out;
}

}  // namespace

Result<json::value> read_fit_json(std::string_view text) {
    return parse_json(text, {.reject_duplicate_keys = true});
}

Result<Stack> stack_from_json(const json::value& v) {
    return read_record<Stack>(v, kStackShape, kStackFields, stack_key, stack_field);
}

Result<Fitted> fitted_from_json(const json::value& v) {
    return read_record<Fitted>(v, kFittedShape, kFittedFields, fitted_key, fitted_field);
}

Result<std::vector<Stack>> stacks_from_json(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kSequence);
    std::vector<Stack> out;
    out.reserve(a->size());
    for (const json::value& e : *a) out.push_back(TRY(stack_from_json(e)));
    return out;
}

Result<Racks> racks_from_json(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kFiveRacks);
    if (a->size() < kRackCount) return invalid_length(a->size(), kFiveRacks);
    if (a->size() > kRackCount) return invalid_length(a->size(), kFewer);
    Racks out;
    for (size_t i = 0; i < kRackCount; ++i) out[i] = TRY(read_rack((*a)[i]));
    return out;
}

Result<FitEntries> fit_entries_from_json(const json::value& doc) {
    const json::object* o = doc.if_object();
    if (!o) return invalid_type(doc, kDocShape);
    FitEntries out;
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
    json::object o{{"t", fitted.t}, {"s", static_cast<int64_t>(fitted.s)}};
    if (fitted.c) o["c"] = *fitted.c;
    if (!fitted.r.empty()) {
        json::array pairs;
        pairs.reserve(fitted.r.size());
        for (const auto& [id, value] : fitted.r) pairs.push_back(json::array{id, value});
        o["r"] = std::move(pairs);
    }
    return o;
}

json::value slot_to_json(const Slot& slot) { return slot ? fitted_to_json(*slot) : json::value(nullptr); }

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

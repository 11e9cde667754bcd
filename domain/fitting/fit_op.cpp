/*
 * Turns a posted JSON value into one Op, driven by tables instead of a separate parser per kind.
 * deserialize_fit_op finds the tag, looks it up in kKinds and calls the reader stored there. That
 * reader hands its field table to read_kind, and read_field picks the reading rule from the type
 * of the member a field points to. The first failure ends the reading and travels up as an error
 * text. A new kind needs a struct in Op's variant, a field table and a row in kKinds.
 */
#include "domain/fitting/fit_op.hpp"

#include "base/json_text.hpp"
#include "domain/fitting/fit_record_read.hpp"

#include <fmt/format.h>

#include <array>
#include <type_traits>
#include <utility>

namespace vantrel::domain {

namespace json = boost::json;
using namespace fit_read;

namespace {

constexpr std::string_view kU64 = "u64";
constexpr std::string_view kOperation = "an edit operation";
constexpr std::string_view kTag = "a string";

// One field of a kind: its key, the member it fills (the member's type picks the
// reading rule) and whether it must be given.
template <class K>
struct Field {
    std::string_view key;
    // The alternatives are the member types read_field can read; a member of another type needs an
    // alternative here and a branch there.
    std::variant<uint64_t K::*, std::optional<uint64_t> K::*, int64_t K::*, bool K::*, std::string K::*> member;
    bool required = true;
};

// Row order is part of the array format, where values are matched by position: ["put", 5, 0, 2]
// sets t to 5, rack to 0 and pos to 2. Moving a row changes what a posted array means.
constexpr std::array<Field<Op::Put>, 3> kPutFields{{
    {"t", &Op::Put::t},
    {"rack", &Op::Put::rack, false},
    {"pos", &Op::Put::pos, false},
}};
constexpr std::array<Field<Op::Move>, 3> kMoveFields{{{"rack", &Op::Move::rack}, {"pos", &Op::Move::pos}, {"to", &Op::Move::to}}};
constexpr std::array<Field<Op::Remove>, 2> kRemoveFields{{{"rack", &Op::Remove::rack}, {"pos", &Op::Remove::pos}}};
constexpr std::array<Field<Op::State>, 4> kStateFields{{
    {"rack", &Op::State::rack},
    {"pos", &Op::State::pos},
    {"all", &Op::State::all, false},
    {"back", &Op::State::back, false},
}};
constexpr std::array<Field<Op::Unload>, 2> kUnloadFields{{{"rack", &Op::Unload::rack}, {"pos", &Op::Unload::pos}}};
constexpr std::array<Field<Op::Fill>, 2> kFillFields{{{"rack", &Op::Fill::rack}, {"pos", &Op::Fill::pos}}};
constexpr std::array<Field<Op::Swap>, 4> kSwapFields{{
    {"from", &Op::Swap::from},
    {"to", &Op::Swap::to},
    {"all", &Op::Swap::all, false},
    {"count", &Op::Swap::count, false},
}};
constexpr std::array<Field<Op::TurnOff>, 1> kTurnOffFields{{{"t", &Op::TurnOff::t}}};
constexpr std::array<Field<Op::Drop>, 2> kDropFields{{{"list", &Op::Drop::list}, {"index", &Op::Drop::index}}};
constexpr std::array<Field<Op::Count>, 3> kCountFields{{
    {"list", &Op::Count::list},
    {"index", &Op::Count::index},
    {"count", &Op::Count::count},
}};
constexpr std::array<Field<Op::Launch>, 1> kLaunchFields{{{"index", &Op::Launch::index}}};
constexpr std::array<Field<Op::Side>, 2> kSideFields{{{"index", &Op::Side::index}, {"effect", &Op::Side::effect}}};
constexpr std::array<Field<Op::Hull>, 1> kHullFields{{{"t", &Op::Hull::t}}};
constexpr std::array<Field<Op::Look>, 0> kLookFields{};

// Boost.JSON parses an integer as int64 when it fits and as uint64 above that, so both are
// accepted. -1 is a whole number out of range and gives the value error, while 1.0 is a double and
// gives the type error.
Result<uint64_t> read_index(const json::value& v) {
    if (v.is_uint64()) return v.get_uint64();
    if (v.is_int64() && v.get_int64() >= 0) return static_cast<uint64_t>(v.get_int64());
    if (v.is_int64()) return invalid_value(v, kU64);
    return invalid_type(v, kU64);
}

// Null reads as not given, the same result as leaving the field out; anything else must be a valid
// index.
Result<std::optional<uint64_t>> read_optional_index(const json::value& v) {
    if (v.is_null()) return std::optional<uint64_t>{};
    return std::optional<uint64_t>{TRY(read_index(v))};
}

template <class K>
Status read_field(K& out, const Field<K>& field, const json::value& v) {
    return std::visit(
        [&](auto member) -> Status {
            using M = std::remove_reference_t<decltype(out.*member)>;
            // Resolved at compile time for each member type, so the last branch is left with
            // std::string alone. A failing TRY leaves the lambda, and std::visit passes its Status
            // on.
            if constexpr (std::is_same_v<M, uint64_t>)
                out.*member = TRY(read_index(v));
            else if constexpr (std::is_same_v<M, std::optional<uint64_t>>)
                out.*member = TRY(read_optional_index(v));
            else if constexpr (std::is_same_v<M, int64_t>)
                out.*member = TRY(read_i64(v));
            else if constexpr (std::is_same_v<M, bool>)
                out.*member = TRY(read_bool(v));
            else
                out.*member = TRY(read_text(v));
            return ok();
        },
        field.member);
}

// The kind's fields from the object's members by key, or from the array's
// elements after the tag by position; the required ones are checked once all
// have been read.
template <class K, size_t N>
Result<Op> read_kind(std::string_view tag, const std::array<Field<K>, N>& fields, const json::value& v) {
    // Starts from the struct's default values, which is what an optional field keeps when it isn't
    // given.
    K out;
    std::array<bool, N> seen{};
    auto read = [&](size_t i, const json::value& value) -> Status {
        seen[i] = true;
        if (Status got = read_field(out, fields[i], value); !got)
            return fail(fmt::format("{}.{}: {}", tag, fields[i].key, got.error().text));
        return ok();
    };
    if (const json::object* o = v.if_object()) {
        for (const auto& member : *o) {
            const std::string_view key(member.key().data(), member.key().size());
            for (size_t i = 0; i < N; ++i) {
                // A key that matches no field is passed over without an error; the tag's own
                // member "do" goes this way too.
                if (fields[i].key != key) continue;
                TRY_VOID(read(i, member.value()));
                break;
            }
        }
    } else {
        // Relies on deserialize_fit_op, which lets nothing but objects and non-empty arrays
        // through: get_array needs an array, and size() - 1 would wrap around on an empty one.
        const json::array& a = v.get_array();
        if (a.size() - 1 > N) return invalid_length(a.size(), kFewer);
        // Trailing fields may be left off: ["state", 1, 2] sets rack and pos and leaves all and
        // back false. ["state", 1] gets past this loop and then fails below, because pos is
        // required.
        for (size_t i = 0; i + 1 < a.size(); ++i) TRY_VOID(read(i, a[i + 1]));
    }
    for (size_t i = 0; i < N; ++i)
        if (fields[i].required && !seen[i]) return fail(fmt::format("{}: missing field `{}`", tag, fields[i].key));
    return Op{std::move(out)};
}

using KindReader = Result<Op> (*)(std::string_view tag, const json::value& v);

// Taking the table as a template argument gives the readers one plain function signature, whatever
// their K and N, so that they fit in one array of pointers.
template <auto& Fields>
Result<Op> kind_reader(std::string_view tag, const json::value& v) {
    return read_kind(tag, Fields, v);
}

// The tags in the order of the editor's list of kinds.
constexpr std::pair<std::string_view, KindReader> kKinds[] = {
    {"put", kind_reader<kPutFields>},
    {"move", kind_reader<kMoveFields>},
    {"remove", kind_reader<kRemoveFields>},
    {"state", kind_reader<kStateFields>},
    {"unload", kind_reader<kUnloadFields>},
    {"fill", kind_reader<kFillFields>},
    {"swap", kind_reader<kSwapFields>},
    {"turn_off", kind_reader<kTurnOffFields>},
    {"drop", kind_reader<kDropFields>},
    {"count", kind_reader<kCountFields>},
    {"launch", kind_reader<kLaunchFields>},
    {"side", kind_reader<kSideFields>},
    {"hull", kind_reader<kHullFields>},
    {"look", kind_reader<kLookFields>},
};

}  // namespace

Result<Op> deserialize_fit_op(const json::value& v) {
    const json::value* tag = nullptr;
    if (const json::object* o = v.if_object()) {
        tag = o->if_contains("do");
        if (!tag) return fail("missing field `do`");
    } else if (const json::array* a = v.if_array()) {
        if (a->empty()) return invalid_length(0, kOperation);
        tag = &a->front();
    } else {
        return invalid_type(v, kOperation);
    }
    const json::string* name = tag->if_string();
    if (!name) return invalid_type(*tag, kTag);
    const std::string_view wanted(name->data(), name->size());
    // The tag is compared byte for byte, so "Put" is an unknown variant. The reader gets the whole
    // value again, tag included, and skips the tag itself.
    for (const auto& [kind_tag, read] : kKinds)
        if (kind_tag == wanted) return read(kind_tag, v);
    return fail(fmt::format("unknown variant {}", json_quote(wanted)));
}

}  // namespace vantrel::domain

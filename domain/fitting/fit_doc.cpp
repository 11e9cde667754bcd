/*
 * Turns fit documents into JSON and back, and holds the small slot and quantity helpers the edits
 * share. Each record is read by read_record from a key table and a field function: a key's
 * position in the table is the case number the function switches on, so the two must change
 * together. The document's reader calls the readers of its nested records, and the first failure
 * travels up through TRY. Writing goes the other way, one object per record under the same key
 * names.
 */
#include "domain/fitting/fit_doc.hpp"

#include "base/json_text.hpp"
#include "domain/fitting/fit_record_read.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>

#include <utility>

namespace vantrel::domain {

namespace json = boost::json;
using namespace fit_read;

namespace {

// Expected shapes, worded to be placed in the error messages.
constexpr std::string_view kFourShares = "an array of length 4";
constexpr std::string_view kMap = "a map";

constexpr std::string_view kDrugKeys[] = {"t", "sides"};
constexpr std::string_view kAimKeys[] = {"kind", "signature", "speed", "distance", "radius", "across", "through"};
constexpr std::string_view kSceneKeys[] = {"boosts", "on_you", "beacon", "incoming"};
// The order is also that of the array form, so a new key belongs at the end: put in the middle, it
// would shift every later position of a document given as an array.
constexpr std::string_view kDocKeys[] = {"ship",     "name",    "racks", "drones", "fighters", "implants",
                                         "boosters", "stance",  "cargo", "pilot",  "aim",      "scene"};
constexpr RecordShape kDrug{"Drug", kDrugKeys};
constexpr RecordShape kAim{"Aim", kAimKeys};
constexpr RecordShape kScene{"Scene", kSceneKeys};
constexpr RecordShape kDoc{"Doc", kDocKeys};

constexpr std::string_view kSlotKindWords[] = {"low", "mid", "high", "rig", "subsystem"};
// Indexed by slot kind, giving the rack: low (0) is rack 2 and high (2) is rack 0, while mid, rig
// and subsystem have the same number in both.
constexpr size_t kRackOfSlotKind[] = {2, 1, 0, 3, 4};

// Unlike a record, the shares have no defaults to fall back on: an array of three is refused, not
// filled up with 1. Too short and too long are told apart only by the expectation named in the
// error.
Result<std::array<double, 4>> read_through(const json::value& v) {
    const json::array* a = v.if_array();
    if (!a) return invalid_type(v, kFourShares);
    if (a->size() < 4) return invalid_length(a->size(), kFourShares);
    if (a->size() > 4) return invalid_length(a->size(), kFewer);
    std::array<double, 4> out{};
    for (size_t i = 0; i < 4; ++i) out[i] = TRY(read_f64((*a)[i]));
    return out;
}

// Takes any key, even a kind the figures don't know, and counts above the cap;
// retain_on_you_counts removes or lowers those at the next edit. An object has one member per key,
// so emplace never meets a key it already holds.
Result<OnYou> read_on_you(const json::value& v) {
    const json::object* o = v.if_object();
    if (!o) return invalid_type(v, kMap);
    OnYou out;
    for (const auto& member : *o) out.emplace(std::string(member.key().data(), member.key().size()), TRY(read_u8(member.value())));
    return out;
}

// Like the other field functions, sets the one field it is asked for and leaves the rest, so a
// field that isn't given keeps the struct's default.
Status drug_field(Drug& out, size_t field, const json::value& v) {
    switch (field) {
        case 0: out.t = TRY(read_i64(v)); break;
        case 1: out.sides = TRY(read_i64_list(v)); break;
    }
    return ok();
}

Status aim_field(Aim& out, size_t field, const json::value& v) {
    switch (field) {
        case 0: out.kind = TRY(read_text(v)); break;
        case 1: out.signature = TRY(read_f64(v)); break;
        case 2: out.speed = TRY(read_f64(v)); break;
        case 3: out.distance = TRY(read_f64(v)); break;
        case 4: out.radius = TRY(read_f64(v)); break;
        case 5: out.across = TRY(read_f64(v)); break;
        case 6: out.through = TRY(read_through(v)); break;
    }
    return ok();
}

Status scene_field(Scene& out, size_t field, const json::value& v) {
    switch (field) {
        case 0: out.boosts = TRY(read_text(v)); break;
        case 1: out.on_you = TRY(read_on_you(v)); break;
        case 2: out.beacon = TRY(read_opt_i64(v)); break;
        case 3: out.incoming = TRY(read_text(v)); break;
    }
    return ok();
}

// TRY returns before the assignment when a value doesn't read, so a failed field is never half
// written. Cases 2 to 4, 6, 8, 10 and 11 hand over to readers that report errors of their own from
// further inside.
Status doc_field(Doc& out, size_t field, const json::value& v) {
    switch (field) {
        case 0: out.ship = TRY(read_i64(v)); break;
        case 1: out.name = TRY(read_text(v)); break;
        case 2: out.racks = TRY(racks_from_json(v)); break;
        case 3: out.drones = TRY(stacks_from_json(v)); break;
        case 4: out.fighters = TRY(stacks_from_json(v)); break;
        case 5: out.implants = TRY(read_i64_list(v)); break;
        case 6: out.boosters = TRY(read_list<Drug>(v, drug_from_json)); break;
        case 7: out.stance = TRY(read_opt_i64(v)); break;
        case 8: out.cargo = TRY(stacks_from_json(v)); break;
        case 9: out.pilot = TRY(read_text(v)); break;
        case 10: out.aim = TRY(aim_from_json(v)); break;
        case 11: out.scene = TRY(scene_from_json(v)); break;
    }
    return ok();
}

// An id that isn't set is written as null instead of leaving its key out, so the set of keys
// doesn't vary between documents.
json::value optional_to_json(const std::optional<int64_t>& id) { return id ? json::value(*id) : json::value(nullptr); }

json::array ids_to_json(const std::vector<int64_t>& ids) { return json::array(ids.begin(), ids.end()); }

json::array stacks_to_json(const std::vector<Stack>& stacks) {
    json::array out;
    out.reserve(stacks.size());
    for (const Stack& s : stacks) out.push_back(stack_to_json(s));
    return out;
}

json::value drug_to_json(const Drug& drug) { return json::object{{"t", drug.t}, {"sides", ids_to_json(drug.sides)}}; }

// JSON has no infinity or NaN, so every number of the aim, the four shares included, goes through
// measure_to_json.
json::value aim_to_json(const Aim& aim) {
    json::array through;
    through.reserve(aim.through.size());
    for (double share : aim.through) through.push_back(measure_to_json(share));
    return json::object{
        {"kind", aim.kind},
        {"signature", measure_to_json(aim.signature)},
        {"speed", measure_to_json(aim.speed)},
        {"distance", measure_to_json(aim.distance)},
        {"radius", measure_to_json(aim.radius)},
        {"across", measure_to_json(aim.across)},
        {"through", std::move(through)},
    };
}

json::value scene_to_json(const Scene& scene) {
    json::object on_you;
    // Widened from uint8_t so that the count is held as a signed 64-bit integer, like the ids.
    for (const auto& [kind, count] : scene.on_you) on_you[kind] = static_cast<int64_t>(count);
    return json::object{
        {"boosts", scene.boosts},
        {"on_you", std::move(on_you)},
        {"beacon", optional_to_json(scene.beacon)},
        {"incoming", scene.incoming},
    };
}

}  // namespace

Result<Drug> drug_from_json(const json::value& v) { return read_record<Drug>(v, kDrug, drug_field); }
Result<Aim> aim_from_json(const json::value& v) { return read_record<Aim>(v, kAim, aim_field); }
Result<Scene> scene_from_json(const json::value& v) { return read_record<Scene>(v, kScene, scene_field); }
Result<Doc> fit_doc_from_json(const json::value& v) { return read_record<Doc>(v, kDoc, doc_field); }

// A repeated key can only be noticed while the text is parsed, since the parsed object no longer
// shows it. Code that holds text should therefore come here and not parse it on its own.
Result<Doc> read_fit_doc(std::string_view text) { return fit_doc_from_json(TRY(read_fit_json(text))); }

json::value serialize_fit_doc(const Doc& doc) {
    json::array boosters;
    boosters.reserve(doc.boosters.size());
    for (const Drug& d : doc.boosters) boosters.push_back(drug_to_json(d));
    return json::object{
        {"ship", doc.ship},
        {"name", doc.name},
        {"racks", racks_to_json(doc.racks)},
        {"drones", stacks_to_json(doc.drones)},
        {"fighters", stacks_to_json(doc.fighters)},
        {"implants", ids_to_json(doc.implants)},
        {"boosters", std::move(boosters)},
        {"stance", optional_to_json(doc.stance)},
        {"cargo", stacks_to_json(doc.cargo)},
        {"pilot", doc.pilot},
        {"aim", aim_to_json(doc.aim)},
        {"scene", scene_to_json(doc.scene)},
    };
}

// Sorting makes the text independent of the order in which the objects were built, so moving a
// member in serialize_fit_doc leaves the stored text as it is.
std::string write_fit_doc(const Doc& doc) { return json_text(serialize_fit_doc(doc), {.sort_keys = true}); }

Doc new_fit_doc(int64_t ship) {
    Doc doc;
    doc.ship = ship;
    doc.pilot = "all5";
    return doc;
}

// The bound comes from the table itself, so a new kind needs an entry in both this table and the
// words above.
std::optional<size_t> rack_of_slot_kind(uint8_t kind) {
    if (kind >= std::size(kRackOfSlotKind)) return std::nullopt;
    return kRackOfSlotKind[kind];
}

std::string_view slot_kind_word(uint8_t kind) {
    return kind < std::size(kSlotKindWords) ? kSlotKindWords[kind] : std::string_view{};
}

// For rigs (kind 3), 3 usable slots give "No free rig slot..." and 0 give "This ship has no rig
// slots."
std::string rack_full_message(uint64_t usable, uint8_t kind) {
    if (usable != 0) return fmt::format("No free {} slot. Drop it on the module you want to replace.", slot_kind_word(kind));
    return fmt::format("This ship has no {} slots.", slot_kind_word(kind));
}

// With 5 of a type in the first entry and 2 in a later one, adding 1 gives 6 and 2. `on` matters
// only when an entry is appended. The length of the list isn't checked here: callers test it
// beforehand or leave the cut to clamp_fit_doc.
void add_item_quantity(std::vector<Stack>& list, int64_t type, int64_t count, bool on) {
    for (Stack& entry : list) {
        if (entry.t != type) continue;
        entry.n = saturating_add(entry.n, count);
        return;
    }
    list.push_back(Stack{type, count, on});
}

}  // namespace vantrel::domain

// The fit document: everything that describes one ship fit in the editor, the
// fitting lab and the stored last fit, as one plain value, with its JSON form,
// the slot kinds and the small changes every edit makes. The edit operations,
// fit text import and export and the engine's input all start from a `Doc`.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/fit_entries.hpp"

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// One booster taken.
struct Drug {
    int64_t t = 0;                // type id
    std::vector<int64_t> sides;   // the side effects chosen to apply; the others don't
    bool operator==(const Drug&) const = default;
};

// The target the fit shoots at. The numbers are kept as given; the figures
// clamp them where they are used.
struct Aim {
    std::string kind;                          // "own", "eft" or a hull's type id in decimal; empty shows as "own"
    double signature = 400;                    // metres
    double speed = 100;                        // metres per second
    double distance = 20000;                   // metres
    double radius = 0;                         // metres
    double across = 50;                        // percent of the speed across the line of fire
    std::array<double, 4> through{1, 1, 1, 1}; // EM, thermal, kinetic, explosive share through the resistances
    bool operator==(const Aim&) const = default;
};

// Kind of incoming effect ("web", "neut_h", ...) -> how many are on the fit.
using OnYou = std::map<std::string, uint8_t, std::less<>>;

// What the fit flies in.
struct Scene {
    std::string boosts;              // empty for none, "ship:" and an item id, or a standard boosting ship
    OnYou on_you;
    std::optional<int64_t> beacon;   // the system's environment effect type
    std::string incoming;            // the NPC faction word whose damage is tanked; empty for none
    bool operator==(const Scene&) const = default;
};

// The fields in this order are the document's array form.
struct Doc {
    int64_t ship = 0;   // hull type id; 0 while none is chosen
    std::string name;
    Racks racks;        // high, mid, low, rig, subsystem
    std::vector<Stack> drones;
    std::vector<Stack> fighters;
    std::vector<int64_t> implants;
    std::vector<Drug> boosters;
    std::optional<int64_t> stance;
    std::vector<Stack> cargo;
    std::string pilot;   // "all5" or a character id in decimal; empty means "all5" once used
    Aim aim;
    Scene scene;
    bool operator==(const Doc&) const = default;
};

// Readers of parsed values. A record is an object (by exact key, unknown keys
// skipped, missing ones at their defaults) or an array in field order; any field
// that doesn't read refuses the whole record, the error naming record and key.
// A parsed object has kept one member per key (the last of a repeated one).
Result<Drug> drug_from_json(const boost::json::value& v);
Result<Aim> aim_from_json(const boost::json::value& v);
Result<Scene> scene_from_json(const boost::json::value& v);
Result<Doc> fit_doc_from_json(const boost::json::value& v);

// From text: a key given twice anywhere refuses the document.
Result<Doc> read_fit_doc(std::string_view text);

// The document as a value with every key; "stance" and "beacon" are null when
// none, a slot's "c" and "r" only when present, a measure that is not finite null.
boost::json::value serialize_fit_doc(const Doc& doc);
// The text that is stored and embedded: compact, every object's members in
// ascending byte order of their keys.
std::string write_fit_doc(const Doc& doc);

// A document for a hull: everything at its default but the pilot, "all5". The
// editor's empty document is new_fit_doc(0).
Doc new_fit_doc(int64_t ship);

// A module's slot kind: 0 low, 1 mid, 2 high, 3 rig, 4 subsystem. The racks are
// in another order, so the rack of a kind is looked up; nothing above 4.
std::optional<size_t> rack_of_slot_kind(uint8_t kind);
// "low", "mid", "high", "rig", "subsystem"; empty above 4.
std::string_view slot_kind_word(uint8_t kind);
// Why a module of that kind found no slot: a full rack when the hull has
// `usable` slots of the kind, else a hull without them.
std::string rack_full_message(uint64_t usable, uint8_t kind);

// Adds `count` items of a type: the first entry of the type grows (its `on`
// kept), else an entry {type, count, on} is appended; nothing is merged or
// reordered. The counts come from the browser, so the sum stops at the ends of
// the 64-bit range instead of wrapping.
void add_item_quantity(std::vector<Stack>& list, int64_t type, int64_t count, bool on);

}  // namespace vantrel::domain

// The limits of a fit document and the lookups every edit makes on it: a slot
// or a list found by its address, a document brought back within its limits,
// and two small lookups of the fitting rules (the skill points of a level, the
// outermost holder of an owned item). The edit operations call them on every edit.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kSlotEmptyText = "That slot is empty.";
inline constexpr std::string_view kGoneAlreadyText = "That's gone already.";

inline constexpr size_t kMaxRackSlots = 100;
inline constexpr size_t kMaxListEntries = 100;   // drones, fighters, cargo, implants, boosters each
inline constexpr size_t kMaxNameChars = 100;     // Unicode scalar values, not bytes
inline constexpr uint8_t kMaxOnYouCount = 20;
// The kinds of incoming effect the figures know; any other key is dropped.
inline constexpr std::array<std::string_view, 10> kOnYouKeys = {
    "td", "gd", "web", "cap", "damp", "rep_s", "rep_a", "neut_m", "neut_h", "painter"};

// The module in slot `pos` of rack `rack`, to read or change; a rack above 4, a
// position past the rack's end and an empty slot all give kSlotEmptyText.
Result<Fitted*> fit_slot_at(Doc& doc, uint64_t rack, uint64_t pos);
Result<const Fitted*> fit_slot_at(const Doc& doc, uint64_t rack, uint64_t pos);

// "cargo", "drones" or "fighters"; any other name gives kGoneAlreadyText.
Result<std::vector<Stack>*> fit_list_by_name(Doc& doc, std::string_view name);

// In place, after every edit: each rack cut to its first 100 slots and then
// rid of the empty slots at its end; the first 100 entries of each list; the
// name's first 100 characters; the effects on the fit as retain_on_you_counts.
void clamp_fit_doc(Doc& doc);
// Counts capped at 20; an entry of count 0 or of a key outside kOnYouKeys dropped.
void retain_on_you_counts(OnYou& on_you);

// rank x the points of the level (0, 250, 1415, 8000, 45255, 256000 for 0 to 5),
// a level below 0 counting as 0 and one above 5 as 5.
double skill_points_for_level(double rank, int64_t level);

// Items are followed up at most this many steps, so a loop in the records (an
// item inside itself) ends.
inline constexpr int kParentChainSteps = 10;
// The outermost holder of an item: from `start`, the location of each owned
// item in turn, until an id that is no owned item or after kParentChainSteps steps.
int64_t parent_chain_root(const std::unordered_map<int64_t, int64_t>& location_of, int64_t start);

}  // namespace vantrel::domain

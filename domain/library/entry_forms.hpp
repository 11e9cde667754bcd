// The JSON forms that several reference-library lists share, read by the
// Library page by position: a page's sections, an enemy list's waves and
// damage shares, the figure form of a measured number, the label of a wormhole
// class number, the "wh" and "pi" entries that the assembly writes from CCP's
// facts alone, and the order by first position that the named lists keep.
#pragma once
#include "domain/library/facts.hpp"
#include "domain/library/foes.hpp"
#include "domain/library/wiki.hpp"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::domain::library {

// "C1" to "C6", "High-sec", "Low-sec", "Null-sec", "Thera" (12), "C13",
// "Drifter" (14 to 18), "Pochven" (25); "Varies" for every other number.
std::string wormhole_class_label(int64_t wh_class);

// The whole part of the number, clamped to the signed 64-bit range; 0 for NaN.
int64_t saturating_int(double value);

// 0 as "", a whole number as an integer (clamped to the signed 64-bit range),
// anything else as a number with its fraction; not finite as null.
boost::json::value figure_json(double figure);

// [[title, [lines], [[headers, rows], ...]], ...]
boost::json::array sections_json(std::span<const WikiSection> sections);

// [[title, [[count, name, [EWAR], trigger, threat 1 or 0], ...]], ...]
boost::json::array waves_json(std::span<const EnemyWave> waves);

// [[damage type, percent], ...]
boost::json::array deals_json(std::span<const DamageShare> deals);

boost::json::array strings_json(std::span<const std::string> texts);

// A stable sort by each entry's first position as text; entries whose first
// position is no text (or that are no array, or empty) come first, in their
// order.
void sort_by_first_position(boost::json::array& entries);

// [code, target class label, lifetime in hours, total mass, mass per jump,
//  ship class of the mass per jump, regeneration], the figures in figure form.
boost::json::array wormhole_type_entry(const WormholeTypeFact& type);

// [name, tier label, [[input name, quantity], ...], output quantity, cycle in
//  whole minutes (truncated)].
boost::json::array schematic_entry(const SchematicFact& schematic);

}  // namespace vantrel::domain::library

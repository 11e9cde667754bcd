// What kind of space a system lies in: the wormhole class table, whether a
// system is wormhole space or known space, its label ("C3", "Thera",
// "Low-sec"), the short form bookmark names use, the label of a wormhole
// type's destination, the grade that picks a chain's best exit and the CSS
// class of a security label. The chain rules, the chain map's pages, the gank
// and Local watches and the Library call them.
#pragma once
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain::wormhole {

// Classes 1-6, 12 (Thera), 13 and 14-18 (Drifter), bit n for class n.
inline constexpr uint32_t kWormholeSpaceMask = 0x7F07E;
static_assert(kWormholeSpaceMask == 520318);

inline constexpr std::string_view kHighSecLabel = "High-sec";
inline constexpr std::string_view kLowSecLabel = "Low-sec";
inline constexpr std::string_view kNullSecLabel = "Null-sec";
inline constexpr std::string_view kPochvenLabel = "Pochven";
inline constexpr std::string_view kExitSideLabel = "unknown (exit side)";

inline constexpr int32_t kPochvenClass = 25;
inline constexpr double kHighSecFloor = 0.45;
inline constexpr double kLowSecFloor = 0.05;
// What exit_grade gives a system the universe map doesn't know.
inline constexpr int32_t kUnknownSystemGrade = 9;

// The class table's label: 1 to 23 and 25 have one, 24 and anything else none.
std::optional<std::string_view> class_table_label(int32_t wh_class);

bool is_wormhole_class(std::optional<int32_t> wh_class);
bool is_wormhole_space(const MapSystem& system);
// Known to the map and not wormhole space; an unknown id is neither.
bool is_known_space(const UniverseMap& map, int64_t system_id);

// Wormhole space by the class table, Pochven by class 25, everything else by
// security (0.45 high, 0.05 low, NaN null), whatever its class says.
std::string space_label(const MapSystem& system);

// The destination's label: "unknown (exit side)" without a class, the class
// table's label, or "class {n}".
std::string wormhole_class_label(std::optional<int32_t> target_class);
std::string wormhole_class_label(const WhType& type);

// "HS", "LS", "NS", "PO", empty for the exit side; any other text trimmed.
std::string short_space_label(std::string_view label);

// 0 high-sec, 1 low-sec, 2 null-sec, 3 Pochven, 9 unknown; lower is a better exit.
int32_t exit_grade(const MapSystem* system);

// "high-sec", "low-sec", "null-sec" for the three security labels, empty for
// "unknown (exit side)", any other label as it is.
std::string security_label_class(std::string_view label);

}  // namespace vantrel::domain::wormhole

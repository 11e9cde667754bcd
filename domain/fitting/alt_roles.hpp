// Whether a pilot can take up a supporting role beside the main: a hull of the
// role the pilot flies now, or the nearest one with the skills still missing,
// worded for the player. The alts page calls it once per role; pure.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kNoSuitableHullText = "No suitable hull found.";

struct MissingSkill {
    std::string name;
    double gap = 0;      // how far the pilot is from `level`; the caller picks the measure
    int32_t level = 0;   // the level the hull needs
    bool operator==(const MissingSkill&) const = default;
};

// A hull with what the pilot still lacks for it; flyable when `missing` is empty.
struct ShipNeed {
    std::string name;
    std::vector<MissingSkill> missing;
    bool operator==(const ShipNeed&) const = default;
};

struct HullGroup {
    std::string name;   // "Covert Ops", ...
    std::vector<ShipNeed> ships;
    bool operator==(const HullGroup&) const = default;
};

struct RoleReadiness {
    std::string key, title, description;
    std::string text;    // the answer the player reads
    double gap = 0;      // the nearest hull's total gap; 0 when ready or when no hull is considered
    bool ready = false;  // a hull of the role can be flown now
    bool operator==(const RoleReadiness&) const = default;
};

// Hulls considered: those of the named groups in the names' order (the first
// group of each name; names without a group are passed over), or of every group
// without names; then only the ships the filter names, when there is one.
RoleReadiness alt_role_readiness(const std::string& key, const std::string& title, const std::string& description,
                                 const std::vector<HullGroup>& groups,
                                 const std::optional<std::vector<std::string>>& group_names,
                                 const std::optional<std::set<std::string>>& ship_filter);

}  // namespace vantrel::domain

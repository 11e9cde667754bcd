// The alts screen: what each pilot is good for beside the main (salvager, safe
// hauler, second mission runner, scout, second trader), judged from the hulls
// it can fly or nearly fly and its trade skills, one card per pilot. The screen
// dispatcher calls render_alts_panel for the "alts" key.
#pragma once
#include "app/character/role_panels.hpp"
#include "app/pagekit/fragments.hpp"
#include "domain/fitting/alt_roles.hpp"
#include "domain/trade/trading_fees.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

struct AltHullRow {
    std::string_view group;
    std::string_view hull;
};

namespace detail {
constexpr std::array<AltHullRow, 13 + MISSION_HULLS.size()> alt_hulls() {
    std::array<AltHullRow, 13 + MISSION_HULLS.size()> rows = {{
        {"Combat", "Noctis"},
        {"Deep Space Transport", "Impel"},
        {"Deep Space Transport", "Bustard"},
        {"Deep Space Transport", "Occator"},
        {"Deep Space Transport", "Mastodon"},
        {"Blockade Runner", "Prorator"},
        {"Blockade Runner", "Crane"},
        {"Blockade Runner", "Viator"},
        {"Blockade Runner", "Prowler"},
        {"Covert Ops", "Anathema"},
        {"Covert Ops", "Buzzard"},
        {"Covert Ops", "Helios"},
        {"Covert Ops", "Cheetah"},
    }};
    for (size_t i = 0; i < MISSION_HULLS.size(); ++i) rows[13 + i] = {"Combat", MISSION_HULLS[i]};
    return rows;
}
}  // namespace detail

// The hulls the page judges, in order: thirteen fixed rows, then the mission hulls.
inline constexpr auto ALT_HULLS = detail::alt_hulls();

// A judged hull as the static data and ESI describe it.
struct AltHull {
    std::string group;
    std::string name;
    int64_t type_id = 0;
    std::vector<std::pair<int64_t, int32_t>> required;   // (skill type id, level)
    bool operator==(const AltHull&) const = default;
};

// One role of a pilot: its label is the `title`, its distance the `gap`.
using AltRole = domain::RoleReadiness;

// The order slots a second trader needs.
inline constexpr int32_t kSecondTraderSlots = 100;

// The requirements the pilot hasn't trained to, in order, each named from
// `names` (else by its id) and weighing the levels still to train.
std::vector<domain::MissingSkill> missing_skills_for(const std::vector<std::pair<int64_t, int32_t>>& required,
                                                     const TrainedSkills& trained, const NameTable& names);

// The five roles, in the order the cards show them.
std::vector<AltRole> alt_roles(const std::vector<domain::HullGroup>& groups, const domain::SkillLevels& trade_levels);

// The screen's content; never fails.
std::string render_alts_panel();

}  // namespace vantrel::app

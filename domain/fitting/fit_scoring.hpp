// Whether one fit beats another for what it is meant to do: the three
// activities with their names and weights, the score of a change from one
// fit's figures to another's, the guess of a fit's activity, and the reader of
// an activity's text. The upgrade searches, the overload help and the item lab
// rank fits by these.
#pragma once
#include "domain/fitting/fit_stats.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vantrel::domain {

inline constexpr uint8_t kPveActivity = 0;
inline constexpr uint8_t kPvpActivity = 1;
inline constexpr uint8_t kMiningActivity = 2;   // and every value above it

struct ActivityTexts {
    std::string_view name;
    std::string_view weights;
};
inline constexpr ActivityTexts kActivityTexts[] = {
    {"PvE (missions, ratting, sites)",
     "35% DPS, 35% repairs per second (resists included), 15% capacitor, 15% weapon range"},
    {"PvP", "30% EHP, 30% DPS, 15% speed, 10% align time, 10% weapon range, 5% signature"},
    {"Mining", "70% mining yield, 20% EHP, 10% align time"},
};
// The texts of the activity the score counts it as: any value above PvP is mining.
const ActivityTexts& activity_texts(uint8_t activity);

// Exactly "pve", "pvp" or "mining"; anything else ("auto", "PvE") is none.
std::optional<uint8_t> parse_fit_purpose(std::string_view text);

// The weighted relative change from `before` to `after`, each figure's share
// held to ±1; positive when `after` is better for the activity.
double score_fit_against(uint8_t activity, const FitStats& before, const FitStats& after);

// Mining when it mines; PvP when a module disrupts or webs (attribute 103, or
// a speed factor below 0) and no running module repairs; PvE otherwise.
uint8_t guess_fit_activity(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                           const FitStats& figures);

}  // namespace vantrel::domain

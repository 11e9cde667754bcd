/*
 * Maps three kinds of evidence, wording, allowed ship groups and mass per jump, to one shared set
 * of class names, with an empty string where nothing can be said. The wording and group lookups
 * walk tables ordered from big to small and stop at the first hit, so the order of the rows is
 * part of the result.
 */
#include "domain/library/ship_classes.hpp"

#include "base/pattern.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace vantrel::domain::library {

namespace {

const Pattern kNoLimit{"unrestr|no limit|ungated|not gated|any"};
const Pattern kT3Cruisers{"t3 cruisers?"};

// Tried in this order, so «Frigates, destroyers» names the bigger class.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWordings{{
    {"battleship", kBattleshipClass},
    {"battlec", kBattlecruiserClass},
    {"battelec", kBattlecruiserClass},
    {"cruiser", kCruiserClass},
    {"destroyer", kDestroyerClass},
    {"frigate", kFrigateClass},
}};

constexpr std::array<std::pair<int64_t, std::string_view>, 5> kShipGroups{{
    {27, kBattleshipClass},
    {419, kBattlecruiserClass},
    {26, kCruiserClass},
    {420, kDestroyerClass},
    {25, kFrigateClass},
}};
constexpr std::array<int64_t, 4> kCapitalGroups = {30, 485, 547, 659};

}  // namespace

std::string wiki_ship_class(std::string_view text) {
    const std::string lowered = unicode_lower(text);
    if (kNoLimit.found_in(lowered)) return std::string(kAnyClass);
    // A T3 cruiser is a cruiser, but "T3 Cruisers only" must not be read by
    // the cruiser wording alone before the other classes are tried.
    const std::string rest = kT3Cruisers.replace(lowered, "");
    // "battlecruiser" also holds "cruiser", so the longer wording must be tried first. "T3
    // destroyers" is settled here as Destroyer and never reaches the "t3" test below.
    for (const auto& [needle, ship_class] : kWordings)
        if (rest.find(needle) != std::string::npos) return std::string(ship_class);
    // "T3 cruisers only" has just " only" left in rest, so the original text is asked instead.
    if (lowered.find("t3") != std::string::npos) return std::string(kCruiserClass);
    return {};
}

std::string dungeon_ship_class(std::span<const int64_t> ship_groups) {
    const auto allowed = [&](int64_t group) {
        return std::find(ship_groups.begin(), ship_groups.end(), group) != ship_groups.end();
    };
    if (std::any_of(kCapitalGroups.begin(), kCapitalGroups.end(), allowed)) return std::string(kAnyClass);
    for (const auto& [group, ship_class] : kShipGroups)
        if (allowed(group)) return std::string(ship_class);
    return {};
}

// A dungeon without a class adds an empty string, which counts as a differing value: "Cruiser" and
// "" leave two entries and so no answer.
std::string common_dungeon_ship_class(std::span<const DungeonFact* const> dungeons) {
    std::vector<std::string> classes;
    for (const DungeonFact* d : dungeons) classes.push_back(dungeon_ship_class(d->ship_groups));
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    return classes.size() == 1 ? classes.front() : std::string{};
}

std::string jump_mass_ship_class(double jump_mass) {
    // Written as a negation so that NaN ends here too, instead of falling through to Capital.
    if (!(jump_mass > 0)) return {};
    if (jump_mass <= 5'000'000) return std::string(kDestroyerClass);
    if (jump_mass <= 62'000'000) return std::string(kBattlecruiserClass);
    if (jump_mass <= 375'000'000) return std::string(kBattleshipClass);
    return std::string(kCapitalClass);
}

}  // namespace vantrel::domain::library

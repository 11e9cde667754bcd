/*
 * Sorts hulls, modules and lost ships into kinds of mining by comparing their group and type names
 * from the static data as exact text. For a loss, each item goes through module_mining_kind, and
 * mining_kind_of_loss gathers the answers into flags and then ranks them. For hulls, mining_hulls
 * filters the named types through mining_class_matches and sorts what is left. Nothing is kept
 * between calls, so the results follow from the data passed in.
 */
#include "domain/fitting/mining_kinds.hpp"

#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <algorithm>
#include <span>

namespace vantrel::domain {

namespace {

constexpr std::array<std::string_view, 5> kMinerGroups = {
    "Strip Miner", "Mining Laser", "Mining Drone", "Citizen Mining Laser", "Frequency Mining Laser",
};
constexpr std::array<std::string_view, 2> kGasGroups = {"Gas Cloud Scoops", "Gas Cloud Harvesters"};

bool one_of(std::string_view text, std::span<const std::string_view> list) {
    return std::ranges::find(list, text) != list.end();
}

// The view points into the map's own string, so it must not outlive the data. An unknown id gives
// an empty view, which equals none of the names compared here.
std::string_view name_of(const IdMap<std::string>& names, int64_t id) {
    auto it = names.find(id);
    return it == names.end() ? std::string_view() : std::string_view(it->second);
}

bool in_class(std::string_view group, std::string_view name, std::string_view ship_class) {
    if (ship_class == "frigates") return group == "Expedition Frigate" || name == "Venture";
    if (ship_class == "barges") return group == "Mining Barge";
    if (ship_class == "exhumers") return group == "Exhumer";
    if (ship_class == "command") return group == "Industrial Command Ship" || group == "Capital Industrial Ship";
    return false;
}

}  // namespace

std::optional<size_t> mining_kind_from_word(std::string_view word) {
    // The index returned is the number the k...Mining constants hold ("ice" gives 2), so the table
    // and the constants must keep the same order.
    for (size_t k = 0; k < kMiningKinds.size(); ++k)
        if (kMiningKinds[k].word == word) return k;
    return std::nullopt;
}

std::optional<ModuleMiningKind> module_mining_kind(const FittingData& data, int64_t type_id) {
    const std::string_view group = name_of(data.group_names, type_group_of(data, type_id).group_id);
    const std::string_view name = name_of(data.type_names, type_id);
    // A substring test that minds case: in the group "Strip Miner", "Ice Harvester II" gives Ice
    // and "Strip Miner I" gives Ore.
    if (one_of(group, kMinerGroups)) return name.contains("Ice") ? ModuleMiningKind::Ice : ModuleMiningKind::Ore;
    if (group == "Mining Crystal") {
        if (name.contains("Moon")) return ModuleMiningKind::MoonCrystal;
        return std::nullopt;
    }
    if (one_of(group, kGasGroups)) return ModuleMiningKind::Gas;
    if (group == "Mercoxit Mining Crystal") return ModuleMiningKind::MercoxitCrystal;
    return std::nullopt;
}

bool mining_class_matches(const FittingData& data, int64_t type_id, std::string_view ship_class) {
    const std::string_view group = name_of(data.group_names, type_group_of(data, type_id).group_id);
    const std::string_view name = name_of(data.type_names, type_id);
    // in_class doesn't know the word "all", so each class is tried by name here; a class added
    // there must join this list too.
    if (ship_class == "all") {
        for (std::string_view each : {"frigates", "barges", "exhumers", "command"})
            if (in_class(group, name, each)) return true;
        return false;
    }
    return in_class(group, name, ship_class);
}

std::vector<int64_t> mining_hulls(const FittingData& data, std::string_view ship_class) {
    std::vector<int64_t> hulls;
    for (const auto& [id, name] : data.type_names)
        if (type_group_of(data, id).category_id == kShipCategoryId && mining_class_matches(data, id, ship_class))
            hulls.push_back(id);
    // By id first, so equal names keep one order whatever the table's.
    std::ranges::sort(hulls);
    std::ranges::stable_sort(hulls, [&](int64_t a, int64_t b) { return cmp_types_by_name(data, a, b); });
    return hulls;
}

bool mining_kind_of_loss(const FittingData& data, const KillFit& loss, size_t wanted) {
    bool ore = false, ice = false, gas = false, moon = false, mercoxit = false;
    for (const KillItem& item : loss.items) {
        const auto kind = module_mining_kind(data, item.type_id);
        if (!kind) continue;
        // Only the exact flag "Cargo" counts as carried; an item under any other flag counts as
        // fitted.
        const bool in_cargo = item.flag == "Cargo";
        switch (*kind) {
            case ModuleMiningKind::Ore: ore = ore || !in_cargo; break;
            case ModuleMiningKind::Ice: ice = ice || !in_cargo; break;
            case ModuleMiningKind::Gas: gas = gas || !in_cargo; break;
            case ModuleMiningKind::MoonCrystal: moon = true; break;
            case ModuleMiningKind::MercoxitCrystal: mercoxit = true; break;
        }
    }
    std::optional<size_t> kind;
    // A fitted strip miner with moon and mercoxit crystals in cargo gives mercoxit; add a fitted
    // gas scoop and the loss becomes gas. Crystals alone set no kind.
    if (gas) kind = kGasMining;
    else if (ice) kind = kIceMining;
    else if (ore) kind = mercoxit ? kMercoxitMining : moon ? kMoonMining : kOreMining;
    // An empty kind equals no number, so a loss that mined nothing doesn't match even ore, whose
    // position is 0.
    return kind == wanted;
}

}  // namespace vantrel::domain

/*
 * Names inventory flags, groups killed ships' fits by what was fitted, and writes one fit as
 * fitting JSON. popular_fits keys its groups by fit_signature, picks one fit to stand for each
 * group, and adds the group's size and median value. Cargo and bay contents don't affect the
 * grouping, but they do influence which fit is picked.
 */
#include "domain/fitting/kill_fits.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <compare>
#include <map>
#include <utility>

namespace vantrel::domain {

namespace {

struct FlagRange {
    int64_t first;
    int64_t last;
    std::string_view name;
};
constexpr std::array<FlagRange, 5> kSlotFlags = {{
    {11, 18, "LoSlot"},
    {19, 26, "MedSlot"},
    {27, 34, "HiSlot"},
    {92, 99, "RigSlot"},
    {125, 132, "SubSystemSlot"},
}};

bool is_bay(std::string_view flag) { return flag == "Cargo" || flag == "DroneBay" || flag == "FighterBay"; }

bool has_fitted_item(const KillFit& fit) {
    return std::ranges::any_of(fit.items, [](const KillItem& i) { return !is_bay(i.flag); });
}

bool carries_drones_or_fighters(const KillFit& fit) {
    return std::ranges::any_of(fit.items,
                               [](const KillItem& i) { return i.flag == "DroneBay" || i.flag == "FighterBay"; });
}

// Over the total order of doubles, so a value that is not a number sorts to
// an end instead of breaking the sort.
double median_of(std::vector<double> values) {
    std::ranges::sort(values, [](double a, double b) { return std::strong_order(a, b) < 0; });
    const size_t mid = values.size() / 2;
    if (values.size() % 2 == 1) return values[mid];
    return (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

std::optional<std::string> inventory_flag_name(int64_t flag) {
    // Both ends belong to the range, and slots count from 0: flag 29 lies in 27 to 34 and becomes
    // "HiSlot2".
    for (const FlagRange& r : kSlotFlags)
        if (flag >= r.first && flag <= r.last) return fmt::format("{}{}", r.name, flag - r.first);
    switch (flag) {
        case 5: return "Cargo";
        case 87: return "DroneBay";
        case 158: return "FighterBay";
        default: return std::nullopt;
    }
}

std::string fit_signature(const KillFit& fit) {
    // (flag without its slot number, type id), sorted: flags in byte order,
    // each flag's ids ascending.
    std::vector<std::pair<std::string_view, int64_t>> fitted;
    fitted.reserve(fit.items.size());
    for (const KillItem& item : fit.items) {
        std::string_view flag = item.flag;
        while (!flag.empty() && flag.back() >= '0' && flag.back() <= '9') flag.remove_suffix(1);
        if (!is_bay(flag)) fitted.emplace_back(flag, item.type_id);
    }
    // Sorting makes the signature independent of item order and slot number. Types 5 in HiSlot0, 3
    // in HiSlot1 and 9 in LoSlot0 give "HiSlot:3,5|LoSlot:9". Repeated types stay repeated;
    // quantities and the hull are not part of it.
    std::ranges::sort(fitted);
    std::string out;
    for (size_t i = 0; i < fitted.size(); ++i) {
        const bool new_flag = i == 0 || fitted[i].first != fitted[i - 1].first;
        if (new_flag) {
            if (i > 0) out += '|';
            out += fitted[i].first;
            out += ':';
        } else {
            out += ',';
        }
        fmt::format_to(std::back_inserter(out), "{}", fitted[i].second);
    }
    return out;
}

std::vector<PopularFit> popular_fits(std::span<const KillFit> fits) {
    // The groups point into `fits`, which must stay in place until the representatives are copied.
    // The ordered map also settles the final order of groups that tie on count and time.
    std::map<std::string, std::vector<const KillFit*>> groups;
    for (const KillFit& fit : fits)
        if (has_fitted_item(fit)) groups[fit_signature(fit)].push_back(&fit);

    std::vector<PopularFit> out;
    out.reserve(groups.size());
    for (auto& [signature, group] : groups) {
        std::ranges::stable_sort(group, [](const KillFit* a, const KillFit* b) {
            return a->killmail_time > b->killmail_time;
        });
        std::vector<double> values;
        values.reserve(group.size());
        for (const KillFit* fit : group) values.push_back(fit->total_value);
        // The group is sorted newest first, so this finds the newest fit with drones or fighters;
        // if none has them, the newest fit stands for the group.
        auto with_bay = std::ranges::find_if(group, [](const KillFit* f) { return carries_drones_or_fighters(*f); });
        const KillFit& representative = with_bay != group.end() ? **with_bay : *group.front();
        out.push_back(PopularFit{representative, group.size(), median_of(std::move(values))});
    }
    std::ranges::stable_sort(out, [](const PopularFit& a, const PopularFit& b) {
        if (a.count != b.count) return a.count > b.count;
        // This is the representative's time, which can be older than the group's newest kill when
        // a fit with drones was preferred.
        return a.killmail_time > b.killmail_time;
    });
    return out;
}

boost::json::value esi_fitting_json(const KillFit& fit, std::string_view name) {
    boost::json::array items;
    items.reserve(fit.items.size());
    // Every item is written in its given order, bays and cargo included, and nothing is merged.
    for (const KillItem& item : fit.items)
        items.push_back(
            boost::json::object{{"flag", item.flag}, {"quantity", item.quantity}, {"type_id", item.type_id}});
    return boost::json::object{{"items", std::move(items)}, {"name", name}, {"ship_type_id", fit.ship_type_id}};
}

}  // namespace vantrel::domain

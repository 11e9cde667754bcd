// Kill fits: the fit of a lost ship as its killmail lists it, the names of the
// game's item location flags, the signature that tells two such fits apart,
// the grouping of a hull's losses into the fits players actually fly, and the
// ESI-style fitting through which one opens as fit text. The fittings pages
// and the fit finder read losses through these.
#pragma once
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct KillItem {
    std::string flag;   // a location flag name (inventory_flag_name)
    int64_t type_id = 0;
    int64_t quantity = 0;
    bool operator==(const KillItem&) const = default;
};

struct KillFit {
    std::string killmail_time;   // as ESI writes it, so texts compare in time order
    std::vector<KillItem> items;
    int64_t killmail_id = 0;
    int64_t ship_type_id = 0;    // the victim's hull
    double total_value = 0;      // ISK, zKillboard's value of the loss
    bool npc = false;            // lost to non-player ships
    bool operator==(const KillFit&) const = default;
};

// The group's representative loss, how many losses share its signature and
// the median of their values.
struct PopularFit : KillFit {
    size_t count = 0;
    double median_value = 0;
    bool operator==(const PopularFit&) const = default;
};

// "LoSlot0".."LoSlot7" for 11..18, "MedSlot" 19..26, "HiSlot" 27..34, "RigSlot"
// 92..99, "SubSystemSlot" 125..132, "Cargo" 5, "DroneBay" 87, "FighterBay" 158;
// nothing for any other flag (the item is no part of a kill fit).
std::optional<std::string> inventory_flag_name(int64_t flag);

// "HiSlot:2929,2929|LoSlot:1999|MedSlot:3841": per slot kind (the flag without
// its slot number, in byte order) one type id per item, ascending. Cargo,
// drones and fighters are left out, so slot numbers, item order and what a
// pilot carried never tell two fits apart.
std::string fit_signature(const KillFit& fit);

// The losses with something fitted, grouped by signature, most losses first,
// equal counts the later representative first. A group's representative is its
// latest loss that carried drones or fighters, else its latest loss.
std::vector<PopularFit> popular_fits(std::span<const KillFit> fits);

// {"items":[{"flag","quantity","type_id"}...],"name","ship_type_id"}: the items
// in order, every object's members in ascending key order.
boost::json::value esi_fitting_json(const KillFit& fit, std::string_view name);

}  // namespace vantrel::domain

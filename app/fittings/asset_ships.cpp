/*
 * Turns a pilot's flat asset list into one fit text per assembled ship. find_asset_ships works on
 * the list alone: it indexes what sits where, then picks out the ships and what they hold.
 * load_asset_ship_fits surrounds it with the ESI calls for the list, the ships' own names and
 * their places, and hands each ship's items to fit_text_from_items. asset_ship_fits_task runs that
 * under a given tracker and contains what it throws.
 */
#include "app/fittings/asset_ships.hpp"

#include "app/fittings/esi_fits.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/fitting/fit_doc_limits.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;
using domain::AssetItem;
using domain::FittingData;
using domain::KillItem;

namespace {

constexpr std::string_view kLogTarget = "vantrel::fittings";
// Matched as prefixes, since a slot's flag goes on with its number, as in "HiSlot0"; the bay flags
// below are compared whole.
constexpr std::array<std::string_view, 5> kSlotPrefixes = {"HiSlot", "MedSlot", "LoSlot", "RigSlot", "SubSystemSlot"};
// The order matters: fit_flag takes the first entry as the flag for charges found in slots, so
// "Cargo" has to stay in front.
constexpr std::array<std::string_view, 3> kBayFlags = {"Cargo", "DroneBay", "FighterBay"};
// ESI's name of an item the player never named.
constexpr std::string_view kNoNameText = "None";

// A type missing from the static data belongs to no category, so an unknown hull is not taken for
// a ship.
bool is_category(const FittingData& data, int64_t type_id, int64_t category) {
    auto it = data.type_groups.find(type_id);
    return it != data.type_groups.end() && it->second.category_id == category;
}

// The flag an item inside a ship is listed under, or nothing for what is no
// part of its fit (a container, an implant, another hold).
std::optional<std::string> fit_flag(const FittingData& data, const AssetItem& item) {
    const std::string& flag = item.location_flag;
    // A loaded charge is listed under the same flag as its module. Filing it as cargo leaves the
    // slot to the module and makes the charge one that fit_text_from_items can pair with a module
    // again.
    if (std::ranges::any_of(kSlotPrefixes, [&](std::string_view p) { return flag.starts_with(p); }))
        return is_category(data, item.type_id, domain::kChargeCategoryId) ? std::string(kBayFlags[0]) : flag;
    if (std::ranges::find(kBayFlags, flag) != kBayFlags.end()) return flag;
    return std::nullopt;
}

// Maps item ids to the names players gave; a ship absent from the result has no name of its own or
// was not answered for.
std::unordered_map<int64_t, std::string> ship_names(const core::EsiClient& client, int64_t character_id,
                                                    std::span<const AssetShip> ships) {
    std::unordered_map<int64_t, std::string> names;
    const std::string route = fmt::format("/characters/{}/assets/names", character_id);
    // Goes through the ships in batches: 2,500 ships make requests of 1,000, 1,000 and 500. The
    // min keeps the last subspan inside the list, as a count past its end is undefined behaviour.
    for (size_t at = 0; at < ships.size(); at += kShipNamesPerRequest) {
        json::array ids;
        for (const AssetShip& ship : ships.subspan(at, std::min(kShipNamesPerRequest, ships.size() - at)))
            ids.push_back(ship.item_id);
        auto reply = core::esi_post_json(client, route, ids);
        // Gives up this batch alone; names from the other batches are kept.
        if (!reply || !*reply || !(*reply)->is_array()) continue;
        for (const json::value& e : (*reply)->get_array()) {
            const auto id = json_member_i64(e, "item_id");
            const json::value* name = json_member(e, "name");
            if (!id || !name || !name->is_string()) continue;
            const std::string_view text = name->get_string();
            if (text.empty() || text == kNoNameText) continue;
            names.insert_or_assign(*id, std::string(text));
        }
    }
    return names;
}

}  // namespace

// Needs two passes, because an item may be listed before the ship or container it sits in.
std::vector<AssetShip> find_asset_ships(std::span<const AssetItem> assets, const FittingData& data) {
    std::unordered_map<int64_t, int64_t> location_of;
    std::unordered_map<int64_t, std::vector<const AssetItem*>> contents;
    location_of.reserve(assets.size());
    for (const AssetItem& a : assets) {
        location_of.insert_or_assign(a.item_id, a.location_id);
        // The pointers refer to the caller's assets and are used only within this function, while
        // that storage stays put.
        contents[a.location_id].push_back(&a);
    }

    std::vector<AssetShip> ships;
    for (const AssetItem& a : assets) {
        // Packaged ships are not singletons in ESI's list and have no fit to read.
        if (!a.is_singleton || !is_category(data, a.type_id, domain::kShipCategoryId)) continue;
        // The climb starts at the ship's own location. A ship in container 20, itself listed in
        // station 30, gets 30, as the station is not an item of the list.
        AssetShip ship{{}, a.item_id, a.type_id, domain::parent_chain_root(location_of, a.location_id)};
        // Looks one level deep, so what lies inside a container in the cargo hold is not counted
        // as part of the fit.
        if (auto inside = contents.find(a.item_id); inside != contents.end())
            for (const AssetItem* item : inside->second)
                if (auto flag = fit_flag(data, *item))
                    ship.items.push_back({std::move(*flag), item->type_id, item->quantity});
        // Makes the result independent of ESI's order. It also settles a later choice:
        // fit_text_from_items takes the later of equally large cargo charges, which after this
        // sort is the one with the higher type id.
        std::ranges::sort(ship.items, {}, [](const KillItem& i) { return std::tie(i.flag, i.type_id, i.quantity); });
        ships.push_back(std::move(ship));
    }
    std::ranges::stable_sort(ships, {}, [](const AssetShip& s) { return std::pair(s.type_id, s.item_id); });
    return ships;
}

std::optional<std::vector<ShipFit>> load_asset_ship_fits(const FittingData& data, const core::Character& pilot) {
    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) return std::nullopt;
    auto list = core::esi_get_paged(*client, fmt::format("/characters/{}/assets", pilot.character_id));
    if (!list) return std::nullopt;
    const std::vector<AssetShip> ships = find_asset_ships(domain::assets_from_json(*list), data);

    const auto names = ship_names(*client, pilot.character_id, ships);
    // The places of all ships are resolved in one call ahead of the loop, and the table then
    // serves each ship's location text.
    std::vector<int64_t> roots;
    roots.reserve(ships.size());
    for (const AssetShip& ship : ships) roots.push_back(ship.root_location_id);
    const NameTable places = resolve_type_names(*client, roots);
    const core::StaticCache cache = core::open_static_cache();

    std::vector<ShipFit> fits;
    for (const AssetShip& ship : ships) {
        auto named = names.find(ship.item_id);
        std::string name = named == names.end() ? std::string() : named->second;
        // Has to run before the name is moved into the ShipFit below. A hull the static data can't
        // name gives no text, and that ship is left out.
        auto eft = fit_text_from_items(data, ship.type_id, name, ship.items);
        if (!eft) continue;
        // Every slot prefix contains "Slot" and no bay flag does, so a ship carrying only cargo or
        // drones counts as not fitted.
        const bool fitted =
            std::ranges::any_of(ship.items, [](const KillItem& i) { return i.flag.find("Slot") != std::string::npos; });
        fits.push_back(ShipFit{pilot.name, std::move(name),
                               describe_character_location(*client, cache, ship.root_location_id, places),
                               std::move(*eft), pilot.character_id, ship.item_id, ship.type_id, fitted});
    }
    return fits;
}

std::optional<std::vector<ShipFit>> asset_ship_fits_task(core::TrackContext context, const FittingData& data,
                                                         const core::Character& pilot) {
    // Opened before the reading starts and kept until the function returns, so the requests in
    // between fall under the given tracker.
    core::TrackScope scope(std::move(context));
    std::optional<std::vector<ShipFit>> fits;
    // An exception leaves fits unassigned, so the caller sees the same empty result as for a list
    // that can't be read.
    run_contained_as(kLogTarget, "reading a pilot's ships", [&] { fits = load_asset_ship_fits(data, pilot); });
    return fits;
}

}  // namespace vantrel::app

/*
 * Runs one whole industry scan and returns it as a single value. The static item data is loaded
 * first, then each character is read from ESI into a Gathered, then make_ideas settles the build
 * place, prices and ranking, and last finish_places_and_names adds stock, couriers and names.
 * These steps fill one IndustryScan in turn, and later ones read what earlier ones put there, so
 * their order matters. Missing item data, empty hub prices, a failed history check or a shutdown
 * end the scan; most failed ESI reads only leave a gap or a note.
 */
#include "app/industry/industry_scan.hpp"

#include "app/industry/industry_settings.hpp"
#include "app/industry/item_data.hpp"
#include "app/industry/make_ideas.hpp"
#include "app/industry/scan_readers.hpp"
#include "app/market/sell_speed_reader.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/planetary/hub_prices.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "base/json_util.hpp"
#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/logger.hpp"
#include "domain/industry/job_archive.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_set>

namespace vantrel::app {

namespace {

namespace json = boost::json;

constexpr std::string_view kLogTarget = "vantrel::industry";
constexpr std::string_view kStoppedText = "The industry scan stopped because the app is closing.";

// What the finishing steps need of every job the pilots have, finished or not.
struct ScanJob {
    int64_t facility_id = 0;
    int64_t activity_id = 0;
    std::string end_date;
};

// What gathering the pilots leaves besides the pilots themselves.
struct Gathered {
    std::vector<ScanPilot> pilots;
    // Kept after the pilots are read, because looking up player structures later needs their
    // logins.
    std::vector<core::EsiClient> clients;   // the pilots whose login could be used, in pilot order
    std::vector<ScanJob> jobs;
    std::vector<CourierContract> couriers;
    AssetCounts assets;
};

// Gives null both for a failed reply and for one that isn't a list, so callers need one check. The
// pointer looks into the reply, which must stay alive while it is used.
const json::array* list_of(const core::EsiResult<json::value>& reply) {
    return reply ? reply->if_array() : nullptr;
}

void read_skills(const core::EsiClient& client, int64_t id, ScanPilot& pilot) {
    auto reply = core::esi_get(client, fmt::format("/characters/{}/skills", id));
    // A failed read leaves the skills empty and adds no note; the pilot stays in the scan.
    if (!reply) return;
    const json::value* skills = json_member(*reply, "skills");
    if (!skills || !skills->is_array()) return;
    for (const auto& s : skills->get_array())
        pilot.skills.insert_or_assign(json_i64_or_zero(s, "skill_id"), json_i64_or_zero(s, "trained_skill_level"));
}

void read_standings(const core::EsiClient& client, int64_t id, ScanPilot& pilot) {
    auto reply = core::esi_get(client, fmt::format("/characters/{}/standings", id));
    if (const auto* list = list_of(reply))
        for (const auto& s : *list)
            pilot.standings.insert_or_assign(json_i64_or_zero(s, "from_id"), json_f64_or(s, "standing", 0));
}

// Clamped before narrowing, so 5,000,000,000 becomes 2,147,483,647 instead of wrapping to an
// unrelated number.
int32_t level_of(const json::value& e, std::string_view key) {
    return static_cast<int32_t>(std::clamp<int64_t>(json_i64_or_zero(e, key), INT32_MIN, INT32_MAX));
}

void read_blueprints(const core::EsiClient& client, int64_t id, ScanPilot& pilot) {
    auto reply = core::esi_get_paged(client, fmt::format("/characters/{}/blueprints", id));
    if (!reply) {
        // Unlike skills and standings, a failed blueprint read is told to the user through the
        // pilot's notes.
        pilot.notes.push_back(fmt::format("{} blueprints: {}", pilot.name, core::esi_error_text(reply.error())));
        return;
    }
    if (const auto* list = reply->if_array())
        for (const auto& b : *list)
            pilot.blueprints.push_back(OwnedBlueprint{json_i64_or_zero(b, "type_id"), pilot.name,
                                                      json_i64_or_zero(b, "item_id"), json_i64_or_zero(b, "runs"),
                                                      level_of(b, "material_efficiency"), level_of(b, "time_efficiency")});
}

void read_assets(const core::EsiClient& client, int64_t id, const ScanPilot& pilot, Gathered& into,
                 std::vector<std::string>& notes) {
    auto reply = core::esi_get_paged(client, fmt::format("/characters/{}/assets", id));
    if (!reply) {
        notes.push_back(fmt::format("{} assets: {}", pilot.name, core::esi_error_text(reply.error())));
        return;
    }
    // The counts of all pilots are added into one total, so stock is shared between them and no
    // longer tells who owns what.
    add_asset_counts(into.assets, count_pilot_assets(*reply));
}

void read_jobs(const core::EsiClient& client, int64_t id, ScanPilot& pilot, std::vector<ScanJob>& jobs) {
    auto reply = core::esi_get(client, fmt::format("/characters/{}/industry/jobs", id), {{"include_completed", "true"}});
    const auto* list = list_of(reply);
    if (!list) return;
    for (const auto& j : *list) {
        const int64_t activity = json_i64_or_zero(j, "activity_id");
        // Recorded before the status check, since finished jobs also help find the build station
        // and the research structures.
        jobs.push_back(ScanJob{json_i64_or_zero(j, "facility_id"), activity, json_string_or_empty(j, "end_date")});
        const std::string status = json_string_or_empty(j, "status");
        // Only active and paused jobs count towards the pilot's busy slots.
        if (status != "active" && status != "paused") continue;
        if (activity == domain::kManufacturingActivityId) {
            ++pilot.running_mfg_jobs;
            // Jobs for the same product add up: 10 runs and 5 runs give 15. The map starts a new
            // product at 0, and the sum saturates instead of overflowing.
            auto& runs = pilot.in_production[json_i64_or_zero(j, "product_type_id")];
            runs = domain::saturating_add(runs, json_i64_or_zero(j, "runs"));
        } else {
            ++pilot.running_other_jobs;
        }
    }
}

void read_couriers(const core::EsiClient& client, int64_t id, const std::unordered_set<int64_t>& ours,
                   std::vector<CourierContract>& couriers) {
    auto reply = core::esi_get_paged(client, fmt::format("/characters/{}/contracts", id));
    const auto* list = list_of(reply);
    if (!list) return;
    for (const auto& c : *list) {
        // Keeps couriers that one of the user's own characters issued; a contract merely accepted
        // from someone else is left out.
        if (json_string_or_empty(c, "type") != "courier" || !ours.contains(json_i64_or_zero(c, "issuer_id"))) continue;
        std::string issued = json_string_or_empty(c, "date_issued");
        // Cuts ESI's timestamp to its first 10 characters, the calendar day.
        // drop_duplicate_couriers and the later sort both work on this short form.
        if (issued.size() > 10) issued.resize(10);
        couriers.push_back(CourierContract{std::move(issued), json_string_or_empty(c, "status"), std::nullopt,
                                           json_i64_or_zero(c, "start_location_id"),
                                           json_i64_or_zero(c, "end_location_id"), json_f64_or(c, "volume", 0),
                                           json_f64_or(c, "collateral", 0), json_f64_or(c, "reward", 0)});
    }
}

// Reads one character and adds exactly one pilot on every path, so a character whose login can't
// be used still shows up, with a note saying why. The client list can therefore be shorter than
// the pilot list, and the two must not be matched by index.
void gather_pilot(const core::Character& c, const std::unordered_set<int64_t>& ours, const ScanStatus& status,
                  Gathered& into) {
    status(reading_pilot_text(c.name));
    ScanPilot pilot;
    pilot.name = c.name;
    pilot.character_id = c.character_id;
    // Moves the pilot away, so nothing may touch it afterwards; each call is the last step of its
    // path.
    auto done = [&] { into.pilots.push_back(std::move(pilot)); };
    if (c.needs_relogin) {
        pilot.notes.push_back(needs_relogin_note(c.name));
        return done();
    }
    auto client = core::esi_client_for_character(c.character_id);
    if (!client) {
        pilot.notes.push_back(login_unusable_note(c.name));
        return done();
    }
    const int64_t id = c.character_id;
    // Each read is tried only when the character's login carries the scope for it. A missing scope
    // leaves that part empty without a request.
    if (core::has_scope(c, kSkillsScope)) read_skills(*client, id, pilot);
    if (core::has_scope(c, kStandingsScope)) read_standings(*client, id, pilot);
    if (core::has_scope(c, kBlueprintsScope)) read_blueprints(*client, id, pilot);
    if (core::has_scope(c, kAssetsScope)) read_assets(*client, id, pilot, into, pilot.notes);
    if (core::has_scope(c, kJobsScope)) read_jobs(*client, id, pilot, into.jobs);
    if (core::has_scope(c, kContractsScope)) read_couriers(*client, id, ours, into.couriers);
    // Moved only after the last read, because the reads above borrow the client.
    into.clients.push_back(std::move(*client));
    done();
}

// The same contract seen by its issuer and its acceptor is listed once, the first kept.
void drop_duplicate_couriers(std::vector<CourierContract>& couriers) {
    std::set<std::tuple<std::string, int64_t, int64_t, double>> seen;
    std::erase_if(couriers, [&](const CourierContract& c) {
        // emplace reports false for a key already seen, which marks the later copy for removal.
        // The key is day, both ends and the reward without its fraction, so 1000.2 and 1000.9
        // compare equal.
        return !seen.emplace(c.date_issued, c.start_location_id, c.end_location_id, std::trunc(c.reward)).second;
    });
}

std::expected<Gathered, std::string> gather_pilots(const ScanStatus& status) {
    Gathered g;
    std::vector<core::Character> characters;
    // If the character store can't be loaded the list stays empty, and the scan goes on without
    // pilots.
    if (auto store = core::load_characters()) characters = core::list_characters(*store);
    std::unordered_set<int64_t> ours;
    // The full set of ids must exist before the first pilot is read, since a contract may have
    // been issued by a character further down the list.
    for (const auto& c : characters) ours.insert(c.character_id);
    for (const auto& c : characters) {
        // Checked before each pilot, so closing the app waits for at most one pilot's reads here.
        if (shutdown_requested()) return std::unexpected(std::string(kStoppedText));
        gather_pilot(c, ours, status, g);
    }
    drop_duplicate_couriers(g.couriers);
    return g;
}

// Where the pilots build and what building there costs.
struct BuildPlace {
    int64_t station = 0;
    int64_t system = 0;
    domain::StructureFactors factors;
    double facility_tax = 0;
};

// Takes the configured home, else the NPC station of the manufacturing job that ends latest, else
// the sell hub. Jobs in player structures are passed over in the second step.
int64_t build_station_of(const IndustrySettings& settings, std::span<const ScanJob> jobs, const TradeHub& sell_hub) {
    if (settings.home >= 1) return settings.home;
    const ScanJob* latest = nullptr;
    // End dates are compared as text, which works because ESI writes them in one fixed UTC form
    // that sorts by time. On a tie the first job stays.
    for (const auto& j : jobs)
        if (j.activity_id == domain::kManufacturingActivityId && j.facility_id >= kFirstNpcStationId &&
            j.facility_id <= kLastNpcStationId && (!latest || j.end_date > latest->end_date))
            latest = &j;
    return latest ? latest->facility_id : sell_hub.station_id;
}

double security_of(int64_t system) {
    const auto systems = systems_cache();
    // Without the map, or for a system it lacks, the place counts as security 1, the high end of
    // the scale.
    if (!systems) return 1;
    auto it = systems->find(system);
    return it == systems->end() ? 1 : it->second.security;
}

BuildPlace build_place(core::DbConn& item_db, const IndustrySettings& settings, const Gathered& g,
                       const TradeHub& sell_hub) {
    BuildPlace place;
    place.station = build_station_of(settings, g.jobs, sell_hub);
    // A place found among the static stations is an NPC station: it keeps the default structure
    // factors and the NPC tax, and the facility, rigs and tax from the settings are ignored.
    if (auto row = query_station_row(item_db, place.station)) {
        place.system = row->system_id;
        place.facility_tax = kNpcFacilityTax;
        return place;
    }
    auto system = station_system_id(place.station);
    // Only an id in the player structure range is worth asking about through the pilots' logins.
    if (!system && place.station >= kFirstStructureId) system = structure_system_cached(g.clients, place.station);
    // System 0 stands for unknown. The scan still goes on, with security 1 for the structure's
    // factors.
    place.system = system.value_or(0);
    place.factors = domain::industry_structure_parse(settings.facility, settings.me_rig, settings.te_rig,
                                                     system ? security_of(*system) : 1);
    place.facility_tax = settings.structure_tax;
    return place;
}

template <class Set>
std::vector<int64_t> sorted_ids(const Set& ids) {
    std::vector<int64_t> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    // unique removes only neighbours that are equal, so the sort must come first. The sets passed
    // here hold no repeats, but the plain lists of labs and places can.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The types every candidate needs priced: materials, products, blueprints.
struct PriceLists {
    std::vector<int64_t> materials, products, blueprints;
};

PriceLists price_lists(const BlueprintMap& blueprints, std::span<const int64_t> candidates) {
    std::unordered_set<int64_t> materials, products;
    for (int64_t id : candidates) {
        // Each candidate must be a key of the map, as at throws otherwise; the candidates come
        // from this same map.
        const auto& bp = blueprints.at(id);
        products.insert(bp.product_id);
        for (const auto& m : bp.materials) materials.insert(m.type_id);
    }
    return PriceLists{sorted_ids(materials), sorted_ids(products), {candidates.begin(), candidates.end()}};
}

std::vector<int64_t> joined(std::initializer_list<const std::vector<int64_t>*> lists) {
    std::unordered_set<int64_t> all;
    for (const auto* l : lists) all.insert(l->begin(), l->end());
    return sorted_ids(all);
}

// The pricing and ranking of the scan; fills everything of the scan it names.
std::expected<void, std::string> make_ideas(core::DbConn& item_db, const IndustrySettings& settings,
                                            const domain::TypeInfoMap& types, BlueprintMap& blueprints,
                                            const ReprocessYields& yields, const Gathered& g, const ScanStatus& status,
                                            IndustryScan& scan, std::vector<int64_t>& candidates) {
    // Set before the build place is worked out, which falls back to this hub when there is neither
    // a home nor a suitable job.
    scan.sell_hub = market_hub_setting(core::db_path());
    const std::string hub_name(scan.sell_hub.name);
    const BuildPlace place = build_place(item_db, settings, g, scan.sell_hub);
    scan.build_station = place.station;
    scan.home_system = place.system;
    scan.structure = place.factors;
    scan.facility_tax = place.facility_tax;
    scan.materials_hub = settings.buy_hub;
    // An unknown system becomes 0 here and matters only if the route further down is needed.
    const int64_t materials_system = station_system_id(settings.buy_hub).value_or(0);

    status(kReadingPricesText);
    // A failed list leaves the adjusted prices empty and the scan continues; the same holds for
    // the cost indices below.
    if (auto list = esi_get_cached_ttl(kAdjustedPricesKey, kIndustryListSeconds, "/markets/prices"))
        scan.adjusted_prices = collect_adjusted_prices(*list);
    if (auto list = esi_get_cached_ttl(kIndustrySystemsKey, kIndustryListSeconds, "/industry/systems"))
        scan.cost_indices = manufacturing_cost_indices(*list, kManufacturingActivity);
    if (auto it = scan.cost_indices.find(scan.home_system); it != scan.cost_indices.end()) scan.cost_index = it->second;
    // Covers a failed list, a system missing from it and an unknown build system alike, since each
    // leaves the index at 0.
    if (scan.cost_index == 0) scan.notes.emplace_back(kNoCostIndexNote);

    // Must run before the candidates are picked and the ideas costed, as both read the blueprints
    // after this call.
    scale_blueprint_times(blueprints, place.factors.time);
    candidates = candidate_blueprints(blueprints, types);
    const PriceLists lists = price_lists(blueprints, candidates);

    status(kReadingMaterialsHubText);
    const auto buy_types = joined({&lists.materials, &lists.blueprints});
    HubPrices buy_prices = hub_sell_prices(settings.buy_hub, buy_types);
    status(reading_hub_prices_text(hub_name));
    // Materials are priced at the sell hub too, although they are bought elsewhere, because the
    // loop below falls back to these prices.
    const auto sell_types = joined({&lists.materials, &lists.products, &lists.blueprints});
    HubPrices sell_prices = hub_sell_prices(scan.sell_hub.station_id, sell_types);
    // Without prices from either hub nothing can be ranked, so this ends the scan instead of
    // leaving a note.
    if (buy_prices.empty() || sell_prices.empty()) return std::unexpected(std::string(kNoHubPricesText));

    // The buy hub's price wins even if it is higher: 6 there and 5 at the sell hub gives 6. A
    // material with no price at either hub gets no entry.
    for (int64_t m : lists.materials) {
        if (auto it = buy_prices.find(m); it != buy_prices.end()) scan.material_prices.emplace(m, it->second);
        else if (auto s = sell_prices.find(m); s != sell_prices.end()) scan.material_prices.emplace(m, s->second);
    }

    // Stays 0 when both hubs are the same station, and also when no route is found; the note tells
    // the second case apart.
    int32_t jumps = 0;
    if (settings.buy_hub != scan.sell_hub.station_id) {
        if (auto route = jump_count(materials_system, scan.sell_hub.system_id)) jumps = *route;
        else scan.notes.push_back(no_hub_route_note(hub_name));
    }
    const auto [broker_pct, tax_pct] = trader_fees(core::db_path());
    // The fees are percentages and become a fraction: 1.5 and 3.5 give 0.05.
    scan.fee_rate = (broker_pct + tax_pct) / 100;

    IdeaInputs in;
    // These three are pointers, not copies: the blueprints, the types and the scan's skill index
    // must outlive the inputs. The index is already filled when this function is called.
    in.blueprints = &blueprints;
    in.types = &types;
    in.skill_index = &scan.skill_index;
    in.pilots = g.pilots;
    // The price maps are moved out here, so the material prices had to be built from them above.
    in.buy_prices = std::move(buy_prices);
    in.sell_prices = std::move(sell_prices);
    in.share = settings.share;
    auto& ctx = in.context;
    ctx.material_prices = scan.material_prices;
    ctx.adjusted_prices = scan.adjusted_prices;
    ctx.volumes = haul_volumes(types);
    ctx.cost_index = scan.cost_index;
    ctx.facility_tax = scan.facility_tax;
    ctx.fee_rate = scan.fee_rate;
    ctx.per_jump = settings.courier.per_jump;
    ctx.load_m3 = settings.courier.load_m3;
    ctx.collateral_cap = settings.courier.collateral_cap;
    ctx.own_per_m3 = settings.own_per_m3;
    ctx.jumps = jumps;
    ctx.factors = place.factors;

    const auto owned = owned_by_type(g.pilots);
    const auto examined = examined_blueprints(in, candidates, owned);
    // One history read per product, even when two blueprints make it.
    std::vector<int64_t> products;
    std::unordered_set<int64_t> listed;
    products.reserve(examined.size());
    // insert reports true only for a product not seen before, so the list keeps the order of the
    // examined blueprints without repeats.
    for (int64_t bp : examined)
        if (const int64_t product = blueprints.at(bp).product_id; listed.insert(product).second) products.push_back(product);
    status(sell_speed_progress_text(hub_name, 0, products.size()));
    // Checked again because the history read that follows goes over many products.
    if (shutdown_requested()) return std::unexpected(std::string(kStoppedText));
    auto histories = hub_history_stats(products, scan.sell_hub.region_id, hub_name,
                                       [&](const std::string& text) { status(text); });
    if (!histories) {
        // The exact cause goes to the log, while the caller gets a fixed text.
        core::log_error(kLogTarget, "the sell-speed check failed: {}", histories.error().text);
        return std::unexpected(std::string(kIndustryScanStoppedText));
    }

    const auto minerals = ore_minerals(types, yields);
    scan.ideas = build_make_ideas(in, examined, owned, *histories, minerals);
    return {};
}

// Names of types and places, stock at the build station, couriers' jumps and order, research structures.
void finish_places_and_names(core::DbConn& item_db, const domain::TypeInfoMap& types, const BlueprintMap& blueprints,
                             const ReprocessYields& yields, std::span<const int64_t> candidates, Gathered& g,
                             IndustryScan& scan) {
    // With no assets at the build station the home stock stays empty, which reads as nothing on
    // hand.
    if (auto it = scan.assets.find(scan.build_station); it != scan.assets.end()) scan.home_stock = it->second;

    for (auto& c : g.couriers) {
        auto from = station_system_id(c.start_location_id), to = station_system_id(c.end_location_id);
        // Jumps need the system of both ends; if either is unknown the contract stays in the list
        // without a new count.
        if (from && to) c.jumps = jump_count(*from, *to);
    }
    // Newest day first. The sort is stable, so contracts of the same day keep the order in which
    // they were read.
    std::stable_sort(g.couriers.begin(), g.couriers.end(),
                     [](const CourierContract& a, const CourierContract& b) { return a.date_issued > b.date_issued; });
    // The gathered list is empty from here on; later steps must use the scan's.
    scan.couriers = std::move(g.couriers);

    // Collects the player structures where any job other than manufacturing ran, finished ones
    // included. A structure with several jobs appears several times until sorted_ids removes the
    // repeats.
    std::vector<int64_t> labs;
    for (const auto& j : g.jobs)
        if (j.activity_id != domain::kManufacturingActivityId && j.facility_id > kFirstStructureId)
            labs.push_back(j.facility_id);
    for (int64_t id : sorted_ids(labs)) {
        auto record = structure_record_cached(g.clients, id, false);
        if (!record) continue;
        // A structure without a record or a name is left out of the research list rather than
        // shown by its id.
        if (std::string name = json_string_or_empty(*record, "name"); !name.empty())
            scan.research_structures.emplace_back(id, std::move(name));
    }

    // Gathers the ids of everything the tabs may name: candidates, their products and materials,
    // home stock and reprocessing results. A set keeps a mineral used by hundreds of blueprints
    // down to one lookup.
    std::unordered_set<int64_t> named_types;
    for (int64_t id : candidates) {
        const auto& bp = blueprints.at(id);
        named_types.insert(id);
        named_types.insert(bp.product_id);
        for (const auto& m : bp.materials) named_types.insert(m.type_id);
    }
    // Needs the home stock, so it must follow the step at the top that fills it.
    for (const auto& [type, count] : scan.home_stock) named_types.insert(type);
    for (const auto& [type, lines] : yields)
        for (const auto& out : lines) named_types.insert(out.type_id);
    // The type records name nearly all; the static data's things in space name the rest.
    std::vector<int64_t> unnamed;
    for (int64_t id : named_types) {
        if (auto it = types.find(id); it != types.end()) scan.names.insert_or_assign(id, it->second.name);
        else unnamed.push_back(id);
    }
    for (auto& [id, name] : core::type_name_lookup(sorted_ids(unnamed), item_db)) scan.names.insert_or_assign(id, std::move(name));

    std::vector<int64_t> places{scan.build_station, scan.materials_hub};
    for (const auto& c : scan.couriers) {
        places.push_back(c.start_location_id);
        places.push_back(c.end_location_id);
    }
    for (const auto& [root, counts] : scan.assets) places.push_back(root);
    std::vector<int64_t> stations, structures;
    // Splits by id range because the names come from different sources: stations through ESI's
    // public client, structures through the pilots' logins.
    for (int64_t id : sorted_ids(places)) (id >= kFirstStructureId ? structures : stations).push_back(id);
    if (auto client = core::esi_client_public())
        for (auto& [id, name] : resolve_type_names(*client, stations)) scan.names.insert_or_assign(id, std::move(name));
    for (int64_t id : structures) {
        auto record = structure_record_cached(g.clients, id, true);
        if (!record) continue;
        // An unnamed place gets no entry, and short_location_name then shows its general text for
        // it.
        if (std::string name = json_string_or_empty(*record, "name"); !name.empty())
            scan.names.insert_or_assign(id, std::move(name));
    }
}

}  // namespace

std::string reading_pilot_text(std::string_view name) { return fmt::format("Reading {}…", name); }
std::string needs_relogin_note(std::string_view name) { return fmt::format("{} needs a new login.", name); }
std::string login_unusable_note(std::string_view name) { return fmt::format("Couldn't use {}'s login.", name); }
std::string reading_hub_prices_text(std::string_view hub) { return fmt::format("Reading {} prices…", hub); }
std::string no_hub_route_note(std::string_view hub) {
    return fmt::format("No high-sec route from the materials hub to {}; courier cost left out.", hub);
}

// Reads everything anew and returns a complete scan or an error, never a half-filled one. The
// status callback receives progress texts along the way.
std::expected<IndustryScan, std::string> load_industry_context(const ScanStatus& status) {
    // Taken before anything is loaded, so the elapsed time covers the whole run.
    const double started = core::esi_now();
    const IndustrySettings settings = load_industry_settings();
    auto item_db = open_item_data();
    if (!item_db) return std::unexpected(item_db.error().text);
    auto types = load_type_info(*item_db);
    if (!types) return std::unexpected(types.error().text);
    auto blueprints = load_blueprint_data(*item_db);
    if (!blueprints) return std::unexpected(blueprints.error().text);

    IndustryScan scan;
    // Must precede make_ideas, which hands out a pointer to this index inside the scan.
    scan.skill_index = build_skill_index(*types);
    auto gathered = gather_pilots(status);
    if (!gathered) return std::unexpected(std::move(gathered.error()));
    scan.assets = gathered->assets;
    // Every pilot's notes first, in pilot order; the scan's own follow.
    for (const auto& p : gathered->pilots) scan.notes.insert(scan.notes.end(), p.notes.begin(), p.notes.end());

    // The ore ranking and the names both need the whole reprocessing table: it is read once.
    const ReprocessYields yields = load_reprocess_yields(*item_db);
    // Filled by make_ideas and used again to decide which types need names.
    std::vector<int64_t> candidates;
    if (auto made = make_ideas(*item_db, settings, *types, *blueprints, yields, *gathered, status, scan, candidates);
        !made)
        return std::unexpected(std::move(made.error()));
    finish_places_and_names(*item_db, *types, *blueprints, yields, candidates, *gathered, scan);
    // Moved only now because make_ideas still reads the gathered pilots. Their notes were copied
    // into the scan earlier.
    scan.pilots = std::move(gathered->pilots);
    scan.research_times = load_research_times(*item_db);

    // The scan is stamped with its end, not its start.
    scan.scanned_at = core::esi_now();
    scan.elapsed = scan.scanned_at - started;
    return scan;
}

void install_industry_scan() {
    // Only registers the work; no scan starts here.
    set_industry_scan_work([] { return load_industry_context(); });
}

}  // namespace vantrel::app

/*
 * Builds a planning report from what ESI says about each stored character. pi_scan_run loads the
 * settings and static lookups, makes one pass over the characters for skills, colonies and assets,
 * makes a second for extractor yields, and then hands the filled report to the planning stage.
 * Trouble with one character becomes a warning or a skip, while a failed read of the universe
 * database ends the scan with an error. The retry wait and the planning services come from one
 * locked slot that tests can fill.
 */
#include "app/planetary/pi_scan.hpp"

#include "app/planetary/pi_planning.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_static.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/planetary/scan_readers.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "base/json_util.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/character_store.hpp"
#include "domain/planetary/pi_chain.hpp"
#include "domain/planetary/pi_lookups.hpp"
#include "domain/planetary/planet_rules.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kSkillsScope = "esi-skills.read_skills.v1";
constexpr std::string_view kPlanetsScope = "esi-planets.manage_planets.v1";
constexpr std::string_view kAssetsScope = "esi-assets.read_assets.v1";
// These skill names are looked up as keys among the type names, so they must match the database's
// spelling; a name not found leaves its skill without an id.
constexpr std::string_view kCommandCenterSkill = "Command Center Upgrades";
constexpr std::string_view kConsolidationSkill = "Interplanetary Consolidation";
constexpr std::string_view kCustomsSkill = "Customs Code Expertise";

using SleepFn = std::function<void(std::chrono::milliseconds)>;

// One mutex guards both replacements. An empty `sleep` or `services` means the real one is used.
struct SleepSlot {
    std::mutex mu;
    SleepFn sleep;
    std::optional<PlanningServices> services;
};

// Created on first use and never deleted, so code still running while the process ends can't meet
// a destroyed mutex.
SleepSlot& sleep_slot() {
    static SleepSlot* slot = new SleepSlot;
    return *slot;
}

// The function is copied under the lock and called after its release; otherwise the wait would
// hold up planning_services and both setters.
void retry_wait() {
    SleepFn sleep;
    {
        std::scoped_lock lock(sleep_slot().mu);
        sleep = sleep_slot().sleep;
    }
    if (sleep) {
        sleep(std::chrono::seconds(2));
    } else {
        sleep_unless_shutdown(std::chrono::seconds(2));
    }
}

PlanningServices planning_services() {
    std::scoped_lock lock(sleep_slot().mu);
    return sleep_slot().services ? *sleep_slot().services : pi_planning_services();
}

// A missing member, one that isn't a number and a number that isn't finite all read as nothing, so
// callers need only one fallback.
std::optional<double> number_member(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    auto d = m ? json_opt_f64(*m) : std::nullopt;
    return d && std::isfinite(*d) ? d : std::nullopt;
}

// Nothing and negative numbers become 0: -4 gives 0, 7 gives 7.
int64_t not_negative(std::optional<int64_t> v) { return std::max<int64_t>(0, v.value_or(0)); }

// Both ranges include their ends and don't overlap, so an id alone tells the kind of place:
// 30000142 is a system, 60003760 a station.
bool is_solar_system(int64_t id) { return id >= 30'000'000 && id <= 33'999'999; }
bool is_station(int64_t id) { return id >= 60'000'000 && id <= 64'999'999; }

// commodity_names is the part of names_by_id that the schematics use, and decides which assets
// count as planetary goods. A skill id is nothing when its name isn't in the database.
struct Lookups {
    domain::TypeNames ids_by_name;
    std::unordered_map<int64_t, std::string> names_by_id;
    std::unordered_map<int64_t, std::string> commodity_names;
    std::optional<int64_t> command_center_skill, consolidation_skill, customs_skill;
};

Lookups build_lookups(core::DbConn& db, std::span<const domain::PiSchematic> schematics) {
    Lookups l;
    l.ids_by_name = read_type_names(db);
    // Should two names share an id, the first one met is kept.
    for (const auto& [name, id] : l.ids_by_name) l.names_by_id.emplace(id, name);
    auto add_commodity = [&](int64_t id) {
        if (auto it = l.names_by_id.find(id); it != l.names_by_id.end()) l.commodity_names.emplace(id, it->second);
    };
    // Inputs are added as well as outputs, so that raw goods no schematic makes are counted too. A
    // good used by several schematics is added once.
    for (const domain::PiSchematic& s : schematics) {
        add_commodity(s.output_id);
        for (const auto& [type_id, qty] : s.inputs) add_commodity(type_id);
    }
    auto skill = [&](std::string_view name) -> std::optional<int64_t> {
        const auto it = l.ids_by_name.find(name);
        return it == l.ids_by_name.end() ? std::nullopt : std::optional(it->second);
    };
    l.command_center_skill = skill(kCommandCenterSkill);
    l.consolidation_skill = skill(kConsolidationSkill);
    l.customs_skill = skill(kCustomsSkill);
    return l;
}

// A structure's system, from the static cache while fresh, else from ESI with
// the pilot's client (then kept for a day).
std::optional<int64_t> structure_system(const core::EsiClient& client, int64_t id) {
    const core::StaticCache cache = core::open_static_cache();
    const std::string key = fmt::format("structure:{}", id);
    json::value reply;
    auto cached = core::ttl_get(cache, key);
    // Both layers must hold a value: a failed cache read and a missing or stale entry alike lead
    // to the ESI request.
    if (cached && *cached) {
        reply = std::move(**cached);
    } else {
        auto got = core::esi_get(client, fmt::format("/universe/structures/{}", id));
        // Returning before the cache write keeps a failed request out of the cache, so a later
        // scan asks again.
        if (!got) return std::nullopt;
        reply = std::move(*got);
        (void)core::ttl_put(cache, key, reply, kStructureCacheSeconds);
    }
    const auto system = json_member_i64(reply, "solar_system_id");
    if (!system || *system < 0) return std::nullopt;
    return system;
}

// A reply that isn't an array gives no assets. An entry with missing members stays in the list
// with zeros or empty text in their place.
std::vector<PiAsset> read_assets(const json::value& v) {
    std::vector<PiAsset> out;
    const json::array* a = v.if_array();
    if (!a) return out;
    out.reserve(a->size());
    for (const json::value& e : *a) {
        out.push_back(PiAsset{.item_id = json_member_i64(e, "item_id").value_or(0),
                              .type_id = json_member_i64(e, "type_id").value_or(0),
                              .location_id = json_member_i64(e, "location_id").value_or(0),
                              .location_type = json_string_or_empty(e, "location_type"),
                              .quantity = not_negative(json_member_i64(e, "quantity"))});
    }
    return out;
}

// The defaults describe a pilot with nothing trained, who can still run one colony.
struct Skills {
    int64_t command_center = 0;
    int64_t colonies = 1;
    uint8_t customs = 0;
};

// Indexes the reply by skill id, then picks the three levels the plan needs. A skill absent from
// the reply counts as level 0.
Skills skills_from(const json::value& reply, const Lookups& l) {
    std::unordered_map<int64_t, int64_t> levels;
    if (const json::object* o = reply.if_object()) {
        if (const json::value* list = o->if_contains("skills"); list && list->is_array()) {
            for (const json::value& s : list->get_array()) {
                const auto id = json_member_i64(s, "skill_id");
                if (id) levels[*id] = not_negative(json_member_i64(s, "trained_skill_level"));
            }
        }
    }
    auto level = [&](const std::optional<int64_t>& id) -> int64_t {
        if (!id) return 0;
        const auto it = levels.find(*id);
        // The clamp keeps levels within 0 to 5, which also makes the narrowing to uint8_t below
        // lossless.
        return it == levels.end() ? 0 : std::clamp<int64_t>(it->second, 0, 5);
    };
    Skills s;
    // All three ids must be known: if one is missing, the defaults stand for the other two as
    // well.
    if (!l.command_center_skill || !l.consolidation_skill || !l.customs_skill) return s;
    s.command_center = level(l.command_center_skill);
    // One colony comes without the skill and each level adds another: level 4 gives 5.
    s.colonies = level(l.consolidation_skill) + 1;
    s.customs = static_cast<uint8_t>(level(l.customs_skill));
    return s;
}

std::vector<PilotColony> colonies_from(const json::value& reply) {
    std::vector<PilotColony> out;
    if (const json::array* a = reply.if_array()) {
        for (const json::value& e : *a) {
            out.push_back(PilotColony{.planet_id = json_member_i64(e, "planet_id").value_or(0),
                                      .planet_type = json_string_or_empty(e, "planet_type"),
                                      .upgrade_level = not_negative(json_member_i64(e, "upgrade_level")),
                                      .num_pins = not_negative(json_member_i64(e, "num_pins"))});
        }
    }
    return out;
}

// Tries the sign-in twice with one wait between. `error` is written only when both tries fail, and
// then tells of the second.
std::optional<core::EsiClient> client_with_retry(int64_t character_id, std::string& error) {
    auto client = core::esi_client_for_character(character_id);
    if (client) return std::move(*client);
    retry_wait();
    client = core::esi_client_for_character(character_id);
    if (client) return std::move(*client);
    error = core::esi_error_text(client.error());
    return std::nullopt;
}

// Running totals for one solar system over all measured characters. heads and extractors grow
// together, so a positive head count means at least one extractor.
struct SystemSums {
    double units = 0;
    int64_t heads = 0;
    int64_t extractors = 0;
    double days = 0;
};

// Adds a colony's usable extractors to its system's totals. Pins without extractor details, such
// as factories or storage, are passed over.
void measure_colony(const json::value& colony, double visit_days, SystemSums& sums) {
    const json::object* o = colony.if_object();
    const json::value* pins = o ? o->if_contains("pins") : nullptr;
    if (!pins || !pins->is_array()) return;
    for (const json::value& pin : pins->get_array()) {
        const json::value* details = pin.is_object() ? pin.get_object().if_contains("extractor_details") : nullptr;
        if (!details || !details->is_object()) continue;
        const double qty = number_member(*details, "qty_per_cycle").value_or(0);
        const double cycle = number_member(*details, "cycle_time").value_or(0);
        const json::value* heads_v = details->get_object().if_contains("heads");
        const auto heads = static_cast<int64_t>(heads_v && heads_v->is_array() ? heads_v->get_array().size() : 0);
        const auto install = domain::parse_esi_datetime(json_string_or_empty(pin, "install_time"));
        const auto expiry = domain::parse_esi_datetime(json_string_or_empty(pin, "expiry_time"));
        // Both times, a positive yield and cycle length, and an expiry after the install are
        // needed; this also keeps the division below away from zero.
        if (!install || !expiry || qty <= 0 || cycle <= 0 || !(*install < *expiry)) continue;
        const double duration = *expiry - *install;
        // A programme of 86,400 seconds with cycles of 1,800 seconds has 48 cycles. Rounding
        // absorbs small differences between the two times.
        const auto cycles = static_cast<int64_t>(std::max(0.0, std::round(duration / cycle)));
        const auto rate = domain::extractor_yield_curve(qty, cycle, cycles, heads);
        if (!rate) continue;
        const double per_head = domain::extractor_cycle_plan(*rate, duration / 86'400, visit_days).first;
        // Weighted by heads, so that the division in pi_scan_run gives a mean per head: 10 heads
        // at 300 and 5 heads at 600 sum to 6,000, and over 15 heads that is 400.
        sums.units += per_head * static_cast<double>(heads);
        sums.heads += heads;
        sums.extractors += 1;
        sums.days += duration / 86'400;
    }
}

}  // namespace

std::string pi_reading_text(std::string_view name) { return fmt::format("Reading {}…", name); }
std::string pi_needs_login_note(std::string_view name) {
    return fmt::format("{} needs a new EVE login (EVE access): left out of the plan.", name);
}
std::string pi_sign_in_note(std::string_view name, std::string_view error) {
    return fmt::format("{}: couldn't sign in to ESI ({}), left out of this plan. Rescan to try again.", name, error);
}
std::string pi_skills_lost_note(std::string_view name) {
    return fmt::format("{}: skills couldn't be read, left out of this plan. Rescan to try again.", name);
}
std::string pi_skills_last_known_note(std::string_view name) {
    return fmt::format("{}: skills couldn't be read, so this plan uses the last known ones.", name);
}

ClimbedAssets pi_climb_assets(std::span<const PiAsset> items,
                              const std::unordered_map<int64_t, std::string>& commodities,
                              const std::unordered_map<int64_t, std::string>& all_names, const LocationSystemFn& system_of) {
    std::unordered_map<int64_t, int64_t> location_of_item;
    location_of_item.reserve(items.size());
    // Containers are themselves items in the list, so this map leads from a container's id to
    // where it lies. For a repeated item id the first entry counts.
    for (const PiAsset& a : items) location_of_item.emplace(a.item_id, a.location_id);
    // Failed lookups are remembered too, so a structure that can't be read is asked for once per
    // climb, not once for each item in it.
    std::unordered_map<int64_t, std::optional<int64_t>> system_memo;
    ClimbedAssets out;
    for (const PiAsset& a : items) {
        const auto commodity = commodities.find(a.type_id);
        std::optional<std::string_view> center_planet;
        // Schematic goods are recognised by type id. Any other type counts only if its name is
        // that of a command center, and the rest is skipped before the costlier climb.
        if (commodity == commodities.end()) {
            const auto named = all_names.find(a.type_id);
            if (named != all_names.end()) center_planet = domain::planet_type_of_command_center(named->second);
            if (!center_planet) continue;
        }
        int64_t location = a.location_id;
        // Goods in container 2, which lies in station 60003760, start at 2 and move to 60003760,
        // which is no item, so the climb ends there. The step limit also stops a chain of ids that
        // leads back to itself.
        for (int step = 0; step < kMaxContainerSteps; ++step) {
            const auto up = location_of_item.find(location);
            if (up == location_of_item.end()) break;
            location = up->second;
        }
        int64_t system = -1;
        // The test uses the item's own location type: "item" means it lies inside something, and a
        // climb ending on a system id means that something floats in space. An item lying directly
        // in a system goes through system_of instead.
        if (is_solar_system(location) && a.location_type == "item") {
            system = 0;
        } else {
            auto memo = system_memo.find(location);
            if (memo == system_memo.end()) memo = system_memo.emplace(location, system_of(location)).first;
            // When system_of finds nothing, the key stays -1 and the goods are still counted, as
            // unplaced.
            if (memo->second) system = *memo->second;
        }
        const int64_t quantity = std::max<int64_t>(0, a.quantity);
        if (center_planet) {
            out.command_centers[system][std::string(*center_planet)] += quantity;
        } else {
            out.by_system[system][commodity->second] += quantity;
        }
    }
    return out;
}

Result<PiReport> pi_scan_run(const std::optional<std::string>& view) {
    const auto started = std::chrono::steady_clock::now();
    PiSettings settings = pi_settings_load();
    // Changes this run's copy of the settings only; the saved systems stay as they are.
    if (view) settings.systems = {*view};

    auto db = TRY(core::universe_db_connect());
    const auto schematics = TRY(load_pi_schematics(db));
    const Lookups lookups = build_lookups(db, schematics);
    const auto systems = TRY(planets_in_systems(db));

    PiReport report;
    const SystemChoice chosen = choose_pi_systems(settings.systems, systems);
    // Kept as a set for the command center check further down, which asks whether a system is part
    // of this plan.
    const std::set<int64_t> planned(chosen.ids.begin(), chosen.ids.end());
    std::vector<std::string> labels;
    // at() throws for an unknown key, so every chosen id must be one of `systems`.
    for (int64_t id : chosen.ids) labels.push_back(systems.at(id).name);
    report.systems_label = fmt::format("{}", fmt::join(labels, " + "));

    auto store = core::load_characters();
    // If the character store can't be loaded the scan goes on without pilots, and the report is
    // planned at the default level set below.
    const std::vector<core::Character> characters =
        store ? core::list_characters(*store) : std::vector<core::Character>{};

    for (const core::Character& c : characters) {
        // Checked before signing in, which spares a hopeless request and the retry wait.
        if (c.needs_relogin) {
            report.scan_warnings.push_back(pi_needs_login_note(c.name));
            continue;
        }
        pi_status_set(pi_reading_text(c.name));
        std::string sign_in_error;
        const auto client = client_with_retry(c.character_id, sign_in_error);
        if (!client) {
            report.scan_warnings.push_back(pi_sign_in_note(c.name, sign_in_error));
            continue;
        }
        PiPilot pilot{.name = c.name, .character_id = c.character_id, .key = std::to_string(c.character_id)};
        // Without this scope the pilot stays in the report with PiPilot's initial skill values and
        // no warning. The same goes for colonies and assets below: a missing scope leaves that
        // part unread.
        if (core::has_scope(c, kSkillsScope)) {
            auto reply = core::esi_get(*client, fmt::format("/characters/{}/skills", c.character_id));
            if (reply) {
                const Skills s = skills_from(*reply, lookups);
                pilot.command_center_level = s.command_center;
                pilot.colony_limit = s.colonies;
                pilot.customs_level = s.customs;
            } else if (auto last = last_known_skills(c.character_id)) {
                report.scan_warnings.push_back(pi_skills_last_known_note(c.name));
                pilot.command_center_level = last->command_center_level;
                pilot.colony_limit = last->colony_limit;
                pilot.customs_level = last->customs_level;
            } else {
                // With neither fresh nor remembered skills the pilot is dropped altogether, before
                // the colony and asset requests. A failure of those later requests only adds a
                // warning and keeps the pilot.
                report.scan_warnings.push_back(pi_skills_lost_note(c.name));
                continue;
            }
        }
        if (core::has_scope(c, kPlanetsScope)) {
            auto reply = core::esi_get(*client, fmt::format("/characters/{}/planets", c.character_id));
            if (reply) {
                pilot.colonies = colonies_from(*reply);
            } else {
                report.scan_warnings.push_back(fmt::format("{} colonies: {}", c.name, core::esi_error_text(reply.error())));
            }
        }
        if (core::has_scope(c, kAssetsScope)) {
            auto reply = core::esi_get_paged(*client, fmt::format("/characters/{}/assets", c.character_id));
            if (reply) {
                const auto items = read_assets(*reply);
                const LocationSystemFn system_of = [&](int64_t location) -> std::optional<int64_t> {
                    // System and station ids are settled without ESI. Of the rest, only ids above
                    // kLastNamedId are taken for structures, which may cost a request with this
                    // pilot's client.
                    if (is_solar_system(location)) return location;
                    if (is_station(location)) return station_system_id(location);
                    if (location <= core::kLastNamedId) return std::nullopt;
                    return structure_system(*client, location);
                };
                ClimbedAssets climbed = pi_climb_assets(items, lookups.commodity_names, lookups.names_by_id, system_of);
                pilot.assets_by_system = std::move(climbed.by_system);
                for (auto& [system, counts] : climbed.command_centers) {
                    // Keys 0 and -1 are the climb's marks for in space and unplaced. Command
                    // centers in a system outside the plan get no target and are left out, while
                    // assets_by_system keeps goods from every system.
                    CommandCenterCounts* target = system == 0    ? &pilot.command_centers_in_space
                                                  : system == -1 ? &pilot.command_centers_unplaced
                                                  : planned.contains(system) ? &pilot.command_centers_here
                                                                             : nullptr;
                    if (!target) continue;
                    for (auto& [word, n] : counts) (*target)[word] += n;
                }
                // Set only after a successful read, so that a pilot without goods can be told from
                // one whose assets weren't read.
                pilot.assets_read = true;
            } else {
                report.scan_warnings.push_back(fmt::format("{} assets: {}", c.name, core::esi_error_text(reply.error())));
            }
        }
        report.pilots.push_back(std::move(pilot));
    }

    // Level 5 is assumed when there are no pilots. Otherwise the level restarts at 0 and rises to
    // the best pilot's: levels 2 and 4 give 4.
    report.command_center_level = 5;
    if (!report.pilots.empty()) {
        report.command_center_level = 0;
        for (const PiPilot& p : report.pilots)
            report.command_center_level = std::max(report.command_center_level, p.command_center_level);
    }

    pi_status_set(kPiReadingExtractorsText);
    std::map<int64_t, SystemSums> sums;
    // The characters are loaded afresh, so this pass doesn't depend on who made it into
    // report.pilots: a pilot dropped for unreadable skills can still add to the measured yields.
    auto again = core::load_characters();
    const std::vector<core::Character> measured =
        again ? core::list_characters(*again) : std::vector<core::Character>{};
    for (const core::Character& c : measured) {
        if (c.needs_relogin || c.scopes.empty() || !core::has_scope(c, kPlanetsScope)) continue;
        auto client = core::esi_client_for_character(c.character_id);
        if (!client) continue;
        auto list = core::esi_get(*client, fmt::format("/characters/{}/planets", c.character_id));
        if (!list || !list->is_array()) continue;
        // The colony list is requested again because colonies_from doesn't keep the solar system,
        // which is the key of the totals here.
        for (const json::value& colony : list->get_array()) {
            const auto planet = json_member_i64(colony, "planet_id");
            const auto system = json_member_i64(colony, "solar_system_id");
            if (!planet || !system) continue;
            auto detail = core::esi_get(*client, fmt::format("/characters/{}/planets/{}", c.character_id, *planet));
            if (!detail) {
                report.scan_warnings.push_back(
                    fmt::format("{} colony {}: {}", c.name, *planet, core::esi_error_text(detail.error())));
                continue;
            }
            // Indexing creates the system's entry even if the colony has no usable extractor.
            measure_colony(*detail, settings.visit_days, sums[*system]);
        }
    }
    for (const auto& [system, s] : sums) {
        // Drops entries that stayed at zero heads, so neither division below can be by zero.
        if (s.heads <= 0) continue;
        // The yield is a mean per head, but the programme length is a mean per extractor: runs of
        // 2 and 4 days give 3 whatever their head counts.
        report.measured_yields[system] =
            MeasuredYield{s.units / static_cast<double>(s.heads), static_cast<uint32_t>(s.extractors),
                          s.days / static_cast<double>(s.extractors)};
    }

    // Planning comes last because it is handed the report with pilots, command center level and
    // measured yields already in place.
    pi_plan_report(report, settings, db,
                   PlanningStatic{.schematics = schematics, .ids_by_name = lookups.ids_by_name, .systems = systems},
                   planning_services());

    // The time of day comes from the system clock, held at 0 or above, while the length of the
    // scan uses the steady clock, which clock adjustments can't distort.
    const auto wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    report.scanned_at = std::max(0.0, wall);
    report.scan_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

// Passing nothing brings the real services back. A scan already past its planning_services call
// keeps the copy it took.
void set_pi_planning_services_for_tests(std::optional<PlanningServices> services) {
    std::scoped_lock lock(sleep_slot().mu);
    sleep_slot().services = std::move(services);
}

// An empty function brings the real two-second wait back.
void set_pi_scan_sleep_for_tests(std::function<void(std::chrono::milliseconds)> sleep) {
    std::scoped_lock lock(sleep_slot().mu);
    sleep_slot().sleep = std::move(sleep);
}

}  // namespace vantrel::app

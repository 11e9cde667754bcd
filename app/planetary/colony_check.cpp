/*
 * Reads pilots' planetary colonies from ESI and stores when their extractors stop, what each
 * colony runs and what a day's output is worth. refresh_pi_colonies holds the check lock around
 * run_check, which fills a CheckRun pilot by pilot, then merges it into the two stored states and
 * the pi_daily table, in that order. Sets of read pilots and unread colonies tell these steps
 * which older records to keep. The work is started by the pi-sync job or by
 * start_pi_colony_refresh, which lets one background refresh run at a time.
 */
#include "app/planetary/colony_check.hpp"

#include "app/market/sell_speed_reader.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/planetary/hub_prices.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_static.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/sync/finance_sync.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/json_util.hpp"
#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"
#include "domain/planetary/colony_day.hpp"
#include "domain/planetary/colony_rules.hpp"
#include "domain/planetary/customs_tax.hpp"
#include "domain/planetary/pi_chain.hpp"
#include "domain/planetary/planet_rules.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kLogTarget = "vantrel::planetary";
constexpr std::string_view kPlanetsScope = "esi-planets.manage_planets.v1";
constexpr std::string_view kSkillsScope = "esi-skills.read_skills.v1";
constexpr std::string_view kCustomsSkill = "Customs Code Expertise";
constexpr int64_t kTopSkillLevel = 5;

using ColonyId = domain::ColonyId;
using ColonyIds = std::set<ColonyId>;

// What one colony's pins say.
struct ColonyLayout {
    std::vector<int64_t> factories;       // schematic id of each factory pin, in pin order
    std::map<int64_t, uint32_t> heads;    // product -> extractor heads on it
    domain::SupplyByType rates;           // product -> units an hour
    // Counts stopped extractors too.
    uint32_t extractors = 0;
    // True once at least one extractor's expiry lies after the run's instant.
    bool running = false;
};

// Null for a missing member and for one that isn't an array, so callers need a single test.
const json::array* array_member(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    return m ? m->if_array() : nullptr;
}

// An object under this key is what marks a pin as an extractor; a missing or null one means some
// other pin.
const json::value* extractor_details(const json::value& pin) {
    const json::value* d = json_member(pin, "extractor_details");
    return d && d->is_object() ? d : nullptr;
}

double clock_now() { return std::max(0.0, page_now()); }

// Takes seconds since 1970 and gives the UTC day: second 86,400 falls on 2 January 1970.
std::string today_text(double now) {
    return domain::today_utc_date(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(now))));
}

// The statements a run asks of universe.db, prepared once; a statement that
// can't be prepared answers nothing, as a failing query would.
struct StarMap {
    // Declared before the statements so that it is destroyed after them; a statement must not
    // outlive its connection.
    core::DbConn db;
    std::optional<core::Stmt> system_by_name, planet_label, system_row;

    explicit StarMap(core::DbConn conn) : db(std::move(conn)) {
        auto prepare = [&](std::string_view sql) -> std::optional<core::Stmt> {
            auto st = db.prepare(sql);
            return st ? std::optional(std::move(*st)) : std::nullopt;
        };
        system_by_name = prepare("SELECT id FROM systems WHERE name = ?1 COLLATE NOCASE");
        planet_label = prepare(
            "SELECT s.name, p.celestial_index FROM planets p JOIN systems s ON s.id = p.system_id WHERE p.id = ?1");
        system_row = prepare("SELECT name, security FROM systems WHERE id = ?1");
    }

    std::optional<int64_t> system_id(const std::string& name) {
        if (!system_by_name) return std::nullopt;
        // SQLite refuses to bind to a statement that has been stepped and not reset, and these are
        // reused for many lookups.
        system_by_name->reset();
        system_by_name->bind(1, name);
        auto row = system_by_name->step();
        if (!row || !*row) return std::nullopt;
        return system_by_name->int_at(0);
    }

    // Without the statement or a row for planet 42 the name is "Planet 42", so a colony has a
    // label even when the star map lacks it.
    std::string planet_name(int64_t planet_id) {
        if (planet_label) {
            planet_label->reset();
            planet_label->bind(1, planet_id);
            auto row = planet_label->step();
            if (row && *row)
                return domain::planet_name_roman(planet_label->text_at(0).value_or(""),
                                                 planet_label->int_at(1).value_or(0));
        }
        return fmt::format("Planet {}", planet_id);
    }

    // An unknown system gives an empty name and security 0, which value_rows then uses as they
    // are.
    std::pair<std::string, double> system(int64_t system_id) {
        if (!system_row) return {"", 0};
        system_row->reset();
        system_row->bind(1, system_id);
        auto row = system_row->step();
        if (!row || !*row) return {"", 0};
        return {system_row->text_at(0).value_or(""), system_row->real_at(1).value_or(0)};
    }
};

// Everything one run builds up, pilot by pilot.
struct CheckRun {
    StarMap map;
    // Filled first: by_output and by_id are built from it, and it isn't changed afterwards.
    std::vector<domain::PiSchematic> schematics;
    domain::SchematicsById by_id;
    domain::SchematicIndex by_output;
    domain::TierByType tiers;
    PiSettings settings;
    // Set once per run, so all extractors are judged against the same instant, and a check that
    // crosses midnight still writes to the day it began.
    double now = 0;
    std::string now_text;
    // Ids of the systems named in the settings; a name the star map doesn't know adds nothing.
    std::set<int64_t> system_ids;
    int64_t cce_type_id = 0;

    std::vector<std::string> notes;
    // Pilots whose colony list was read, even if one of the colonies then failed. Stored records
    // of anyone else are left alone.
    std::set<int64_t> read_pilots;
    // Colonies whose own layout couldn't be read.
    ColonyIds failed_colonies;
    // The failed colonies plus the same pilot's others in the same system; see read_pilot.
    ColonyIds kept_colonies;
    std::vector<Colony> new_stops;
    std::vector<Actual> new_actuals;
    domain::ColonyDay day;

    explicit CheckRun(core::DbConn db) : map(std::move(db)) {}
    domain::ColonyRecipes recipes() const { return {by_id, by_output, tiers}; }
};

// Keeps the earliest and the latest expiry among the extractors: with stops at 100, 300 and 200,
// first_stop is 100 and last_stop 300. With no usable expiry both stay unset.
Colony restart_stop(const core::Character& pilot, int64_t planet_id, std::string planet, const json::value& layout) {
    Colony c{.character_id = pilot.character_id, .pilot = pilot.name, .planet_id = planet_id,
             .planet = std::move(planet)};
    if (const json::array* pins = array_member(layout, "pins")) {
        for (const json::value& pin : *pins) {
            if (!extractor_details(pin)) continue;
            // Counted before the expiry is looked at, so an extractor without a programme still
            // shows in the count.
            ++c.extractors;
            const auto stop = domain::parse_esi_datetime(json_string_or_empty(pin, "expiry_time"));
            if (!stop || !(*stop > 0)) continue;
            c.first_stop = c.first_stop ? std::min(*c.first_stop, *stop) : *stop;
            c.last_stop = c.last_stop ? std::max(*c.last_stop, *stop) : *stop;
        }
    }
    return c;
}

// One extractor's units an hour over its whole programme, else its undecayed rate.
double extractor_rate(const json::value& pin, const json::value& details) {
    // Must be above 0, since both the cycle count and the fallback rate divide by it; read_layout
    // checks that before calling.
    const int64_t cycle = json_i64_or_zero(details, "cycle_time");
    const int64_t qty = json_i64_or_zero(details, "qty_per_cycle");
    const auto install = domain::parse_esi_datetime(json_string_or_empty(pin, "install_time"));
    const auto expiry = domain::parse_esi_datetime(json_string_or_empty(pin, "expiry_time"));
    int64_t cycles = 0;
    // A day's programme, 86,400 s, in cycles of 1,800 s makes 48 cycles. Missing times or an
    // expiry not after the install leave 0.
    if (install && expiry && *expiry > *install)
        cycles = domain::round_i64((*expiry - *install) / static_cast<double>(cycle));
    const auto q = static_cast<double>(qty), seconds = static_cast<double>(cycle);
    // The fallback scales one cycle to an hour: 1,000 units every 1,800 s give 2,000 an hour.
    return domain::extractor_yield_curve(q, seconds, cycles, 1).value_or(q * 3600 / seconds);
}

ColonyLayout read_layout(const json::value& layout, const std::string& now_text) {
    ColonyLayout out;
    const json::array* pins = array_member(layout, "pins");
    if (!pins) return out;
    for (const json::value& pin : *pins) {
        // One entry per pin, so a schematic run by three factories appears three times;
        // actual_from does the counting.
        if (const int64_t schematic = json_i64_or_zero(pin, "schematic_id"); schematic > 0)
            out.factories.push_back(schematic);
        const json::value* details = extractor_details(pin);
        if (!details) continue;
        // ESI writes its times in one fixed form, so a later time is a larger text.
        const bool running_pin = json_string_or_empty(pin, "expiry_time") > now_text;
        const int64_t product = json_i64_or_zero(*details, "product_type_id");
        if (product > 0) {
            const json::array* heads = array_member(*details, "heads");
            // Heads add up over the extractors on one product, and a product without a heads list
            // still gets its entry, with 0.
            out.heads[product] += static_cast<uint32_t>(heads ? heads->size() : 0);
        }
        ++out.extractors;
        out.running = out.running || running_pin;
        // A stopped extractor stays in the counts above but adds no output.
        if (running_pin && json_i64_or_zero(*details, "cycle_time") > 0)
            out.rates[product] += extractor_rate(pin, *details);
    }
    return out;
}

Actual actual_from(int64_t character_id, int64_t planet_id, const ColonyLayout& layout) {
    Actual a{.character_id = character_id, .planet_id = planet_id, .running = layout.running};
    std::map<int64_t, uint32_t> factories;
    // Factories 7, 5, 5 become the pairs (5, 2) and (7, 1): the map both counts and sorts, so the
    // stored order doesn't depend on pin order.
    for (int64_t id : layout.factories) ++factories[id];
    a.factories.assign(factories.begin(), factories.end());
    a.heads.assign(layout.heads.begin(), layout.heads.end());
    return a;
}

// Three cases: without the skills scope the level is 0, after a failed read it is the last known
// one, and after a good read that lacks the skill it is 0.
uint8_t customs_level(CheckRun& run, const core::Character& pilot, const core::EsiClient& client) {
    if (!core::has_scope(pilot, kSkillsScope)) return 0;
    auto reply = core::esi_get(client, fmt::format("/characters/{}/skills", pilot.character_id));
    if (!reply) {
        const auto last = last_known_skills(pilot.character_id);
        return last ? last->customs_level : 0;
    }
    if (const json::array* skills = array_member(*reply, "skills")) {
        for (const json::value& s : *skills) {
            if (json_i64_or_zero(s, "skill_id") != run.cce_type_id) continue;
            const int64_t level = json_i64_or_zero(s, "trained_skill_level");
            // Clamped before narrowing, because a value outside 0 to 255 would wrap in uint8_t.
            return static_cast<uint8_t>(std::clamp<int64_t>(level, 0, kTopSkillLevel));
        }
    }
    return 0;
}

bool in_check_systems(const CheckRun& run, int64_t system_id) {
    // Tests the names in the settings, not the ids found: an empty list lets every system through,
    // while a list of names that all went unfound lets none through.
    return run.settings.systems.empty() || run.system_ids.contains(system_id);
}

void read_pilot(CheckRun& run, const core::Character& pilot) {
    // Returning before read_pilots is filled is what keeps this pilot's stored colonies; the same
    // goes for the two failures below.
    if (pilot.needs_relogin || !core::has_scope(pilot, kPlanetsScope)) {
        run.notes.push_back(not_read_text(pilot.name));
        return;
    }
    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) {
        run.notes.push_back(fmt::format("{}: {}", pilot.name, core::esi_error_text(client.error())));
        return;
    }
    auto list = core::esi_get(*client, fmt::format("/characters/{}/planets", pilot.character_id));
    if (!list) {
        run.notes.push_back(colonies_unread_note(pilot.name, core::esi_error_text(list.error())));
        return;
    }
    // Entered before the colonies are read, so that a pilot whose list comes back empty loses the
    // records of colonies that are gone.
    run.read_pilots.insert(pilot.character_id);
    const uint8_t level = customs_level(run, pilot, *client);
    const json::array* colonies = list->if_array();
    if (!colonies) return;
    for (const json::value& element : *colonies) {
        const int64_t planet_id = json_i64_or_zero(element, "planet_id");
        const int64_t system_id = json_i64_or_zero(element, "solar_system_id");
        auto layout = core::esi_get(*client, fmt::format("/characters/{}/planets/{}", pilot.character_id, planet_id));
        if (!layout) {
            run.notes.push_back(colony_unread_note(pilot.name));
            run.failed_colonies.insert({pilot.character_id, planet_id});
            // Consumed shares are kept per pilot and system, so one missing colony would distort
            // its neighbours' numbers. If A fails and B is in the same system, both keep their old
            // records, even if B reads well.
            for (const json::value& other : *colonies)
                if (json_i64_or_zero(other, "solar_system_id") == system_id)
                    run.kept_colonies.insert({pilot.character_id, json_i64_or_zero(other, "planet_id")});
            continue;
        }
        // Stops are collected for every colony that was read; the settings' systems limit just the
        // layouts and daily values that follow.
        run.new_stops.push_back(restart_stop(pilot, planet_id, run.map.planet_name(planet_id), *layout));
        if (!in_check_systems(run, system_id)) continue;
        const ColonyLayout colony = read_layout(*layout, run.now_text);
        run.new_actuals.push_back(actual_from(pilot.character_id, planet_id, colony));
        domain::classify_colony(run.day, run.recipes(), {pilot.character_id, planet_id, system_id, level},
                                colony.factories, colony.rates, colony.extractors);
    }
}

// Stored records of pilots not read this run stay, and so do those `keep` names;
// this run's records follow, except where a kept one stands for them.
template <class R>
void merge_records(std::vector<R>& stored, std::vector<R> fresh, const std::set<int64_t>& read_pilots,
                   const ColonyIds& keep) {
    // With pilot 1 read, pilot 2 not, and colony (1, 10) in `keep`, stored (1, 10) and all of
    // pilot 2's records stay, while (1, 11) goes and returns only if it was read again.
    std::erase_if(stored, [&](const R& r) {
        return read_pilots.contains(r.character_id) && !keep.contains({r.character_id, r.planet_id});
    });
    // A kept colony may also have a fresh record, when it was a neighbour that failed. The stored
    // one wins, so no colony gets two records.
    ColonyIds held;
    for (const R& r : stored) held.insert({r.character_id, r.planet_id});
    for (R& r : fresh)
        if (!held.contains({r.character_id, r.planet_id})) stored.push_back(std::move(r));
}

void merge_restart_state(CheckRun& run) {
    // Held over read, merge and save, so that another edit under this lock can't be overwritten
    // with older data.
    std::scoped_lock lock(pi_restart_lock());
    auto state = pi_restart_state_for_edit();
    if (!state) return;   // a database that can't be read must not be saved over
    // Uses failed_colonies, not the wider kept set: a stop time depends on that colony alone, so
    // neighbours of a failed one may be updated.
    merge_records(state->colonies, std::move(run.new_stops), run.read_pilots, run.failed_colonies);
    domain::order_colonies(state->colonies);
    // If no pilot could be read the old time stays, so it still tells the age of the data.
    if (!run.read_pilots.empty()) state->read_at = clock_now();
    pi_restart_state_save(*state);
}

// Uses the wider kept set, because main products come from the daily rows, which depend on the
// whole system. It takes no lock of its own and relies on the one refresh_pi_colonies holds.
void merge_check_state(CheckRun& run) {
    auto state = pi_colony_state_for_edit();
    if (!state) return;
    merge_records(state->colonies, run.new_actuals, run.read_pilots, run.kept_colonies);
    if (!run.read_pilots.empty()) state->read_at = clock_now();
    pi_colony_state_save(*state);
}

// The pointer leads into run.day.daily_rows, so those rows must not be added to or removed before
// write_pi_daily has finished.
struct ValuedRow {
    const domain::DailyRow* row = nullptr;
    double value = 0;
};

std::vector<ValuedRow> value_rows(CheckRun& run) {
    const auto& rows = run.day.daily_rows;
    // Returns before any price is asked for when there is nothing to value.
    if (rows.empty()) return {};
    std::vector<int64_t> products;
    for (const domain::DailyRow& r : rows) products.push_back(r.product_id);
    // unique drops only adjacent repeats, hence the sort; a product made on several planets is
    // then priced once.
    std::ranges::sort(products);
    products.erase(std::unique(products.begin(), products.end()), products.end());

    const auto& hub = market_hub_setting(core::db_path());
    const FuzzworkAggregates aggregates = fetch_fuzzwork_aggregates(hub.station_id, products);
    // Without the aggregates the map is empty and a row has just the history price to go on.
    const HubPrices hub_sell = aggregates.prices ? hub_sell_prices(*aggregates.prices) : HubPrices{};
    // A failed history read only takes that price source away.
    const SellSpeedMap history = hub_sell_speeds(products, [](const std::string&) {}).value_or(SellSpeedMap{});
    const auto [broker, sales_tax] = trader_fees(core::db_path());
    // Both fees are percentages: 1.5 and 4.5 become a fee of 0.06.
    const double fee = (broker + sales_tax) / 100;

    std::vector<ValuedRow> out;
    for (const domain::DailyRow& r : rows) {
        // These colonies keep the rows already stored for today, which write_pi_daily doesn't
        // clear either.
        if (run.kept_colonies.contains({r.character_id, r.planet_id})) continue;
        const auto [name, security] = run.map.system(r.solar_system_id);
        const auto a = hub_sell.find(r.product_id);
        const auto b = history.find(r.product_id);
        // Each price is passed as absent when its source lacks the product, so a missing price is
        // not taken for a price of 0.
        const double price = domain::pi_row_price(a != hub_sell.end() ? std::optional(a->second) : std::nullopt,
                                                  b != history.end() ? std::optional(b->second.vwap) : std::nullopt);
        const auto tier = run.tiers.find(r.product_id);
        const auto planet_tax = run.settings.planet_tax.find(r.planet_id);
        // A tax set for this very planet goes before the rate worked out for its system.
        const double office = planet_tax != run.settings.planet_tax.end()
                                  ? planet_tax->second
                                  : system_rate_row(run.settings, {}, {}, r.solar_system_id, name, security).tax;
        const double rate = domain::customs_tax_rate(office, security, r.customs_level);
        // The share is looked up by pilot, system and product, the factory inputs by pilot and
        // planet. Absent entries are passed as no share and an empty span.
        const auto share = run.day.consumed_share.find({r.character_id, r.solar_system_id, r.product_id});
        const auto inputs = run.day.factory_inputs.find({r.character_id, r.planet_id});
        const double value = domain::daily_row_value(
            price, r.units, fee, tier != run.tiers.end() ? tier->second : 0u, rate,
            share != run.day.consumed_share.end() ? std::optional(share->second) : std::nullopt,
            inputs != run.day.factory_inputs.end() ? std::span<const std::pair<uint8_t, double>>(inputs->second)
                                                   : std::span<const std::pair<uint8_t, double>>{});
        out.push_back({&r, value});
    }
    return out;
}

// Both functions are guarded by the mutex and are copied out under it, then called without it, so
// a hook may itself install another.
struct Hooks {
    std::mutex mu;
    std::function<void(core::DbConn&)> pi_daily;
    PiThreadStart start;
};

Hooks& hooks() {
    // Never destroyed, so a detached thread still running while the process exits can go on using
    // it.
    static Hooks* h = new Hooks;
    return *h;
}

// A failed statement that ended the transaction, or left it where SQLite may
// have (a full disk, an I/O error): nothing after it may land outside it.
bool transaction_lost(core::DbConn& db, const Error& e) {
    // SQLite's extended codes carry the primary code in the low byte: 266, a failed read, gives
    // 10, SQLITE_IOERR.
    const int primary = e.code & 0xff;
    return sqlite3_get_autocommit(db.get()) != 0 || primary == SQLITE_FULL || primary == SQLITE_IOERR ||
           primary == SQLITE_NOMEM || primary == SQLITE_CORRUPT;
}

// Clears today's rows of the pilots read (the kept colonies excepted) and writes
// this run's, all in one transaction: a day is replaced whole or not at all.
void write_pi_daily(CheckRun& run, const std::vector<ValuedRow>& rows) {
    auto db = core::pooled_db(core::db_path());
    if (!db) return;
    const std::string today = today_text(run.now);
    // IMMEDIATE takes the write lock at once, so a busy database fails here, before a row is
    // touched, and not halfway through.
    if (auto begun = (*db)->exec("BEGIN IMMEDIATE"); !begun) {
        core::log_warn(kLogTarget, "pi_daily: {}", begun.error().text);
        return;
    }
    auto give_up = [&](const Error& e) {
        core::log_warn(kLogTarget, "pi_daily not written: {}", e.text);
        // SQLite may have rolled back by itself, and a ROLLBACK with no transaction open would be
        // another error, hence the test.
        if (sqlite3_get_autocommit((*db)->get()) == 0) (void)(*db)->exec("ROLLBACK");
    };
    // The planets are listed first, not deleted by pilot in one go, because kept colonies have to
    // be skipped one by one.
    auto list = (*db)->prepare("SELECT DISTINCT planet_id FROM pi_daily WHERE date = ?1 AND character_id = ?2");
    auto drop = (*db)->prepare("DELETE FROM pi_daily WHERE date = ?1 AND character_id = ?2 AND planet_id = ?3");
    auto insert = (*db)->prepare(
        "INSERT OR REPLACE INTO pi_daily (date, character_id, planet_id, product_id, units, value) VALUES (?1, ?2, ?3, "
        "?4, ?5, ?6)");
    if (!list || !drop || !insert) return give_up(!list ? list.error() : !drop ? drop.error() : insert.error());
    for (int64_t pilot : run.read_pilots) {
        list->reset();
        list->bind(1, today).bind(2, pilot);
        std::vector<int64_t> planets;
        Result<bool> row;
        while ((row = list->step()) && *row) planets.push_back(list->col_int(0));
        // The loop ends on a false value, meaning no more rows, or on an error; only the error has
        // no value and enters here.
        if (!row) {
            if (transaction_lost(**db, row.error())) return give_up(row.error());
            continue;
        }
        for (int64_t planet : planets) {
            if (run.kept_colonies.contains({pilot, planet})) continue;
            drop->reset();
            drop->bind(1, today).bind(2, pilot).bind(3, planet);
            if (auto done = drop->run(); !done && transaction_lost(**db, done.error())) return give_up(done.error());
        }
    }
    std::function<void(core::DbConn&)> hook;
    {
        // The lock covers just the copy. The hook then runs inside the transaction, after the
        // deletes and before the inserts.
        std::scoped_lock lock(hooks().mu);
        hook = hooks().pi_daily;
    }
    if (hook) hook(**db);
    for (const ValuedRow& v : rows) {
        // A row written after the transaction ended would stand alone.
        if (sqlite3_get_autocommit((*db)->get()) != 0) return give_up(fail("the transaction ended early").error());
        insert->reset();
        insert->bind(1, today)
            .bind(2, v.row->character_id)
            .bind(3, v.row->planet_id)
            .bind(4, v.row->product_id)
            .bind(5, v.row->units)
            .bind(6, v.value);
        if (auto done = insert->run(); !done && transaction_lost(**db, done.error())) return give_up(done.error());
    }
    // A COMMIT that fails, for instance on a busy database, can leave the transaction open, and
    // give_up then rolls it back before the pooled connection is let go.
    if (auto committed = (*db)->exec("COMMIT"); !committed) give_up(committed.error());
}

void store_daily_values(CheckRun& run) {
    // The prices are fetched before the transaction begins, so the database's write lock isn't
    // held while waiting for them.
    const std::vector<ValuedRow> rows = value_rows(run);
    write_pi_daily(run, rows);
}

// The early returns come before anything is stored, so a missing star map or recipe table leaves
// the last check's data in place.
std::vector<std::string> run_check() {
    auto universe = core::universe_db_connect();
    if (!universe) return {std::string(kStarMapMissingNote)};
    CheckRun run(std::move(*universe));
    auto schematics = load_pi_schematics(run.map.db);
    if (!schematics) return {std::string(kPiRecipesMissingNote)};
    run.schematics = std::move(*schematics);
    const domain::TypeNames names = read_type_names(run.map.db);
    run.by_output = domain::schematics_by_output(run.schematics);
    run.by_id = domain::schematics_by_id(run.schematics);
    // Needs by_output, so it follows the line that fills it.
    run.tiers = domain::commodity_tiers(domain::raw_resource_ids(names), run.by_output);

    auto store = core::load_characters();
    if (!store) return run.notes;

    run.now = clock_now();
    run.now_text = domain::esi_instant_text(run.now);
    run.settings = pi_settings_load();
    for (const std::string& name : run.settings.systems)
        if (auto id = run.map.system_id(name)) run.system_ids.insert(*id);
    // If the type names lack the skill, the id stays 0.
    if (auto it = names.find(kCustomsSkill); it != names.end()) run.cce_type_id = it->second;

    for (const core::Character& pilot : core::list_characters(*store)) {
        // Stopping between pilots leaves the rest unread, which the merges keep.
        if (shutdown_requested()) break;
        read_pilot(run, pilot);
    }
    merge_restart_state(run);
    // Runs after the last pilot, since it works on the day gathered from all of them and not on a
    // single colony.
    domain::feed_factory_planets(run.day, run.recipes());
    // Completes new_actuals from the daily rows, so it has to come before merge_check_state stores
    // them.
    domain::pick_main_products(std::span<const domain::DailyRow>(run.day.daily_rows),
                               std::span<Actual>(run.new_actuals));
    merge_check_state(run);
    store_daily_values(run);
    return run.notes;
}

std::atomic<bool>& refresh_running() {
    static auto* flag = new std::atomic<bool>(false);
    return *flag;
}

// A start function set by a test goes first; otherwise the body runs on a detached thread. The
// result says whether the body was taken on, and start_pi_colony_refresh relies on it.
PiThreadStart current_start() {
    std::scoped_lock lock(hooks().mu);
    if (hooks().start) return hooks().start;
    return [](std::function<void()> body) { return spawn_detached("PI colony refresh", std::move(body)); };
}

}  // namespace

std::string colonies_unread_note(std::string_view name, std::string_view esi_text) {
    return fmt::format("{} colonies: {}", name, esi_text);
}

std::string colony_unread_note(std::string_view name) {
    return fmt::format("{}: a colony couldn't be read, so it keeps its last numbers.", name);
}

std::vector<std::string> refresh_pi_colonies() {
    // One check at a time, and a pilot's removal waits for it: two checks
    // overlapping would store older data over newer and mix their pi_daily rows.
    std::scoped_lock lock(pi_colony_check_lock());
    // This also runs as the body of a detached thread, where an escaping exception would end the
    // process. After one the caller gets an empty list, the same as from a run without notes.
    try {
        return run_check();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the colony check failed: {}", e.what());
    } catch (...) {
        core::log_error(kLogTarget, "the colony check failed");
    }
    return {};
}

void pi_colony_refresh_worker() { (void)refresh_pi_colonies(); }

Status start_pi_colony_refresh() {
    // Every press during a refresh would read every colony again against ESI's
    // error limit; the running one answers for all of them.
    if (refresh_running().exchange(true)) return ok();
    bool started = false;
    try {
        // The flag passes to the thread: Clear's destructor lowers it however the worker ends, by
        // return or by exception.
        started = current_start()([] {
            struct Clear {
                ~Clear() { refresh_running().store(false); }
            } clear;
            pi_colony_refresh_worker();
        });
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the colony refresh could not start: {}", e.what());
    }
    if (started) return ok();
    // No thread took over the flag, whether the start returned false or threw. Left raised, it
    // would have every later press answered ok with nothing running.
    refresh_running().store(false);
    return fail(std::string(kColonyRefreshNoThreadText));
}

void install_pi_colony_check() {
    // The job doesn't look at the refresh flag; if a pressed refresh is under way, the job waits
    // for the check lock and then runs its own check.
    set_job_work("pi-sync", [] { note_job_problems("pi-sync", refresh_pi_colonies()); });
}

void set_colony_refresh_start_for_tests(PiThreadStart start) {
    std::scoped_lock lock(hooks().mu);
    // An empty function brings back the detached thread, since current_start tests for one.
    hooks().start = std::move(start);
}

void set_pi_daily_hook_for_tests(std::function<void(core::DbConn&)> hook) {
    std::scoped_lock lock(hooks().mu);
    // An empty function switches the hook off.
    hooks().pi_daily = std::move(hook);
}

}  // namespace vantrel::app

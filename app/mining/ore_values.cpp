/*
 * Values each ore by building up to three candidate sales and keeping the one the domain rule
 * picks. reprocess_yield drives the work in phases: settings, pilots and static data first, then a
 * single hub price request, then the arithmetic, then average prices for ores that got no
 * candidate. The static data has to come first because it decides which compressed forms and
 * minerals need a price. A failed read on the way mostly drops a candidate or a pilot instead of
 * ending the run.
 */
#include "app/mining/ore_values.hpp"

#include "app/industry/invention_readers.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/readmodel/prices.hpp"
#include "app/readmodel/shared_readers.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/character_store.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

namespace vantrel::app {

namespace {

using domain::OreBasis;
using domain::OreBasisKind;
using domain::OreValue;

// Skill levels are keyed by skill type id. The implant bonus is in percent and stays 0 when the
// login lacks the implants scope or the request fails.
struct ReprocessPilot {
    std::string name;
    std::unordered_map<int64_t, int32_t> levels;
    double implant = 0;
};

// The material quantities are for one whole portion, not for one unit. compressed_id can be set
// while compress_ok is false, so later steps test the flag and not the id.
struct OreInfo {
    std::vector<std::pair<int64_t, int64_t>> materials;
    std::string group;
    int64_t compressed_id = 0;
    int64_t portion = 0;
    bool compress_ok = false;
};

// Turns a failed prepare into an empty optional, so the caller can go on without what that one
// query would have given.
std::optional<core::Stmt> prepared(core::DbConn& db, std::string_view sql) {
    auto st = db.prepare(sql);
    if (!st) return std::nullopt;
    return std::move(*st);
}

// The largest bonus of the implants plugged in, never below 0.
double implant_bonus(const boost::json::value& implants, core::Stmt* attr) {
    double best = 0;
    if (!attr || !implants.is_array()) return best;
    for (const auto& v : implants.get_array()) {
        auto type_id = json_opt_i64(v);
        if (!type_id) continue;
        // The statement is reused for each implant, and SQLite refuses new bindings on a statement
        // that has been stepped and not reset.
        attr->reset();
        attr->bind(1, *type_id).bind(2, kReprocessImplantAttr);
        auto row = attr->step();
        // The first test catches a failed step, the second a step without a row, which is an
        // implant that lacks this attribute.
        if (!row || !*row) continue;
        if (auto value = attr->real_at(0); value && *value > best) best = *value;
    }
    return best;
}

// A `chosen` of 0 takes all pilots, another value only that one. A pilot whose skills can't be
// read is left out, because rating them at level 0 would understate them, while a failed implant
// request only leaves the bonus at 0. It blocks on up to two requests per pilot.
std::vector<ReprocessPilot> reprocess_pilots(int64_t chosen, core::Stmt* attr) {
    std::vector<ReprocessPilot> out;
    auto store = core::load_characters();
    if (!store) return out;
    for (const auto& c : core::list_characters(*store)) {
        if (c.needs_relogin || (chosen != 0 && c.character_id != chosen)) continue;
        // ESI refuses the skills of a login without the scope; asking anyway would
        // only spend the shared error allowance.
        if (!core::has_scope(c, kSkillsScope)) continue;
        auto client = core::esi_client_for_character(c.character_id);
        if (!client) continue;
        auto skills = core::esi_get(*client, fmt::format("/characters/{}/skills", c.character_id));
        if (!skills) continue;
        ReprocessPilot pilot{c.name, {}, 0};
        if (const auto* list = json_member(*skills, "skills"); list && list->is_array())
            pilot.levels = skill_levels_by_id(
                std::span<const boost::json::value>(list->get_array().data(), list->get_array().size()));
        if (core::has_scope(c, kImplantsScope))
            if (auto implants = core::esi_get(*client, fmt::format("/characters/{}/implants", c.character_id)))
                pilot.implant = implant_bonus(*implants, attr);
        out.push_back(std::move(pilot));
    }
    return out;
}

// Goes from skill name to type id and from id to level. A miss at either step counts as level 0,
// so an untrained skill and one unknown to the static data are treated alike.
int32_t level_of(const ReprocessPilot& pilot, const std::unordered_map<std::string, int64_t>& skill_ids,
                 std::string_view skill) {
    auto id = skill_ids.find(std::string(skill));
    if (id == skill_ids.end()) return 0;
    auto level = pilot.levels.find(id->second);
    return level == pilot.levels.end() ? 0 : level->second;
}

// The aggregate's buy percentile, when it and the buy order count are above 0.
std::optional<double> usable_price(const AggregateMap* prices, int64_t type_id) {
    if (!prices) return std::nullopt;
    auto it = prices->find(type_id);
    if (it == prices->end()) return std::nullopt;
    // A missing figure reads as 0 and then fails the test below, just as a real 0 does.
    const double figure = aggregate_figure(it->second, "/buy/percentile").value_or(0);
    const double orders = aggregate_figure(it->second, "/buy/orderCount").value_or(0);
    if (figure > 0 && orders > 0) return figure;
    return std::nullopt;
}

}  // namespace

domain::OreValueSettings ore_value_settings_load() {
    domain::OreValueSettings s;
    const boost::json::value stored = settings_get(kOreValueSettingKey);
    if (!stored.is_object()) return s;
    // Writes to `out` only when the member is a string, so the default already in the struct
    // survives otherwise.
    auto text = [&](std::string_view key, std::string& out) {
        if (const auto* v = json_member(stored, key); v && v->is_string()) out = std::string(v->as_string());
    };
    text("refinery", s.refinery);
    text("rig", s.rig);
    text("space", s.space);
    if (const auto* v = json_member(stored, "tax_pct"))
        if (auto n = json_opt_f64(*v)) s.tax_pct = *n;
    // A pilot member that is no whole number becomes 0, which reprocess_pilots takes as all
    // pilots.
    if (const auto* v = json_member(stored, "pilot"))
        s.pilot = json_opt_i64(*v).value_or(0);
    if (const auto* v = json_member(stored, "compress"); v && v->is_bool()) s.compress = v->as_bool();
    return s;
}

// The fixed material order matters beyond display: it lets reprocess_yield compare two lists with
// == to tell whether two types give the same minerals.
std::vector<std::pair<int64_t, int64_t>> reprocess_materials(core::Stmt& statement, int64_t type_id) {
    statement.reset();
    statement.bind(1, type_id);
    auto rows = collect_id_qty_rows(statement);
    if (!rows) return {};
    return std::move(*rows);
}

std::unordered_map<int64_t, OreValue> reprocess_yield(std::span<const int64_t> type_ids, double sales_tax_pct) {
    std::unordered_map<int64_t, OreValue> out;
    if (type_ids.empty()) return out;
    const auto settings = ore_value_settings_load();
    const auto bonus = domain::refinery_yield_bonus(settings.refinery, settings.rig, settings.space, settings.tax_pct);

    std::vector<ReprocessPilot> pilots;
    std::unordered_map<std::string, int64_t> skill_ids;
    std::unordered_map<int64_t, OreInfo> ores;
    // Without the static database `ores` stays empty, and ores can still be valued from their raw
    // hub price or the average.
    if (auto db = core::universe_db_connect()) {
        auto attr = prepared(*db, "SELECT value FROM type_attrs WHERE type_id = ?1 AND attr_id = ?2");
        // Without a refinery bonus there is no reprocessing candidate, so the slow requests for
        // pilots are skipped.
        if (bonus) pilots = reprocess_pilots(settings.pilot, attr ? &*attr : nullptr);
        if (auto names = prepared(*db, "SELECT name, id FROM type_info WHERE category_id = 16"))
            skill_ids = skill_ids_by_name(*names);
        auto ore_row = prepared(*db, "SELECT name, group_name, portion FROM type_info WHERE id = ?1");
        auto materials = prepared(*db, "SELECT material_id, qty FROM reprocess WHERE type_id = ?1 ORDER BY material_id");
        auto compressed = prepared(*db, "SELECT id FROM type_info WHERE name = ?1 AND portion = ?2 AND market = 1");
        for (int64_t id : type_ids) {
            // An id that is repeated in the input is looked up only once.
            if (!ore_row || ores.contains(id)) continue;
            ore_row->reset();
            ore_row->bind(1, id);
            auto row = ore_row->step();
            if (!row || !*row) continue;
            auto name = ore_row->text_at(0), group = ore_row->text_at(1);
            auto portion = ore_row->int_at(2);
            if (!name || !group || !portion) continue;
            OreInfo info;
            info.group = *group;
            info.portion = *portion;
            if (materials) info.materials = reprocess_materials(*materials, id);
            if (compressed) {
                compressed->reset();
                compressed->bind(1, "Compressed " + *name).bind(2, *portion);
                if (auto found = compressed->step(); found && *found)
                    if (auto cid = compressed->int_at(0)) {
                        info.compressed_id = *cid;
                        // The compressed price is later used unscaled as the worth of one raw
                        // unit. That holds only if both forms give the same minerals for the same
                        // portion, so the portion is matched in the query and the materials here.
                        info.compress_ok = materials && reprocess_materials(*materials, *cid) == info.materials;
                    }
            }
            ores.emplace(id, std::move(info));
        }
    }

    // One request prices the ores, their compressed forms and every mineral.
    std::vector<int64_t> wanted(type_ids.begin(), type_ids.end());
    for (const auto& [id, info] : ores) {
        if (info.compress_ok) wanted.push_back(info.compressed_id);
        for (const auto& [material, qty] : info.materials) wanted.push_back(material);
    }
    // std::unique removes only neighbouring duplicates, so the list is sorted first: 5, 3, 5
    // becomes 3, 5.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const auto& hub = market_hub_setting(core::db_path());
    const FuzzworkAggregates aggregates = fetch_fuzzwork_aggregates(hub.station_id, wanted);
    // When no prices came, the pointer is null and usable_price finds nothing, so the raw and
    // compressed candidates drop out and minerals count as 0.
    const AggregateMap* prices = aggregates.prices ? &*aggregates.prices : nullptr;

    std::vector<int64_t> unvalued;
    for (int64_t id : type_ids) {
        if (out.contains(id)) continue;
        // The slots are raw, compressed and reprocessed, in that order. An empty slot means that
        // this way of selling is not available for the ore.
        std::optional<OreValue> candidates[3];
        if (auto raw = usable_price(prices, id)) candidates[0] = OreValue{{OreBasisKind::Raw, 0, {}}, *raw};
        auto info = ores.find(id);
        if (settings.compress && info != ores.end() && info->second.compress_ok)
            if (auto p = usable_price(prices, info->second.compressed_id))
                candidates[1] = OreValue{{OreBasisKind::Compressed, 0, {}}, *p};
        if (bonus && info != ores.end() && !info->second.materials.empty() && !pilots.empty()) {
            const auto skill = domain::ore_processing_skill(info->second.group);
            std::vector<double> yields;
            yields.reserve(pilots.size());
            for (const auto& p : pilots)
                yields.push_back(domain::reprocess_efficiency(
                    bonus->base_yield, level_of(p, skill_ids, "Reprocessing"),
                    level_of(p, skill_ids, "Reprocessing Efficiency"), skill ? level_of(p, skill_ids, *skill) : 0,
                    p.implant));
            // The test above ensures there is at least one pilot, which the dereference relies on.
            // Yields were added in pilot order, so the same index picks the pilot's name below.
            const size_t best = *domain::best_reprocess_pilot(yields);
            // A mineral without a usable price adds 0, so the ore is still valued by its other
            // minerals.
            double worth = 0;
            for (const auto& [material, qty] : info->second.materials)
                worth += static_cast<double>(qty) * usable_price(prices, material).value_or(0);
            // Scales a portion's mineral worth down to one unit after the refinery's cut. With
            // minerals worth 1,000,000, a portion of 100, a tax of 0.05 and a yield of 0.7, one
            // unit is worth 0.95 * 1,000,000 / 100 * 0.7 = 6,650. The max keeps a portion of 0
            // from dividing by zero.
            const double value = (1 - bonus->tax) * worth /
                                 static_cast<double>(std::max<int64_t>(info->second.portion, 1)) * yields[best];
            candidates[2] = OreValue{{OreBasisKind::Reprocessed, yields[best], pilots[best].name}, value};
        }
        if (auto best = domain::best_ore_basis(candidates))
            out.emplace(id, std::move(*best));
        else
            unvalued.push_back(id);
    }
    if (!unvalued.empty()) {
        std::unordered_map<int64_t, double> averages;
        (void)market_prices_load(unvalued, averages);
        // `unvalued` can hold a repeated id twice; try_emplace keeps the first entry. Ores without
        // an average stay absent from the result.
        for (int64_t id : unvalued)
            if (auto it = averages.find(id); it != averages.end())
                out.try_emplace(id, OreValue{{OreBasisKind::Average, 0, {}}, it->second});
    }
    // The rate is a percentage: at 8 the factor is 0.92, and a value of 250 becomes 230. It is
    // applied after the choice of basis, so it scales the candidates alike and can't change which
    // one wins.
    const double keep = 1 - sales_tax_pct / 100;
    for (auto& [id, v] : out) v.value *= keep;
    return out;
}

}  // namespace vantrel::app

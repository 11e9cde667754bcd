/*
 * Works out what inventing each traded product costs, from the static SQLite data, the sales
 * history and hub prices. cost_invention takes its inputs from the last industry scan and passes
 * them to cost_invention_with, which does all database reads first, closes the transaction, and
 * only then asks the hubs. The domain code does the arithmetic, and this code gathers its inputs
 * and wraps the result in a report. Missing side data mostly leaves a gap or a fallback, while
 * missing activities or a shutdown end the run with an error.
 */
#include "app/industry/invention_cost.hpp"

#include "app/industry/invention_readers.hpp"
#include "app/industry/scan_readers.hpp"
#include "app/industry/industry_scan.hpp"
#include "app/market/market_history.hpp"
#include "app/planetary/hub_prices.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/sde/sde_lookups.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

namespace json = boost::json;

std::vector<domain::MaterialLine> material_lines(const std::vector<std::pair<int64_t, int64_t>>& rows) {
    std::vector<domain::MaterialLine> out;
    out.reserve(rows.size());
    for (const auto& [id, qty] : rows) out.push_back(domain::MaterialLine{id, qty});
    return out;
}

// The level is clamped before it is narrowed, so a value outside 32 bits becomes the nearest limit
// instead of wrapping to an unrelated number.
std::vector<domain::RequiredSkill> skill_lines(const std::vector<std::pair<int64_t, int64_t>>& rows) {
    std::vector<domain::RequiredSkill> out;
    out.reserve(rows.size());
    for (const auto& [id, level] : rows)
        out.push_back(domain::RequiredSkill{id, static_cast<int32_t>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX))});
    return out;
}

// Returns a reference to avoid copying, so a missing owner needs an empty list that outlives the
// call, hence the static one.
const std::vector<std::pair<int64_t, int64_t>>& group_of(const IdQtyGroups& groups, int64_t owner) {
    static const std::vector<std::pair<int64_t, int64_t>> kNone;
    auto it = groups.find(owner);
    return it == groups.end() ? kNone : it->second;
}

// A whole-table read that fails leaves every activity without that list.
IdQtyGroups read_groups(core::DbConn& db, std::string_view sql) {
    auto st = db.prepare(sql);
    if (!st) return {};
    auto groups = collect_grouped_id_qty_rows(*st);
    return groups ? std::move(*groups) : IdQtyGroups{};
}

Result<std::vector<InvActivityRow>> read_activities(core::DbConn& db) {
    auto st = db.prepare(kInvActivitySql);
    // SQLite treats an unbound parameter as NULL, so a query that expected one would run and
    // quietly give wrong rows. Such a statement is refused up front.
    if (!st || sqlite3_bind_parameter_count(st->get()) != 0) return fail(std::string(kNoInventionDataText));
    auto rows = collect_inv_activity_rows(*st);
    if (!rows) return fail(std::string(kNoInventionDataText));
    return std::move(*rows);
}

// Step by step as the activities come back; a failed read of one activity drops it.
Result<std::vector<domain::InventionCandidate>> read_candidates(core::DbConn& db) {
    const auto activities = TRY(read_activities(db));
    // Both tables are read once and looked up by blueprint in the loop, which spares two queries
    // per activity.
    const IdQtyGroups inputs = read_groups(db, kInvMaterialsSql);
    const IdQtyGroups skills = read_groups(db, kInvSkillsSql);
    // Prepared once and reused for each activity. Only the product statement is essential: without
    // it the result is an empty list, not an error, while without the other two the candidates
    // merely lack the relic mark or the materials.
    auto product_st = db.prepare(kBpProductSql);
    auto category_st = db.prepare(kCategoryNameSql);
    auto materials_st = db.prepare(kBpMaterialsSql);
    if (!product_st) return std::vector<domain::InventionCandidate>{};

    std::vector<domain::InventionCandidate> out;
    out.reserve(activities.size());
    for (const InvActivityRow& a : activities) {
        // Checked on each pass so that closing the program doesn't wait for the whole list.
        if (shutdown_requested()) return fail(std::string(kInventionCutShortText));
        // Two blueprints are in play: product_bp, the invented one, gives the product and its
        // build materials, while bp_id, the source, gives the category, the invention inputs and
        // the skills.
        auto product = query_bp_product(*product_st, a.product_bp);
        if (!product || !*product) continue;
        domain::InventionCandidate c;
        if (category_st)
            if (auto category = query_type_category_name(*category_st, a.bp_id); category && *category)
                c.relic = **category == domain::kRelicCategory;
        c.inputs = material_lines(group_of(inputs, a.bp_id));
        c.skills = skill_lines(group_of(skills, a.bp_id));
        if (materials_st) {
            // SQLite refuses a new binding on a statement that was stepped and not reset, so the
            // reset comes first.
            materials_st->reset();
            materials_st->bind(1, a.product_bp);
            if (auto rows = collect_id_qty_rows(*materials_st)) c.materials = material_lines(*rows);
        }
        c.tech = domain::invention_tech_label((*product)->meta_group);
        c.bp_id = a.bp_id;
        c.product_id = (*product)->product_id;
        c.product_qty = (*product)->quantity;
        c.base_runs = a.runs;
        c.probability = a.probability;
        out.push_back(std::move(c));
    }
    return out;
}

// Decryptor name -> its type id, the lowest id where a name repeats.
std::vector<std::pair<std::string_view, int64_t>> decryptor_ids(core::DbConn& db) {
    // The views point at the names in domain::kDecryptors. The row's own text is only compared,
    // since it doesn't outlast the next step.
    std::vector<std::pair<std::string_view, int64_t>> out;
    std::string sql = "SELECT id, name FROM type_info WHERE name IN (";
    // SQL parameters count from 1, so three names give "?1, ?2, ?3", and the binding below uses
    // the same i + 1.
    for (size_t i = 0; i < domain::kDecryptors.size(); ++i) sql += fmt::format("{}?{}", i ? ", " : "", i + 1);
    sql += ") ORDER BY id";
    auto st = db.prepare(sql);
    if (!st) return out;
    for (size_t i = 0; i < domain::kDecryptors.size(); ++i)
        st->bind(static_cast<int>(i + 1), domain::kDecryptors[i].name);
    for (;;) {
        auto more = st->step();
        // A read error ends the loop like the last row does, and the names found so far are kept.
        if (!more || !*more) break;
        auto id = st->int_at(0);
        auto name = st->text_at(1);
        if (!id || !name) continue;
        // Rows arrive by rising id and a name already listed is passed over, which is what makes
        // the lowest id win.
        for (const auto& d : domain::kDecryptors)
            if (d.name == *name && std::ranges::find(out, d.name, &std::pair<std::string_view, int64_t>::first) == out.end())
                out.emplace_back(d.name, *id);
    }
    return out;
}

// Names of the products and skills the costing shows or splits by.
domain::TypeNameMap candidate_names(core::DbConn& db, std::span<const domain::InventionCandidate> candidates) {
    std::vector<int64_t> ids;
    for (const auto& c : candidates) {
        ids.push_back(c.product_id);
        for (const auto& s : c.skills) ids.push_back(s.skill_id);
    }
    // std::unique removes only neighbouring duplicates, so the ids have to be sorted first.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return core::type_name_lookup(ids, db);
}

// The materials hub's price wins, and the sell hub only fills gaps. If the first hub prices item 1
// but not item 2, the second is asked for item 2 alone. An item neither hub sells stays absent
// from the map.
HubPrices input_prices(const InventionInputs& in, std::span<const int64_t> ids) {
    HubPrices prices = hub_sell_prices(in.materials_hub, ids);
    if (in.sell_hub.station_id == in.materials_hub) return prices;
    std::vector<int64_t> missing;
    for (int64_t id : ids)
        if (!prices.contains(id)) missing.push_back(id);
    if (missing.empty()) return prices;
    for (auto& [id, price] : hub_sell_prices(in.sell_hub.station_id, missing)) prices.try_emplace(id, price);
    return prices;
}

// Without a usable reply the map is empty and the costing carries on.
domain::PriceMap adjusted_prices() {
    auto reply = esi_get_cached_ttl(kAdjustedPricesKey, kIndustryListSeconds, "/markets/prices");
    if (!reply || !reply->is_array()) return {};
    return collect_adjusted_prices(*reply);
}

// Falls back to the scan's manufacturing index when the list can't be had or doesn't name the home
// system.
double invention_cost_index(const InventionInputs& in) {
    auto reply = esi_get_cached_ttl(kIndustrySystemsKey, kIndustryListSeconds, "/industry/systems");
    if (!reply) return in.cost_index;
    const auto indices = manufacturing_cost_indices(*reply, kInventionActivity);
    auto it = indices.find(in.home_system);
    return it == indices.end() ? in.cost_index : it->second;
}

}  // namespace

Result<domain::InventionReport> cost_invention() {
    // The inputs come from an industry scan, so before there is one the caller gets a text asking
    // for it.
    auto inputs = invention_inputs();
    if (!inputs) return fail(std::string(kRunIndustryScanFirstText));
    return cost_invention_with(*inputs);
}

Result<domain::InventionReport> cost_invention_with(const InventionInputs& in) {
    auto db = TRY(core::universe_db_connect());
    // One read transaction for the thousands of small reads: outside one, every
    // statement takes and drops the file's lock itself. It ends before any hub is asked.
    const bool in_transaction = db.exec("BEGIN").has_value();
    // COMMIT is an error in SQLite when no transaction is open, so it is sent only if BEGIN
    // succeeded. If BEGIN failed, the reads still work, each on its own.
    auto end_transaction = [&] {
        if (in_transaction) (void)db.exec("COMMIT");
    };
    auto all = read_candidates(db);
    if (!all) {
        // This early return needs its own call, because nothing ends the transaction automatically
        // on leaving the function's scope.
        end_transaction();
        return std::unexpected(std::move(all.error()));
    }

    domain::InventionPrices prices;
    prices.sales = history_map_from_rows(ttl_cache_prefix_get(in.sell_hub));
    const auto traded = domain::traded_candidates(std::move(*all), prices.sales);
    // Names and decryptor ids still need the database, so they are read before the transaction
    // ends.
    const domain::TypeNameMap names = candidate_names(db, traded);
    const auto decryptors = decryptor_ids(db);
    end_transaction();
    std::vector<int64_t> decryptor_type_ids;
    for (const auto& [name, id] : decryptors) decryptor_type_ids.push_back(id);
    // The decryptors' type ids go in with the materials, so one price lookup covers both.
    const auto ids = domain::collect_material_ids(traded, decryptor_type_ids);
    prices.inputs = input_prices(in, ids);

    std::vector<int64_t> products;
    for (const auto& c : traded) products.push_back(c.product_id);
    std::ranges::sort(products);
    products.erase(std::unique(products.begin(), products.end()), products.end());
    // Finished products are priced at the sell hub, unlike the inputs, which start from the
    // materials hub.
    prices.asks = hub_sell_prices(in.sell_hub.station_id, products);
    // A decryptor without a price stays in the list at 0.0 instead of being dropped.
    for (const auto& [name, id] : decryptors) {
        auto it = prices.inputs.find(id);
        prices.decryptors.emplace_back(std::string(name), it == prices.inputs.end() ? 0.0 : it->second);
    }
    prices.adjusted = adjusted_prices();
    // Checked once the price reads are over, so that prices gathered during a shutdown don't
    // become a report.
    if (shutdown_requested()) return fail(std::string(kInventionCutShortText));

    const domain::InventionTerms terms{
        .material_factor = in.structure.material,
        .job_cost_factor = in.structure.cost,
        .manufacturing_cost_index = in.cost_index,
        .invention_cost_index = invention_cost_index(in),
        .facility_tax = in.facility_tax,
        .sell_fee = in.fee_rate,
        .share = in.share,
    };
    std::vector<domain::Inventor> pilots;
    pilots.reserve(in.pilots.size());
    // Each inventor points at the pilot's skill map inside the inputs. The loop must take pilots
    // by reference, since a copy would be gone after its pass and leave the pointer dangling.
    for (const auto& p : in.pilots) pilots.push_back(domain::Inventor{p.name, &p.skills});

    auto tally = domain::cost_invention_candidates(traded, pilots, names, prices, terms);
    domain::InventionReport report;
    report.rows = std::move(tally.rows);
    report.counts = tally.counts;
    report.trade_hub = std::string(in.sell_hub.name);
    report.materials_hub = std::string(domain::trade_hub_by_station(in.materials_hub).name);
    report.costed_at = core::esi_now();
    return report;
}

}  // namespace vantrel::app

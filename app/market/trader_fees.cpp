/*
 * Finds the broker fee and sales tax by going from cheap sources to costly ones: the typed
 * setting, the hub's cache entry, live ESI requests for the trader's skills and standings, and at
 * last fixed figures. The two percentages are filled in separately, so a typed one can stand
 * beside one worked out from skills. What the live requests yield goes back into the cache, and so
 * does the finding that no skills could be read, which spares the next pages the same requests.
 */
#include "app/market/trader_fees.hpp"

#include "app/market/trade_hub_choice.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/character_store.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <unordered_map>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// A figure counts only as a JSON number; any other member is untyped.
std::optional<double> typed_figure(const json::value& setting, std::string_view key) {
    const json::value* member = json_member(setting, key);
    return member ? json_opt_f64(*member) : std::nullopt;
}

// Path equality part by part, where "." inside a path and a trailing separator
// are no parts: "data/./vantrel.db" and "data//vantrel.db" are
// "data/vantrel.db", while ".." stays a part (it may cross a link).
bool same_path_parts(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto parts = [](const std::filesystem::path& p) {
        std::vector<std::filesystem::path> out;
        // A "." that comes first is kept, so "./data" and "data" count as different. The
        // comparison works on the text of the paths and doesn't look at the disk.
        for (const auto& part : p)
            if (!(part.empty() || (part == "." && !out.empty()))) out.push_back(part);
        return out;
    };
    return parts(a) == parts(b);
}

// One entry per hub station. The figures and the "no skills" mark share this key, so writing one
// replaces the other.
std::string fee_cache_key(const TradeHub& hub) { return fmt::format("trader_fees:{}", hub.station_id); }

// A pilot with the role "trader" wins even when the main pilot comes earlier in the list. The
// result points into the given vector, which must outlive it. The flag is set but not cleared
// here, so the caller starts it at false.
const core::Character* choose_trader(const std::vector<core::Character>& pilots, bool& is_main_stand_in) {
    for (const core::Character& c : pilots)
        if (c.role == "trader") return &c;
    for (const core::Character& c : pilots)
        if (c.main) {
            is_main_stand_in = true;
            return &c;
        }
    return nullptr;
}

// Skill name -> its id, for the names ESI's lookup gives back exactly.
std::unordered_map<std::string_view, int64_t> resolve_skill_ids(const core::EsiClient& client) {
    json::array names;
    for (std::string_view name : domain::kTradeSkillNames) names.emplace_back(name);
    std::unordered_map<std::string_view, int64_t> ids;
    auto reply = core::esi_post_json(client, "/universe/ids", names);
    // A failed lookup gives an empty map, which fees_for_trader takes to mean that the fees don't
    // rest on skills.
    if (!reply || !*reply) return ids;
    const json::value* types = json_member(**reply, "inventory_types");
    if (!types || !types->is_array()) return ids;
    for (const json::value& e : types->get_array()) {
        const json::value* name = json_member(e, "name");
        if (!name || !name->is_string()) continue;
        // The map's key is the view from the constant list, not the text in the reply, because the
        // reply is gone once this function returns.
        for (std::string_view skill : domain::kTradeSkillNames)
            if (name->get_string() == skill) ids.insert_or_assign(skill, json_i64_or_zero(e, "id"));
    }
    return ids;
}

// skill id -> trained level; a level missing or not an integer is 0.
std::unordered_map<int64_t, int32_t> trained_levels(const json::value& skills_reply) {
    std::unordered_map<int64_t, int32_t> levels;
    const json::value* skills = json_member(skills_reply, "skills");
    if (!skills || !skills->is_array()) return levels;
    for (const json::value& e : skills->get_array())
        // ESI's levels are 0 to 5: a wild one keeps its low 32 bits.
        levels.insert_or_assign(json_i64_or_zero(e, "skill_id"),
                                static_cast<int32_t>(json_i64_or_zero(e, "trained_skill_level")));
    return levels;
}

// Maps each from_id to its standing, with 0 for a missing one. A reply that isn't an array gives
// no standings at all.
domain::Standings standings_of(const json::value& reply) {
    domain::Standings out;
    if (!reply.is_array()) return out;
    for (const json::value& e : reply.get_array())
        out.insert_or_assign(json_i64_or_zero(e, "from_id"), json_f64_or(e, "standing", 0.0));
    return out;
}

}  // namespace

std::string main_pilot_fees_note(std::string_view pilot_name) {
    return fmt::format("No trader set: fees follow {}'s skills.", pilot_name);
}

TraderFeeReport fees_for_trader(const TradeHub& hub) {
    TraderFeeReport report;
    // Set before anything can go wrong, so the early returns below carry usable untrained fees and
    // from_skills stays false.
    report.fees = domain::fees_from_skills({}, {}, hub);

    auto store = core::load_characters();
    if (!store) {
        report.notes = {std::string(kNoCharacterFileNote)};
        return report;
    }
    // Must stay alive to the end of the function, as trader points into it.
    const std::vector<core::Character> pilots = core::list_characters(*store);
    bool main_stand_in = false;
    const core::Character* trader = choose_trader(pilots, main_stand_in);
    if (!trader) {
        report.notes = {std::string(kNoTraderNote)};
        return report;
    }
    report.trader_name = trader->name;
    if (main_stand_in) report.notes.push_back(main_pilot_fees_note(trader->name));
    // Replaces the notes instead of adding to them, so the one about the main pilot is dropped,
    // while the trader's name stays in the report.
    auto untrained = [&] {
        report.notes = {std::string(kNoTradeSkillsNote)};
        return report;
    };

    auto client = core::esi_client_for_character(trader->character_id);
    if (!client) return untrained();
    auto skills = core::esi_get(*client, fmt::format("/characters/{}/skills", trader->character_id));
    auto standings = core::esi_get(*client, fmt::format("/characters/{}/standings", trader->character_id));
    // Skills are required, standings are not: when just the standings fail, the fees are worked
    // out as if the pilot had none.
    if (!skills) return untrained();

    const auto ids = resolve_skill_ids(*client);
    const auto levels = trained_levels(*skills);
    domain::SkillLevels by_name;
    // Goes through the resolved names, not the pilot's skills, so a trade skill the pilot hasn't
    // trained is entered at level 0.
    for (const auto& [name, id] : ids) {
        auto it = levels.find(id);
        by_name.insert_or_assign(std::string(name), it == levels.end() ? 0 : it->second);
    }
    report.fees = domain::fees_from_skills(by_name, standings ? standings_of(*standings) : domain::Standings{}, hub);
    // If the name lookup gave nothing, the skills couldn't be matched. The false flag then keeps
    // these figures from being cached as the trader's own.
    report.from_skills = !ids.empty();
    return report;
}

void skill_fees_cache_put(const TradeHub& hub, double broker_pct, double sales_tax_pct, bool from_skills) {
    const core::StaticCache cache = core::open_static_cache();
    // The stored null tells "tried, nothing found" from "no entry". Without it each page would ask
    // ESI again for a pilot whose skills can't be read.
    if (!from_skills) {
        (void)core::ttl_put(cache, fee_cache_key(hub), nullptr, kNoSkillFeesLifetime);
        return;
    }
    json::object figures;
    figures["broker_pct"] = broker_pct;
    figures["sales_tax_pct"] = sales_tax_pct;
    (void)core::ttl_put(cache, fee_cache_key(hub), figures, kSkillFeesLifetime);
}

std::optional<TradingFees> skill_fees_cached(const TradeHub& hub) {
    const core::StaticCache cache = core::open_static_cache();
    // When the cache yields no entry, for whatever reason, the live requests below are made.
    if (auto entry = core::ttl_get(cache, fee_cache_key(hub)); entry && *entry) {
        // Whatever the entry holds is the answer until it expires.
        auto broker = typed_figure(**entry, "broker_pct");
        auto tax = typed_figure(**entry, "sales_tax_pct");
        // Both figures are needed: an entry with one of them, or the null mark, gives nothing and
        // starts no new request.
        if (broker && tax) return TradingFees{*broker, *tax, 0, 0};
        return std::nullopt;
    }
    TraderFeeReport report = fees_for_trader(hub);
    // Stored before the flag is tested, so that a failure is remembered too.
    skill_fees_cache_put(hub, report.fees.broker_pct, report.fees.sales_tax_pct, report.from_skills);
    if (!report.from_skills) return std::nullopt;
    return report.fees;
}

std::pair<double, double> trader_fees(const std::filesystem::path& db_file) {
    std::optional<double> broker, tax;
    // A setting that can't be read is treated like one that was never typed.
    if (auto setting = core::setting_get(db_file, "trader_fees"); setting && *setting) {
        broker = typed_figure(**setting, "broker_pct");
        tax = typed_figure(**setting, "sales_tax_pct");
    }
    // With both figures typed, neither the cache nor ESI is touched.
    if (broker && tax) return {*broker, *tax};
    // The pilots and the fee cache belong to the program's own database; for any
    // other the untyped figures are the fall-back ones.
    if (!same_path_parts(db_file, core::db_path())) return {broker.value_or(kFallbackBrokerPct), tax.value_or(kFallbackSalesTaxPct)};
    // A typed figure goes before the skilled one: a typed broker fee of 2 with skill figures of
    // 1.8 and 4.5 gives 2 and 4.5.
    if (auto skilled = skill_fees_cached(market_hub_setting(db_file)))
        return {broker.value_or(skilled->broker_pct), tax.value_or(skilled->sales_tax_pct)};
    // Reached when no skill figures could be had. The same typed broker fee of 2 now gives 2 and
    // 3.375.
    return {broker.value_or(kFallbackBrokerPct), tax.value_or(kFallbackSalesTaxPct)};
}

}  // namespace vantrel::app

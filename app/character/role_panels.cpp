/*
 * Compares a pilot's trained skills with fixed requirements and turns the result into HTML panels.
 * Trade skills are matched by name, from the local market types if they know every name and
 * otherwise through one ESI lookup. A mission hull goes from name to type id, from there to its
 * cached type record and the skills listed in it, and the levels that fall short are named in its
 * row. A hull that can't be looked up still gets a row, with a text that says so.
 */
#include "app/character/role_panels.hpp"

#include "app/pagekit/format.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/readmodel/market_types.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/planetary/pi_numbers.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// A skill missing from the map counts as level 0, so it fails a requirement of 1 or more.
int32_t level_of(const TrainedSkills& skills, int64_t skill_id) {
    auto it = skills.find(skill_id);
    return it == skills.end() ? 0 : it->second;
}

// Held to the 32-bit range before it is cut to a whole number: a record's
// level of 1e12 must not wrap round to some small or negative figure.
int32_t clamped_level(double v) {
    // NaN has to go first: it compares false with both bounds, so the clamp wouldn't catch it, and
    // casting it to an integer is undefined. Otherwise 2.9 gives 2 and 1e12 gives 2147483647.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(std::clamp(v, lo, hi)));
}

// The three parts go in unescaped, so callers must escape names and texts before they build them.
std::string section(std::string_view title, std::string_view summary_line, std::string_view table) {
    return fmt::format("<section class=\"panel\"><header><h2>{}</h2></header><div class=\"scroll\">\n{}\n{}\n</div></section>",
                       title, summary_line, table);
}

}  // namespace

std::map<std::string, int32_t> trade_skill_levels(const TrainedSkills& skills, const core::EsiClient& client) {
    std::map<std::string, int32_t> out;
    for (const auto& target : TRADE_SKILL_TARGETS) {
        auto type = market_type_by_name(target.name);
        // One unknown name ends the local lookup, because the request below asks for all the names
        // again anyway.
        if (!type) break;
        out.emplace(std::string(target.name), level_of(skills, type->id));
    }
    // The target names are distinct, so equal sizes mean that each one was found.
    if (out.size() == TRADE_SKILL_TARGETS.size()) return out;

    // Partial local results are dropped, so the answer comes from one source: if the fourth name
    // is unknown, the first three are looked up again with the rest.
    out.clear();
    json::array names;
    for (const auto& target : TRADE_SKILL_TARGETS) names.emplace_back(target.name);
    auto reply = core::esi_post_json(client, "/universe/ids", names);
    // The request can fail, or succeed without holding a value. Either way the map stays empty,
    // which the panel shows as level 0 in each row.
    if (!reply || !*reply) return out;
    const json::value* types = json_member(**reply, "inventory_types");
    if (!types || !types->is_array()) return out;
    for (const auto& element : types->get_array()) {
        const std::string name = json_string_or_empty(element, "name");
        // The reply may list types that weren't asked for; only an exact match with a target name
        // gets into the map.
        for (const auto& target : TRADE_SKILL_TARGETS)
            if (name == target.name) out.insert_or_assign(name, level_of(skills, json_i64_or_zero(element, "id")));
    }
    return out;
}

std::vector<std::pair<int64_t, int32_t>> required_skills_from_dogma(const json::value& type_record) {
    std::vector<std::pair<int64_t, int32_t>> out;
    const json::value* attrs = json_member(type_record, "dogma_attributes");
    if (!attrs || !attrs->is_array()) return out;
    // A skill and its level are separate attributes that can stand anywhere in the record, so all
    // values are gathered before the pairs are matched.
    std::unordered_map<int64_t, double> values;
    for (const auto& element : attrs->get_array()) {
        const json::value* value = json_member(element, "value");
        // A repeated attribute keeps its last value. A missing or non-numeric value becomes 0,
        // which the check on each pair then leaves out.
        values.insert_or_assign(json_i64_or_zero(element, "attribute_id"),
                                value ? json_opt_f64(*value).value_or(0) : 0);
    }
    // If attribute 182 holds 3300 and 277 holds 3, the first pair gives {3300, 3}. Without 277 the
    // pair is skipped, whatever 182 holds.
    for (const auto& pair : kRequiredSkillAttributes) {
        auto level = values.find(pair.level_attribute);
        if (level == values.end()) continue;
        auto skill = values.find(pair.skill_attribute);
        const int64_t skill_id = skill == values.end() ? 0 : domain::saturating_i64(skill->second);
        const int32_t need = clamped_level(level->second);
        if (skill_id >= 1 && need >= 1) out.emplace_back(skill_id, need);
    }
    return out;
}

std::vector<std::string> format_missing_skills(const std::vector<std::pair<std::string, int32_t>>& missing) {
    std::vector<std::string> out;
    out.reserve(missing.size());
    for (const auto& [name, level] : missing) out.push_back(fmt::format("{} {}", name, level));
    return out;
}

MissionHullRows mission_hull_rows(const CharacterSummary& summary) {
    MissionHullRows out;
    out.judged = static_cast<int>(MISSION_HULLS.size());
    // Both are opened at the first hull known locally and reused for the rest. The outer optional
    // tells whether a client was tried and the inner result whether that worked, so a failure
    // isn't tried again for each hull.
    std::optional<core::EsiResult<core::EsiClient>> client;
    std::optional<core::StaticCache> cache;
    for (std::string_view hull : MISSION_HULLS) {
        auto type = market_type_by_name(hull);
        if (!type) {
            out.rows += fmt::format("<tr><td>{}</td><td class=\"muted\">{}</td></tr>", html_escape(hull), kNotInStarMapText);
            // The hull stays in the total of judged hulls but can't add to those that can be
            // flown.
            continue;
        }
        if (!client) client = core::esi_client_public();
        if (!cache) cache = core::open_static_cache();
        // Stays empty when there is no client, no record or no usable requirement in it; all three
        // end in the same text.
        std::vector<std::pair<int64_t, int32_t>> required;
        if (*client)
            if (auto record = core::static_fetch(*cache, **client, fmt::format("/universe/types/{}", type->id)))
                required = required_skills_from_dogma(*record);

        std::string text(kNoSkillRequirementsText);
        std::string_view cls;
        // A hull without known requirements isn't counted as flyable, since nothing shows that it
        // is. A non-empty list also proves that the client exists, which the name lookup below
        // relies on.
        if (!required.empty()) {
            std::vector<int64_t> ids;
            for (const auto& [skill, level] : required) ids.push_back(skill);
            const NameTable names = resolve_type_names(**client, ids);
            std::vector<std::pair<std::string, int32_t>> missing;
            // The level kept is the one needed, not the one trained: needing 5 with 4 trained
            // lists the skill with a 5.
            for (const auto& [skill, level] : required)
                if (level_of(summary.skill_levels, skill) < level) missing.emplace_back(name_or_id(names, skill), level);
            if (missing.empty()) {
                text = kCanFlyText;
                cls = "good";
                ++out.can_fly;
            } else {
                text.clear();
                for (const auto& piece : format_missing_skills(missing)) {
                    if (!text.empty()) text += ", ";
                    text += piece;
                }
            }
        }
        out.rows += fmt::format("<tr><td>{}</td><td class=\"{}\">{}</td></tr>", html_escape(hull), cls, html_escape(text));
    }
    return out;
}

std::optional<std::string> render_trade_skills_panel(const CharacterSummary& summary) {
    auto client = core::esi_client_public();
    // Made up front because trade_skill_levels takes a client even when the local names turn out
    // to be enough.
    if (!client) return std::nullopt;
    const auto levels = trade_skill_levels(summary.skill_levels, *client);
    size_t met = 0;
    std::string rows;
    for (const auto& target : TRADE_SKILL_TARGETS) {
        // A name the lookup left out shows as level 0 and misses its target, so an empty map gives
        // "0 of 7".
        auto it = levels.find(std::string(target.name));
        const int32_t have = it == levels.end() ? 0 : it->second;
        const bool ok = have >= target.level;
        met += ok;
        rows += fmt::format("<tr><td>{}</td><td class=\"num {}\">{}</td><td class=\"num\">{}</td></tr>",
                            html_escape(target.name), ok ? "good" : "", have, target.level);
    }
    return section("Trade skills", fmt::format("<p>{} of {} at the trader target.</p>", met, TRADE_SKILL_TARGETS.size()),
                   "<table><thead><tr><th>Skill</th><th class=\"num\">Have</th><th class=\"num\">Target</th></tr></thead>"
                   "<tbody>" + rows + "</tbody></table>");
}

// The rows come already escaped from mission_hull_rows, so they go into the table as they are.
std::string render_mission_hulls_panel(const CharacterSummary& summary) {
    const MissionHullRows hulls = mission_hull_rows(summary);
    return section("Mission hulls", fmt::format("<p>{} of {} can fly.</p>", hulls.can_fly, hulls.judged),
                   "<table><thead><tr><th>Hull</th><th>Skills</th></tr></thead><tbody>" + hulls.rows + "</tbody></table>");
}

}  // namespace vantrel::app

/*
 * Joins the statics table to CCP's systems by id, builds a JSON entry for each row that passes the
 * name check, and sorts them at the end. Each entry travels with its sort keys, so ordering needs
 * no look into the JSON. Rows that fail are recorded in the context and skipped.
 */
#include "domain/library/systems_list.hpp"

#include "base/text_pieces.hpp"
#include "domain/library/entry_forms.hpp"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace vantrel::domain::library {

namespace {

bool is_drifter_class(int64_t wh_class) { return wh_class >= 14 && wh_class <= 18; }

// The name is a view into the context's system facts, which must stay unchanged until the sort is
// done.
struct Listed {
    std::string class_label;
    bool shattered = false;
    std::string_view name;
    boost::json::array entry;
};

}  // namespace

boost::json::array wormhole_systems_list(CheckContext& ctx, const wormhole::WormholeStaticsTable& table,
                                         const wormhole::DisputedStatics& disputed) {
    // Should a code occur twice among the types, the later one's destination stands.
    NameMap<std::string> destinations;
    for (const WormholeTypeFact& type : ctx.facts.wormhole_types)
        destinations.insert_or_assign(type.code, wormhole_class_label(type.target_class));

    std::vector<Listed> listed;
    for (const wormhole::WormholeSystemInfo& row : table.rows) {
        auto found = ctx.facts.systems.find(row.id);
        if (found == ctx.facts.systems.end()) {
            leave_out(ctx, kSystemNotInCcp, row.name);
            continue;
        }
        const SystemFact& ccp = found->second;
        // A matching id is not enough: the names must agree too, except for Drifter classes, whose
        // table name then goes into the entry beside CCP's.
        if (ccp.name != row.name && !is_drifter_class(ccp.wh_class)) {
            leave_out(ctx, kSystemNotInCcp, row.name);
            continue;
        }
        // Looked up by the table's name, not CCP's. A hit replaces the row's statics entirely and
        // sets the last position to 0.
        auto disputed_row = disputed.find(row.name);
        const std::vector<std::string>& codes = disputed_row == disputed.end() ? row.statics : disputed_row->second;
        boost::json::array statics;
        for (const std::string& code : codes) {
            auto to = destinations.find(code);
            // A code without a known type is still listed, with an empty destination.
            statics.push_back(boost::json::array{boost::json::value(code),
                                                 boost::json::value(to == destinations.end() ? "" : to->second)});
        }
        std::string label = wormhole_class_label(ccp.wh_class);
        boost::json::array entry{
            boost::json::value(ccp.name),
            boost::json::value(label),
            boost::json::value(replace_text(row.effect, " Star", "")),
            std::move(statics),
            ccp.has_shattered_planet ? 1 : 0,
            boost::json::value(ccp.name == row.name ? "" : row.name),
            disputed_row == disputed.end() ? 1 : 0,
        };
        listed.push_back({std::move(label), ccp.has_shattered_planet, ccp.name, std::move(entry)});
    }
    // Labels compare as text and false sorts before true, which puts unshattered systems first
    // within a class. Rows equal in all three keys keep the table's order.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return std::tie(a.class_label, a.shattered, a.name) < std::tie(b.class_label, b.shattered, b.name);
    });
    boost::json::array out;
    out.reserve(listed.size());
    for (Listed& l : listed) out.push_back(std::move(l.entry));
    return out;
}

}  // namespace vantrel::domain::library

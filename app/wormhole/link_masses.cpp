/*
 * Works out how much mass each link has taken, in three stages: the recorded jumps give ship type
 * ids, the ids give hull masses, and the masses meet the limits of the link's type. Entry i of the
 * collected jumps always belongs to links[i], and link_mass_records joins the stages by that
 * position. A database that can't be opened or queried yields links without jumps, not an error.
 * The query for a single link applies the same conditions as the walk over all of them.
 */
#include "app/wormhole/link_masses.hpp"

#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

// Parameters 4 and 5 each appear twice, so five binds cover a jump in either direction.
constexpr std::string_view kLinkJumpsSql =
    "SELECT ship_type_id FROM jumps WHERE ts >= ?1 AND kind IN (?2, ?3) AND "
    "((from_id = ?4 AND to_id = ?5) OR (from_id = ?5 AND to_id = ?4))";
constexpr std::string_view kAllLinkJumpsSql =
    "SELECT from_id, to_id, ts, ship_type_id FROM jumps WHERE ts >= ?1 AND kind IN (?2, ?3)";

std::vector<int64_t> jump_ship_types(core::Stmt& st, const wh::Link& link) {
    std::vector<int64_t> out;
    st.reset();
    st.bind(1, link.first_seen)
        .bind(2, wh::kWormholeKind)
        .bind(3, wh::kUnconfirmedKind)
        .bind(4, link.a)
        .bind(5, link.b);
    core::for_each_row(st, [&](core::Stmt& row) {
        auto id = row.int_at(0);
        if (id && *id > 0) out.push_back(*id);
    });
    return out;
}

}  // namespace

std::vector<int64_t> link_jump_ship_types(const std::filesystem::path& db_path, const wh::Link& link) {
    auto db = core::pooled_db(db_path);
    if (!db) return {};
    auto st = (*db)->prepare(kLinkJumpsSql);
    if (!st) return {};
    return jump_ship_types(*st, link);
}

CollectedJumpTypes collect_link_jump_types(const std::filesystem::path& db_path, std::span<const wh::Link> links) {
    CollectedJumpTypes out;
    out.links.reserve(links.size());
    // Keeps a list of positions per pair, so when two given links share a pair each of them
    // receives the jump.
    std::unordered_map<wh::LinkPair, std::vector<size_t>, wh::LinkPairHash> by_pair;
    double since = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const wh::Link& link = links[i];
        out.links.push_back(LinkJumpTypes{link.a, link.b, {}});
        by_pair[wh::link_pair(link.a, link.b)].push_back(i);
        // The earliest first_seen only bounds the query; the row callback checks each link's own.
        // With links first seen at 100 and 250, a jump at 180 is read, counted for the first and
        // skipped for the second.
        since = i == 0 ? link.first_seen : std::min(since, link.first_seen);
    }
    if (links.empty()) return out;
    // One walk over the jumps for every link: a query per link read the whole
    // table once per link (no index serves a pair of systems).
    if (auto db = core::pooled_db(db_path))
        if (auto st = (*db)->prepare(kAllLinkJumpsSql)) {
            st->bind(1, since).bind(2, wh::kWormholeKind).bind(3, wh::kUnconfirmedKind);
            core::for_each_row(*st, [&](core::Stmt& row) {
                const auto from = row.int_at(0), to = row.int_at(1), ship = row.int_at(3);
                const auto ts = row.real_at(2);
                if (!from || !to || !ts || !ship || *ship <= 0) return;
                const auto found = by_pair.find(wh::link_pair(*from, *to));
                if (found == by_pair.end()) return;
                for (size_t i : found->second)
                    if (*ts >= links[i].first_seen) out.links[i].ship_type_ids.push_back(*ship);
            });
        }
    // Gathered after the walk because rows of different links arrive mixed, and all_ids must
    // follow link order.
    for (const LinkJumpTypes& entry : out.links)
        out.all_ids.insert(out.all_ids.end(), entry.ship_type_ids.begin(), entry.ship_type_ids.end());
    return out;
}

HullMassTable hull_mass_table(std::vector<int64_t> ids) {
    HullMassTable table;
    // std::unique drops only neighbouring repeats, so the ids must be sorted first: 5, 3, 5
    // becomes 3, 5.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // With nothing to look up, no ESI client is built.
    if (ids.empty()) return table;
    auto client = core::esi_client_public();
    if (!client) return table;
    const core::StaticCache cache = core::open_static_cache();
    for (int64_t id : ids) {
        auto type = core::static_fetch(cache, *client, fmt::format("/universe/types/{}", id));
        std::optional<double> mass;
        if (type)
            if (const auto* m = json_member(*type, "mass")) mass = json_opt_f64(*m);
        table.emplace(id, mass.value_or(0));
    }
    return table;
}

LinkMasses link_mass_records(const std::filesystem::path& db_path, std::span<const wh::Link> links,
                             const wh::UniverseMap* map) {
    CollectedJumpTypes collected = collect_link_jump_types(db_path, links);
    // Only all_ids is moved out here; collected.links is still read in the loop below.
    const HullMassTable table = hull_mass_table(std::move(collected.all_ids));
    LinkMasses out;
    for (size_t i = 0; i < links.size(); ++i) {
        const wh::Link& link = links[i];
        const wh::WhType* type = map ? map->wh_type(link.code) : nullptr;
        const std::vector<double> masses = wh::hull_masses(collected.links[i].ship_type_ids, table);
        // The key keeps the link's own order of ends, unlike the normalised pair used to match
        // jumps, so lookups must use the stored order.
        out.insert_or_assign(wh::LinkPair{link.a, link.b}, wh::link_mass_use(masses, type));
    }
    return out;
}

}  // namespace vantrel::app

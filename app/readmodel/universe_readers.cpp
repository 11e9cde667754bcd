/*
 * Answers small questions from universe.db and keeps nothing between calls. Two file-local helpers
 * run most of the statements: one gathers a grouping query into a map, the other takes the integer
 * of a single row. A database that won't open, a statement that won't prepare and a row that isn't
 * there all end as an empty result, so a caller can't tell them apart.
 */
#include "app/readmodel/universe_readers.hpp"

#include "core/sde/sde_lookups.hpp"

#include <string_view>

namespace vantrel::app {
namespace {

// (id, name, pirate) rows of one grouping query; a row whose columns are not
// (integer, text, integer) is left out, and a later row of an id replaces it.
AgentOwners read_owners(core::DbConn& db, std::string_view sql) {
    AgentOwners out;
    auto st = db.prepare(sql);
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        // A failed step ends the loop just as the last row does, so an error partway through
        // returns the rows read up to then.
        if (!more || !*more) break;
        auto id = st->int_at(0), pirate = st->int_at(2);
        auto name = st->text_at(1);
        if (id && name && pirate) out.insert_or_assign(*id, AgentOwner{std::move(*name), *pirate != 0});
    }
    return out;
}

// The integer of the first row of a statement over one id.
std::optional<int64_t> first_id(core::DbConn& db, std::string_view sql, int64_t id) {
    auto st = db.prepare(sql);
    if (!st) return std::nullopt;
    st->bind(1, id);
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    return st->int_at(0);
}

}  // namespace

std::pair<AgentOwners, AgentOwners> agent_corps_and_factions() {
    auto db = core::universe_db_connect();
    if (!db) return {};
    // MAX(pirate) carries one agent's flag to its whole group: flags 0, 0 and 1 give 1, which
    // read_owners turns into true.
    return {read_owners(*db, "SELECT corp_id, corp_name, MAX(pirate) FROM agents GROUP BY corp_id, corp_name"),
            read_owners(*db, "SELECT faction_id, faction_name, MAX(pirate) FROM agents WHERE faction_id > 0 "
                             "GROUP BY faction_id, faction_name")};
}

std::optional<SystemNameSecurity> system_name_security(int64_t system_id) {
    if (system_id <= 0) return std::nullopt;
    auto db = core::universe_db_connect();
    if (!db) return std::nullopt;
    auto st = db->prepare("SELECT name, security FROM systems WHERE id = ?1");
    if (!st) return std::nullopt;
    st->bind(1, system_id);
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    auto name = st->text_at(0);
    auto security = st->real_at(1);
    if (!name || !security) return std::nullopt;
    return SystemNameSecurity{std::move(*name), *security};
}

std::optional<int64_t> agent_station_system(int64_t station_id) {
    if (station_id <= 0) return std::nullopt;
    auto db = core::universe_db_connect();
    if (!db) return std::nullopt;
    return first_id(*db, "SELECT system_id FROM agents WHERE station_id = ?1 LIMIT 1", station_id);
}

std::optional<int64_t> station_system_id(int64_t station_id) {
    auto db = core::universe_db_connect();
    if (!db) return std::nullopt;
    // The agents table is asked when npc_stations has no row for the station, and also when that
    // lookup fails. An id of 0 or below is still looked up here, but agent_station_system turns it
    // away.
    if (auto system = first_id(*db, "SELECT system_id FROM npc_stations WHERE id = ?1", station_id)) return system;
    return agent_station_system(station_id);
}

}  // namespace vantrel::app

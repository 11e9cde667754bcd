// The few read-only lookups into universe.db that several features share: the
// installed build, a plain connection, scan-watch names, dungeon names, item
// names and volumes, type names, the stargate graph (built once per file and shared) and the
// mission agents. None of them writes; a missing or unreadable file gives nothing.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

// The installed build; nothing when the file is missing (it is not created), or
// its schema is missing, not a number or older than the current one.
std::optional<int64_t> sde_version(const fs::path& path);

// A connection to universe.db without the busy wait or the schema script, for
// features that run their own queries. Fails with SQLite's message, also when
// the file is missing (it is never created here).
Result<DbConn> universe_db_connect();

struct SpaceType {
    std::string name;
    std::string group_name;
    std::string category_name;
    bool operator==(const SpaceType&) const = default;
};
std::vector<SpaceType> space_types_list();
// Each non-empty dungeon name once.
std::vector<std::string> dungeon_names();

struct ItemSize {
    std::string name;
    double volume = 0;   // ships: packaged, as ESI gives it, when it can be asked
    bool operator==(const ItemSize&) const = default;
};
// Ids without a type_info row are left out.
std::map<int64_t, ItemSize> load_item_sizes(std::span<const int64_t> type_ids);

// The name of each id on an open universe.db: its type_info row's, else its
// space_types row's (things in space that are no item). Ids in neither table are
// left out; an empty list never touches the connection.
std::map<int64_t, std::string> type_name_lookup(std::span<const int64_t> type_ids, DbConn& db);
std::optional<std::string> type_name_lookup(int64_t type_id, DbConn& db);

// System id to the systems one stargate jump away, both directions of every link,
// in the order the rows were read (a link stored both ways appears twice).
using GateGraph = std::unordered_map<int64_t, std::vector<int64_t>>;
// "SELECT a, b FROM gates" on an open universe.db; empty when it can't be read.
// Rows whose ends aren't both integers are skipped.
GateGraph load_gate_pairs(DbConn& db);
// One graph per version of universe.db (by its modification time), shared by
// every caller; nothing when the file is missing or can't be opened.
std::shared_ptr<const GateGraph> gate_graph_cached();

struct AgentRecord {
    int64_t id = 0;
    std::string name;
    int64_t level = 0;
    std::string agent_type;
    std::string division;
    bool locator = false;
    int64_t corp_id = 0;
    std::string corp_name;
    int64_t faction_id = 0;
    std::string faction_name;
    bool pirate = false;
    int64_t station_id = 0;
    int64_t system_id = 0;
    std::string system_name;
    double security = 0;
    bool operator==(const AgentRecord&) const = default;
};
std::optional<int64_t> agents_count();
// The level-4 basic agents that are not locators, in systems the map knows. A
// row holding a NULL, or text where a number belongs, is left out.
std::vector<AgentRecord> agents_list();
// The distinct non-empty divisions in ascending order (texts only).
std::vector<std::string> agent_divisions();

}  // namespace vantrel::core

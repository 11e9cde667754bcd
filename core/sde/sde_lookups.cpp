#include "core/sde/sde_lookups.hpp"

#include "core/storage/config.hpp"
#include "core/esi/esi_pilot.hpp"
#include "base/json_util.hpp"
#include "base/ascii.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"

#include <fmt/format.h>

#include <mutex>

namespace vantrel::core {

namespace {

// Lookups read without the busy wait and the schema script of open_universe_db:
// they are quick reads, and a file that lacks a table simply yields nothing. A
// missing file fails to open rather than being created: an empty universe.db
// left by an early reader would pass for static data that isn't there.
Result<DbConn> open_plain(const fs::path& path) {
    return DbConn::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI);
}

bool file_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<int64_t> meta_i64(const fs::path& path, std::string_view key) {
    auto text = meta_get(path, key);
    return text ? parse_decimal_i64(*text) : std::nullopt;
}

// Every row of a query through `row`, in the database's order; nothing on
// failure. A row `row` gives nothing for is left out.
template <class T, class F>
std::vector<T> read_rows(DbConn& db, std::string_view sql, F&& row) {
    std::vector<T> out;
    auto st = db.prepare(sql);
    if (!st) return {};
    for (;;) {
        auto more = st->step();
        if (!more) return {};
        if (!*more) return out;
        if (std::optional<T> r = row(*st)) out.push_back(std::move(*r));
    }
}

std::vector<std::string> names_of(DbConn& db, std::string_view sql) {
    return read_rows<std::string>(db, sql, [](const Stmt& st) { return st.text_at(0); });
}

struct GateCache {
    std::mutex mutex;
    std::shared_ptr<const GateGraph> graph;
    fs::path path;
    fs::file_time_type modified;
};

GateCache& gate_cache() {
    static GateCache cache;
    return cache;
}

// The first column of the statement's row for the id; nothing without a statement,
// a row or a text there.
std::optional<std::string> name_of(Result<Stmt>& st, int64_t id) {
    if (!st) return std::nullopt;
    st->reset();
    st->bind(1, id);
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    return st->text_at(0);
}

}  // namespace

std::optional<int64_t> sde_version(const fs::path& path) {
    if (!file_exists(path)) return std::nullopt;
    auto schema = meta_i64(path, "schema");
    if (!schema || *schema < kUniverseSchemaVersion) return std::nullopt;
    return meta_i64(path, "build");
}

Result<DbConn> universe_db_connect() { return open_plain(universe_db_path()); }

std::vector<SpaceType> space_types_list() {
    const fs::path path = universe_db_path();
    if (!file_exists(path)) return {};
    auto db = open_universe_db(path);
    if (!db) return {};
    return read_rows<SpaceType>(*db, "SELECT name, group_name, category_name FROM space_types", [](const Stmt& st) {
        return std::optional(SpaceType{st.col_text(0), st.col_text(1), st.col_text(2)});
    });
}

std::vector<std::string> dungeon_names() {
    const fs::path path = universe_db_path();
    if (!file_exists(path)) return {};
    auto db = open_universe_db(path);
    if (!db) return {};
    return names_of(*db, "SELECT DISTINCT name FROM dungeons WHERE name <> ''");
}

std::map<int64_t, ItemSize> load_item_sizes(std::span<const int64_t> type_ids) {
    std::map<int64_t, ItemSize> out;
    auto db = open_plain(config()->data_dir / "universe.db");
    if (!db) return out;
    auto st = db->prepare("SELECT name, category_name, volume FROM type_info WHERE id = ?1");
    if (!st) return out;

    // Ships are stored with their assembled volume; what a hauler moves is the
    // packaged one, which only ESI gives.
    auto client = esi_client_public();
    const StaticCache cache = open_static_cache();
    for (int64_t id : type_ids) {
        st->reset();
        st->bind(1, id);
        auto row = st->step();
        if (!row || !*row) continue;
        ItemSize size{st->col_text(0), st->col_double(2)};
        if (client && st->col_text(1) == "Ship") {
            auto doc = static_fetch(cache, *client, fmt::format("/universe/types/{}", id));
            if (doc) {
                const boost::json::value* packaged = json_member(*doc, "packaged_volume");
                if (auto v = packaged ? json_opt_f64(*packaged) : std::nullopt) size.volume = *v;
            }
        }
        out[id] = std::move(size);
    }
    return out;
}

std::map<int64_t, std::string> type_name_lookup(std::span<const int64_t> type_ids, DbConn& db) {
    std::map<int64_t, std::string> out;
    if (type_ids.empty()) return out;
    auto items = db.prepare("SELECT name FROM type_info WHERE id = ?1");
    auto in_space = db.prepare("SELECT name FROM space_types WHERE id = ?1");
    for (int64_t id : type_ids) {
        auto name = name_of(items, id);
        if (!name) name = name_of(in_space, id);
        if (name) out[id] = std::move(*name);
    }
    return out;
}

std::optional<std::string> type_name_lookup(int64_t type_id, DbConn& db) {
    auto names = type_name_lookup(std::span<const int64_t>(&type_id, 1), db);
    if (names.empty()) return std::nullopt;
    return std::move(names.begin()->second);
}

GateGraph load_gate_pairs(DbConn& db) {
    GateGraph graph;
    auto st = db.prepare("SELECT a, b FROM gates");
    if (!st) return graph;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        // A NULL would read as system 0; such a row links nothing.
        if (st->col_type(0) != SQLITE_INTEGER || st->col_type(1) != SQLITE_INTEGER) continue;
        const int64_t a = st->col_int(0), b = st->col_int(1);
        graph[a].push_back(b);
        graph[b].push_back(a);
    }
    // Lists stay in row order, and a link the table holds from both ends is
    // there twice: walks skip what they have seen, and the row order decides
    // which of two equally short routes is found first.
    return graph;
}

std::shared_ptr<const GateGraph> gate_graph_cached() {
    const fs::path path = universe_db_path();
    std::error_code ec;
    const fs::file_time_type modified = fs::last_write_time(path, ec);
    if (ec) return nullptr;

    GateCache& cache = gate_cache();
    std::scoped_lock lock(cache.mutex);
    if (cache.graph && cache.modified == modified && cache.path == path) return cache.graph;
    auto db = open_plain(path);
    if (!db) return nullptr;
    cache.graph = std::make_shared<const GateGraph>(load_gate_pairs(*db));
    cache.path = path;
    cache.modified = modified;
    return cache.graph;
}

std::optional<int64_t> agents_count() {
    auto db = open_plain(universe_db_path());
    if (!db) return std::nullopt;
    auto count = db->query_int("SELECT COUNT(*) FROM agents");
    if (!count) return std::nullopt;
    return count->value_or(0);
}

std::vector<AgentRecord> agents_list() {
    auto db = open_plain(universe_db_path());
    if (!db) return {};
    return read_rows<AgentRecord>(
        *db,
        "SELECT a.id, a.name, a.level, a.agent_type, a.division, a.locator, a.corp_id, a.corp_name,\n"
        "                a.faction_id, a.faction_name, a.pirate, a.station_id, a.system_id, s.name, s.security\n"
        "         FROM agents a JOIN systems s ON s.id = a.system_id\n"
        "         WHERE a.level = 4 AND a.locator = 0 AND a.agent_type = 'BasicAgent'",
        [](const Stmt& st) -> std::optional<AgentRecord> {
            auto id = st.int_at(0), level = st.int_at(2), locator = st.int_at(5), corp_id = st.int_at(6),
                 faction_id = st.int_at(8), pirate = st.int_at(10), station_id = st.int_at(11), system_id = st.int_at(12);
            auto name = st.text_at(1), agent_type = st.text_at(3), division = st.text_at(4), corp_name = st.text_at(7),
                 faction_name = st.text_at(9), system_name = st.text_at(13);
            auto security = st.real_at(14);
            if (!id || !level || !locator || !corp_id || !faction_id || !pirate || !station_id || !system_id || !name ||
                !agent_type || !division || !corp_name || !faction_name || !system_name || !security)
                return std::nullopt;
            return AgentRecord{
                .id = *id,
                .name = std::move(*name),
                .level = *level,
                .agent_type = std::move(*agent_type),
                .division = std::move(*division),
                .locator = *locator != 0,
                .corp_id = *corp_id,
                .corp_name = std::move(*corp_name),
                .faction_id = *faction_id,
                .faction_name = std::move(*faction_name),
                .pirate = *pirate != 0,
                .station_id = *station_id,
                .system_id = *system_id,
                .system_name = std::move(*system_name),
                .security = *security,
            };
        });
}

std::vector<std::string> agent_divisions() {
    auto db = open_plain(universe_db_path());
    if (!db) return {};
    return names_of(*db, "SELECT DISTINCT division FROM agents WHERE division != '' ORDER BY division");
}

}  // namespace vantrel::core

/*
 * Keeps the whole market_types table in memory, indexed by id and by name, and rebuilds it when
 * universe.db's path or modification time changes. Both lookups go through market_types_cache and
 * hold the shared pointer while they read, so a rebuild can't pull the table from under them.
 */
#include "app/readmodel/market_types.hpp"

#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"

#include <filesystem>
#include <mutex>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// `mutex` guards the other three fields, which change together.
struct Cache {
    std::mutex mutex;
    std::shared_ptr<const MarketTypes> types;
    fs::path path;
    fs::file_time_type modified;
};

Cache& cache() {
    static Cache c;
    return c;
}

MarketTypes read_market_types(core::DbConn& db) {
    MarketTypes out;
    auto st = db.prepare("SELECT id, name, COALESCE(group_id, 0) FROM market_types");
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto id = st->int_at(0), group_id = st->int_at(2);
        auto name = st->text_at(1);
        if (!id || !name || !group_id) continue;
        // The name is copied here before the next line moves it away; swapping the two would index
        // an empty name. When two ids share a name, the row read last wins.
        out.by_name.insert_or_assign(*name, *id);
        out.by_id.insert_or_assign(*id, MarketType{std::move(*name), *group_id});
    }
    return out;
}

}  // namespace

std::shared_ptr<const MarketTypes> market_types_cache() {
    const fs::path path = core::universe_db_path();
    std::error_code ec;
    // Taken before the table is read: if the file is replaced during the build, the older time is
    // stored and the next call rebuilds.
    const fs::file_time_type modified = fs::last_write_time(path, ec);
    if (ec) return nullptr;

    Cache& c = cache();
    // Held through the build: callers arriving meanwhile wait for this one table.
    std::lock_guard lock(c.mutex);
    if (c.types && c.modified == modified && c.path == path) return c.types;
    // Read-only: a file removed since the check must not come back empty.
    auto db = core::DbConn::open(path, SQLITE_OPEN_READONLY);
    // The previous table stays in the cache, but this caller gets null.
    if (!db) return nullptr;
    c.types = std::make_shared<const MarketTypes>(read_market_types(*db));
    c.path = path;
    c.modified = modified;
    return c.types;
}

NameTable type_names_for_ids(std::span<const int64_t> ids) {
    NameTable names;
    if (ids.empty()) return names;
    auto types = market_types_cache();
    if (!types) return names;
    for (int64_t id : ids)
        if (auto it = types->by_id.find(id); it != types->by_id.end()) names.emplace(id, it->second.name);
    return names;
}

std::optional<TypeByName> market_type_by_name(std::string_view name) {
    auto types = market_types_cache();
    if (!types) return std::nullopt;
    // Matches the exact spelling, case included, unlike the LIKE search.
    auto it = types->by_name.find(std::string(name));
    if (it == types->by_name.end()) return std::nullopt;
    auto row = types->by_id.find(it->second);
    return TypeByName{it->second, row == types->by_id.end() ? 0 : row->second.group_id};
}

}  // namespace vantrel::app

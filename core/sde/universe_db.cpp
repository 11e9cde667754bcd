/*
 * Creates, fills and replaces the SQLite file that holds the static data. A build writes the item
 * tables, planets, library and map to a temporary file beside the real one, in separate
 * transactions, and then renames it into place or, if the rename keeps failing, copies the tables
 * across in one transaction. Connections come from open_universe_db, which also creates missing
 * tables, so the code after it can count on the schema. The build number is written in the last
 * step, together with the map.
 */
#include "core/sde/universe_db.hpp"

#include "core/storage/config.hpp"
#include "core/storage/own_changes.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>

namespace vantrel::core {

namespace {

// Runs at every opening, hence IF NOT EXISTS throughout. It adds missing tables and indexes but
// leaves an existing table's columns as they are. The inserts below name no columns, so a change
// of column order or count here has to be made in the matching VALUES list and in the order the
// row's values are bound.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS regions (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS systems (id INTEGER PRIMARY KEY, name TEXT NOT NULL, constellation_id INTEGER NOT NULL,
    region_id INTEGER NOT NULL, security REAL NOT NULL, wh_class INTEGER);
CREATE TABLE IF NOT EXISTS gates (a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY (a, b));
CREATE TABLE IF NOT EXISTS wh_types (code TEXT PRIMARY KEY, type_id INTEGER NOT NULL, target_class INTEGER,
    lifetime_min REAL, total_mass REAL, jump_mass REAL, regen REAL);
CREATE TABLE IF NOT EXISTS market_types (id INTEGER PRIMARY KEY, name TEXT NOT NULL, group_id INTEGER, volume REAL);
CREATE INDEX IF NOT EXISTS market_types_name ON market_types (name COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS agents (id INTEGER PRIMARY KEY, name TEXT NOT NULL, level INTEGER NOT NULL,
    agent_type TEXT NOT NULL, division TEXT NOT NULL, locator INTEGER NOT NULL, corp_id INTEGER NOT NULL,
    corp_name TEXT NOT NULL, faction_id INTEGER NOT NULL, faction_name TEXT NOT NULL, pirate INTEGER NOT NULL,
    station_id INTEGER NOT NULL, system_id INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS agents_system ON agents (system_id);
CREATE INDEX IF NOT EXISTS agents_station ON agents (station_id);
CREATE TABLE IF NOT EXISTS type_info (id INTEGER PRIMARY KEY, name TEXT NOT NULL, group_id INTEGER NOT NULL,
    group_name TEXT NOT NULL, category_id INTEGER NOT NULL, category_name TEXT NOT NULL, meta_group INTEGER,
    portion INTEGER NOT NULL, volume REAL NOT NULL, market INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS inv_groups (id INTEGER PRIMARY KEY, name TEXT NOT NULL, category_id INTEGER NOT NULL,
    category_name TEXT NOT NULL, published INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS type_variants (type_id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL, meta_level INTEGER);
CREATE INDEX IF NOT EXISTS type_variants_parent ON type_variants (parent_id);
CREATE TABLE IF NOT EXISTS bp_activity (bp_id INTEGER NOT NULL, activity TEXT NOT NULL, time INTEGER NOT NULL,
    product_id INTEGER, product_qty INTEGER, PRIMARY KEY (bp_id, activity));
CREATE INDEX IF NOT EXISTS bp_activity_product ON bp_activity (product_id);
CREATE TABLE IF NOT EXISTS bp_materials (bp_id INTEGER NOT NULL, material_id INTEGER NOT NULL, qty INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS bp_materials_bp ON bp_materials (bp_id);
CREATE TABLE IF NOT EXISTS bp_skills (bp_id INTEGER NOT NULL, skill_id INTEGER NOT NULL, level INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS inv_activity (bp_id INTEGER NOT NULL, product_bp INTEGER NOT NULL, runs INTEGER NOT NULL,
    probability REAL NOT NULL, time INTEGER NOT NULL, PRIMARY KEY (bp_id, product_bp));
CREATE INDEX IF NOT EXISTS inv_activity_product ON inv_activity (product_bp);
CREATE TABLE IF NOT EXISTS inv_materials (bp_id INTEGER NOT NULL, material_id INTEGER NOT NULL, qty INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS inv_skills (bp_id INTEGER NOT NULL, skill_id INTEGER NOT NULL, level INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS dogma_attrs (id INTEGER PRIMARY KEY, name TEXT NOT NULL, default_value REAL NOT NULL,
    stackable INTEGER NOT NULL, high_is_good INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS dogma_effects (id INTEGER PRIMARY KEY, name TEXT NOT NULL, category INTEGER NOT NULL,
    modifiers TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS dbuffs (id INTEGER PRIMARY KEY, name TEXT NOT NULL, lowest INTEGER NOT NULL,
    modifiers TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS dungeons (id INTEGER PRIMARY KEY, name TEXT NOT NULL, archetype INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS space_types (id INTEGER PRIMARY KEY, name TEXT NOT NULL, group_name TEXT NOT NULL,
    category_name TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS space_types_name ON space_types (name);
CREATE TABLE IF NOT EXISTS type_attrs (type_id INTEGER NOT NULL, attr_id INTEGER NOT NULL, value REAL NOT NULL,
    PRIMARY KEY (type_id, attr_id));
CREATE TABLE IF NOT EXISTS type_effects (type_id INTEGER NOT NULL, effect_id INTEGER NOT NULL,
    is_default INTEGER NOT NULL, PRIMARY KEY (type_id, effect_id));
CREATE TABLE IF NOT EXISTS reprocess (type_id INTEGER NOT NULL, material_id INTEGER NOT NULL, qty INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS reprocess_type ON reprocess (type_id);
CREATE TABLE IF NOT EXISTS npc_stations (id INTEGER PRIMARY KEY, system_id INTEGER NOT NULL, owner_id INTEGER NOT NULL,
    operation TEXT NOT NULL, reprocess_eff REAL NOT NULL, reprocess_take REAL NOT NULL, factory INTEGER NOT NULL,
    lab INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS pi_schematics (id INTEGER PRIMARY KEY, name TEXT NOT NULL, cycle INTEGER NOT NULL,
    output_id INTEGER NOT NULL, output_qty INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS pi_inputs (schematic_id INTEGER NOT NULL, type_id INTEGER NOT NULL, qty INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS pi_pins (schematic_id INTEGER NOT NULL, pin_id INTEGER NOT NULL, pin_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS planets (id INTEGER PRIMARY KEY, system_id INTEGER NOT NULL, type_id INTEGER NOT NULL,
    celestial_index INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS planets_system ON planets (system_id);
CREATE TABLE IF NOT EXISTS lib_types (id INTEGER PRIMARY KEY, name TEXT NOT NULL, group_name TEXT NOT NULL,
    category_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS lib_npcs (id INTEGER PRIMARY KEY, deals TEXT NOT NULL, takes TEXT NOT NULL,
    ewar TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS lib_dungeons (id INTEGER PRIMARY KEY, name TEXT NOT NULL, faction_id INTEGER NOT NULL,
    description TEXT NOT NULL, ship_groups TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS lib_missions (name TEXT NOT NULL, dungeon_id INTEGER NOT NULL);
)sql";

constexpr int kBusyTimeoutMs = 10'000;
// A pause follows each failed attempt, the last one included, so the fallback copy starts after
// about 20 x 250 ms = 5 s.
constexpr int kRenameAttempts = 20;
constexpr std::chrono::milliseconds kRenamePause{250};

// Begun DEFERRED so that readers are not shut out before the first write.
constexpr std::string_view kBegin = "BEGIN DEFERRED";

// Guards swap_ops_override, which is read and replaced through current_swap_ops and
// set_swap_ops_for_tests.
std::mutex swap_ops_mutex;
SwapOps swap_ops_override;

// Replaces an existing target in one step on POSIX systems. The replacement is noted after success
// only, so failed attempts leave no note.
Status real_rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return fail_os(ec.message(), ec.value());
    note_file_replaced();
    return ok();
}

// Returns a copy, so the lock is not held while the caller renames and sleeps. Members are filled
// in one by one: a test may replace the pause and keep the real rename.
SwapOps current_swap_ops() {
    std::scoped_lock lock(swap_ops_mutex);
    SwapOps ops = swap_ops_override;
    if (!ops.rename) ops.rename = real_rename;
    if (!ops.sleep) ops.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    return ops;
}

// Lets bind_value tell an optional column from a plain one at compile time.
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Texts that outlive the statement's next step are bound without a copy
// (`borrow`); a build binds a million of them.
template <class T>
void bind_value(Stmt& st, int i, const T& v, bool borrow) {
    // Picks the binding by the column's C++ type: a bool becomes 0 or 1, an empty optional becomes
    // NULL, and a filled one is bound as the value inside it.
    if constexpr (std::is_same_v<T, bool>) {
        st.bind(i, static_cast<int64_t>(v ? 1 : 0));
    } else if constexpr (is_optional<T>::value) {
        if (v) bind_value(st, i, *v, borrow);
        else st.bind_null(i);
    } else if constexpr (std::is_same_v<T, std::string>) {
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the string must stay
        // unchanged and in place until the step is done. The length is passed along, so the text
        // need not be terminated.
        if (borrow) sqlite3_bind_text64(st.get(), i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        else st.bind(i, v);
    } else {
        st.bind(i, v);
    }
}

// Parameters count from 1, so `i` is raised before each bind; the comma fold runs left to right,
// which puts the third value into ?3. The tuple must therefore list its values in the order of the
// statement's parameters.
template <class Tuple>
void bind_tuple(Stmt& st, const Tuple& values, bool borrow = false) {
    std::apply(
        [&](const auto&... v) {
            int i = 0;
            (bind_value(st, ++i, v, borrow), ...);
        },
        values);
}

// The reset makes the statement ready for the next row's binds, which SQLite would refuse on a
// statement still stepped.
Status step_once(Stmt& st) {
    TRY_VOID(st.run());
    st.reset();
    return ok();
}

// One statement prepared once and run for every row, binding its columns in order.
template <class Row>
Status insert_rows(DbConn& db, std::string_view sql, const std::vector<Row>& rows) {
    auto st = TRY(db.prepare(sql));
    for (const Row& row : rows) {
        bind_tuple(st, row.fields(), true);  // the rows outlive the step
        TRY_VOID(step_once(st));
    }
    return ok();
}

// SQL can't take a table name as a bound parameter, so the name is put into the text. Pass fixed
// names, as the callers here do; nothing is quoted.
Status delete_tables(DbConn& db, std::initializer_list<std::string_view> tables) {
    for (std::string_view t : tables) TRY_VOID(db.exec(fmt::format("DELETE FROM {}", t)));
    return ok();
}

// The key is written into `sql` itself and ?1 is the value.
Status put_meta(DbConn& db, std::string_view sql, std::string_view value) {
    auto st = TRY(db.prepare(sql));
    st.bind(1, value);
    return st.run();
}

// Gives a JSON array without spaces, "[a,b,c,d]", so four numbers fit into one text column.
std::string real_list_text(const std::array<double, 4>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += json_double_text(values[i]);
    }
    out += ']';
    return out;
}

// SQL's quoting for names: the whole is put in double quotes and a quote inside is doubled, so a"b
// becomes "a""b".
std::string quote_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

Status write_planets(const fs::path& fresh, const SdeData& sde) {
    auto db = TRY(open_universe_db(fresh));
    return with_transaction(
        db,
        [&]() -> Status {
            TRY_VOID(db.exec("DELETE FROM planets"));
            return insert_rows(db, "INSERT OR REPLACE INTO planets VALUES (?1, ?2, ?3, ?4)", sde.planets);
        },
        kBegin);
}

// Fills the lib_ tables and the 'released' entry in one transaction. The rows of NPCs and dungeons
// hold lists, which are joined into text here and so can't go through insert_rows.
Status write_library(const fs::path& fresh, const SdeData& sde) {
    auto db = TRY(open_universe_db(fresh));
    return with_transaction(
        db,
        [&]() -> Status {
            TRY_VOID(delete_tables(db, {"lib_types", "lib_npcs", "lib_dungeons", "lib_missions"}));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO lib_types VALUES (?1, ?2, ?3, ?4)", sde.lib_types));
            {
                auto st = TRY(db.prepare("INSERT OR REPLACE INTO lib_npcs VALUES (?1, ?2, ?3, ?4)"));
                for (const LibNpcRow& npc : sde.lib_npcs) {
                    // The joined texts are temporaries that are gone once bind_tuple returns,
                    // before the step. That is why `borrow` stays false here: a borrowed pointer
                    // would dangle by the time SQLite reads it. The ewar list is joined without
                    // brackets, so an empty one is stored as an empty text.
                    bind_tuple(st, std::make_tuple(npc.id, real_list_text(npc.deals), real_list_text(npc.takes),
                                                   fmt::format("{}", fmt::join(npc.ewar, ","))));
                    TRY_VOID(step_once(st));
                }
            }
            {
                auto st = TRY(db.prepare("INSERT OR REPLACE INTO lib_dungeons VALUES (?1, ?2, ?3, ?4, ?5)"));
                for (const LibDungeonRow& d : sde.lib_dungeons) {
                    // The string_views spare a copy of the name and description into the tuple.
                    // The ship groups get brackets, so {25, 26} is stored as "[25,26]" and an
                    // empty list as "[]".
                    bind_tuple(st, std::make_tuple(d.id, std::string_view(d.name), d.faction_id,
                                                   std::string_view(d.description),
                                                   fmt::format("[{}]", fmt::join(d.ship_groups, ","))));
                    TRY_VOID(step_once(st));
                }
            }
            // This table has no primary key, so a mission name may appear in several rows, for
            // instance one per dungeon.
            TRY_VOID(insert_rows(db, "INSERT INTO lib_missions VALUES (?1, ?2)", sde.lib_missions));
            return put_meta(db, "INSERT OR REPLACE INTO meta VALUES ('released', ?1)", sde.released);
        },
        kBegin);
}

// Regions, systems, gates and agents use a plain INSERT, so a repeated key is an error that ends
// the write. For wormhole and market types the later row replaces the earlier one.
Status write_map(const fs::path& fresh, int64_t build, const SdeData& sde) {
    auto db = TRY(open_universe_db(fresh));
    return with_transaction(
        db,
        [&]() -> Status {
            TRY_VOID(delete_tables(db, {"regions", "systems", "gates", "wh_types", "market_types", "agents"}));
            TRY_VOID(insert_rows(db, "INSERT INTO regions VALUES (?1, ?2)", sde.regions));
            TRY_VOID(insert_rows(db, "INSERT INTO systems VALUES (?1, ?2, ?3, ?4, ?5, ?6)", sde.systems));
            TRY_VOID(insert_rows(db, "INSERT INTO gates VALUES (?1, ?2)", sde.gates));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO wh_types VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                                 sde.wh_types));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO market_types VALUES (?1, ?2, ?3, ?4)", sde.market_types));
            TRY_VOID(insert_rows(
                db, "INSERT INTO agents VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)", sde.agents));
            // Written in the same transaction as the map rows and after them, so the file doesn't
            // carry a build number without the map that belongs to it. Numbers go in as text,
            // because meta.value is a TEXT column.
            TRY_VOID(put_meta(db, "INSERT OR REPLACE INTO meta VALUES ('build', ?1)", std::to_string(build)));
            return put_meta(db, "INSERT OR REPLACE INTO meta VALUES ('schema', ?1)",
                            std::to_string(kUniverseSchemaVersion));
        },
        kBegin);
}

}  // namespace

fs::path universe_db_path() { return config()->data_dir / "universe.db"; }

Result<DbConn> open_universe_db(const fs::path& path) {
    auto db = TRY(DbConn::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI));
    // Set before the schema script, so that the script too waits up to 10 s for another
    // connection's lock instead of failing at once.
    db.busy_timeout(kBusyTimeoutMs);
    // One transaction for the whole script: a new file costs one commit
    // instead of one per statement, and a complete file is only read.
    TRY_VOID(db.exec(fmt::format("BEGIN;{}COMMIT;", kSchema)));
    return db;
}

// Gives nothing alike for a file that can't be opened, a failed query and a key that isn't there,
// so callers can't tell these apart. The open may create: asking about a missing file leaves one
// with empty tables behind.
std::optional<std::string> meta_get(const fs::path& path, std::string_view key) {
    auto db = open_universe_db(path);
    if (!db) return std::nullopt;
    auto st = db->prepare("SELECT value FROM meta WHERE key = ?1");
    if (!st) return std::nullopt;
    st->bind(1, key);
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    return st->col_text(0);
}

// The key is the table's primary key, so setting it again replaces the old value rather than
// adding a row.
Status meta_set(const fs::path& path, std::string_view key, std::string_view value) {
    auto db = TRY(open_universe_db(path));
    auto st = TRY(db.prepare("INSERT OR REPLACE INTO meta VALUES (?1, ?2)"));
    st.bind(1, key).bind(2, value);
    return st.run();
}

// Empties and refills the item tables in one transaction, so another connection sees the old rows
// or the new ones but no mixture.
Status write_item_tables(const fs::path& path, const SdeItems& items) {
    auto db = TRY(open_universe_db(path));
    return with_transaction(
        db,
        [&]() -> Status {
            // Tables that take a plain INSERT below have no primary key. Without this delete a
            // second run on the same file would double their rows, so a table added to the inserts
            // belongs in this list too.
            TRY_VOID(delete_tables(db, {"type_info", "bp_activity", "bp_materials", "bp_skills", "inv_activity",
                                        "inv_materials", "inv_skills", "dogma_attrs", "dogma_effects", "dbuffs",
                                        "dungeons", "space_types", "type_attrs", "type_effects", "reprocess",
                                        "npc_stations", "pi_schematics", "pi_inputs", "pi_pins", "type_variants",
                                        "inv_groups"}));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO type_info VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                                 items.type_info));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO inv_groups VALUES (?1, ?2, ?3, ?4, ?5)", items.inv_groups));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO type_variants VALUES (?1, ?2, ?3)", items.type_variants));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO bp_activity VALUES (?1, ?2, ?3, ?4, ?5)", items.bp_activity));
            // Plain INSERT, since a blueprint has many materials and the table has no key by which
            // one row could replace another. Where the table has a key, OR REPLACE lets the last
            // of several rows with the same key win.
            TRY_VOID(insert_rows(db, "INSERT INTO bp_materials VALUES (?1, ?2, ?3)", items.bp_materials));
            TRY_VOID(insert_rows(db, "INSERT INTO bp_skills VALUES (?1, ?2, ?3)", items.bp_skills));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO inv_activity VALUES (?1, ?2, ?3, ?4, ?5)",
                                 items.inv_activity));
            TRY_VOID(insert_rows(db, "INSERT INTO inv_materials VALUES (?1, ?2, ?3)", items.inv_materials));
            TRY_VOID(insert_rows(db, "INSERT INTO inv_skills VALUES (?1, ?2, ?3)", items.inv_skills));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO dogma_attrs VALUES (?1, ?2, ?3, ?4, ?5)", items.dogma_attrs));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO dogma_effects VALUES (?1, ?2, ?3, ?4)", items.dogma_effects));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO type_attrs VALUES (?1, ?2, ?3)", items.type_attrs));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO dbuffs VALUES (?1, ?2, ?3, ?4)", items.dbuffs));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO dungeons VALUES (?1, ?2, ?3)", items.dungeons));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO space_types VALUES (?1, ?2, ?3, ?4)", items.space_types));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO type_effects VALUES (?1, ?2, ?3)", items.type_effects));
            TRY_VOID(insert_rows(db, "INSERT INTO reprocess VALUES (?1, ?2, ?3)", items.reprocess));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO npc_stations VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                                 items.npc_stations));
            TRY_VOID(insert_rows(db, "INSERT OR REPLACE INTO pi_schematics VALUES (?1, ?2, ?3, ?4, ?5)",
                                 items.pi_schematics));
            TRY_VOID(insert_rows(db, "INSERT INTO pi_inputs VALUES (?1, ?2, ?3)", items.pi_inputs));
            return insert_rows(db, "INSERT INTO pi_pins VALUES (?1, ?2, ?3)", items.pi_pins);
        },
        kBegin);
}

// Leaves the installed file alone until the new one is complete; a failure in any of the four
// writes returns before the swap.
Status build_universe_db(const fs::path& path, int64_t build, const SdeData& sde) {
    fs::path fresh = path;
    // Appended to the full name, so universe.db gives universe.db.tmp in the same folder. Staying
    // in that folder matters because a rename can't cross file systems.
    fresh += ".tmp";
    std::error_code ignored;
    fs::remove(fresh, ignored);  // left by a build that was stopped half-way
    // The lambda catches the early returns of TRY_VOID, so the clean-up below it runs on failure
    // as well. After a successful rename the temporary name no longer exists and the removal does
    // nothing.
    Status result = [&]() -> Status {
        TRY_VOID(write_item_tables(fresh, sde.items));
        TRY_VOID(write_planets(fresh, sde));
        TRY_VOID(write_library(fresh, sde));
        // Comes last because it records the build number: a file that has one has been through the
        // three writes before it.
        TRY_VOID(write_map(fresh, build, sde));
        return copy_fresh_tables(path, fresh);
    }();
    remove_db_files(fresh);
    return result;
}

// Tries to rename the new file over the old one and falls back to copying the rows when every
// attempt fails. The copy leaves `fresh` in place; build_universe_db deletes it afterwards.
Status copy_fresh_tables(const fs::path& path, const fs::path& fresh) {
    SwapOps ops = current_swap_ops();
    std::string last_error;
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        Status renamed = ops.rename(fresh, path);
        if (renamed) return ok();
        // Kept for the log line after the loop, which reports the reason of the last attempt.
        last_error = renamed.error().text;
        ops.sleep(kRenamePause);
    }
    log_warn(kUniverseLogTarget, "universe.db is in use ({}); copying the new map in one transaction", last_error);

    auto db = TRY(open_universe_db(path));
    {
        // The path is bound as a parameter, so a quote in a folder name needs no escaping. The
        // block ends the statement's life before the copy starts.
        auto attach = TRY(db.prepare("ATTACH DATABASE ?1 AS fresh"));
        attach.bind(1, fresh.string());
        TRY_VOID(attach.run());
    }
    Status copied = [&]() -> Status {
        std::vector<std::string> tables;
        {
            // The table list comes from the new file itself, so a table added to kSchema is copied
            // without a change here. The names are collected first, which finishes this query
            // before the transaction begins.
            auto st = TRY(db.prepare("SELECT name FROM fresh.sqlite_master WHERE type = 'table'"));
            while (TRY(st.step())) tables.push_back(st.col_text(0));
        }
        return with_transaction(
            db,
            [&]() -> Status {
                // All tables change in one commit, meta included, so the build number appears
                // together with its rows. Entries that exist only in the installed file's meta are
                // lost, just as they are when the file is renamed over.
                for (const std::string& name : tables) {
                    std::string q = quote_identifier(name);
                    TRY_VOID(db.exec(fmt::format("DELETE FROM main.{}", q)));
                    // SELECT * matches columns by position, so both files must have the same
                    // columns in the same order. For gates this runs INSERT INTO main."gates"
                    // SELECT * FROM fresh."gates".
                    TRY_VOID(db.exec(fmt::format("INSERT INTO main.{0} SELECT * FROM fresh.{0}", q)));
                }
                return ok();
            },
            kBegin);
    }();
    // Done after the transaction has ended, because SQLite won't detach a database that an open
    // one is using. It also runs after a failed copy, whose error then goes first.
    Status detached = db.exec("DETACH DATABASE fresh");
    if (!copied) return copied;
    return detached;
}

// Errors are ignored, so a missing file is fine. SQLite names its rollback journal by adding to
// the full file name: universe.db.tmp has universe.db.tmp-journal.
void remove_db_files(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::path journal = path;
    journal += "-journal";
    fs::remove(journal, ignored);
}

// Hands back the previous operations, so a test can put them back when it ends. Empty members
// stand for the real ones.
SwapOps set_swap_ops_for_tests(SwapOps ops) {
    std::scoped_lock lock(swap_ops_mutex);
    return std::exchange(swap_ops_override, std::move(ops));
}

}  // namespace vantrel::core

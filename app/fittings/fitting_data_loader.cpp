/*
 * Reads the SQLite tables of the static data into one FittingData and shares it, read-only, among
 * all callers. load_fitting_data keeps the last result with the build and schema stamp it belongs
 * to: for kStampCheckSeconds it answers without touching the file, then it compares stamps and
 * reads the tables again only when they differ. Each table has its own reader, which passes a row
 * function to read_rows and skips rows that lack a value it needs. The indexing step runs once the
 * readers are done.
 */
#include "app/fittings/fitting_data_loader.hpp"

#include "app/fittings/fittings_clock.hpp"
#include "app/server/warmup.hpp"
#include "base/utf8.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"

#include <mutex>
#include <system_error>
#include <utility>

namespace vantrel::app {

namespace fs = std::filesystem;
using domain::FittingData;

namespace {

// type_effects' primary key is a covering index SQLite may scan in its place,
// which would hand the effects over in id order; the slot-kind and state rules
// read them in the order the import stored them.
constexpr std::string_view kTypeAttrsSql = "SELECT type_id, attr_id, value FROM type_attrs";
constexpr std::string_view kTypeEffectsSql = "SELECT type_id, effect_id FROM type_effects ORDER BY rowid";
constexpr std::string_view kEffectsSql = "SELECT id, category, modifiers FROM dogma_effects";
constexpr std::string_view kAttrsSql = "SELECT id, default_value, stackable, high_is_good, name FROM dogma_attrs";
constexpr std::string_view kTypesSql = "SELECT id, name, group_id, category_id, meta_group, group_name FROM type_info";
constexpr std::string_view kBuffsSql = "SELECT id, name, lowest, modifiers FROM dbuffs";
constexpr std::string_view kVariantsSql = "SELECT type_id, parent_id FROM type_variants";
constexpr std::string_view kMetaSql = "SELECT value FROM meta WHERE key = ?1";

// The file is never created here: a missing universe.db is the open's failure.
Result<core::DbConn> open_existing(const fs::path& path) { return core::DbConn::open(path, SQLITE_OPEN_READWRITE); }

// Every row the statement gives, until its end or a failing step; only a
// statement that can't be prepared is an error.
template <class Row>
Status read_rows(core::DbConn& db, std::string_view sql, Row row) {
    auto st = TRY(db.prepare(sql));
    core::for_each_row(st, row);
    return ok();
}

// Modifiers that can't be read cost only themselves: the effect or buff they belong to is still
// stored, with an empty list.
std::vector<domain::Modifier> modifiers_or_none(std::string_view text) {
    auto read = domain::dogma_modifiers_from_text(text);
    return read ? std::move(*read) : std::vector<domain::Modifier>{};
}

Status read_type_attrs(core::DbConn& db, FittingData& data) {
    // Rows come grouped by type in practice: the inner table is looked up again
    // only when the type changes (nothing is added to the outer one meanwhile).
    int64_t last_type = 0;
    // Null until the first usable row, which therefore does its lookup even if its type id is 0,
    // the value last_type starts with. Types 5, 5, 7 take two lookups for three rows.
    domain::IdMap<double>* attrs = nullptr;
    return read_rows(db, kTypeAttrsSql, [&](core::Stmt& st) {
        auto type = st.int_at(0), attr = st.int_at(1);
        auto value = st.real_at(2);
        if (!type || !attr || !value) return;
        if (!attrs || *type != last_type) {
            attrs = &data.type_attrs[*type];
            last_type = *type;
        }
        (*attrs)[*attr] = *value;
    });
}

Status read_type_effects(core::DbConn& db, FittingData& data) {
    return read_rows(db, kTypeEffectsSql, [&](core::Stmt& st) {
        auto type = st.int_at(0), effect = st.int_at(1);
        if (type && effect) data.type_effects[*type].push_back(*effect);
    });
}

Status read_effects(core::DbConn& db, FittingData& data) {
    return read_rows(db, kEffectsSql, [&](core::Stmt& st) {
        auto id = st.int_at(0), category = st.int_at(1);
        auto text = st.text_at(2);
        if (!id || !category || !text) return;
        data.effects[*id] = domain::EffectInfo{*category, modifiers_or_none(*text)};
    });
}

Status read_attrs(core::DbConn& db, FittingData& data) {
    return read_rows(db, kAttrsSql, [&](core::Stmt& st) {
        auto id = st.int_at(0), stackable = st.int_at(2), high_is_good = st.int_at(3);
        auto default_value = st.real_at(1);
        auto name = st.text_at(4);
        if (!id || !default_value || !stackable || !high_is_good || !name) return;
        // The name is used as a key here before the next line moves it away; swapped, the id would
        // be filed under a moved-from string.
        data.attr_ids[*name] = *id;
        data.attr_names[*id] = std::move(*name);
        data.attrs[*id] = domain::AttrInfo{*default_value, *stackable != 0, *high_is_good != 0};
    });
}

Status read_types(core::DbConn& db, FittingData& data) {
    return read_rows(db, kTypesSql, [&](core::Stmt& st) {
        auto id = st.int_at(0), group = st.int_at(2), category = st.int_at(3);
        auto name = st.text_at(1), group_name = st.text_at(5);
        if (!id || !name || !group || !category || !group_name) return;
        std::optional<int64_t> meta_group;
        // NULL is a valid answer, a type without a meta group, while a value that is there but
        // doesn't read as an integer drops the whole row.
        if (st.col_type(4) != SQLITE_NULL) {
            meta_group = st.int_at(4);
            if (!meta_group) return;
        }
        data.type_groups[*id] = domain::TypeGroup{*group, *category};
        if (meta_group) data.meta_groups[*id] = *meta_group;
        // Each type row repeats its group's name; the first one read stays and later ones change
        // nothing.
        data.group_names.try_emplace(*group, std::move(*group_name));
        // Must run before the name is moved below. Names that are equal in lower case share one
        // key, and the row read last wins it.
        data.type_ids_by_name[unicode_lower(*name)] = *id;
        data.type_names[*id] = std::move(*name);
    });
}

Status read_buffs(core::DbConn& db, FittingData& data) {
    return read_rows(db, kBuffsSql, [&](core::Stmt& st) {
        auto id = st.int_at(0), lowest = st.int_at(2);
        auto name = st.text_at(1), text = st.text_at(3);
        if (!id || !name || !lowest || !text) return;
        data.buffs[*id] = domain::BuffInfo{std::move(*name), *lowest != 0, modifiers_or_none(*text)};
    });
}

Status read_variants(core::DbConn& db, FittingData& data) {
    return read_rows(db, kVariantsSql, [&](core::Stmt& st) {
        auto type = st.int_at(0), parent = st.int_at(1);
        if (!type || !parent) return;
        // Stored in both directions: a row with type 2 and parent 1 sets the parent of 2 to 1 and
        // adds 2 to the variants of 1.
        data.variant_parent[*type] = *parent;
        data.variants[*parent].push_back(*type);
    });
}

// The lock guards all the other fields. A failed load is remembered like a good one, so loaded,
// and not the state of result, tells whether a load has run.
struct LoaderCache {
    std::mutex lock;
    bool loaded = false;
    std::optional<StaticDataStamp> stamp;   // read at the start of the last load
    Result<FittingDataHandle> result;
    double checked_at = 0;
};

LoaderCache& cache() {
    static auto* c = new LoaderCache;   // pages may still ask while the program ends
    return *c;
}

Result<FittingDataHandle> shared_tables(const fs::path& path) {
    auto tables = TRY(load_fitting_tables(path));
    // Const from here on, so callers on several threads can read the same tables without holding
    // the loader's lock.
    return std::make_shared<const FittingData>(std::move(tables));
}

}  // namespace

std::optional<StaticDataStamp> static_data_stamp() {
    const fs::path path = core::universe_db_path();
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    auto db = open_existing(path);
    if (!db) return std::nullopt;
    auto st = db->prepare(kMetaSql);
    if (!st) return std::nullopt;
    auto value_of = [&](std::string_view key) -> std::optional<std::string> {
        // One statement serves both keys. SQLite refuses to bind to a statement that has been
        // stepped and not reset, so the second key would fail without this.
        st->reset();
        st->bind(1, key);
        auto row = st->step();
        if (!row || !*row) return std::nullopt;
        return st->text_at(0);
    };
    auto build = value_of("build");
    // The stamp is all or nothing: without either value there is none, the same answer as for a
    // missing file.
    if (!build) return std::nullopt;
    auto schema = value_of("schema");
    if (!schema) return std::nullopt;
    return StaticDataStamp{std::move(*build), std::move(*schema)};
}

Result<FittingData> load_fitting_tables(const fs::path& path) {
    auto db = TRY(open_existing(path));
    FittingData data;
    TRY_VOID(read_type_attrs(db, data));
    TRY_VOID(read_type_effects(db, data));
    TRY_VOID(read_effects(db, data));
    TRY_VOID(read_attrs(db, data));
    TRY_VOID(read_types(db, data));
    // Older static data lacks the last two tables; fits work without them.
    (void)read_buffs(db, data);
    (void)read_variants(db, data);
    // A table that exists but gives no usable effect counts as no fitting data, though every
    // statement could be prepared.
    if (data.effects.empty()) return fail(std::string(kNoFittingDataText));
    domain::index_fitting_data(data);
    return data;
}

Result<FittingDataHandle> load_fitting_data() {
    LoaderCache& c = cache();
    // Held during the load as well, so callers that arrive together wait for one read of the
    // database and share its result.
    std::scoped_lock hold(c.lock);
    if (c.loaded) {
        const double now = fittings_monotonic();
        if (now - c.checked_at < kStampCheckSeconds) return c.result;
        // Moved on before the stamps are compared, so an unchanged file is opened once per
        // interval and not on every call after the first.
        c.checked_at = now;
        // Two absent stamps are equal too: while the file stays missing, the remembered result is
        // given again, and a file that appears makes them differ.
        if (static_data_stamp() == c.stamp) return c.result;
    }
    // Taken before the tables: if the file is replaced during the load, the older stamp is kept
    // and the next check reads again. Taken afterwards, it could pair old tables with a new stamp.
    auto stamp = static_data_stamp();
    Result<FittingDataHandle> result = shared_tables(core::universe_db_path());
    // What callers had keeps serving them rather than an error.
    if (!result && c.loaded && c.result) result = c.result;
    // Stored even when the load failed, so the same data isn't tried again until its stamp
    // changes.
    c.stamp = std::move(stamp);
    c.result = std::move(result);
    // The clock is read again because the load takes time, which would otherwise be taken off the
    // interval.
    c.checked_at = fittings_monotonic();
    c.loaded = true;
    return c.result;
}

void install_fitting_data_warmup() {
    (void)set_warmup_lookup(WarmupLookup::FittingData, [] {
        std::error_code ec;
        // Without the file the warm-up does nothing, so it leaves no failure in the cache for the
        // first page to get.
        if (fs::exists(core::universe_db_path(), ec)) (void)load_fitting_data();
    });
}

void reset_fitting_data_for_tests() {
    LoaderCache& c = cache();
    std::scoped_lock hold(c.lock);
    c.loaded = false;
    c.stamp.reset();
    // This null handle is never given out: with loaded false the next call goes straight to a full
    // load, and the fall-back to the former result tests loaded as well.
    c.result = FittingDataHandle{};
    c.checked_at = 0;
}

}  // namespace vantrel::app

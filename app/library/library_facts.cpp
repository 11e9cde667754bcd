/*
 * Reads the static data into one LibraryFacts, a statement at a time. load_library_facts opens the
 * connection and runs the readers in turn; each reader passes a callback to each_row, which wraps
 * the current row in a Row and stops at the first error. Row checks the kind of each column, so a
 * bad value travels back through TRY as an error and the partly filled facts are dropped. Where
 * rows belong to a parent, the children are read into a map first and attached when the parent row
 * comes.
 */
#include "app/library/library_facts.hpp"

#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

using namespace domain::library;

// The values are positions in kLibraryFactStatements, so both lists must keep the same order. A
// statement added in the middle of one needs its counterpart at the same place in the other.
enum Statement : size_t {
    kReprocess, kOres, kNamedTypes, kDungeons, kMissions, kRegions, kWormholeTypes, kSystems, kSchematicInputs,
    kSchematics,
};

std::string_view kind_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        // Covers SQLITE_NULL, the remaining kind a column can have.
        default: return "NULL";
    }
}

// One row's columns read strictly by the kind the statement expects. An older
// or hand-edited file whose columns hold other kinds is no static data to
// check the wiki against, so a wrong kind fails the read rather than giving 0.
class Row {
public:
    explicit Row(const core::Stmt& st) : st_(st) {}

    Result<int64_t> integer(int i) const {
        if (auto v = st_.int_at(i)) return *v;
        return mismatch(i, "an integer");
    }
    // Whole numbers pass here too, which is why the message asks for a number and not for a real.
    Result<double> real(int i) const {
        if (auto v = st_.real_at(i)) return *v;
        return mismatch(i, "a number");
    }
    Result<std::string> text(int i) const {
        if (auto v = st_.text_at(i)) return std::move(*v);
        return mismatch(i, "text");
    }
    // Only NULL becomes an empty optional. Any other value goes through the strict reader passed
    // in, so an integer in a text column still fails instead of passing as absent.
    template <class T>
    Result<std::optional<T>> or_null(int i, Result<T> (Row::*read)(int) const) const {
        if (st_.col_null(i)) return std::optional<T>{};
        return std::optional<T>(TRY((this->*read)(i)));
    }

private:
    std::unexpected<Error> mismatch(int i, std::string_view wanted) const {
        // SQLite can return null for the name when memory runs out, hence the question mark below.
        const char* name = sqlite3_column_name(st_.get(), i);
        return fail_sqlite(fmt::format("column {} ({}) holds {} where {} belongs", i, name ? name : "?",
                                       kind_name(st_.col_type(i)), wanted),
                           SQLITE_MISMATCH);
    }
    // Borrowed from each_row and read at its current row, so a Row is good only until the next
    // step and must not be kept by a callback.
    const core::Stmt& st_;
};

// Prepares the statement once and hands every row to `read`; the first error,
// of SQLite or of `read`, ends the walk.
template <class F>
Status each_row(core::DbConn& db, Statement which, F&& read) {
    // The statement lives only inside this call, so none is left open when load_library_facts
    // closes the connection.
    core::Stmt st = TRY(db.prepare(kLibraryFactStatements[which]));
    while (TRY(st.step())) TRY_VOID(read(Row(st)));
    return ok();
}

Status read_ores(core::DbConn& db, LibraryFacts& facts) {
    // Gathered first, so that each ore finds its yield in one lookup.
    std::unordered_map<int64_t, std::vector<TypeQuantity>> yields;
    TRY_VOID(each_row(db, kReprocess, [&](const Row& r) -> Status {
        const int64_t type_id = TRY(r.integer(0));
        // The values in braces are read from left to right: material first, then quantity.
        yields[type_id].push_back({TRY(r.integer(1)), TRY(r.integer(2))});
        return ok();
    }));
    return each_row(db, kOres, [&](const Row& r) -> Status {
        // The fields follow the SELECT's column order, with the materials left empty for the
        // lookup below.
        OreFact ore{TRY(r.integer(0)), TRY(r.text(1)), TRY(r.text(2)), TRY(r.real(3)), TRY(r.integer(4)), {}};
        // An ore without reprocessing rows is kept, with no materials.
        if (auto y = yields.find(ore.id); y != yields.end()) ore.materials = y->second;
        facts.ores.push_back(std::move(ore));
        return ok();
    });
}

Status read_named_types(core::DbConn& db, LibraryFacts& facts) {
    return each_row(db, kNamedTypes, [&](const Row& r) -> Status {
        const int64_t id = TRY(r.integer(0));
        std::string name = TRY(r.text(1));
        std::string group_name = TRY(r.text(2));
        const std::string category = TRY(r.text(3));
        // A type without a lib_npcs row has NULL here.
        const std::optional<std::string> deals = TRY(r.or_null(4, &Row::text));
        const std::optional<std::string> takes = TRY(r.or_null(5, &Row::text));
        const std::optional<std::string> ewar = TRY(r.or_null(6, &Row::text));
        // Copies the name, and must come before the branches below, which move it away. The map
        // therefore holds NPCs and other types alike.
        facts.type_names.insert_or_assign(id, name);
        if (category == kNpcCategory) {
            // An NPC without a record still gets an entry; its damage and ewar readers are then
            // given an empty optional.
            facts.npcs.insert_or_assign(id, NpcFact{std::move(name), std::move(group_name), read_damage_profile(deals),
                                                    read_damage_profile(takes), read_ewar_kinds(ewar)});
        } else {
            facts.other_type_names.push_back(std::move(name));
        }
        return ok();
    });
}

Status read_dungeons_and_missions(core::DbConn& db, LibraryFacts& facts) {
    TRY_VOID(each_row(db, kDungeons, [&](const Row& r) -> Status {
        const int64_t id = TRY(r.integer(0));
        DungeonFact d{TRY(r.text(1)), TRY(r.integer(2)), TRY(r.text(3)), read_ship_groups(TRY(r.text(4)))};
        // Should an id come twice, the later row replaces the earlier one.
        facts.dungeons.insert_or_assign(id, std::move(d));
        return ok();
    }));
    TRY_VOID(each_row(db, kMissions, [&](const Row& r) -> Status {
        // Appended in the order the statement gives, which is the table's row order.
        facts.missions.push_back({TRY(r.text(0)), TRY(r.integer(1))});
        return ok();
    }));
    return each_row(db, kRegions, [&](const Row& r) -> Status {
        facts.regions.push_back(TRY(r.text(0)));
        return ok();
    });
}

Status read_wormhole_space(core::DbConn& db, LibraryFacts& facts) {
    TRY_VOID(each_row(db, kWormholeTypes, [&](const Row& r) -> Status {
        WormholeTypeFact t;
        t.code = TRY(r.text(0));
        // The default applies to NULL alone: TRY runs first, so a column of the wrong kind ends
        // the read and does not turn into 0.
        t.target_class = TRY(r.or_null(1, &Row::integer)).value_or(0);
        t.lifetime_min = TRY(r.or_null(2, &Row::real)).value_or(0);
        t.total_mass = TRY(r.or_null(3, &Row::real)).value_or(0);
        t.jump_mass = TRY(r.or_null(4, &Row::real)).value_or(0);
        t.regen = TRY(r.or_null(5, &Row::real)).value_or(0);
        facts.wormhole_types.push_back(std::move(t));
        return ok();
    }));
    return each_row(db, kSystems, [&](const Row& r) -> Status {
        const int64_t id = TRY(r.integer(0));
        // EXISTS gives the integer 0 or 1, made a bool here. The class can't be NULL, since the
        // statement's WHERE leaves such systems out.
        SystemFact s{TRY(r.text(1)), TRY(r.integer(2)), TRY(r.integer(3)) != 0};
        facts.systems.insert_or_assign(id, std::move(s));
        return ok();
    });
}

Status read_schematics(core::DbConn& db, LibraryFacts& facts) {
    // Filled before the schematics are read, so each finds its inputs in one lookup. Within a
    // schematic they keep the table's row order.
    std::unordered_map<int64_t, std::vector<NamedQuantity>> inputs;
    TRY_VOID(each_row(db, kSchematicInputs, [&](const Row& r) -> Status {
        const int64_t schematic_id = TRY(r.integer(0));
        inputs[schematic_id].push_back({TRY(r.text(1)), TRY(r.integer(2))});
        return ok();
    }));
    return each_row(db, kSchematics, [&](const Row& r) -> Status {
        const int64_t id = TRY(r.integer(0));
        SchematicFact s;
        s.name = TRY(r.text(1));
        s.cycle = TRY(r.integer(2));
        s.output_qty = TRY(r.integer(3));
        // The fifth column is the group name of the output type, and the tier label is made from
        // that.
        s.tier_label = tier_label(TRY(r.text(4)));
        if (auto in = inputs.find(id); in != inputs.end()) s.inputs = in->second;
        facts.schematics.push_back(std::move(s));
        return ok();
    });
}

}  // namespace

Result<LibraryFacts> load_library_facts() {
    // Read-only: a missing file must fail here, not be left behind empty for
    // the static-data check to take as installed.
    core::DbConn db = TRY(core::DbConn::open(core::universe_db_path(), SQLITE_OPEN_READONLY));
    // Local until the end: when a reader fails, TRY returns its error and what was gathered so far
    // goes with this object.
    LibraryFacts facts;
    TRY_VOID(read_ores(db, facts));
    TRY_VOID(read_named_types(db, facts));
    TRY_VOID(read_dungeons_and_missions(db, facts));
    TRY_VOID(read_wormhole_space(db, facts));
    TRY_VOID(read_schematics(db, facts));
    db.close();
    return facts;
}

}  // namespace vantrel::app

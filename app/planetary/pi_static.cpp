/*
 * Reads the static planet, recipe and type tables into the structures planetary code works with.
 * Planets and recipes are required, so an empty result is an error there, while names and volumes
 * fall back to empty or zero. Row callbacks return true to go on to the next row and false to end
 * the reading. The volume functions share one query and go through the same checked single-value
 * read.
 */
#include "app/planetary/pi_static.hpp"

#include "domain/planetary/planet_rules.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace vantrel::app {

namespace {

using core::DbConn;
using core::for_each_row;
using core::Stmt;

// The order matters: planets are appended as their rows arrive, so sorting by celestial index is
// what puts each system's list in orbit order.
constexpr std::string_view kPlanetsQuery =
    "SELECT s.id, s.name, s.security, p.id, p.type_id, p.celestial_index\n"
    "             FROM planets p JOIN systems s ON s.id = p.system_id\n"
    "             WHERE s.id < 31000000 ORDER BY s.id, p.celestial_index";
constexpr std::string_view kSchematicsQuery = "SELECT id, name, cycle, output_id, output_qty FROM pi_schematics";
constexpr std::string_view kInputsQuery = "SELECT schematic_id, type_id, qty FROM pi_inputs";
constexpr std::string_view kPinsQuery = "SELECT schematic_id, pin_name FROM pi_pins";
constexpr std::string_view kNamesQuery = "SELECT id, name FROM type_info";
constexpr std::string_view kNamesCountQuery = "SELECT count(*) FROM type_info";
constexpr std::string_view kVolumeQuery = "SELECT volume FROM type_info WHERE id = ?1";

// The first word of a pin name ("Barren" of "Barren Basic Industry Facility"),
// words being separated by any Unicode white space; empty for a blank name.
std::string_view first_word(std::string_view text) {
    // Decodes the one code point at `at` and sets `next` just past it. U8_NEXT gives a negative
    // value for malformed UTF-8, which counts as part of a word.
    auto white_at = [&](size_t at, size_t& next) {
        UChar32 c = 0;
        int32_t i = static_cast<int32_t>(at);
        U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
        next = static_cast<size_t>(i);
        return c >= 0 && u_isUWhiteSpace(c);
    };
    // Both loops step by whole code points, so the result never cuts a character in two. For "
    // Barren Basic" start stops at 2 and end at 8, which gives "Barren".
    size_t start = 0, next = 0;
    while (start < text.size() && white_at(start, next)) start = next;
    size_t end = start;
    while (end < text.size() && !white_at(end, next)) end = next;
    return text.substr(start, end - start);
}

// Drops the reason for a failure: no row, a NULL volume and a database error all come back as
// nothing.
std::optional<double> volume_of(Stmt& st, int64_t type_id) {
    auto v = query_f64_by_id(st, type_id);
    if (!v) return std::nullopt;
    return *v;
}

}  // namespace

Result<std::map<int64_t, PlanetSystem>> planets_in_systems(DbConn& db) {
    // A query that can't be prepared, for instance because a table doesn't exist yet, is reported
    // as data not downloaded.
    auto st = db.prepare(kPlanetsQuery);
    if (!st) return fail(std::string(kPlanetsNotDownloaded));
    std::map<int64_t, PlanetSystem> systems;
    for_each_row(*st, [&](const Stmt& row) {
        auto system_id = row.int_at(0);
        auto name = row.text_at(1);
        auto security = row.real_at(2);
        auto planet_id = row.int_at(3);
        auto type_id = row.int_at(4);
        auto index = row.int_at(5);
        if (!system_id || !name || !security || !planet_id || !type_id || !index) return true;
        // A planet type without a word is skipped before its system is entered, so a system with
        // only such planets never appears in the result.
        auto word = domain::planet_type_word(*type_id);
        if (!word) return true;
        // Only a system's first row fills in its name and security; later rows just add their
        // planet.
        auto [it, added] = systems.try_emplace(*system_id);
        if (added) it->second = PlanetSystem{*system_id, std::move(*name), *security, {}};
        it->second.planets.push_back(PlanetEntry{std::string(*word), *planet_id, *index});
        return true;
    });
    if (systems.empty()) return fail(std::string(kPlanetsNotDownloaded));
    return systems;
}

Result<std::vector<domain::PiSchematic>> load_pi_schematics(DbConn& db) {
    // Keyed by id while loading, so that the input and pin rows, which come in no set order, can
    // find their recipe.
    std::unordered_map<int64_t, domain::PiSchematic> recipes;
    {
        auto st = db.prepare(kSchematicsQuery);
        if (!st) return fail(std::string(kRecipesNotDownloaded));
        for_each_row(*st, [&](const Stmt& row) {
            auto id = row.int_at(0);
            auto name = row.text_at(1);
            auto cycle = row.int_at(2);
            auto output_id = row.int_at(3);
            auto output_qty = row.int_at(4);
            if (!id || !name || !cycle || !output_id || !output_qty) return true;
            recipes.insert_or_assign(*id, domain::PiSchematic{.id = *id,
                                                              .name = std::move(*name),
                                                              .cycle = static_cast<double>(*cycle),
                                                              .output_id = *output_id,
                                                              .output_qty = *output_qty});
            return true;
        });
    }
    if (recipes.empty()) return fail(std::string(kRecipesNotDownloaded));

    auto inputs = db.prepare(kInputsQuery);
    if (!inputs) return std::unexpected(inputs.error());
    for_each_row(*inputs, [&](const Stmt& row) {
        auto id = row.int_at(0);
        auto type_id = row.int_at(1);
        auto qty = row.int_at(2);
        if (!id || !type_id || !qty) return true;
        // An input whose recipe was skipped or doesn't exist is ignored.
        if (auto it = recipes.find(*id); it != recipes.end()) it->second.inputs.emplace_back(*type_id, *qty);
        return true;
    });

    auto pins = db.prepare(kPinsQuery);
    if (!pins) return std::unexpected(pins.error());
    for_each_row(*pins, [&](const Stmt& row) {
        auto id = row.int_at(0);
        auto pin_name = row.text_at(1);
        if (!id || !pin_name) return true;
        auto it = recipes.find(*id);
        const std::string_view word = first_word(*pin_name);
        if (it == recipes.end() || word.empty()) return true;
        auto& types = it->second.planet_types;
        // Several pins can name the same planet type: "Barren Basic Industry Facility" and "Barren
        // Advanced Industry Facility" add "Barren" once.
        if (std::ranges::find(types, word) == types.end()) types.emplace_back(word);
        return true;
    });

    // Ascending by id, so that whoever keys them by id meets the same order every time.
    std::vector<domain::PiSchematic> out;
    out.reserve(recipes.size());
    for (auto& [id, recipe] : recipes) out.push_back(std::move(recipe));
    std::ranges::sort(out, {}, &domain::PiSchematic::id);
    return out;
}

domain::TypeNames read_type_names(DbConn& db) {
    domain::TypeNames names;
    auto st = db.prepare(kNamesQuery);
    if (!st) return names;
    // Sized once: growing the index 50,000 names at a time rehashes it a dozen times.
    if (auto count = db.query_int(kNamesCountQuery); count && *count && **count > 0) names.reserve(static_cast<size_t>(**count));
    for_each_row(*st, [&](const Stmt& row) {
        auto id = row.int_at(0);
        auto name = row.text_at(1);
        // Ends the reading, where the planet and recipe readers skip the row and go on.
        if (!id || !name) return false;
        // When two types share a name, the row read last keeps it, and the query sets no order
        // between them.
        names.insert_or_assign(std::move(*name), *id);
        return true;
    });
    return names;
}

Result<double> query_f64_by_id(Stmt& st, int64_t id) {
    // Checked before binding, so a query without exactly one parameter fails with a clear message
    // instead of running with a value left unbound.
    const int parameters = sqlite3_bind_parameter_count(st.get());
    if (parameters != 1) return fail_sqlite(fmt::format("The query takes {} parameters, not one.", parameters), SQLITE_RANGE);
    // SQLite refuses to bind to a statement that has been stepped and not reset, so this is what
    // lets a caller reuse one statement for many ids.
    st.reset();
    st.bind(1, id);
    // A step that fails returns its own error through TRY; this message is only for a step that
    // ran and found no row.
    if (!TRY(st.step())) return fail_sqlite("No row for that id.", SQLITE_DONE);
    auto v = st.real_at(0);
    if (!v) return fail_sqlite("The column is not a number.", SQLITE_MISMATCH);
    return *v;
}

// Prepares the query once and reuses it for the whole list. If that fails, each id still gets its
// entry, with 0. An id listed twice is read twice but has one entry.
VolumeByType read_volumes(DbConn& db, std::span<const int64_t> type_ids) {
    VolumeByType out;
    out.reserve(type_ids.size());
    auto st = db.prepare(kVolumeQuery);
    for (int64_t id : type_ids) out[id] = st ? volume_of(*st, id).value_or(0) : 0;
    return out;
}

// Use this rather than type_volume where an unknown volume must be told apart from a stored 0.
std::optional<double> read_volume(DbConn& db, int64_t type_id) {
    auto st = db.prepare(kVolumeQuery);
    if (!st) return std::nullopt;
    return volume_of(*st, type_id);
}

// Prepares the query anew on each call, so read_volumes suits a list better.
double type_volume(DbConn& db, int64_t type_id) { return read_volume(db, type_id).value_or(0); }

}  // namespace vantrel::app

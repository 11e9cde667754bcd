/*
 * Loads the static item data into maps held in memory: types, blueprints with their materials and
 * skills, research times and reprocessing yields. Callers open the database once and pass the
 * connection to each loader. Type info is strict and fails on the first unreadable row, while the
 * other loaders skip such rows. The skill index and the ore minerals are derived from the loaded
 * maps without touching the database again.
 */
#include "app/industry/item_data.hpp"

#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"

#include <algorithm>
#include <array>

namespace vantrel::app {

namespace {

// Columns are read by position in load_type_info, so a change of order here must be made there
// too.
constexpr std::string_view kTypeInfoSql =
    "SELECT id, name, group_name, category_name, portion, volume, meta_group, market FROM type_info";
constexpr std::string_view kBlueprintSql =
    "SELECT bp_id, product_id, product_qty, time FROM bp_activity WHERE activity = 'manufacturing' AND product_id IS "
    "NOT NULL";
constexpr std::string_view kMaterialsSql = "SELECT bp_id, material_id, qty FROM bp_materials";
constexpr std::string_view kSkillsSql = "SELECT bp_id, skill_id, level FROM bp_skills";
constexpr std::string_view kResearchSql =
    "SELECT bp_id, activity, time FROM bp_activity WHERE activity IN ('research_material', 'research_time')";
constexpr std::string_view kReprocessSql = "SELECT type_id, material_id, qty FROM reprocess";

using core::for_each_row;

// Three integer columns, or nothing when one is NULL or not an integer.
std::optional<std::array<int64_t, 3>> three_ints(const core::Stmt& st) {
    auto a = st.int_at(0), b = st.int_at(1), c = st.int_at(2);
    if (!a || !b || !c) return std::nullopt;
    return std::array<int64_t, 3>{*a, *b, *c};
}

// Returned as a bare unexpected value, which converts to the Result of whichever loader returns
// it.
std::unexpected<Error> row_error(std::string_view column) {
    return fail("A type_info row has an unreadable " + std::string(column) + ".");
}

}  // namespace

Result<core::DbConn> open_item_data() {
    const auto path = core::universe_db_path();
    // Checked before connecting, so data without a readable version gives the user the
    // missing-data text instead of a database error.
    if (!core::sde_version(path)) return fail(std::string(kItemDataMissingText));
    return core::universe_db_connect();
}

Result<domain::TypeInfoMap> load_type_info(core::DbConn& db) {
    auto st = TRY(db.prepare(kTypeInfoSql));
    domain::TypeInfoMap types;
    while (TRY(st.step())) {
        auto id = st.int_at(0);
        if (!id) return (row_error("id"));
        auto name = st.text_at(1), group = st.text_at(2), category = st.text_at(3);
        if (!name || !group || !category) return (row_error("name"));
        auto portion = st.int_at(4);
        auto volume = st.real_at(5);
        auto market = st.int_at(7);
        // One message covers the portion, the volume and the market flag.
        if (!portion || !volume || !market) return (row_error("number"));
        std::optional<int64_t> meta;
        // NULL is a legal value meaning no meta group, but a value that is present and not an
        // integer fails the load. Testing for NULL first is what keeps the two apart.
        if (!st.col_null(6)) {
            meta = st.int_at(6);
            if (!meta) return (row_error("meta_group"));
        }
        types[*id] = domain::TypeInfo{std::move(*name), std::move(*group), std::move(*category),
                                      *portion,         *volume,           meta,
                                      *market != 0};
    }
    return types;
}

// The order of the passes matters: blueprints come first, because the material and skill passes
// attach rows only to entries that already exist and drop the rest. Each statement lives in its
// own block, so it is gone before the next one is prepared.
Result<BlueprintMap> load_blueprint_data(core::DbConn& db) {
    BlueprintMap blueprints;
    {
        auto st = TRY(db.prepare(kBlueprintSql));
        for_each_row(st, [&](const core::Stmt& r) {
            auto bp = r.int_at(0), product = r.int_at(1), time = r.int_at(3);
            if (!bp || !product || !time) return;
            auto qty = r.int_at(2);
            // A quantity that is missing or below 1 becomes 1, so later divisions by it can't hit
            // zero: NULL and 0 both give 1, and 100 stays 100. The two empty lists are filled by
            // the passes below.
            blueprints[*bp] = BlueprintMake{*bp, *product, qty && *qty > 1 ? *qty : 1, *time, {}, {}};
        });
    }
    {
        auto st = TRY(db.prepare(kMaterialsSql));
        for_each_row(st, [&](const core::Stmt& r) {
            auto row = three_ints(r);
            if (!row) return;
            if (auto it = blueprints.find((*row)[0]); it != blueprints.end())
                it->second.materials.push_back({(*row)[1], (*row)[2]});
        });
    }
    {
        auto st = TRY(db.prepare(kSkillsSql));
        for_each_row(st, [&](const core::Stmt& r) {
            auto row = three_ints(r);
            if (!row) return;
            if (auto it = blueprints.find((*row)[0]); it != blueprints.end())
                it->second.skills.push_back({(*row)[1], static_cast<int32_t>((*row)[2])});
        });
    }
    // Has to follow the material pass, since before it every list is empty and everything would be
    // erased. A blueprint without materials would look free to build; one without skills is kept.
    std::erase_if(blueprints, [](const auto& kv) { return kv.second.materials.empty(); });
    return blueprints;
}

// Maps a skill's name to its type id, for callers that know skills by name.
domain::SkillIndex build_skill_index(const domain::TypeInfoMap& types) {
    domain::SkillIndex index;
    for (const auto& [id, type] : types)
        if (type.category_name == "Skill") index[type.name] = id;
    return index;
}

// Research times are optional to the caller: if the statement can't be prepared, the map is simply
// empty and no error is reported.
ResearchTimes load_research_times(core::DbConn& db) {
    ResearchTimes times;
    auto st = db.prepare(kResearchSql);
    if (!st) return times;
    for_each_row(*st, [&](const core::Stmt& r) {
        auto bp = r.int_at(0);
        auto activity = r.text_at(1);
        auto time = r.int_at(2);
        if (!bp || !activity || !time) return;
        // The two activities arrive as separate rows in no set order and meet in one entry,
        // material research first and time research second. The query admits only these two names,
        // so anything that isn't the first must be the second. A blueprint with just one of them
        // keeps the default for the other.
        auto& pair = times[*bp];
        (*activity == "research_material" ? pair.first : pair.second) = *time;
    });
    return times;
}

// Like the research times, this gives an empty map when the statement can't be prepared.
ReprocessYields load_reprocess_yields(core::DbConn& db) {
    ReprocessYields yields;
    auto st = db.prepare(kReprocessSql);
    if (!st) return yields;
    for_each_row(*st, [&](const core::Stmt& r) {
        if (auto row = three_ints(r)) yields[(*row)[0]].push_back({(*row)[1], (*row)[2]});
    });
    return yields;
}

// Collects what the types of the listed ore groups reprocess into. Group names must match exactly,
// and a material that several ores yield is kept once.
std::unordered_set<int64_t> ore_minerals(const domain::TypeInfoMap& types, const ReprocessYields& yields) {
    static constexpr std::array<std::string_view, 6> kOreGroups = {"Veldspar", "Scordite", "Pyroxeres",
                                                                   "Plagioclase", "Omber", "Kernite"};
    std::unordered_set<int64_t> minerals;
    for (const auto& [id, type] : types) {
        if (std::find(kOreGroups.begin(), kOreGroups.end(), type.group_name) == kOreGroups.end()) continue;
        auto it = yields.find(id);
        // A type in an ore group may have no reprocessing rows; it adds nothing.
        if (it == yields.end()) continue;
        for (const auto& m : it->second) minerals.insert(m.type_id);
    }
    return minerals;
}

}  // namespace vantrel::app

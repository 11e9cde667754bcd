/*
 * Turns database rows, a saved setting and JSON elements into plain containers. The two statement
 * loops treat a failed step like the end of the rows, so an error midway returns what was gathered
 * so far.
 */
#include "app/readmodel/shared_readers.hpp"

#include "app/records/settings_records.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/settings.hpp"

namespace vantrel::app {

std::unordered_map<int64_t, std::pair<int32_t, int32_t>> gank_counts_by_system() {
    std::unordered_map<int64_t, std::pair<int32_t, int32_t>> out;
    auto db = core::pooled_db(core::db_path());
    if (!db) return out;
    auto st = (*db)->prepare("SELECT system_id, COUNT(*) FROM gank_kills GROUP BY system_id");
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto system = st->int_at(0), count = st->int_at(1);
        if (!system || !count) continue;
        // Three kills stored for system 7 become 7 -> {3, 0}.
        out.insert_or_assign(*system, std::pair{static_cast<int32_t>(*count), int32_t{0}});
    }
    return out;
}

std::vector<boost::json::value> bookmarks_load(const std::filesystem::path& db_file) {
    auto value = core::setting_get(db_file, kBookmarksKey);
    // The order matters: each test dereferences what the one before it has checked, from failed
    // read to absent setting to a value that is no array.
    if (!value || !*value || !(*value)->is_array()) return {};
    const auto& list = (*value)->as_array();
    return {list.begin(), list.end()};
}

std::unordered_map<std::string, int64_t> skill_ids_by_name(core::Stmt& statement) {
    std::unordered_map<std::string, int64_t> out;
    for (;;) {
        auto more = statement.step();
        if (!more || !*more) break;
        auto name = statement.text_at(0);
        auto id = statement.int_at(1);
        if (!name || !id) continue;
        out.insert_or_assign(std::move(*name), *id);
    }
    return out;
}

std::unordered_map<int64_t, int32_t> skill_levels_by_id(std::span<const boost::json::value> skills) {
    std::unordered_map<int64_t, int32_t> out;
    out.reserve(skills.size());
    // Elements without a readable skill_id all land on key 0, so the map may hold an entry that
    // belongs to no listed skill.
    for (const auto& s : skills)
        out.insert_or_assign(json_i64_or_zero(s, "skill_id"),
                             static_cast<int32_t>(json_i64_or_zero(s, "trained_skill_level")));
    return out;
}

}  // namespace vantrel::app

/*
 * Picks the settings folder whose account files were written last, and works out which applied
 * groups have since gone from each preset. newest_settings_folder ranks the candidates by what
 * settings_folder_time finds in them. The map builder works apart from that, on the names, JSON
 * and lookup its caller passes in.
 */
#include "app/sync/overview_applied.hpp"

#include "base/json_util.hpp"

namespace vantrel::app {

namespace fs = std::filesystem;

std::optional<uint64_t> settings_folder_time(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<uint64_t> newest;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A listing that fails midway ends the walk, and the newest time found so far still
        // counts.
        if (ec) break;
        if (!settings_file_id(it->path(), kAccountSettingsPrefix)) continue;
        const auto t = settings_file_time(it->path());
        if (t && (!newest || *t > *newest)) newest = t;
    }
    return newest;
}

std::optional<fs::path> newest_settings_folder(std::vector<fs::path> candidates) {
    if (candidates.empty()) return std::nullopt;
    size_t best = 0;
    auto best_time = settings_folder_time(candidates[0]);
    for (size_t i = 1; i < candidates.size(); ++i) {
        const auto time = settings_folder_time(candidates[i]);
        // A folder with a time beats one without, and a tie goes to the later one: times of none,
        // 50, 50, none pick the third folder.
        const bool wins = time ? (!best_time || *time >= *best_time) : !best_time;
        if (!wins) continue;
        best = i;
        best_time = time;
    }
    return std::move(candidates[best]);
}

AppliedPresetMap overview_applied_map_build(std::span<const std::string_view> preset_names,
                                            const boost::json::value& overview_applied,
                                            const std::function<std::set<int64_t>(std::string_view)>& current_groups) {
    AppliedPresetMap map;
    for (std::string_view name : preset_names) {
        const boost::json::value* member = json_member(overview_applied, name);
        if (!member || !member->is_array()) continue;
        std::set<int64_t> gone;
        for (const boost::json::value& g : member->get_array())
            if (auto id = json_opt_i64(g)) gone.insert(*id);
        for (int64_t still : current_groups(name)) gone.erase(still);
        // A preset that still holds all its applied groups gets an empty set, while one without an
        // array gets no entry. Applied 5, 7, 9 with 7 still held gives 5, 9.
        map.insert_or_assign(std::string(name), std::move(gone));
    }
    return map;
}

}  // namespace vantrel::app

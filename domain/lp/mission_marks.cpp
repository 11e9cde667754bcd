/*
 * Applies one change to a copy of the stored marks, then rebuilds that copy in key order, so the
 * input stays untouched and the caller must keep the returned object.
 */
#include "domain/lp/mission_marks.hpp"

#include "base/utf8.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::domain::lp {

boost::json::object set_mission_mark(const boost::json::value& marks, std::string_view key, std::string_view mark,
                                     std::string_view note, std::string_view at) {
    boost::json::object out = marks.is_object() ? marks.get_object() : boost::json::object{};
    if (mark == "skip" || mark == "fav") {
        boost::json::object entry;
        entry["mark"] = mark;
        entry["note"] = truncate_chars(note, kMissionNoteChars);
        entry["at"] = at;
        out[key] = std::move(entry);
    } else {
        // Erasing a key that isn't there does nothing, so clearing an unmarked mission is fine.
        out.erase(key);
    }
    // Stored marks are written in byte order of the key.
    std::vector<std::pair<std::string, boost::json::value>> sorted;
    for (auto& kv : out) sorted.emplace_back(std::string(kv.key()), std::move(kv.value()));
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A Boost.JSON object keeps insertion order, so filling an empty one from the sorted pairs
    // fixes the written order; "10" comes before "9".
    boost::json::object ordered;
    for (auto& [k, v] : sorted) ordered[k] = std::move(v);
    return ordered;
}

}  // namespace vantrel::domain::lp

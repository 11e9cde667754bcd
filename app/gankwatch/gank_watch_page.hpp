// The gank watch page (/gankers): how many gankers are on the list and marked,
// the live panel, the settings form with the characters that carry the marks,
// the gankers, the names marked by hand and the pilots allowed, and the page's
// own script that polls the panel and posts its forms and buttons to the gank
// watch routes. The screen table renders it for the "gankers" key.
#pragma once
#include "domain/gankwatch/ganker_ranking.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

namespace vantrel::app {

// The page body; never fails (every problem is text in it).
std::string render_gank_watch();

// Each row's standing: its fixed one, else -5 below 2 ganks, else -10.
std::unordered_map<int64_t, int32_t> ganker_standings(std::span<const domain::GankerRow> rows);

// Every id the watch placed on any character's contacts.
domain::IdSet marked_set(const domain::State& state);

// The "On the list" box's counts. With the watch off, or nothing placed yet,
// nothing counts as red or orange.
struct ListCounts {
    size_t total = 0;
    size_t red = 0;
    size_t orange = 0;
    size_t not_marked = 0;
    bool operator==(const ListCounts&) const = default;
};
ListCounts list_counts(std::span<const domain::GankerRow> rows, bool enabled, const domain::IdSet& marked);

}  // namespace vantrel::app

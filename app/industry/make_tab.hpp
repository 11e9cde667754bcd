// The Ideas tab of the industry page: the filter bars, the "Best move"
// headline, four key figures, the ideas that pass the bar ranked by ISK a day,
// one idea's detail with its shopping list and the slot board; and the bar
// itself, which the industry summary applies too. The industry page renders it
// for the Ideas tab once a scan exists.
#pragma once
#include "app/industry/industry_state.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// The ideas, in their order, that may be shown as the best thing to build: kind
// not hidden, sale above cost, every material priced, someone able to build it,
// margin and daily sales at least the bar, and a blueprint owned or buyable
// within `bp_max` ISK.
std::vector<const MakeIdea*> best_move_candidates(std::span<const MakeIdea> ideas,
                                                  const std::set<std::string, std::less<>>& hidden, double min_margin,
                                                  double min_daily, double bp_max);

// Stable, highest ISK a day first; an ISK a day that is not a number never moves ahead.
void rank_by_isk_per_day(std::vector<const MakeIdea*>& ideas);

// The first word of the materials hub's name; "the hub" without one.
std::string materials_hub_word(const IndustryScan& scan);

// Appends the tab; never fails. Reads the Make filters, slot and hidden-kind
// settings, the finance read model, the project book and the jobs archive.
void render_make_tab(std::string& out, const IndustryScan& scan, std::optional<int64_t> selected_type);

// One idea's detail panel.
std::string render_make_panel(const MakeIdea& idea, const IndustryScan& scan, std::string_view hub_word);

// The "Add to project" form: the open projects of the book (only "New project"
// when the book can't be read) and at least 1 unit.
std::string render_add_to_project(int64_t product_type_id, int64_t units, std::string_view css_class);

// Registers the tab's body with the industry page.
void install_make_tab();

}  // namespace vantrel::app

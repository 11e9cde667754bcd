// The repeating markup of the industry page's idea and science views: a ranked
// idea's row with the reasons behind it, the cost bars and material rows of an
// idea's detail, the kind checkboxes, the researcher rows, the structures used
// for research and the type icon. The Ideas, Blueprints, Jobs and Projects tabs
// call these so every tab draws an idea or a pilot the same way.
#pragma once
#include "app/industry/industry_state.hpp"
#include "domain/industry/industry_lookups.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// The type's 32-pixel icon from the game's image server, drawn at 20 by 20 and
// loaded lazily.
std::string type_icon_html(int64_t type_id);

// "2 days" from 48 hours on, "30 h" from 1 hour on, else "30 min", whole numbers.
std::string industry_duration_text(double hours);

// The derived figures of one idea, as its row, its reasons and the Make tab's
// headline read them.
double idea_total_cost(const MakeIdea& idea);   // the five cost parts
// Margin as a fraction of the sale value; 0 without a sale value.
double idea_margin(const MakeIdea& idea);
// Runs a day asks for: at least 1, whatever copy the pilots own.
int64_t idea_day_runs(const MakeIdea& idea);
// Runs a day: at least 1, and no more than a copy's units allow.
int64_t idea_runs(const MakeIdea& idea);
// Whole runs the stock at the build station covers.
int64_t idea_on_hand_runs(const MakeIdea& idea, const domain::StockMap& stock);
// ISK of materials the runs of a day consume.
double idea_materials_a_day(const MakeIdea& idea);
// Most of the material value comes from the pilots' own ore.
bool idea_own_ore(const MakeIdea& idea);
// Few enough material lines to count as simple.
bool idea_simple(const MakeIdea& idea);

// The "Why" phrases of one idea, most important first.
std::vector<std::string> make_reasons(const MakeIdea& idea, const domain::StockMap& stock);

// One table row per idea, numbered from first_number + 1; the row of the
// featured product is marked, and each ISK a day is metered against the top row's.
void render_make_rows(std::string& out, std::span<const MakeIdea> ideas, int64_t first_number,
                      std::optional<int64_t> featured_type_id, const domain::StockMap& stock, double top_isk_per_day);

// One part of what a unit costs.
struct CostPart {
    std::string label;
    double isk = 0;   // a unit
};
// One bar per part above 0, its width against `largest` (never under 1.5%) and
// its share against `total`.
std::string render_cost_bars(std::span<const CostPart> parts, double total, double largest);

struct MaterialRow {
    std::string name;
    double quantity = 0;
};
std::string render_material_rows(std::span<const MaterialRow> rows);

// Kind label -> ranked items of that kind.
using KindCounts = std::map<std::string, int64_t, std::less<>>;
// One checkbox per kind that has a count, in the order given, ticked unless hidden;
// ticking submits the form around it.
std::string render_kind_filter(std::span<const std::string_view> kinds, const KindCounts& counts,
                               const std::set<std::string, std::less<>>& hidden);

// Science levels and busy / total science slots, one row per pilot.
std::string render_researcher_rows(std::span<const ScanPilot> pilots, const domain::SkillIndex& index);

// (structure id, name) -> one entry each of the "Where to research" list.
std::string render_research_structures(std::span<const std::pair<int64_t, std::string>> structures);

}  // namespace vantrel::app

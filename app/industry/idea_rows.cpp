/*
 * Works out the figures behind a suggested item to make, such as margin, runs and daily material
 * cost, and renders them and related lists as HTML fragments. render_make_rows ties most of it
 * together: for each idea it finds the runs that stock covers, collects the reasons that speak for
 * it and writes one table row. The thresholds below are shared by the reasons and the row's filter
 * marks, so the two agree. The other renderers stand alone and return an empty string for empty
 * input.
 */
#include "app/industry/idea_rows.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/small_charts.hpp"
#include "app/server/request_layers.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vantrel::app {

namespace {

constexpr std::string_view kReasonJoin = " · ";
// A payback slower than this many days is no reason to buy the blueprint.
constexpr double kPaybackDays = 3;
// From this share up, ore counts as the pilot's own, both in the reason text and in idea_own_ore.
constexpr double kOwnOreShare = 0.75;
// An exclusive limit: three materials are simple, four are not.
constexpr size_t kSimpleMaterials = 4;
// A fraction of revenue, so 0.2 is 20%.
constexpr double kMarginReason = 0.2;
constexpr double kBusyMarketUnits = 200;
constexpr double kCheapMaterialsADay = 20'000'000;
// The narrowest bar still visible next to a large one.
constexpr double kThinnestBarPct = 1.5;

std::string_view plural_s(int64_t n) { return n == 1 ? "" : "s"; }

// Casting a double outside the int64_t range is undefined. The maximum becomes 2^63 as a double,
// which no longer fits, hence >= and not >. NaN passes the test, so callers must keep it out, as
// idea_day_runs does.
int64_t saturating_whole(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

// The order of the checks matters: render_make_rows shows the first reason as the row's chip and
// the rest only in its tooltip. `on_hand` is passed in so that the row can use the same count
// without working it out twice.
std::vector<std::string> reasons_with(const MakeIdea& idea, int64_t on_hand) {
    std::vector<std::string> out;
    if (!idea.owned_blueprints.empty()) {
        // Only the first owned blueprint is named, however many there are.
        const OwnedBlueprint& bp = idea.owned_blueprints.front();
        out.push_back(bp.runs == -1 ? fmt::format("{} owns the BPO", bp.owner)
                                    : fmt::format("{} has a {}-run copy", bp.owner, bp.runs));
    } else if (idea.isk_per_day > 0 && idea.bp_price && *idea.bp_price / idea.isk_per_day <= kPaybackDays) {
        // Days times 24 gives the hours the text function takes: a price of 24 million at 12
        // million a day is 2 days, 48 hours, "2 days". The test for a positive income keeps out a
        // division by zero and a loss, whose negative payback would pass the limit.
        out.push_back("blueprint pays back in " + industry_duration_text(*idea.bp_price / idea.isk_per_day * 24));
    }
    if (on_hand > 0) out.push_back(fmt::format("materials on hand for {} run{}", on_hand, plural_s(on_hand)));
    if (idea.all_own_ore)
        out.push_back("all from your own ore");
    else if (idea.own_ore_share >= kOwnOreShare)
        // A share just short of all must not round up to a claim of 100%.
        out.push_back(format_decimal(std::min(idea.own_ore_share * 100, 99.0), 0) + "% from your own ore");
    if (idea.materials.size() < kSimpleMaterials) out.push_back(fmt::format("only {} materials", idea.materials.size()));
    if (const double m = idea_margin(idea); m >= kMarginReason) out.push_back(format_decimal(m * 100, 0) + "% margin");
    if (idea.hub_daily_units >= kBusyMarketUnits)
        out.push_back("sells " + format_decimal(idea.hub_daily_units, 0) + "/day");
    if (const double c = idea_materials_a_day(idea); c <= kCheapMaterialsADay)
        out.push_back(format_short_amount(c) + " of materials a day");
    return out;
}

}  // namespace

// The 32-pixel image is drawn at 20 pixels. Callers insert the result as it is, without escaping
// it.
std::string type_icon_html(int64_t type_id) {
    return fmt::format(R"(<img src="{}/types/{}/icon?size=32" width="20" height="20" alt="" loading="lazy">)",
                       kImageServerOrigin, type_id);
}

// The unit changes at 48 hours and at 1 hour: 72 gives "3 days", 36 gives "36 h" and 0.5 gives "30
// min".
std::string industry_duration_text(double hours) {
    if (hours >= 48) return format_decimal(hours / 24, 0) + " days";
    if (hours >= 1) return format_decimal(hours, 0) + " h";
    return format_decimal(hours * 60, 0) + " min";
}

// idea_margin sets this sum against the revenue, so a cost left out here would raise the margins
// shown and the reasons drawn from them.
double idea_total_cost(const MakeIdea& idea) {
    return idea.material_cost + idea.job_fee + idea.haul_cost + idea.courier_cost + idea.sales_fees;
}

double idea_margin(const MakeIdea& idea) {
    // Written as a negation so that NaN ends here too, along with zero and negative revenue. With
    // revenue of 100 and costs of 80 the margin is 0.2.
    if (!(idea.revenue > 0)) return 0;
    return (idea.revenue - idea_total_cost(idea)) / idea.revenue;
}

// Runs needed to make a day's units, rounded up: 250 units at 100 a run are 2.5, so 3 runs. A run
// size of 0 counts as 1 to keep the division valid, and the result is never below 1.
int64_t idea_day_runs(const MakeIdea& idea) {
    const double wanted = std::ceil(idea.units_per_day / static_cast<double>(std::max<int64_t>(idea.units_per_run, 1)));
    return wanted >= 1 ? saturating_whole(wanted) : 1;   // NaN too
}

// A limited copy caps the day's runs. If 3 runs are wanted but the copy covers 250 units at 100 a
// run, whole-number division gives 2, so 2 runs. Even a copy too small for one run yields 1.
int64_t idea_runs(const MakeIdea& idea) {
    const int64_t runs = idea_day_runs(idea);
    if (!idea.copy_units) return runs;
    return std::min(runs, std::max<int64_t>(1, *idea.copy_units / std::max<int64_t>(idea.units_per_run, 1)));
}

// Hands the materials to the domain layer as type and unit pairs; what counts as a run in stock is
// decided there.
int64_t idea_on_hand_runs(const MakeIdea& idea, const domain::StockMap& stock) {
    std::vector<domain::MaterialLine> lines;
    lines.reserve(idea.materials.size());
    for (const auto& m : idea.materials) lines.push_back({m.type_id, m.units});
    return domain::runs_from_stock(lines, stock);
}

// material_cost covers the whole batch, so it is first brought down to one unit: 5,000,000 for a
// batch of 100 is 50,000 each, and 40 units a day make 2,000,000. A batch of 0 counts as 1.
double idea_materials_a_day(const MakeIdea& idea) {
    return idea.material_cost / static_cast<double>(std::max<int64_t>(1, idea.batch_units)) * idea.units_per_day;
}

// The flag is tested as well as the share, so an idea marked as all own ore passes whatever its
// share says.
bool idea_own_ore(const MakeIdea& idea) { return idea.all_own_ore || idea.own_ore_share >= kOwnOreShare; }

bool idea_simple(const MakeIdea& idea) { return idea.materials.size() < kSimpleMaterials; }

std::vector<std::string> make_reasons(const MakeIdea& idea, const domain::StockMap& stock) {
    return reasons_with(idea, idea_on_hand_runs(idea, stock));
}

// Appends to `out` and leaves what is already there. `first_number` is the number before the first
// row, as it is raised before printing: 0 starts the list at 1, and 50 starts it at 51.
void render_make_rows(std::string& out, std::span<const MakeIdea> ideas, int64_t first_number,
                      std::optional<int64_t> featured_type_id, const domain::StockMap& stock, double top_isk_per_day) {
    // A row with its icon, chip and meter runs to about a kilobyte.
    out.reserve(out.size() + ideas.size() * 1024);
    auto sink = std::back_inserter(out);
    int64_t number = first_number;
    for (const MakeIdea& idea : ideas) {
        ++number;
        const int64_t on_hand = idea_on_hand_runs(idea, stock);
        const std::vector<std::string> reasons = reasons_with(idea, on_hand);
        std::string all;
        for (const auto& r : reasons) {
            if (!all.empty()) all += kReasonJoin;
            all += r;
        }
        // The {:d} marks print the booleans as 1 or 0 for the data attributes. An empty
        // featured_type_id equals no product id, so then no row gets the "rec" class. Names and
        // reasons are escaped here, as they arrive as plain text.
        fmt::format_to(sink,
                       R"(<tr class="{}" data-key="{}" data-ready="{:d}" data-ore="{:d}" data-simple="{:d}">)"
                       R"(<td class="num muted">{}</td>)"
                       R"(<td>{} <a href="/industry?tab=make&amp;type_id={}">{}</a></td>)"
                       R"(<td><span class="chip" title="{}">{}</span></td>)"
                       R"(<td class="num">{}</td><td class="num">{}%</td><td class="num">{}</td>)"
                       R"(<td class="num"><b>{}</b>{}</td></tr>)",
                       featured_type_id == idea.product_type_id ? "rec" : "", idea.product_type_id, on_hand > 0,
                       idea_own_ore(idea), idea_simple(idea), number, type_icon_html(idea.product_type_id),
                       idea.product_type_id, html_escape(idea.name), html_escape(all),
                       reasons.empty() ? std::string{} : html_escape(reasons.front()), format_int_grouped(idea_runs(idea)),
                       format_decimal(idea_margin(idea) * 100, 1), format_decimal(idea.hub_daily_units, 0),
                       format_short_amount(idea.isk_per_day), render_meter(idea.isk_per_day, top_isk_per_day));
    }
}

// Bar lengths compare with the largest part, while the tooltip's percentage is of the total: a
// part of 30 with a largest of 60 and a total of 120 gets a half-width bar and 25%.
std::string render_cost_bars(std::span<const CostPart> parts, double total, double largest) {
    std::string out;
    for (const CostPart& p : parts) {
        // Leaves out NaN as well as zero and negative parts.
        if (!(p.isk > 0)) continue;
        const std::string amount = format_short_amount(p.isk);
        const std::string label = html_escape(p.label);
        // A largest of 0 gives infinity here, which the clamp brings to 100. NaN needs its own
        // test below because a clamp would hand it back unchanged.
        double width = p.isk / largest * 100;
        // A largest part the page got wrong (0, NaN) must not stretch a bar past its track.
        width = std::isnan(width) ? kThinnestBarPct : std::clamp(width, kThinnestBarPct, 100.0);
        fmt::format_to(std::back_inserter(out),
                       R"(<div class="cb" title="{}: {} a unit, {}% of the cost"><span>{}</span>)"
                       R"(<i><b style="width:{}%"></b></i><span class="num">{}</span></div>)",
                       label, amount, format_decimal(p.isk / std::max(total, 1e-9) * 100, 0), label,
                       format_decimal(width, 1), amount);
    }
    return out;
}

std::string render_material_rows(std::span<const MaterialRow> rows) {
    std::string out;
    for (const MaterialRow& r : rows)
        fmt::format_to(std::back_inserter(out), R"(<tr><td>{}</td><td class="num">{}</td></tr>)", html_escape(r.name),
                       format_decimal(r.quantity, 0));
    return out;
}

std::string render_kind_filter(std::span<const std::string_view> kinds, const KindCounts& counts,
                               const std::set<std::string, std::less<>>& hidden) {
    std::string out;
    // Follows the order of `kinds`; one that has no count gets no box and so sends nothing with
    // the form.
    for (std::string_view kind : kinds) {
        const auto count = counts.find(kind);
        if (count == counts.end()) continue;
        const std::string k = html_escape(kind);
        // Browsers don't submit unticked boxes, so each kind is also sent as a hidden "all" field;
        // the kinds in "all" but not in "show" are those switched off. The second literal needs
        // the ~ delimiter because requestSubmit() is followed by a quote, which would end a plain
        // raw string.
        fmt::format_to(std::back_inserter(out),
                       R"(<label title="{} items"><input type="hidden" name="all" value="{}">)"
                       R"~(<input type="checkbox" name="show" value="{}"{} onchange="this.form.requestSubmit()"> {}</label>)~",
                       count->second, k, k, hidden.contains(kind) ? "" : " checked", k);
    }
    return out;
}

std::string render_researcher_rows(std::span<const ScanPilot> pilots, const domain::SkillIndex& index) {
    std::string out;
    for (const ScanPilot& p : pilots) {
        // The scan's levels are clamped before the cast to 32 bits, so an out-of-range value can't
        // wrap into another level.
        domain::SkillMap levels;
        for (const auto& [skill, level] : p.skills)
            levels.emplace(skill, static_cast<int32_t>(std::clamp<int64_t>(level, std::numeric_limits<int32_t>::min(),
                                                                           std::numeric_limits<int32_t>::max())));
        // Always holds a map, an empty one for a pilot without skills.
        const std::optional<domain::SkillMap> skills{std::move(levels)};
        auto level = [&](std::string_view name) { return domain::skill_level(skills, index, name); };
        // The last cell sets the jobs already running against the slots that the two laboratory
        // skills give.
        fmt::format_to(std::back_inserter(out),
                       R"(<tr><td>{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td>)"
                       R"(<td class="num">{}</td><td class="num">{} / {}</td></tr>)",
                       html_escape(p.name), level("Science"), level("Research"), level("Metallurgy"),
                       level("Laboratory Operation"), p.running_other_jobs,
                       domain::job_slots_from_skills(level("Laboratory Operation"),
                                                     level("Advanced Laboratory Operation")));
    }
    return out;
}

// Only the name is printed, escaped; the id doesn't appear in the row.
std::string render_research_structures(std::span<const std::pair<int64_t, std::string>> structures) {
    std::string out;
    for (const auto& [id, name] : structures)
        fmt::format_to(std::back_inserter(out),
                       R"(<dt><b>{}</b><br><span class="muted small">you researched or copied here</span></dt>)"
                       R"(<dd>structure</dd>)",
                       html_escape(name));
    return out;
}

}  // namespace vantrel::app

/*
 * Renders the Make tab from the last scan: the best move on top, four figure cards, the ranked
 * table with a detail panel beside it, and the slot board. render_make_tab loads the saved
 * filters, gathers pointers to the ideas that pass them, ranks those, and hands the same list to
 * the parts below. The pointers lead into the scan, which therefore has to outlive the render.
 * Names are joined as plain text and escaped when they enter the HTML, so a helper returning plain
 * text leaves escaping to its caller.
 */
#include "app/industry/make_tab.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/industry_page.hpp"
#include "app/industry/industry_settings.hpp"
#include "app/industry/project_lines.hpp"
#include "app/industry/project_store.hpp"
#include "app/industry/slot_board.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "app/server/request_layers.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "domain/finance/finance_summary.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/industry_lookups.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <iterator>

namespace vantrel::app {

namespace {

constexpr std::array<std::string_view, 10> kKindOrder = {
    domain::kKindModules,    domain::kKindRigs,       domain::kKindCharges,    domain::kKindShips,
    domain::kKindDrones,     domain::kKindDeployables, domain::kKindImplants, domain::kKindSubsystems,
    domain::kKindStructures, domain::kKindOther};

constexpr std::string_view kUnnamedMaterial = "?";
constexpr std::string_view kNewProjectOption = R"(<option value="new">New project</option>)";
constexpr size_t kCostBarMaterials = 5;
// Finance days read for the profit card: the last 30 against the 30 before.
constexpr int kProfitDays = 60;
// Splits the days that were read into the recent period and the one it is compared with.
constexpr size_t kRecentDays = 30;
// Below half a hundredth an amount shows as zero, so it gets no colour either.
constexpr double kTinyIsk = 0.005;

// One click marks the chip and hides the table rows whose data attribute, named by the chip's
// data-f, isn't "1"; an empty data-f shows them all again. The rows must therefore carry
// attributes named like the chips in chip_bar: ready, ore and simple. It works on the rows already
// in the page and sends no request.
constexpr std::string_view kChipScript =
    "<script>(function(){var bar=document.querySelector('[data-make-filter]');if(!bar)return;"
    "bar.addEventListener('click',function(e){var b=e.target.closest('button');if(!b||!bar.contains(b))return;"
    "bar.querySelectorAll('button').forEach(function(x){x.classList.toggle('on',x===b);});var f=b.dataset.f;"
    "document.querySelectorAll('#make-list tbody tr').forEach(function(r){r.hidden=!!f&&r.dataset[f]!=='1';});});"
    "})();</script>";

std::string_view plural_s(int64_t n) { return n == 1 ? "" : "s"; }

// The negated comparison makes NaN come out without a colour as well, since a comparison with NaN
// is false.
std::string_view sign_class(double value) {
    if (!(std::fabs(value) >= kTinyIsk)) return "";
    return value > 0 ? "good" : "bad";
}

// Brings its own leading space, or nothing at all, so it can stand directly behind a tag name.
std::string class_attr(std::string_view css_class) {
    return css_class.empty() ? std::string{} : fmt::format(R"( class="{}")", css_class);
}

std::string name_of(const IndustryScan& scan, int64_t id) {
    const auto it = scan.names.find(id);
    return it == scan.names.end() ? std::string{} : it->second;
}

// Unlike name_of, which gives an empty string for an unknown id, this gives a visible placeholder,
// so a cost bar or shopping list line is never left blank.
std::string material_name(const IndustryScan& scan, int64_t id) {
    const auto it = scan.names.find(id);
    return it == scan.names.end() ? std::string(kUnnamedMaterial) : it->second;
}

// Counts at least one unit per run, and stops at the integer limit instead of overflowing. 3 runs
// of 100 units make 300.
int64_t units_of(const MakeIdea& idea, int64_t runs) {
    return domain::saturating_mul(runs, std::max<int64_t>(idea.units_per_run, 1));
}

std::string blueprint_clause(const MakeIdea& idea) {
    std::string clause;
    if (!idea.owned_blueprints.empty()) {
        // The first blueprint is the best one by the order of owned_by_type, and its levels are
        // the ones the idea was costed with.
        const OwnedBlueprint& bp = idea.owned_blueprints.front();
        clause = bp.runs == -1 ? fmt::format("{} owns the blueprint", bp.owner)
                               : fmt::format("{} has a {}-run copy", bp.owner, bp.runs);
    } else if (!(idea.isk_per_day > 0) || !idea.bp_price) {
        clause = "buy the blueprint";
    } else {
        // Price over profit per day gives days, and times 24 gives the hours the duration text
        // takes: 50 million at 20 million a day is 60 hours. The branch above has already ruled
        // out a missing price and a daily profit that isn't above zero.
        clause = fmt::format("buy the blueprint for {} (pays back in {})", format_short_amount(*idea.bp_price),
                             industry_duration_text(*idea.bp_price / idea.isk_per_day * 24));
    }
    return capitalize_first(clause);
}

std::string materials_clause(const MakeIdea& idea, int64_t runs, int64_t on_hand) {
    // With 5 runs planned, 5 on hand need no purchase, 0 give the plain daily cost, and 2 give the
    // mixed wording.
    if (on_hand >= runs) return "you already hold the materials";
    const std::string capital = format_short_amount(idea_materials_a_day(idea));
    if (on_hand < 1) return fmt::format("materials {} a day", capital);
    return fmt::format("you hold materials for {} of those runs, buy the rest ({})", on_hand, capital);
}

// Expects an idea that passed best_move_candidates. The same unit count goes into the headline and
// the form, so the button adds what the heading names.
void render_hero(std::string& out, const MakeIdea& top, const IndustryScan& scan, int64_t free,
                 std::string_view hub_word) {
    const int64_t runs = idea_runs(top);
    const int64_t on_hand = idea_on_hand_runs(top, scan.home_stock);
    const int64_t units = units_of(top, runs);
    const std::string isk = format_short_amount(top.isk_per_day);
    const std::string sentence = fmt::format(
        "{}: build {} run{} of {} a day, about {} a day at {}% margin. {}; {}. {} sells {}/day.",
        top.builders.empty() ? std::string{} : top.builders.front(), runs, plural_s(runs), top.name, isk,
        format_decimal(idea_margin(top) * 100, 0), blueprint_clause(top), materials_clause(top, runs, on_hand),
        scan.sell_hub.name, format_decimal(top.hub_daily_units, 0));
    // This line and the sentence above it are plain text and are escaped once, at the write below.
    // Escaping a name earlier would show its entities to the player.
    const std::string place =
        fmt::format("{} · {} slot{} free · materials in {}", name_of(scan, scan.build_station), free, plural_s(free), hub_word);
    fmt::format_to(std::back_inserter(out),
                   R"(<section class="hero"><div class="hero-text"><div class="cap">Best move</div>)"
                   R"(<h2>Build {} × {}</h2><p class="muted">{}</p><p class="small">{}</p></div>)"
                   R"(<div class="hero-fig"><b class="good">+{}</b><span class="muted">/day</span></div>{}</section>)",
                   format_int_grouped(units), html_escape(top.name), html_escape(place), html_escape(sentence), isk,
                   render_add_to_project(top.product_type_id, units, "hero-act"));
}

struct ProfitFigures {
    double recent = 0;
    double before = 0;
};

ProfitFigures industry_profit() {
    const std::string today = today_utc_date_f64();
    auto finance = load_networth(core::db_path(), signed_in_pilots(), today);
    // A failed read gives zeros for both periods, which the card shows as no profit with nothing
    // to compare.
    if (!finance) return {};
    const auto days = domain::daily_flow_rows(finance->days, today, kProfitDays);
    // The rows are taken as oldest first, so the last 30 are the recent ones. 60 rows split at 30,
    // 45 at 15, and 20 at 0, which leaves the earlier period empty. Taking the minimum first keeps
    // the unsigned subtraction from wrapping when there are fewer than 30 rows.
    const size_t split = days.size() - std::min(days.size(), kRecentDays);
    ProfitFigures out;
    for (size_t i = 0; i < days.size(); ++i) (i < split ? out.before : out.recent) += days[i].industry;
    return out;
}

// `ready` comes from the caller, who counts it over the passing ideas; the other figures are
// worked out here from the board and the finance days.
void render_kpis(std::string& out, const SlotBoard& board, int64_t ready) {
    out += R"(<div class="kpis">)";
    push_kpi_card(out, "Slots busy", fmt::format("{} / {}", board.busy, board.total), board.free != 0 ? "warnc" : "muted",
                  fmt::format("{} free now", board.free), "");

    const ProfitFigures profit = industry_profit();
    const std::string_view value_class = sign_class(profit.recent);
    std::string note;
    if (profit.before != 0) {
        // Dividing by the absolute value keeps the sign meaningful after a loss: going from -100
        // to 50 is +150%, where dividing by -100 would show a fall. An earlier period of exactly
        // zero has no percentage and gets the explanatory note.
        const double p = (profit.recent - profit.before) / std::fabs(profit.before) * 100;
        note = fmt::format("{}{}% vs the 30 days before", p >= 0 ? "+" : "", format_decimal(p, 0));
    } else {
        note = "sales of what you built, minus build cost";
    }
    // Two separate signals: the figure is coloured by its own sign, the card by whether the recent
    // period is at least as good as the one before. A loss of 10 after a loss of 50 is a red
    // figure on a "good" card.
    push_kpi_card(out, "Industry profit · 30 days",
                  value_class.empty() ? format_short_amount(profit.recent)
                                      : fmt::format(R"(<span class="{}">{}</span>)", value_class,
                                                    format_short_amount(profit.recent)),
                  profit.recent >= profit.before ? "good" : "bad", note, "");

    double capital = 0;
    double last_end = 0;
    int64_t uncosted = 0;
    for (const RunningJobBar& bar : board.bars) {
        // A negative material cost marks a job whose cost isn't known. It adds 0 to the capital
        // and is counted, so the note can say that the sum is incomplete.
        capital += std::max(bar.material_cost, 0.0);
        if (bar.material_cost < 0) ++uncosted;
        if (bar.end_hours > last_end) last_end = bar.end_hours;
    }
    // Jobs the scan saw running that the archive lacks yet hold slots but have no
    // bar: they are running, only their cost isn't known.
    uncosted += std::max<int64_t>(0, board.busy - static_cast<int64_t>(board.bars.size()));
    // With 7 slots busy, 5 bars and one of those without a cost, the note reports 3. "No jobs
    // running" remains only when there are neither bars nor uncosted jobs.
    std::string capital_note = "no jobs running";
    if (!board.bars.empty()) {
        capital_note = "all delivered within " + industry_duration_text(last_end);
        if (uncosted > 0) capital_note += fmt::format(" · {} without a cost yet", uncosted);
    } else if (uncosted > 0) {
        capital_note = fmt::format("{} without a cost yet", uncosted);
    }
    push_kpi_card(out, "Capital in jobs", format_short_amount(capital), "muted", capital_note, "");
    push_kpi_card(out, "Ready to build", format_int_grouped(ready), "muted", "home hangars cover a run", "");
    out += "</div>";
}

std::string kind_form(const IndustryScan& scan, const std::set<std::string, std::less<>>& hidden) {
    KindCounts counts;
    // Counts the whole scan, before any filter, so a kind that is hidden now still shows how many
    // ideas it would bring back.
    for (const MakeIdea& idea : scan.ideas)
        ++counts[std::string(domain::item_kind_label(idea.category_name, idea.group_name))];
    return fmt::format(R"(<form method="post" action="/industry/kinds" class="filterbar">)"
                       R"(<input type="hidden" name="tab" value="make"><span class="muted small">Show:</span>{}</form>)",
                       render_kind_filter(kKindOrder, counts, hidden));
}

// The fields carry display units, not the stored ones: a margin of 0.15 appears as 15, and a
// blueprint limit of 500,000,000 ISK as 500. Whatever reads the form has to convert them back.
std::string bar_form(const MakeFilters& filters, const SlotSettings& slots, std::string_view hub) {
    std::string skip;
    // The checkbox appears only while some pilots are skipped. Their names are joined raw and
    // escaped together afterwards.
    if (!slots.skip.empty()) {
        std::string names;
        for (const std::string& name : slots.skip) {
            if (!names.empty()) names += ", ";
            names += name;
        }
        skip = fmt::format(R"(<label title="These pilots' slots aren't counted on this page">)"
                           R"(<input type="checkbox" name="all_pilots" value="1"> Count {} again</label>)",
                           html_escape(names));
    }
    return fmt::format(
        R"(<form method="post" action="/industry/make" class="filterbar">)"
        R"(<label title="Thinner margins don't make the list: a small price dip would wipe them out">Margin ≥ )"
        R"(<input type="number" name="min_margin_pct" value="{}" min="0" max="100" style="width:4em">%</label>)"
        R"(<label>{} sells ≥ <input type="number" name="min_daily" value="{}" min="0" style="width:4em">/day</label>)"
        R"(<label>Show <input type="number" name="shown" value="{}" min="5" max="250" style="width:4em"> items</label>)"
        R"(<label title="Items whose blueprint you'd have to buy for more than this are left out">Blueprint up to )"
        R"(<input type="number" name="bp_max_m" value="{}" min="0" style="width:6em"> M ISK</label>)"
        R"({}<button class="btn sm">Update</button></form>)",
        format_decimal(filters.min_margin * 100, 0), html_escape(hub), format_decimal(filters.min_daily, 0),
        filters.shown, format_decimal(slots.bp_max / 1'000'000, 0), skip);
}

// Counts only the rows in the table, so a chip's number matches what a click on it reveals. One
// idea can count under several chips. The "Ready to build" card can show more, because it counts
// the passing ideas beyond the table's limit too.
std::string chip_bar(std::span<const MakeIdea> shown, const IndustryScan& scan, const MakeFilters& filters) {
    int64_t ready = 0, ore = 0, easy = 0;
    for (const MakeIdea& idea : shown) {
        if (idea_on_hand_runs(idea, scan.home_stock) > 0) ++ready;
        if (idea_own_ore(idea)) ++ore;
        if (idea_simple(idea)) ++easy;
    }
    return fmt::format(
        R"(<div class="chipbar" data-make-filter><button type="button" class="on" data-f="">All <b>{}</b></button>)"
        R"(<button type="button" data-f="ready">Ready now <b>{}</b></button>)"
        R"(<button type="button" data-f="ore">Your ore <b>{}</b></button>)"
        R"(<button type="button" data-f="simple">Simplest <b>{}</b></button>)"
        R"(<span class="muted small">Margin ≥ {}% · {} ≥ {}/day</span></div>)",
        shown.size(), ready, ore, easy, format_decimal(filters.min_margin * 100, 0), html_escape(scan.sell_hub.name),
        format_decimal(filters.min_daily, 0));
}

// Plain text that contains a pilot's name; render_make_panel escapes it.
std::string blueprint_value(const MakeIdea& idea) {
    if (!idea.owned_blueprints.empty()) {
        const OwnedBlueprint& bp = idea.owned_blueprints.front();
        return bp.runs == -1 ? fmt::format("{} · BPO", bp.owner) : fmt::format("{} · BPC {} runs", bp.owner, bp.runs);
    }
    return idea.bp_price ? "Buy " + format_short_amount(*idea.bp_price) : std::string("Buy");
}

}  // namespace

// Returns pointers into `ideas`, in the same order, so the caller must keep the ideas alive and
// unmoved while it uses them. An empty result is normal and means that nothing passes.
std::vector<const MakeIdea*> best_move_candidates(std::span<const MakeIdea> ideas,
                                                  const std::set<std::string, std::less<>>& hidden, double min_margin,
                                                  double min_daily, double bp_max) {
    std::vector<const MakeIdea*> out;
    for (const MakeIdea& idea : ideas) {
        if (!hidden.empty() && hidden.contains(domain::item_kind_label(idea.category_name, idea.group_name))) continue;
        // The comparisons here are written as negations so that a NaN on either side fails the
        // test and drops the idea.
        if (!(idea.revenue > idea_total_cost(idea))) continue;
        // A missing material price would overstate the margin. Requiring a builder also means the
        // best move has a pilot to name.
        if (!idea.unpriced_materials.empty() || idea.builders.empty()) continue;
        if (!(idea_margin(idea) >= min_margin)) continue;
        if (!(idea.hub_daily_units >= min_daily)) continue;
        // An owned blueprint passes whatever it would cost. An unowned one needs a known price
        // within the limit: with a limit of 500 million, one at 600 million is dropped, and so is
        // one without a price.
        if (idea.owned_blueprints.empty() && !(idea.bp_price && bp_max >= *idea.bp_price)) continue;
        out.push_back(&idea);
    }
    return out;
}

void rank_by_isk_per_day(std::vector<const MakeIdea*>& ideas) {
    std::stable_sort(ideas.begin(), ideas.end(), [](const MakeIdea* a, const MakeIdea* b) {
        // NaN sorts behind the numbers, and two NaN values count as equal. A bare greater-than
        // would make NaN equal to everything, which isn't a consistent order, and the sort
        // requires one.
        if (std::isnan(a->isk_per_day)) return false;
        return std::isnan(b->isk_per_day) || a->isk_per_day > b->isk_per_day;
    });
}

// Gives the first word of the station's name, such as "Jita" for "Jita IV - Moon 4". An unknown or
// blank name becomes "the hub".
std::string materials_hub_word(const IndustryScan& scan) {
    const std::string name = name_of(scan, scan.materials_hub);
    const size_t start = name.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string::npos) return "the hub";
    // For a name of a single word the search finds no space, and the resulting oversized length is
    // cut at the end of the string by substr.
    return name.substr(start, name.find_first_of(" \t\r\n\f\v", start) - start);
}

// Reads the project book on each call, and a full page makes two: one for the best move, one for
// the panel. If the book can't be loaded the form still works, offering only a new project. The
// suggested amount is at least 1, to agree with the field's minimum.
std::string render_add_to_project(int64_t product_type_id, int64_t units, std::string_view css_class) {
    std::string options;
    if (auto book = load_project_book()) render_project_options(options, book->projects);
    return fmt::format(R"(<form method="post" action="/industry/project" class="{}ip-addto">)"
                       R"(<input type="hidden" name="do" value="add_to"><input type="hidden" name="type" value="{}">)"
                       R"(<select name="p" aria-label="Project">{}{}</select>)"
                       R"(<input type="number" name="want" value="{}" min="1" class="ip-want" aria-label="Units">)"
                       R"(<button class="btn sm primary">Add to project</button></form>)",
                       css_class.empty() ? std::string{} : std::string(css_class) + " ", product_type_id, options,
                       kNewProjectOption, std::max<int64_t>(units, 1));
}

std::string render_make_panel(const MakeIdea& idea, const IndustryScan& scan, std::string_view hub_word) {
    // The money figures at the top of the panel are for one unit, so batch sums are divided by
    // this: a revenue of 1,000 for a batch of 10 shows as 100. The floor of 1 avoids dividing by
    // zero.
    const double u = static_cast<double>(std::max<int64_t>(idea.batch_units, 1));
    const double total = idea_total_cost(idea);
    const double profit = (idea.revenue - total) / u;
    const int64_t runs = idea_runs(idea);
    const int64_t on_hand = idea_on_hand_runs(idea, scan.home_stock);

    std::vector<CostPart> parts;
    for (const auto& m : idea.materials)
        parts.push_back({material_name(scan, m.type_id), static_cast<double>(m.units) * m.unit_price / u});
    std::stable_sort(parts.begin(), parts.end(),
                     [](const CostPart& a, const CostPart& b) { return std::strong_order(a.isk, b.isk) > 0; });
    // Works on the sorted list, so the largest five keep their own bars: 8 materials become 5 bars
    // and one "Other materials" with the sum of the last 3. The fees are added after this step and
    // so are never folded in.
    if (parts.size() > kCostBarMaterials) {
        double rest = 0;
        for (size_t i = kCostBarMaterials; i < parts.size(); ++i) rest += parts[i].isk;
        parts.resize(kCostBarMaterials);
        parts.push_back({"Other materials", rest});
    }
    parts.push_back({"Job fee", idea.job_fee / u});
    parts.push_back({"Hauling and courier to " + std::string(scan.sell_hub.name), (idea.haul_cost + idea.courier_cost) / u});
    parts.push_back({"Broker + sales tax", idea.sales_fees / u});
    // Starts slightly above zero so the scale for the bars can't be zero, even when the parts cost
    // nothing.
    double largest = 1e-9;
    for (const CostPart& p : parts)
        if (p.isk > largest) largest = p.isk;

    std::vector<MaterialRow> shop;
    for (const auto& m : idea.materials) shop.push_back({material_name(scan, m.type_id), 0});
    // Sorts positions, not the names themselves, because shop[i] and idea.materials[i] belong
    // together by index. Sorting `shop` directly would pair names with the wrong quantities.
    std::vector<size_t> order(shop.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return shop[a].name < shop[b].name; });
    std::vector<MaterialRow> rows;
    std::string multibuy;
    for (size_t i : order) {
        // The shopping list covers the planned runs, not a single unit: 120 units a run over 5
        // runs is 600.
        const int64_t quantity = domain::saturating_mul(idea.materials[i].units, runs);
        if (!multibuy.empty()) multibuy += '\n';
        // One material a line, with a tab between name and quantity. The name has to be used here
        // first, since the next statement moves it out of `shop`.
        multibuy += fmt::format("{}\t{}", shop[i].name, quantity);
        rows.push_back({std::move(shop[i].name), static_cast<double>(quantity)});
    }

    std::string shop_clause = "home hangars cover it";
    // With 5 runs planned, 2 on hand reads "hangars cover 2", and none on hand names the hub to
    // buy in.
    if (on_hand < runs)
        shop_clause = on_hand < 1 ? "buy in " + std::string(hub_word) : fmt::format("hangars cover {}", on_hand);

    // Plain names and clauses are escaped as they go in below. The results of the render functions
    // are finished HTML and go in as they are.
    std::string out;
    fmt::format_to(
        std::back_inserter(out),
        R"(<section class="panel make-panel"><header><img src="{}/types/{}/icon?size=64" width="28" height="28" alt="">)"
        R"(<h2>{}</h2><span class="sub">per unit</span></header><div class="unit-grid">)"
        R"(<div><span class="muted small">Sells for</span><b>{}</b></div>)"
        R"(<div><span class="muted small">Costs to build</span><b>{}</b></div>)"
        R"(<div><span class="muted small">Profit after fees</span><b{}>{}{}</b></div>)"
        R"(<div><span class="muted small">Build time</span><b>{}</b></div></div>)"
        R"(<h3>Where the cost goes <span class="muted">{}</span></h3><div class="cost-bars">{}</div>)"
        R"(<h3>Shopping list <span class="muted">{} run{} · {}</span></h3><table class="shop"><tbody>{}</tbody></table>)"
        R"(<div class="panel-acts"><button type="button" class="btn sm" title="Paste into the in-game Multibuy window" )"
        R"(data-copy="{}">Multibuy</button><a class="btn sm" href="/market?type_id={}">Market</a>{}</div>)"
        R"(<dl class="kv"><dt>Builder</dt><dd>{}</dd><dt>Blueprint</dt><dd>{}</dd><dt>Materials from</dt><dd>{}</dd>)"
        R"(<dt>Capital a day</dt><dd>{}</dd></dl></section>)",
        kImageServerOrigin, idea.product_type_id, html_escape(idea.name), format_short_amount(idea.revenue / u),
        format_short_amount(total / u), class_attr(sign_class(profit)), profit >= 0 ? "+" : "",
        format_short_amount(profit), html_escape(industry_duration_text(idea.build_seconds / 3600)),
        format_short_amount(total / u), render_cost_bars(parts, total / u, largest), runs, plural_s(runs),
        html_escape(shop_clause), render_material_rows(rows), html_escape(multibuy), idea.product_type_id,
        render_add_to_project(idea.product_type_id, units_of(idea, runs), ""),
        html_escape(idea.builders.empty() ? std::string{} : idea.builders.front()), html_escape(blueprint_value(idea)),
        html_escape(hub_word), format_short_amount(idea_materials_a_day(idea)));
    return out;
}

void render_make_tab(std::string& out, const IndustryScan& scan, std::optional<int64_t> selected_type) {
    const MakeFilters filters = load_make_filters();
    const SlotSettings slots = load_slot_settings();
    const auto hidden = load_hidden_kinds();
    // Escaped once for the texts written here. bar_form gets the raw name because it escapes its
    // own copy.
    const std::string hub = html_escape(scan.sell_hub.name);
    const std::string kinds = kind_form(scan, hidden);
    const std::string bar = bar_form(filters, slots, scan.sell_hub.name);

    std::vector<const MakeIdea*> passing =
        best_move_candidates(scan.ideas, hidden, filters.min_margin, filters.min_daily, slots.bp_max);
    // The forms are still drawn here, since they are how the player lowers the bar again.
    // Returning also protects the code below, which takes the front of the list.
    if (passing.empty()) {
        fmt::format_to(std::back_inserter(out),
                       R"(<section class="panel">{}{}<p class="body">Nothing passes the bar right now ({}% margin, {} )"
                       R"(a day in {}, a blueprint you own or can buy). Lower the bar above, or add any item you want )"
                       R"(to a project on Projects.</p></section>)",
                       kinds, bar, format_decimal(filters.min_margin * 100, 0), format_decimal(filters.min_daily, 0),
                       hub);
        return;
    }
    // Has to come before anything takes the front or the first rows: until then the list is in
    // scan order.
    rank_by_isk_per_day(passing);
    const MakeIdea& top = *passing.front();
    const MakeIdea* panel = &top;
    // Looks through the passing ideas, not just the table, so the panel can show an item below the
    // table's last row. A selected type that doesn't pass leaves the panel on the best move.
    if (selected_type)
        for (const MakeIdea* idea : passing)
            if (idea->product_type_id == *selected_type) {
                panel = idea;
                break;
            }
    // Copies the ideas because chip_bar needs them side by side in memory, while `passing` holds
    // pointers scattered over the scan.
    std::vector<MakeIdea> shown;
    shown.reserve(std::min<size_t>(passing.size(), filters.shown));
    for (size_t i = 0; i < passing.size() && i < filters.shown; ++i) shown.push_back(*passing[i]);

    const SlotBoard board = build_slot_board(scan, passing, slots.skip);
    const std::string hub_word = materials_hub_word(scan);
    int64_t ready = 0;
    for (const MakeIdea* idea : passing)
        if (idea_on_hand_runs(*idea, scan.home_stock) > 0) ++ready;

    render_hero(out, top, scan, board.free, hub_word);
    render_kpis(out, board, ready);
    fmt::format_to(std::back_inserter(out),
                   R"(<div class="make-split"><section class="panel"><header><h2>Ranked by ISK / day</h2>)"
                   R"(<span class="sub">{} {} the bar · one slot each at your {}% share of {}</span></header>)"
                   R"({}{}{}<div class="scroll"><table class="sortable" id="make-list"><thead><tr>)"
                   R"(<th class="num">#</th><th>Item</th><th>Why</th><th class="num">Runs</th><th class="num">Margin</th>)"
                   R"(<th class="num">{} / day</th><th class="num">ISK / day</th></tr></thead><tbody>)",
                   passing.size(), passing.size() == 1 ? "item passes" : "items pass",
                   format_decimal(load_industry_settings().share * 100, 0), hub, kinds, bar,
                   chip_bar(shown, scan, filters), hub);
    render_make_rows(out, shown, 0, panel->product_type_id, scan.home_stock, top.isk_per_day);
    out += "</tbody></table></div></section>";
    out += render_make_panel(*panel, scan, hub_word);
    out += R"(</div><section class="panel">)";
    out += render_slot_board(board);
    out += "</section>";
    // Comes after the chips and the table because it looks for the chip bar as soon as it runs;
    // placed earlier it would find none and stop.
    out += kChipScript;
}

void install_make_tab() {
    set_industry_part(IndustryPart::Make, [](const IndustryTabRequest& request) {
        std::string html;
        // Without a scan the body is empty, as the tab has nothing to draw from.
        if (request.scan) render_make_tab(html, *request.scan, request.type_id);
        return html;
    });
}

}  // namespace vantrel::app

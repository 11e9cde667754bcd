/*
 * Draws the whole panel of one project from a build plan, prices and totals that were worked out
 * beforehand. The parts of the plan are first arranged into a tree, which the summary and the
 * build steps table both read. The sections are then appended to one string in page order, and the
 * markup opened by the first of them is closed by the last, so their order can't be changed
 * freely. Each change the user can make is a small form posted to the project route with the
 * project's id and an action word. Nothing here alters the project or the plan.
 */
#include "app/industry/project_panel.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/project_job_widgets.hpp"
#include "app/industry/project_lines.hpp"
#include "app/industry/project_pieces.hpp"
#include "app/pagekit/format.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::app {

namespace {

using domain::saturating_add;
using domain::saturating_sub;

// Only opens the form. Whoever uses it must add the hidden fields and a control, then close it.
constexpr std::string_view kFormHead = R"(<form method="post" action="/industry/project" class="inline">)";
// The Build at list shows no more stock places than this besides the setting's and the project's own.
constexpr size_t kStockPlacesShown = 15;
// Deeper parts are indented like this level.
constexpr int64_t kDeepestIndent = 6;
// Stations and structures; lower root locations are systems or ships in space.
constexpr int64_t kFirstStationId = 60'000'000;

// Looks up without inserting, so a missing key reads as 0 and the map stays unchanged.
int64_t map_or_zero(const std::map<int64_t, int64_t>& map, int64_t key) {
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// Keeps "no price known" apart from a price of 0: the sums count a missing price as 0, while the
// build steps leave the price text out.
std::optional<double> price_of(const domain::PriceMap& prices, int64_t type_id) {
    const auto it = prices.find(type_id);
    if (it == prices.end()) return std::nullopt;
    return it->second;
}

// A part to make is done once no runs are left, whatever is still in progress. A part to buy is
// done once stock and incoming units reach the need: with 60 covered and 40 in progress, a need of
// 100 is met.
bool step_done(const domain::PlanStep& s) {
    if (s.make) return s.runs == 0;
    return saturating_add(s.in_progress, s.covered) >= s.need;
}

// Points into the plan's own steps, so the plan must outlive the rows and must not change while
// they are in use.
struct TreeRow {
    const domain::PlanStep* step = nullptr;
    int64_t depth = 0;
};

// The parts of a plan as the build-steps tree shows them: each once, under the
// first part through which the walk from the targets reaches it.
class StepTree {
public:
    // Keeps a reference to the context and pointers into the plan, so both must outlive the tree.
    // Steps with a need below 1 are left out, and if a type appears twice its first step counts.
    StepTree(const ProjectContext& ctx, const domain::Project& project, const domain::BuildPlan& plan) : ctx_(ctx) {
        for (const domain::PlanStep& s : plan.steps)
            if (s.need >= 1 && steps_.emplace(s.type_id, &s).second) order_.push_back(&s);
        // Needs the finished step map: children() keeps only materials found there, so linking
        // parents while the map was still filling would lose some of them.
        for (const domain::PlanStep* s : order_)
            for (int64_t child : children(*s)) parents_[child].push_back(s->type_id);
        walk(project);
    }

    const std::vector<TreeRow>& rows() const { return rows_; }

    // The parts it goes into, in plan order.
    std::vector<int64_t> parents_of(int64_t type_id) const {
        const auto it = parents_.find(type_id);
        return it == parents_.end() ? std::vector<int64_t>{} : it->second;
    }

private:
    // Lists the materials of a part that are steps of the plan themselves, each once and in
    // blueprint order. A part to buy has no children, nor has one without a blueprint in the plan
    // tables, so its materials are not shown beneath it.
    std::vector<int64_t> children(const domain::PlanStep& s) const {
        std::vector<int64_t> out;
        if (!s.make) return out;
        const auto bp = ctx_.tables->plan_blueprints.find(s.type_id);
        if (bp == ctx_.tables->plan_blueprints.end()) return out;
        std::unordered_set<int64_t> seen;
        for (const domain::MaterialLine& m : bp->second.materials)
            if (steps_.contains(m.type_id) && seen.insert(m.type_id).second) out.push_back(m.type_id);
        return out;
    }

    // Walks depth first with its own stack instead of recursion. Say the targets are A and B, A is
    // made from C and D, and B from C. The rows come out as A at depth 0, C and D at depth 1, then
    // B at depth 0; C is not repeated under B, but parents_of still names both A and B for it.
    void walk(const domain::Project& project) {
        std::vector<TreeRow> stack;
        // Pushed last first, so the first target and the first material are taken first.
        for (auto t = project.targets.rbegin(); t != project.targets.rend(); ++t)
            if (const auto it = steps_.find(t->type_id); it != steps_.end()) stack.push_back({it->second, 0});
        std::unordered_set<int64_t> visited;
        while (!stack.empty()) {
            const TreeRow top = stack.back();
            stack.pop_back();
            // A part can wait on the stack more than once, pushed by different parents before it
            // is taken. The test here keeps the first one taken, and it also ends the walk if
            // blueprints ever lead back to themselves.
            if (!visited.insert(top.step->type_id).second) continue;
            rows_.push_back(top);
            // Each child is a known step, because children() filters by the step map, so the `at`
            // lookup below finds it.
            const std::vector<int64_t> kids = children(*top.step);
            for (auto k = kids.rbegin(); k != kids.rend(); ++k)
                if (!visited.contains(*k)) stack.push_back({steps_.at(*k), top.depth + 1});
        }
    }

    const ProjectContext& ctx_;
    std::unordered_map<int64_t, const domain::PlanStep*> steps_;
    std::vector<const domain::PlanStep*> order_;
    std::unordered_map<int64_t, std::vector<int64_t>> parents_;
    std::vector<TreeRow> rows_;
};

// Opens the panel's section, which render_project_form closes. The name is escaped here, and the
// place is escaped while its text is built, so `where` goes in as it is.
void render_header(std::string& out, const ProjectContext& ctx, const domain::Project& project, int64_t place) {
    const std::string where = place >= 1 ? "Build at " + html_escape(station_name_or_id(ctx, place))
                                         : std::string("The build station shows after the first scan");
    const bool active = !project.archived;
    // The delete form needs two presses: the first sets a mark on the form, changes the button's
    // text and cancels the submit, and the second finds the mark and goes through. The mark lives
    // in the page, so a reload clears it.
    fmt::format_to(std::back_inserter(out),
                   R"(<section class="panel ip-main"><header><h2>{}</h2><span class="sub">{}</span>)"
                   R"(<span class="ip-acts">{}{}<button class="btn sm">{}</button></form>)"
                   R"(<form method="post" action="/industry/project" class="inline" onsubmit="return )"
                   R"(this.dataset.ok === '1' || (this.dataset.ok = '1', this.querySelector('button').textContent = )"
                   R"~('Press again to delete', false)">{}<button class="btn sm" title="Delete this project (the )~"
                   R"~(game's jobs keep running)">Delete</button></form></span></header>)~",
                   html_escape(project.name), where, kFormHead,
                   project_action_fields(project.id, active ? "archive" : "unarchive"), active ? "Archive" : "Reopen",
                   project_action_fields(project.id, "delete"));
}

// Counts finished parts over the tree's rows, but sums runs and purchases over the whole plan, so
// a step that no target leads to still adds to the work and the cost.
void render_summary(std::string& out, const ProjectContext& ctx, const domain::Project& project,
                    const domain::BuildPlan& plan, const domain::PriceMap& prices, const StepTree& tree) {
    out += R"(<p class="ip-summary">)";
    // Closes its own paragraph before returning early; keep that if the markup changes.
    if (project.targets.empty()) {
        out += "Add what you want built below.</p>";
        return;
    }
    std::string names;
    for (const domain::Target& t : project.targets) {
        if (!names.empty()) names += ", ";
        names += html_escape(type_name_or_id(ctx, t.type_id));
    }
    const auto done = std::ranges::count_if(tree.rows(), [](const TreeRow& r) { return step_done(*r.step); });
    int64_t runs = 0;
    for (const domain::PlanStep& s : plan.steps)
        if (s.make) runs = saturating_add(runs, s.runs);
    // A line without a price adds nothing to the amount, so the figure covers only what has a
    // known price.
    double to_buy = 0;
    for (const domain::BuyLine& line : plan.buys)
        to_buy += static_cast<double>(domain::buy_line_to_buy(line)) * price_of(prices, line.type_id).value_or(0);
    fmt::format_to(std::back_inserter(out), "<b>{}</b>: {} of {} parts done · {} · {} to buy</p>", names, done,
                   tree.rows().size(),
                   runs < 1 ? std::string("nothing left to build") : format_count(runs, "run") + " to build",
                   format_short_amount(to_buy));
}

void render_figure(std::string& out, std::string_view title, std::string_view value, std::string_view note) {
    fmt::format_to(std::back_inserter(out), R"(<div class="kpi"><h3>{}</h3><div class="big">{}</div><p>{}</p></div>)",
                   title, value, note);
}

// Draws five figures, two of which change with the project. The third is the cost per unit when
// all targets are one kind of item, and otherwise the number of kinds. The fourth is the expected
// sale value when a target for sale has a price, and otherwise the revenue so far.
void render_figures(std::string& out, const domain::Project& project, const domain::BuildPlan& plan,
                    const domain::PriceMap& target_prices, const domain::ProjectTotals& totals,
                    const domain::TradeHub& hub) {
    std::set<int64_t> kinds;
    double sell_value = 0;
    int64_t done_units = 0;
    for (const domain::Target& t : project.targets) {
        kinds.insert(t.type_id);
        if (t.purpose == domain::Purpose::sell)
            sell_value += static_cast<double>(t.want) * price_of(target_prices, t.type_id).value_or(0);
        // Done is what was wanted less what the plan still leaves: wanting 10 with 4 left counts
        // as 6. A type that is missing from the plan's leftovers counts as fully done.
        done_units = saturating_add(done_units, saturating_sub(t.want, map_or_zero(plan.target_left, t.type_id)));
    }
    // More left than wanted would give a negative sum, which is shown as 0.
    done_units = std::max<int64_t>(done_units, 0);

    out += R"(<div class="kpis ip-kpis">)";
    render_figure(out, "Spent", format_short_amount(totals.spent), "started jobs + other costs");
    render_figure(out, "To spend", format_short_amount(totals.to_spend), "to buy + job fees");
    // A cost per unit means something only for a single kind of item. With 30 spent, 20 to spend
    // and 10 units it is 50 / 10 = 5; with no units a dash is shown instead of dividing by zero.
    if (kinds.size() == 1)
        render_figure(out, "Per unit",
                      totals.units < 1
                          ? std::string("–")
                          : format_short_amount((totals.spent + totals.to_spend) / static_cast<double>(totals.units)),
                      "all costs / units wanted");
    else
        render_figure(out, "Targets", format_int_grouped(static_cast<int64_t>(kinds.size())), "kinds of item");
    if (sell_value > 0)
        render_figure(out, "Sells for", format_short_amount(sell_value),
                      fmt::format("at {} lowest ask", html_escape(hub.name)));
    else
        render_figure(out, "Sold", format_short_amount(totals.revenue), "after fees");
    render_figure(out, "Done", format_int_grouped(done_units) + " / " + format_int_grouped(totals.units),
                  "units of the targets");
    out += "</div>";
}

// The form of one target row: its action, the row's index and type, then `control`.
std::string target_form(uint64_t project_id, std::string_view action, size_t index, int64_t type_id) {
    return fmt::format(R"({}{}<input type="hidden" name="i" value="{}"><input type="hidden" name="type" value="{}">)",
                       kFormHead, project_action_fields(project_id, action), index, type_id);
}

// Writes the two forms for adding items, then one row per target. Each row holds three separate
// forms, for the wanted number, the purpose and the removal, so changing one doesn't send the
// others.
void render_targets(std::string& out, const ProjectContext& ctx, const domain::Project& project,
                    const domain::BuildPlan& plan) {
    const std::string add_fields = project_action_fields(project.id, "add");
    // The numbered placeholder {0} puts the same hidden fields into both add forms. Mixing in a
    // plain {} would not compile, as fmt refuses to mix the two kinds.
    fmt::format_to(
        std::back_inserter(out),
        R"(<h3 class="ip-h">Targets <span>want = how many you want to have (Keep) or to make and sell (Sell)</span>)"
        R"(</h3><form method="post" action="/industry/project" class="ip-add">{0}<input name="items" list="ip-types" )"
        R"(placeholder="Add an item by name, or paste lines like 'Hammerhead II x10' or a fit" aria-label="Add items" )"
        R"(autocomplete="off"><button class="btn sm">Add</button></form><details class="ip-paste"><summary )"
        R"(class="muted small">Paste a list or a fit</summary><form method="post" action="/industry/project">{0})"
        R"(<textarea name="items" rows="6" placeholder="One item per line: 'Name x10', '10 Name', an inventory )"
        R"(copy, or an EFT fit"></textarea><button class="btn sm">Add them</button></form></details><table><thead>)"
        R"(<tr><th>Item</th><th class="num">Want</th><th class="num">Have</th><th class="num">Making</th>)"
        R"(<th class="num">Left</th><th>For</th><th></th></tr></thead><tbody>)",
        add_fields);
    if (project.targets.empty())
        out += R"(<tr><td colspan="7" class="muted">Nothing yet: add an item above.</td></tr>)";
    for (size_t i = 0; i < project.targets.size(); ++i) {
        const domain::Target& t = project.targets[i];
        // A target may have no step in the plan; nothing is then counted as being made.
        const domain::PlanStep* step = domain::find_plan_step(plan.steps, t.type_id);
        const int64_t making = step ? step->in_progress : 0;
        const int64_t left = map_or_zero(plan.target_left, t.type_id);
        // Not read from stock but worked back from the plan: wanting 10 with 3 being made and 4
        // left gives 10 - 3 - 4 = 3. It stops at 0 when more is being made or left than is wanted.
        const int64_t have = std::max<int64_t>(0, saturating_sub(saturating_sub(t.want, making), left));
        const bool sell = t.purpose == domain::Purpose::sell;
        fmt::format_to(
            std::back_inserter(out),
            R"(<tr><td>{} {}</td><td class="num">{}<input type="number" name="want" value="{}" min="0" )"
            R"~(class="ip-want" onchange="this.form.requestSubmit()" aria-label="Want"></form></td>)~"
            R"(<td class="num">{}</td><td class="num">{}</td><td class="num">{}</td><td>{}<select name="purpose" )"
            R"~(onchange="this.form.requestSubmit()" aria-label="For"><option value="keep"{}>Keep</option>)~"
            R"(<option value="sell"{}>Sell</option></select></form></td><td class="num">{}<button class="mini" )"
            R"(title="Remove from the project">×</button></form></td></tr>)",
            type_icon_html(t.type_id), html_escape(type_name_or_id(ctx, t.type_id)),
            target_form(project.id, "want", i, t.type_id), t.want, format_int_grouped(have),
            format_int_grouped(making),
            left < 1 ? std::string(R"(<span class="good">✓</span>)") : "<b>" + format_int_grouped(left) + "</b>",
            target_form(project.id, "purpose", i, t.type_id), sell ? "" : " selected", sell ? " selected" : "",
            target_form(project.id, "remove_target", i, t.type_id));
    }
    out += "</tbody></table>";
}

// The first blueprint in the list gives the material efficiency, the owner and whether it shows as
// an original or a copy. For copies, the runs of the whole list are added up, so copies of 10 and
// 5 runs show as 15 even when the second belongs to another pilot.
std::string blueprint_cell(const ProjectContext& ctx, const domain::PlanStep& s) {
    const std::vector<OwnedBlueprintFor> owned = owned_blueprints_for(ctx, s.type_id);
    if (owned.empty())
        return s.make ? fmt::format(R"(<span class="warnc">no blueprint · ME {}</span>)", s.me) : std::string();
    const OwnedBlueprintFor& first = owned.front();
    const std::string owner = html_escape(first.pilot_name);
    // Runs of -1 mark an original, which has no limit to add up.
    if (first.blueprint.runs == -1) return fmt::format("ME {} BPO · {}", first.blueprint.me, owner);
    int64_t runs = 0;
    // Negative run counts add 0, so an original further down the list can't lower the total.
    for (const OwnedBlueprintFor& o : owned) runs = saturating_add(runs, std::max<int64_t>(0, o.blueprint.runs));
    return fmt::format("ME {} BPC, {} runs · {}", first.blueprint.me, runs, owner);
}

// Tests for done first, so the texts below describe only parts with something left to make or buy.
std::string to_do_cell(const domain::PlanStep& s, const domain::PriceMap& prices) {
    if (step_done(s)) return R"(<span class="good">✓ done</span>)";
    if (s.make) {
        std::string planned;
        // The planned number is held to the runs still needed: 12 planned for 8 needed shows as 8
        // planned.
        if (s.planned_runs >= 1)
            planned = fmt::format(R"( <span class="muted small">({} planned)</span>)",
                                  format_int_grouped(std::min(s.planned_runs, s.runs)));
        return fmt::format("build <b>{}</b> run{}{}", format_int_grouped(s.runs), s.runs == 1 ? "" : "s", planned);
    }
    // Capping the supply at the need keeps this from going below zero. With a need of 100, 70
    // covered and 10 on the way, 20 are left to buy.
    const int64_t to_buy = s.need - std::min(saturating_add(s.covered, s.in_progress), s.need);
    std::string at;
    if (const auto price = price_of(prices, s.type_id))
        at = fmt::format(R"( <span class="muted small">at {}</span>)", format_short_amount(*price));
    return fmt::format("buy {}{}", format_int_grouped(to_buy), at);
}

// Draws the rows in the tree's order and shows depth only through a style value, so the table
// itself stays flat. Finished rows carry the class ip-done, and the button that switches show-done
// on the table appears only if there is at least one.
void render_tree(std::string& out, const ProjectContext& ctx, const domain::Project& project,
                 const domain::PriceMap& prices, const StepTree& tree) {
    const auto done = std::ranges::count_if(tree.rows(), [](const TreeRow& r) { return step_done(*r.step); });
    std::string show_done;
    if (done >= 1)
        show_done = fmt::format(
            R"(<button type="button" class="btn sm ip-donebtn" onclick="var t=document.getElementById('ipTree');)"
            R"(t.classList.toggle('show-done');this.textContent=t.classList.contains('show-done')?'Hide done':)"
            R"('Show done ({0})'">Show done ({0})</button>)",
            done);
    fmt::format_to(std::back_inserter(out),
                   R"(<h3 class="ip-h">Build steps <span>each part under what it's for; what you own and what's )"
                   R"(building is taken off</span>{}</h3><table class="ip-tree" id="ipTree"><thead><tr><th>Part</th>)"
                   R"(<th>Have / need</th><th>Still to do</th><th>Make or buy</th><th>Blueprint</th></tr></thead>)"
                   R"(<tbody>)",
                   show_done);
    if (tree.rows().empty())
        out += R"(<tr><td colspan="5" class="muted">Add an item with a blueprint to see its steps.</td></tr>)";
    for (const TreeRow& row : tree.rows()) {
        const domain::PlanStep& s = *row.step;
        const std::string name = html_escape(type_name_or_id(ctx, s.type_id));
        std::string parents;
        // A single parent can be told from the part's place in the tree, so only parts that go
        // into two or more others name them.
        if (const std::vector<int64_t> of = tree.parents_of(s.type_id); of.size() >= 2) {
            for (int64_t p : of) {
                if (!parents.empty()) parents += ", ";
                parents += html_escape(type_name_or_id(ctx, p));
            }
            parents = R"(<div class="muted small">for )" + parents + "</div>";
        }
        const int64_t progress = saturating_add(s.in_progress, s.covered);
        // The bar stops at 100 percent: with a need of 200, 50 covered and 30 in progress it shows
        // 40, and with 250 covered it shows 100. The test for a need below 1 guards the division.
        const double pct = s.need < 1 ? 100.0
                                      : static_cast<double>(std::min(progress, s.need)) * 100.0 /
                                            static_cast<double>(s.need);
        // With nothing being built, the owned number is capped at the need, so 300 covered for a
        // need of 200 reads 200 / 200.
        const std::string have =
            s.in_progress < 1
                ? fmt::format("{} / {}", format_int_grouped(std::min(s.covered, s.need)), format_int_grouped(s.need))
                : fmt::format("{} + {} building / {}", format_int_grouped(s.covered), format_int_grouped(s.in_progress),
                              format_int_grouped(s.need));
        // The buttons share one form and the field name `make`, so the one pressed decides what is
        // sent. The indent stops at kDeepestIndent, though the depth itself goes on counting.
        fmt::format_to(
            std::back_inserter(out),
            R"(<tr class="{}" style="--d:{}"><td class="ip-step">{} {}{}</td><td><div class="ip-prog"><span )"
            R"(style="width:{}%"></span></div><span class="small">{}</span></td><td>{}</td><td><form method="post" )"
            R"(action="/industry/project" class="inline ip-seg">{}<input type="hidden" name="type" value="{}">)"
            R"(<button name="make" value="1" class="{}">Make</button><button name="make" value="0" class="{}">Buy)"
            R"(</button>{}</form></td><td class="small">{}</td></tr>)",
            step_done(s) ? "ip-done" : "", std::min(row.depth, kDeepestIndent), type_icon_html(s.type_id),
            s.is_target ? "<b>" + name + "</b>" : name, parents, format_decimal(pct, 0), have, to_do_cell(s, prices),
            project_action_fields(project.id, "choose"), s.type_id, s.make ? "on" : "", s.make ? "" : "on",
            s.chosen ? R"(<button name="make" value="" title="Back to the rule in Settings" class="ip-reset">↺</button>)"
                     : "",
            blueprint_cell(ctx, s));
    }
    out += "</tbody></table>";
}

// Lists the jobs under a button that plans whatever has no job yet. The pickers in each row come
// from the shared job widgets, with an empty return tab that stands for this panel.
void render_jobs(std::string& out, const ProjectContext& ctx, const domain::Project& project,
                 const domain::BuildPlan& plan, double now) {
    int64_t unplanned = 0;
    // Each step is held at 0 before adding, so one with too many planned runs can't hide another's
    // shortage: 10 runs with 4 planned and 2 runs with 5 planned give 6 + 0 = 6.
    for (const domain::PlanStep& s : plan.steps)
        if (s.make) unplanned = saturating_add(unplanned, std::max<int64_t>(0, saturating_sub(s.runs, s.planned_runs)));
    std::string plan_button;
    if (unplanned >= 1)
        plan_button = fmt::format(
            R"({}{}<button class="btn sm primary" title="Split what's left into jobs of at most {} h and give them )"
            R"(to pilots with free slots">Plan {} into jobs</button></form>)",
            kFormHead, project_action_fields(project.id, "plan_jobs"), format_decimal(ctx.settings.job_hours, 0),
            format_count(unplanned, "run"));
    fmt::format_to(std::back_inserter(out),
                   R"(<h3 class="ip-h">Jobs <span>the game moves them to Building and Done; sales move them to )"
                   R"(Selling and Sold</span>{}</h3><div class="ip-pipe">{}</div><table><thead><tr><th>Job</th>)"
                   R"(<th>Pilot</th><th class="num">Runs</th><th>Status</th><th>When</th><th></th></tr></thead>)"
                   R"(<tbody>)",
                   plan_button, render_status_counts(domain::kProjectStatuses, project));
    if (project.jobs.empty())
        out += R"(<tr><td colspan="6" class="muted">No jobs yet. Plan them from the steps above, or just start a )"
               R"(job in game: it joins this project by itself.</td></tr>)";
    // Sorts pointers rather than jobs: the project is read only here, and its stored order must
    // stay as it is.
    std::vector<const domain::Job*> jobs;
    for (const domain::Job& j : project.jobs) jobs.push_back(&j);
    // Sold is the last status, so the status order alone puts the sold jobs last.
    std::ranges::stable_sort(jobs, [](const domain::Job* a, const domain::Job* b) {
        if (a->status != b->status) return a->status < b->status;
        // Within one status the lower id comes first, which keeps the rows steady from view to
        // view.
        return a->id < b->id;
    });
    // The waiting text arrives plain and is escaped here, while the pickers arrive as finished
    // markup and must not be escaped again. The last cell opens a form of its own and closes it
    // after the remove button.
    for (const domain::Job* j : jobs)
        fmt::format_to(std::back_inserter(out),
                       R"(<tr><td>{} {} <span class="muted">x{}</span></td><td>{}</td><td class="num">{}</td>)"
                       R"(<td>{}</td><td class="small muted">{}</td><td class="num">{}{})"
                       R"(<input type="hidden" name="job" value="{}"><button class="mini" title="Remove this job )"
                       R"(from the project">×</button></form></td></tr>)",
                       type_icon_html(j->type_id), html_escape(type_name_or_id(ctx, j->type_id)),
                       format_int_grouped(domain::project_job_units(*j)),
                       render_job_pilot_picker(ctx, project.id, *j, ""), format_int_grouped(j->runs),
                       render_job_status_form(project.id, *j, ""), html_escape(job_when_text(ctx, *j, now)),
                       kFormHead, project_action_fields(project.id, "job_remove"), j->id);
    out += "</tbody></table>";
}

// Also closes the scrolling body and the panel's section opened before it, so it has to be the
// last piece drawn.
void render_project_form(std::string& out, const ProjectContext& ctx, const domain::Project& project, int64_t place) {
    const int64_t home = ctx.scan ? ctx.scan->build_station : 0;
    fmt::format_to(std::back_inserter(out),
                   R"(<h3 class="ip-h">Project</h3><form method="post" action="/industry/project" class="ip-form">{})"
                   R"(<label>Name <input name="name" value="{}" maxlength="80"></label><label>Build at <select )"
                   R"(name="build_at"><option value="0">Industry setting ({})</option>)",
                   project_action_fields(project.id, "edit"), html_escape(project.name),
                   html_escape(station_name_or_id(ctx, home)));
    std::vector<int64_t> candidates;
    for (const auto& [id, kinds] : build_place_choices(ctx)) {
        // The choices arrive with the best stocked places first, so the cut keeps those.
        if (candidates.size() == kStockPlacesShown) break;
        candidates.push_back(id);
    }
    // Added after the cut, so the place in use can be selected even when it holds no stock or
    // falls outside the places shown.
    candidates.push_back(place);
    std::vector<std::pair<int64_t, std::string>> options;
    for (int64_t id : candidates)
        if (id >= 1 && std::ranges::find(options, id, &std::pair<int64_t, std::string>::first) == options.end())
            options.emplace_back(id, station_name_or_id(ctx, id));
    // Never 0 as the current value: the setting's own option stays unmarked.
    render_select_options(out, options, place >= 1 ? place : -1);
    out += R"(</select></label><button class="btn sm">Save</button></form></div></section>)";
}

}  // namespace

// The tree borrows from `ctx` and `plan` and lives only for this call; the returned text holds its
// own copy of everything. The pieces must stay in this order, because the header opens the section
// and the project form closes both it and the body.
std::string render_project_panel(const ProjectContext& ctx, const domain::Project& project,
                                 const domain::BuildPlan& plan, const domain::ProjectPrices& prices,
                                 const domain::ProjectTotals& totals, const domain::TradeHub& hub, double now) {
    const int64_t place = effective_build_place(ctx, project);
    const StepTree tree(ctx, project, plan);
    std::string out;
    render_header(out, ctx, project, place);
    out += R"(<div class="scroll body">)";
    render_summary(out, ctx, project, plan, prices.prices, tree);
    render_figures(out, project, plan, prices.target_prices, totals, hub);
    render_targets(out, ctx, project, plan);
    render_tree(out, ctx, project, prices.prices, tree);
    render_jobs(out, ctx, project, plan, now);
    render_project_form(out, ctx, project, place);
    return out;
}

// Pairs each station or structure holding assets with the number of item types there, most types
// first. Without a scan the list is empty, and the form then offers just the setting and the place
// in use.
std::vector<std::pair<int64_t, int64_t>> build_place_choices(const ProjectContext& ctx) {
    std::vector<std::pair<int64_t, int64_t>> out;
    if (!ctx.scan) return out;
    for (const auto& [location, types] : ctx.scan->assets)
        if (location >= kFirstStationId) out.emplace_back(location, static_cast<int64_t>(types.size()));
    // The assets come unordered, so equal counts go by id to keep the list the same from view to view.
    std::ranges::sort(out, [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    return out;
}

}  // namespace vantrel::app

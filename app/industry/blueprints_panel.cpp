/*
 * Turns the blueprints found by the industry scan into an HTML table, one row for each pilot's set
 * of identical blueprints. render_blueprints_panel loads the project book and the context, and
 * blueprints_panel_html builds the markup from just those two, so it can be called with data from
 * elsewhere. install_blueprints_tab hooks the panel and the research section into the industry
 * page and has to run before the page can show them.
 */
#include "app/industry/blueprints_panel.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/industry_page.hpp"
#include "app/industry/project_lines.hpp"
#include "app/industry/project_store.hpp"
#include "app/industry/research_section.hpp"
#include "app/pagekit/format.hpp"
#include "domain/industry/project_book.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

using GroupKey = std::tuple<int64_t, int64_t, int32_t, int32_t>;   // type, runs, ME, TE

// Blueprints equal in all four values share a row. An original has runs of -1, so it never merges
// with a copy of the same type.
GroupKey group_of(const OwnedBlueprint& bp) { return {bp.type_id, bp.runs, bp.me, bp.te}; }

// Runs of -1 mean an original. For several copies the text gives the runs of each: 4 copies of 10
// runs say 10 each, not 40.
std::string kind_text(int64_t runs, int64_t count) {
    if (runs == -1) return count == 1 ? std::string("Original") : format_count(count, "original");
    const std::string each = format_count(runs, "run");
    if (count == 1) return "Copy, " + each;
    return fmt::format("{} copies, {} each", format_int_grouped(count), each);
}

// The units field starts at what one run makes, so a blueprint yielding 100 a run offers 100; a
// product without a table entry starts at 1. `options` goes in unescaped and must already be HTML.
std::string add_form(int64_t product, const std::string& options, const ProjectContext& ctx) {
    const auto bp = ctx.tables->by_product.find(product);
    const int64_t per_run = bp == ctx.tables->by_product.end() ? 1 : bp->second.product_qty;
    return fmt::format(R"(<form method="post" action="/industry/project" class="ip-addto">)"
                       R"(<input type="hidden" name="do" value="add_to"><input type="hidden" name="type" value="{}">)"
                       R"(<select name="p" aria-label="Project">{}</select><input type="number" name="want" )"
                       R"(value="{}" min="1" class="ip-want" aria-label="Units"><button class="btn sm">Add</button>)"
                       R"(</form>)",
                       product, options, per_run);
}

}  // namespace

std::string project_context_failure_html(std::string_view error) {
    return fmt::format(R"(<p class="bad">{}</p>)", html_escape(error));
}

// The two loads fail differently: without a context there is nothing to draw, but without the book
// the table still appears, just with no project badges and no Add forms.
std::string render_blueprints_panel() {
    auto book = load_project_book();
    auto ctx = load_project_context();
    if (!ctx) return project_context_failure_html(ctx.error().text);
    if (!book) return blueprints_panel_html({}, *ctx);
    return blueprints_panel_html(book->projects, *ctx);
}

std::string blueprints_panel_html(std::span<const domain::Project> projects, const ProjectContext& ctx) {
    // Must come first, because ctx.scan is dereferenced below.
    if (!ctx.scan) return std::string(kBlueprintsWaitingPanel);
    const std::set<int64_t> in_project = domain::active_target_type_ids(projects);
    std::string options;
    render_project_options(options, projects);
    // With only archived projects, or none, the last cell of each row stays empty.
    const bool can_add = std::ranges::any_of(projects, [](const domain::Project& p) { return !p.archived; });
    const auto& products = ctx.tables->product_by_blueprint;

    // The plain name is kept beside the finished row because the row's HTML starts with tags and
    // an icon and would not sort by name.
    std::vector<std::pair<std::string, std::string>> rows;   // product name, row
    for (const ScanPilot& pilot : ctx.scan->pilots) {
        // Counted in a pass of its own, since the first row printed for a group already needs the
        // full count. The map is made anew for each pilot, so two pilots with the same blueprint
        // get a row each.
        std::map<GroupKey, int64_t> counts;
        for (const OwnedBlueprint& bp : pilot.blueprints) ++counts[group_of(bp)];
        std::set<GroupKey> shown;
        for (const OwnedBlueprint& bp : pilot.blueprints) {
            const auto made = products.find(bp.type_id);
            // Skips a blueprint with no product in the table, and repeats: of three identical ones
            // the first prints with a count of 3 and the other two fail the insert.
            if (made == products.end() || !shown.insert(group_of(bp)).second) continue;
            const int64_t product = made->second;
            std::string name = type_name_or_id(ctx, product);
            std::string row = fmt::format(
                R"(<tr><td>{} {}{}</td><td>{}</td><td>{}</td><td class="num">{}</td><td class="num">{}</td><td>{}</td></tr>)",
                type_icon_html(product), html_escape(name),
                in_project.contains(product) ? R"( <span class="badge">in a project</span>)" : "",
                html_escape(pilot.name), kind_text(bp.runs, counts[group_of(bp)]), bp.me, bp.te,
                can_add ? add_form(product, options, ctx) : std::string());
            // The name is moved only now, after the row above has used it.
            rows.emplace_back(std::move(name), std::move(row));
        }
    }
    // Stable, so rows for the same product keep the scan's pilot order.
    std::ranges::stable_sort(rows, {}, &std::pair<std::string, std::string>::first);

    std::string out =
        R"(<section class="panel ip-bps"><header><h2>Your blueprints</h2><span class="sub">every pilot's, from the )"
        R"(last scan; Add puts the product in a project</span></header><div class="scroll"><table class="sortable">)"
        R"(<thead><tr><th>Makes</th><th>Pilot</th><th>Kind</th><th class="num">ME</th><th class="num">TE</th>)"
        R"(<th class="nosort"></th></tr></thead><tbody>)";
    if (rows.empty())
        out += fmt::format(R"(<tr><td colspan="6" class="muted">{}</td></tr>)", kNoManufacturingBlueprintsText);
    concat_html_pieces(out, rows);
    out += "</tbody></table></div></section>";
    return out;
}

void install_blueprints_tab() {
    set_industry_part(IndustryPart::Blueprints, [](const IndustryTabRequest&) { return render_blueprints_panel(); });
    // Without a scan the research part is empty text, as the section needs one to read.
    set_industry_part(IndustryPart::Research, [](const IndustryTabRequest& request) {
        return request.scan ? render_research_section(*request.scan) : std::string();
    });
}

}  // namespace vantrel::app

/*
 * Draws the Projects tab as one HTML string. render_projects_tab gathers the saved book, context,
 * settings, hub and clock, and projects_tab_html takes them as arguments, picks the project to
 * open and lays out the page. For an open project, project_view does the calculation first: the
 * plan feeds the prices, and plan, prices and build place feed the totals. The panels then draw
 * from that one result. The scripts are placed after the elements they look up.
 */
#include "app/industry/projects_tab.hpp"

#include "app/industry/blueprints_panel.hpp"
#include "app/industry/industry_page.hpp"
#include "app/industry/industry_settings.hpp"
#include "app/industry/project_costs.hpp"
#include "app/industry/project_panel.hpp"
#include "app/industry/project_pieces.hpp"
#include "app/industry/project_pilots.hpp"
#include "app/industry/project_store.hpp"
#include "app/industry/shopping_rows.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/planetary/hub_prices.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/project_line_order.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vantrel::app {

namespace {

// Appended to the page as it stands, without escaping, so it must stay fixed markup with no user
// text in it.
constexpr std::string_view kStartText =
    R"(<p>Type what you want to build in the box on the left, such as <b>Charon</b>, <b>Charon Blueprint</b> or )"
    R"(<b>Hammerhead II x10</b>, and press New. The project starts with it. Any other text just names an empty )"
    R"(project you add items to.</p>)"
    R"(<p class="muted">The project works out every step under it, what to make and what to buy, takes off what )"
    R"(your pilots already own, and turns the rest into jobs. Jobs move on by themselves once you start them in )"
    R"(game: Building, then Done. Items you build to sell move to Selling and Sold as your wallet shows the )"
    R"(sales.</p>)"
    R"(<p class="muted">Looking for something to build? <a href="/industry?tab=ideas">Ideas</a> ranks what pays at )"
    R"(your build station.</p>)";

// The view links flip the table's data-show (the style sheet hides the rows
// that view leaves out) and show only that view's copy button.
constexpr std::string_view kPanelScript =
    R"(<script>(function(){var side=document.querySelector('.ip-side');if(!side)return;)"
    R"(var mats=side.querySelector('.ip-mats');var links=side.querySelectorAll('.ip-show a');)"
    R"(links.forEach(function(a){a.addEventListener('click',function(e){e.preventDefault();)"
    R"(var v=a.getAttribute('data-show');links.forEach(function(b){b.classList.toggle('on',b===a);});)"
    R"(if(mats)mats.setAttribute('data-show',v);)"
    R"(side.querySelectorAll('.ip-copy [data-for]').forEach(function(btn){btn.hidden=btn.getAttribute('data-for')!==v;});)"
    R"(});});})();</script>)";

// Every box listing ip-types shares the one list. Only the newest request may
// fill it, and options are built as elements with their value set: the names
// come from the static data and are never read as markup.
constexpr std::string_view kSuggestionBlock =
    R"(<datalist id="ip-types"></datalist>)"
    R"(<script>(function(){var list=document.getElementById('ip-types');if(!list)return;)"
    R"(var timer=0,ctl=null,seq=0;)"
    R"(document.querySelectorAll('input[list="ip-types"]').forEach(function(box){)"
    R"(box.addEventListener('input',function(){clearTimeout(timer);if(ctl){ctl.abort();ctl=null;})"
    R"(var mine=++seq;var q=box.value.trim();if(q.length<2){list.replaceChildren();return;})"
    R"(timer=setTimeout(function(){var c=new AbortController();ctl=c;)"
    R"(fetch('/market/types?q='+encodeURIComponent(q),{signal:c.signal}))"
    R"(.then(function(r){if(!r.ok)throw new Error('status');return r.json();}))"
    R"(.then(function(d){if(mine!==seq)return;var opts=[];)"
    R"(((d&&d.types)||[]).forEach(function(t){var o=document.createElement('option');)"
    R"(o.value=String(t&&t.name!=null?t.name:'');opts.push(o);});)"
    R"(list.replaceChildren.apply(list,opts);}).catch(function(){});},300);});});})();</script>)";

// Scan notes beyond this many are left out without a hint that there were more.
constexpr size_t kScanNotesShown = 4;

// The result points into the book's project list, so it holds only while that list is alive and
// unchanged. Null means that no project is active and the one asked for wasn't found; the list may
// still hold archived ones.
const domain::Project* open_project(const domain::Book& book, std::optional<int64_t> p) {
    // The sign is checked before the cast to unsigned, which would turn -1 into
    // 18446744073709551615. A negative or unknown id falls through to the first project that isn't
    // archived.
    if (p && *p >= 0)
        if (const domain::Project* asked = domain::find_project_by_id(book.projects, static_cast<uint64_t>(*p)))
            return asked;
    const auto first = std::ranges::find(book.projects, false, &domain::Project::archived);
    return first == book.projects.end() ? nullptr : &*first;
}

// Returns HTML that side_panel inserts unescaped, which is why each scan note is escaped here.
// Without a scan there is neither a date nor notes, so the fixed text stands alone.
std::string scan_note(const ProjectContext& ctx, const BuildPlace& place) {
    if (!ctx.scan) return std::string(kNoScanNoteText);
    std::string out =
        fmt::format("Hangars and blueprints as of {} (Rescan to refresh).", format_unix_date(ctx.scan->scanned_at));
    if (place.away) out += kAwayPlaceNoteText;
    const size_t shown = std::min(kScanNotesShown, ctx.scan->notes.size());
    for (size_t i = 0; i < shown; ++i) {
        out += ' ';
        out += html_escape(ctx.scan->notes[i]);
    }
    return out;
}

// The returned function keeps a reference to the map, so the map must outlive it. A type without a
// price gives nothing rather than 0, so that callers can tell "unknown" from "free".
domain::PriceLookup price_lookup(const domain::PriceMap& prices) {
    return [&prices](int64_t type_id) -> std::optional<double> {
        const auto it = prices.find(type_id);
        if (it == prices.end()) return std::nullopt;
        return it->second;
    };
}

std::string side_panel(const ProjectContext& ctx, const domain::Project& project, const ProjectView& view) {
    const auto lines = domain::order_project_lines(view.plan.buys, ctx.tables->types, ctx.tables->plan_blueprints);
    // Rendered before the cost figures because the amount still to buy comes out of it, along with
    // the three copy texts and the count of unpriced lines.
    const ShoppingRows shop = render_shopping_rows(
        lines, [&ctx](int64_t type_id) { return type_name_or_id(ctx, type_id); }, view.prices.prices);
    const CostFigures figures{view.materials, shop.still_to_buy, view.totals};

    std::string out;
    // The eight values fill the placeholders by position, so moving a piece of markup means moving
    // its argument too. The words buy, all and haul must match between the links' data-show and
    // the buttons' data-for, as the script compares them. The first state is written by hand to
    // agree: the buy link is on, the table shows buy and the other two buttons are hidden.
    fmt::format_to(
        std::back_inserter(out),
        R"(<section class="panel ip-side"><header><h2>Shopping list</h2>)"
        R"(<span class="seg ip-show"><a href="#" class="on" data-show="buy">Still to buy</a>)"
        R"(<a href="#" data-show="all">Everything</a><a href="#" data-show="haul">Haul</a></span></header>)"
        R"(<div class="scroll body"><div class="ip-copy">)"
        R"(<button type="button" class="btn sm primary" data-copy="{}" data-for="buy">Copy multibuy</button>)"
        R"(<button type="button" class="btn sm" data-copy="{}" data-for="all" hidden>Copy everything</button>)"
        R"(<button type="button" class="btn sm" data-copy="{}" data-for="haul" hidden>Copy haul list</button></div>)"
        R"(<table class="ip-mats" data-show="buy"><colgroup><col><col class="q"><col class="q"><col class="q">)"
        R"(<col class="q"></colgroup><thead><tr><th>Material</th><th class="num">Need</th>)"
        R"(<th class="num" title="In your hangars where you build">Here</th>)"
        R"(<th class="num" title="Owned somewhere else: haul it">Away</th><th class="num">Buy</th></tr></thead>)"
        R"(<tbody>{}</tbody></table><p class="muted small">{}{}</p>{})"
        R"(<h3 class="ip-h">Pilots who can build it</h3>{}</div></section>)",
        shop.buy_text, shop.all_text, shop.haul_text, shop.rows, scan_note(ctx, view.place),
        unpriced_lines_note(shop.unpriced), render_project_costs(project, figures),
        render_project_pilots(ctx, view.plan, project));
    // Must follow the panel's markup: the script looks for the panel as soon as it runs and gives
    // up when it isn't there yet.
    out += kPanelScript;
    return out;
}

}  // namespace

ProjectView project_view(const ProjectContext& ctx, const domain::Project& project, const domain::Book& book,
                         const ProjectTabSources& sources) {
    ProjectView view;
    view.plan = project_build_plan(ctx, project, book);
    view.prices = domain::project_prices(view.plan, project, sources.buy_hub, sources.market_hub.station_id, sources.ask);
    view.place = build_place_factors(ctx, project.build_at);
    // This reference and the lookups below point into the local view or the context. They are used
    // up before the view is returned and must not be stored in it.
    const BuildPlace& place = view.place;
    const domain::PriceLookup price_of = price_lookup(view.prices.prices);
    const domain::MeLookup me_of = [&ctx](int64_t type_id) { return blueprint_me_for(ctx, type_id); };
    // What started jobs have already spent is worked out apart from the plan, then handed to the
    // totals together with it.
    view.materials =
        domain::project_material_spend(project, ctx.tables->plan_blueprints, me_of, place.material, price_of);

    // The fee of one run at the build place, from the blueprint's one-run materials at the game's adjusted prices.
    const domain::JobCostLookup job_cost = [&ctx, &place](int64_t product) -> double {
        // Without a scan there are no adjusted prices to value the materials with, so the fee
        // counts as 0. A product that has no blueprint in the tables gets 0 as well, so the totals
        // still come out, just without that fee.
        if (!ctx.scan) return 0;
        const auto bp = ctx.tables->plan_blueprints.find(product);
        if (bp == ctx.tables->plan_blueprints.end()) return 0;
        const double value = domain::materials_value(bp->second.materials, ctx.scan->adjusted_prices);
        return domain::job_install_cost(value, place.cost_index, place.job_cost_reduction, place.facility_tax);
    };
    // Comes last because it needs the plan, the material spend, the prices and the fee lookup
    // together.
    view.totals = domain::project_totals(project, view.plan, view.materials, price_of, job_cost);
    return view;
}

std::string projects_tab_html(const domain::Book& book, const ProjectContext& ctx, std::optional<int64_t> p,
                              const ProjectTabSources& sources) {
    const domain::Project* open = open_project(book, p);
    std::string out = R"(<div class="ip">)";
    // Archived projects alone also lead here. The list is still drawn, with none marked as open,
    // so they can be reached from it.
    if (!open) {
        out += render_project_list(book.projects, std::nullopt);
        out += R"(<section class="panel ip-main"><header><h2>Start a project</h2></header><div class="scroll body">)";
        out += kStartText;
        out += "</div></section></div>";
    } else {
        const ProjectView view = project_view(ctx, *open, book, sources);
        out += render_project_list(book.projects, open->id);
        out += render_project_panel(ctx, *open, view.plan, view.prices, view.totals, sources.market_hub, sources.now);
        out += side_panel(ctx, *open, view);
        out += "</div>";
    }
    // Added for both layouts, after all the input boxes: the script attaches itself to the boxes
    // present when it runs, and a box placed later would get no suggestions.
    out += kSuggestionBlock;
    return out;
}

std::string render_projects_tab(std::optional<int64_t> p) {
    // An unreadable book shows as no projects: the project actions report it when a change is tried.
    auto book = load_project_book();
    // Unlike an unreadable book, a context that fails to load replaces the whole tab with its
    // failure text, since nothing can be planned without it.
    auto ctx = load_project_context();
    if (!ctx)
        return R"(<section class="panel"><div class="body">)" + project_context_failure_html(ctx.error().text) +
               "</div></section>";
    // Read once here, so that every figure of this view uses the same hubs and the same clock.
    const ProjectTabSources sources{
        .buy_hub = load_industry_settings().buy_hub,
        .market_hub = current_trade_hub(),
        .ask = [](int64_t station, std::span<const int64_t> types) { return hub_sell_prices(station, types); },
        .now = page_now()};
    // The book passed here is a temporary that lives until the call returns. That is long enough,
    // because the answer is a string of its own and keeps no pointer into the book.
    return projects_tab_html(book ? *book : domain::Book{}, *ctx, p, sources);
}

void install_projects_tab() {
    // The function captures nothing, so it can be kept and called for later requests; each call
    // loads the book and the context anew.
    set_industry_part(IndustryPart::Projects,
                      [](const IndustryTabRequest& request) { return render_projects_tab(request.project); });
}

}  // namespace vantrel::app

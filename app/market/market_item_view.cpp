/*
 * Builds the HTML of one item's market view. render_item_view reads the orders in scope, splits
 * them into sellers and buyers, resolves the location names the page will print, adds price
 * history and hub prices, and joins the pieces into one string. The helpers turn the shared
 * MarketContext into cells and panels, with a dash or an empty text where a distance, system or
 * price is unknown. Along the way the code reports whether and for how long the result may be
 * kept. A process-wide lookup hook, guarded by a mutex and stamped by a generation, supplies the
 * optional Library link.
 */
#include "app/market/market_item_view.hpp"

#include "app/market/market_numbers.hpp"
#include "app/market/market_query.hpp"
#include "app/market/orders_in_scope.hpp"
#include "app/market/price_history_chart.hpp"
#include "app/market/structure_markets.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/kept_render.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/server/request_layers.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/config.hpp"
#include "domain/planetary/customs_tax.hpp"
#include "domain/trade/browser_texts.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <atomic>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <unordered_map>

namespace vantrel::app {

namespace {

using domain::MarketOrder;

// The mutex and the slot below are function-local statics, so they are built on first use and a
// lookup may be registered during static initialisation of another source file.
std::mutex& library_lock() {
    static std::mutex m;
    return m;
}
// Read for every kept answer, so without the lock.
std::atomic<uint64_t (*)()> g_library_generation{nullptr};
// Counts calls of set_library_lookup, so that replacing the lookup changes the stamp even when the
// old and new generation functions return the same number.
std::atomic<uint64_t> g_library_sets{0};

// Hands out a bare reference: hold library_lock() for as long as it is read or written.
LibraryLookup& library_slot() {
    static LibraryLookup lookup;
    return lookup;
}

// Copies the lookup under the lock and calls the copy after releasing it. A slow lookup therefore
// blocks no other thread, and one that itself calls set_library_lookup doesn't deadlock on the
// non-recursive mutex.
std::optional<std::string> library_entry(std::string_view name) {
    LibraryLookup lookup;
    {
        std::lock_guard hold(library_lock());
        lookup = library_slot();
    }
    // Returns before the generation check, so a page rendered with no lookup registered isn't
    // barred from being kept on this account.
    if (!lookup) return std::nullopt;
    // What the lookup reads is its own: without a generation the stamp cannot cover it.
    if (!g_library_generation.load(std::memory_order_acquire)) render_not_kept();
    return lookup(name);
}

constexpr std::string_view kLineBreak = "\n        ";
constexpr std::string_view kNoValue = "—";
constexpr std::string_view kEsiUnreachablePanelHistory =
    R"(<section class="panel mb-chart"><p class="bad body">Couldn't reach ESI.</p></section>)";
constexpr std::string_view kEsiUnreachablePanelHubs =
    R"(<section class="panel mb-hubs"><header><h2>Trade hubs</h2></header><p class="bad body">Couldn't reach ESI.</p></section>)";

// Null when the context has no systems or the id isn't among them, so callers must check. The
// pointer leads into the context's map and is good only while that map lives unchanged.
const SystemRow* system_of(const MarketContext& c, int64_t system_id) {
    if (!c.systems) return nullptr;
    auto it = c.systems->find(system_id);
    return it == c.systems->end() ? nullptr : &it->second;
}

std::string system_name(const MarketContext& c, int64_t system_id) {
    const SystemRow* s = system_of(c, system_id);
    return s ? s->name : "";
}

// Nothing means the distance is unknown, which is different from 0, the item's order being in the
// origin system itself. nearest_seller and the key figures both depend on that difference.
std::optional<int32_t> jumps_to(const MarketContext& c, int64_t system_id) {
    auto it = c.distances.find(system_id);
    if (it == c.distances.end()) return std::nullopt;
    return it->second;
}

std::string jumps_cell(const MarketContext& c, int64_t system_id) {
    const auto j = jumps_to(c, system_id);
    return j ? std::to_string(*j) : std::string(kNoValue);
}

// Inserts all three texts as they are, so a caller must escape names first, as render_item_view
// does with system names.
std::string kpi(std::string_view title, std::string_view value, std::string_view note) {
    return fmt::format(R"(<div class="kpi"><h3>{}</h3><div class="big">{}</div><p class="small muted">{}</p></div>)",
                       title, value, note);
}

// 0 stands for no known pilot; it goes as is into the form's "who" field and the location name
// resolver.
int64_t pilot_id(const MarketContext& c) {
    return c.location ? c.location->pilot.character_id : 0;
}

// The button argument is finished HTML and isn't escaped here. Callers escape any name they put in
// its title.
std::string go_form(int64_t location_id, int64_t pilot, std::string_view button) {
    return fmt::format(
        R"(<form method="post" action="/bookmarks/go" class="inline"><input type="hidden" name="location_id" value="{}">)"
        R"(<input type="hidden" name="mode" value="destination"><input type="hidden" name="who" value="{}">{}</form>)",
        location_id, pilot, button);
}

// The seller fewest jumps away (unknown distances last), then cheapest, then first.
std::optional<size_t> nearest_seller(const MarketContext& c, const std::vector<MarketOrder>& sellers) {
    // For sellers at 5 jumps for 10 ISK, 2 jumps for 12, 2 jumps for 11 and an unknown distance
    // for 1, the choice moves from index 0 to 1 to 2 and stays there: the cheap last one loses
    // because its distance is unknown.
    std::optional<size_t> best;
    std::optional<int32_t> best_jumps;
    for (size_t i = 0; i < sellers.size(); ++i) {
        const auto j = jumps_to(c, sellers[i].system_id);
        if (!best) {
            best = i;
            best_jumps = j;
            continue;
        }
        // Price decides only when both distances are equal or both unknown. The strict comparison
        // keeps the earlier seller on a full tie. A candidate of unknown distance against a known
        // best matches no branch and stays worse.
        bool better = false;
        if (j && !best_jumps) better = true;
        else if (j && best_jumps && *j != *best_jumps) better = *j < *best_jumps;
        else if (j.has_value() == best_jumps.has_value() && (!j || *j == *best_jumps))
            better = sellers[i].price < sellers[*best].price;
        if (better) {
            best = i;
            best_jumps = j;
        }
    }
    return best;
}

// Order count and units cover the whole book, including orders past the row limit; the "first …
// shown" part appears only when rows are really cut off.
std::string book_header(std::string_view title, const std::vector<MarketOrder>& orders) {
    int64_t units = 0;
    for (const auto& o : orders) units += o.volume_remain;
    const double count = static_cast<double>(orders.size());
    const std::string first =
        orders.size() > kBookRowsShown ? fmt::format(" · first {} shown", kBookRowsShown) : std::string();
    return fmt::format(R"(<header><h2>{}</h2><span class="sub">{} order{} · {} units{}</span></header>)", title,
                       format_decimal(count, 0), orders.size() == 1 ? "" : "s",
                       format_decimal(static_cast<double>(units), 0), first);
}

// Cell texts shared by both books. It holds the context and the name map by reference, so both
// must outlive it, and one fixed clock reading, so all rows count from the same moment.
// holds_until is mutable because the const expires() narrows it while rows are being made.
struct BookCells {
    const MarketContext& c;
    const std::unordered_map<int64_t, std::string>& names;
    double now;
    mutable double holds_until = std::numeric_limits<double>::infinity();   // of every expiry text made

    // A location whose name wasn't resolved shows as "?". The name is escaped once and used both
    // in the title attribute and as cell text. The "here" badge needs the pilot to be docked, not
    // merely to have this location id.
    std::string place(const MarketOrder& o) const {
        auto it = names.find(o.location_id);
        const std::string name = html_escape(it == names.end() ? "?" : it->second);
        std::string security;
        if (const SystemRow* s = system_of(c, o.system_id))
            security = fmt::format(R"(<span class="mb-sec">{}</span>)", security_text(s->security));
        const bool here = c.location && c.location->docked && c.location->location_id == o.location_id;
        return fmt::format(R"(<span class="mb-at" title="{}">{}{}{}</span>)", name, security,
                           here ? R"(<span class="badge">here</span> )" : "", name);
    }
    std::string expires(const MarketOrder& o) const {
        // Duration is in days: an order issued at second 1,000,000 for 90 days expires at
        // 1,000,000 + 7,776,000 = 8,776,000.
        const double expiry = o.issued + static_cast<double>(o.duration) * 86'400;
        // Keeping the minimum means the page holds only until the first of its expiry texts would
        // change. Making a text without this step would let a kept page show an outdated time.
        holds_until = std::min(holds_until, expires_in_text_holds_until(expiry, now));
        return html_escape(format_expires_in(expiry, now));
    }
    // Returns a complete table cell, so the row templates insert it without a td of their own.
    std::string go(const MarketOrder& o) const {
        return R"(<td class="acts"><span class="a">)" +
               go_form(o.location_id, pilot_id(c),
                       R"(<button class="mini" title="Set destination to this station or structure">Go</button>)") +
               "</span></td>";
    }
};

std::string sellers_panel(const MarketContext& c, const std::vector<MarketOrder>& sellers, const BookCells& cells) {
    std::string out = R"(<section class="panel mb-book">)" + book_header("Sellers", sellers);
    if (sellers.empty()) {
        out += fmt::format(R"(<p class="muted small body">No sell orders {}.</p>)", html_escape(c.scope.label));
    } else {
        out += R"(<table class="sortable"><thead><tr><th>Station</th><th class="num">Jumps</th><th class="num">Qty</th>)"
               R"(<th class="num">Price</th><th></th></tr></thead><tbody>)";
        // The same limit governs which location names render_item_view asks for. Showing more rows
        // here without asking for more names there could print "?" for stations.
        for (size_t i = 0; i < sellers.size() && i < kBookRowsShown; ++i) {
            const MarketOrder& o = sellers[i];
            out += fmt::format(
                R"(<tr title="Expires in {}"><td>{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td>{}</tr>)",
                cells.expires(o), cells.place(o), jumps_cell(c, o.system_id),
                format_decimal(static_cast<double>(o.volume_remain), 0), render_copy_price_button(o.price), cells.go(o));
        }
        out += "</tbody></table>";
    }
    return out + "</section>";
}

// Works like the sellers panel, with the order's range as an extra column and its minimum volume
// in the row's tooltip.
std::string buyers_panel(const MarketContext& c, const std::vector<MarketOrder>& buyers, const BookCells& cells) {
    std::string out = R"(<section class="panel mb-book">)" + book_header("Buyers", buyers);
    if (buyers.empty()) {
        out += fmt::format(R"(<p class="muted small body">No buy orders {}.</p>)", html_escape(c.scope.label));
    } else {
        out += R"(<table class="sortable"><thead><tr><th>Station</th><th>Range</th><th class="num">Jumps</th>)"
               R"(<th class="num">Qty</th><th class="num">Price</th><th></th></tr></thead><tbody>)";
        for (size_t i = 0; i < buyers.size() && i < kBookRowsShown; ++i) {
            const MarketOrder& o = buyers[i];
            out += fmt::format(
                R"(<tr title="Min volume {} · expires in {}"><td>{}</td><td>{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td>{}</tr>)",
                format_decimal(static_cast<double>(o.min_volume), 0), cells.expires(o), cells.place(o),
                html_escape(domain::format_order_range(o.range)), jumps_cell(c, o.system_id),
                format_decimal(static_cast<double>(o.volume_remain), 0), render_copy_price_button(o.price), cells.go(o));
        }
        out += "</tbody></table>";
    }
    return out + "</section>";
}

// A price counts only when above zero, and it wins even if the station is listed as without data.
// Otherwise a listed station reads "no data" and an unlisted one gets the dash, so missing data
// and no orders look different. The button shows the short form but copies the format_copy_number
// text.
std::string hub_price_cell(std::optional<double> price, int64_t station, std::span<const int64_t> without_data) {
    if (price && *price > 0)
        return fmt::format(R"(<button type="button" class="mini" data-copy="{}" title="Copy the price">{}</button>)",
                           html_escape(format_copy_number(*price)), html_escape(format_isk_short(*price)));
    if (std::ranges::find(without_data, station) != without_data.end())
        return R"(<span class="muted" title="ESI didn't answer and Fuzzwork doesn't track this hub">no data</span>)";
    return std::string(kNoValue);
}

std::string region_name(const MarketContext& c, int64_t region_id) {
    auto it = c.region_names.find(region_id);
    return it == c.region_names.end() ? "" : it->second;
}

}  // namespace

// Swaps lookup and generation function under the lock and returns the previous lookup, so a caller
// can put it back. Passing no generation is allowed, but pages that then use the lookup aren't
// kept.
LibraryLookup set_library_lookup(LibraryLookup lookup, uint64_t (*generation)()) {
    std::lock_guard hold(library_lock());
    g_library_generation.store(generation, std::memory_order_release);
    g_library_sets.fetch_add(1, std::memory_order_release);
    return std::exchange(library_slot(), std::move(lookup));
}

// The set count sits above bit 40 and the lookup's own generation is mixed in below: two sets and
// generation 5 give 2·2^40 + 5. The parts stay apart as long as the generation is under 2^40.
// Without a generation function the low part is 0.
uint64_t library_lookup_generation() {
    const auto generation = g_library_generation.load(std::memory_order_acquire);
    return (g_library_sets.load(std::memory_order_acquire) << 40) ^ (generation ? generation() : 0);
}

// Moves the item to the front of the stored recent list, and only for a foreground render, so
// background rendering doesn't reorder what the user looked at.
void remember_recent_item(int64_t type_id) {
    if (!in_foreground_render()) return;
    const auto db = core::config()->db_file;
    auto stored = core::setting_get(db, "market_recent");
    // An empty outer result ends here with nothing written. An empty inner one, or a value that
    // isn't an array, counts as an empty list and gets replaced below.
    if (!stored) return;
    std::vector<int64_t> list;
    if (*stored && (*stored)->is_array()) {
        // Elements that aren't integers, or that don't fit a signed 64-bit id, are skipped and so
        // vanish from the list at the next write.
        for (const auto& e : (*stored)->as_array()) {
            if (e.is_int64()) list.push_back(e.as_int64());
            else if (e.is_uint64() && e.as_uint64() <= uint64_t(INT64_MAX)) list.push_back(int64_t(e.as_uint64()));
        }
    }
    // Rendering the same item again needs no database write.
    if (!list.empty() && list.front() == type_id) return;
    // Erasing before inserting keeps the item from appearing twice: with 5, 7, 9 stored, opening 9
    // gives 9, 5, 7. The cut to kRecentItems then drops the oldest.
    std::erase(list, type_id);
    list.insert(list.begin(), type_id);
    if (list.size() > kRecentItems) list.resize(kRecentItems);
    boost::json::array out;
    for (int64_t id : list) out.emplace_back(id);
    (void)core::setting_set(db, "market_recent", out);
}

std::string security_text(double status) {
    return fmt::format("{:.1f}", domain::shown_security(status) + 0.0);   // + 0.0: no "-0.0"
}

// Regions offered for the price history, without duplicates and in order of preference:
// chosen_history_region takes the first as its default. The trade hub's region is added last in
// any case, so the list is never empty; c.hub must not be null.
std::vector<int64_t> history_region_candidates(const MarketContext& c) {
    std::vector<int64_t> out;
    auto add = [&](int64_t id) {
        if (std::ranges::find(out, id) == out.end()) out.push_back(id);
    };
    // A range set to one hub starts with that hub's region. Otherwise the origin system's region
    // leads, and if that system is unknown the list simply begins with the next source.
    if (const auto* hub = std::get_if<domain::RangeHub>(&c.range)) {
        add(domain::trade_hub_by_station(hub->station_id).region_id);
    } else if (const SystemRow* s = system_of(c, c.origin_system)) {
        add(s->region_id);
    }
    // An Anywhere scope adds none of its regions. For the others the limit counts positions in
    // scope.regions, so a region already in the list still uses up one place.
    if (c.scope.scope.kind != domain::BrowserScope::Kind::Anywhere)
        for (size_t i = 0; i < c.scope.regions.size() && i < kHistoryRegionCandidates; ++i) add(c.scope.regions[i]);
    add(c.hub->region_id);
    return out;
}

// The hreg from the query is honoured if it is a candidate or a region with a known name; any
// other number falls back to the first candidate.
int64_t chosen_history_region(const MarketContext& c, std::span<const int64_t> candidates) {
    const int64_t fallback = candidates.empty() ? c.hub->region_id : candidates.front();
    if (c.query.hreg && (std::ranges::find(candidates, *c.query.hreg) != candidates.end() ||
                         c.region_names.contains(*c.query.hreg)))
        return *c.query.hreg;
    return fallback;
}

// Returns HTML with the hub name already escaped, so insert it as is. With a hub price of 120 and
// a cheapest of 100 the difference is 20, shown as good and "under"; with 100 and 120 it is -20,
// shown as bad and "over" with the sign removed. Differences below kSamePriceIsk count as equal.
std::string hub_comparison_text(double hub_best_sell, double cheapest, std::string_view hub_name) {
    const double d = hub_best_sell - cheapest;
    const std::string name = html_escape(hub_name);
    if (std::fabs(d) < kSamePriceIsk) return "the same as " + name;
    if (d > 0) return fmt::format(R"(<span class="good">{} under {}</span>)", format_isk_short(d), name);
    return fmt::format(R"(<span class="bad">{} over {}</span>)", format_isk_short(-d), name);
}

std::string render_hub_rows(const MarketContext& c, std::span<const HubPrices> rows,
                            std::span<const int64_t> stations_without_data) {
    // Stays empty when no hub has a sell price above zero. Comparing an empty optional with an
    // index is false, so then no row gets the "best" class. On equal prices the first hub keeps
    // it.
    std::optional<size_t> cheapest;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].best_sell && *rows[i].best_sell > 0 && (!cheapest || *rows[i].best_sell < *rows[*cheapest].best_sell))
            cheapest = i;
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const HubPrices& r = rows[i];
        const bool mine = r.hub.station_id == c.hub->station_id;
        out += fmt::format(R"(<tr class="{}"><td>{}{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td></tr>)",
                           cheapest == i ? "best" : "", html_escape(r.hub.name),
                           mine ? R"~( <span class="muted small" title="Your trade hub (Flip finder > Trade hub)">★</span>)~" : "",
                           hub_price_cell(r.best_sell, r.hub.station_id, stations_without_data),
                           hub_price_cell(r.best_buy, r.hub.station_id, stations_without_data),
                           jumps_cell(c, r.hub.system_id));
    }
    return out;
}

// The order of steps matters: orders come first, then the names of the locations to be shown, then
// the panels that use those names, and last the time limit gathered from the expiry texts. A
// failed source replaces or empties its own part and the rest of the page is still built.
std::string render_item_view(const MarketContext& c, int64_t type_id) {
    remember_recent_item(type_id);

    // An item absent from the catalogue is headed by its id, with empty category and group.
    std::string name = std::to_string(type_id), group, category;
    if (c.catalogue)
        if (auto it = c.catalogue->find(type_id); it != c.catalogue->end()) {
            name = it->second.name;
            group = it->second.group_name;
            category = it->second.category_name;
        }

    const OrdersInScope read = read_orders_in_scope(c, type_id);
    // Anywhere with place 0 adds no narrowing by place, since the read above was already made for
    // the scope. The code below takes the front of each side as its best order, for the callout
    // and for the system names under the best prices.
    auto [sellers, buyers] = domain::filter_orders_by_scope(read.orders, type_id, domain::OrderPlace::Anywhere, 0);
    const domain::OrderBookSummary summary = domain::order_book_summary(sellers, buyers);
    const std::optional<size_t> nearest = nearest_seller(c, sellers);

    // Gathers only the locations that will be printed, each once, together with their systems for
    // the resolver.
    std::set<int64_t> ids;
    std::unordered_map<int64_t, int64_t> system_of_location;
    auto want_name = [&](const MarketOrder& o) {
        ids.insert(o.location_id);
        system_of_location[o.location_id] = o.system_id;
    };
    for (size_t i = 0; i < sellers.size() && i < kBookRowsShown; ++i) want_name(sellers[i]);
    for (size_t i = 0; i < buyers.size() && i < kBookRowsShown; ++i) want_name(buyers[i]);
    // The nearest seller can lie beyond the shown rows, yet the Set destination button names its
    // station, so it is asked for separately.
    if (nearest) want_name(sellers[*nearest]);
    static const SystemsMap kNoSystems;
    const auto names = ids.empty() ? std::unordered_map<int64_t, std::string>{}
                                   : resolve_location_names(ids, c.location.has_value(), pilot_id(c),
                                                            system_of_location, c.systems ? *c.systems : kNoSystems);
    auto location_name = [&](int64_t id) {
        auto it = names.find(id);
        return it == names.end() ? std::string("?") : it->second;
    };

    const std::vector<int64_t> candidates = history_region_candidates(c);
    const int64_t region = chosen_history_region(c, candidates);

    auto client = core::esi_client_public();
    std::string history_panel;
    // Stays empty without a client or without history days, so the figure shows a dash instead of
    // a misleading 0.
    std::optional<double> sold_per_day;
    if (!client) {
        history_panel = kEsiUnreachablePanelHistory;
    } else {
        const auto days = hub_history(*client, region, type_id);
        std::vector<double> averages, volumes;
        averages.reserve(days.size());
        volumes.reserve(days.size());
        for (const auto& d : days) {
            averages.push_back(d.average);
            volumes.push_back(d.volume);
        }
        // Averaged over the full history before the shown part is cut out, so the first visible
        // day already has its earlier days behind it.
        const auto ma5 = domain::moving_average(averages, 5);
        const auto ma20 = domain::moving_average(averages, 20);
        // A negative day count would become a huge number as size_t, so it is raised to 0 first,
        // which shows no rows.
        const size_t shown = static_cast<size_t>(std::max(c.query.days, 0));
        // Tested before subtracting because the sizes are unsigned: 400 days with 30 shown skip
        // 370, while 10 days with 30 shown skip 0 instead of wrapping round.
        const size_t skip = days.size() > shown ? days.size() - shown : 0;
        const auto rows = price_history_rows(days, ma5, ma20, skip);
        const std::string chart =
            render_price_history_chart(fmt::format("{} in {}", name, region_name(c, region)), rows);
        // Takes the volumes of the whole history, not the visible part, so switching between 7D
        // and 1Y doesn't change Sold / day.
        if (!days.empty()) sold_per_day = values_mean(volumes, volumes.size(), kHubWindowDays);

        // The select below sends hreg itself; carrying the old one along as a hidden field would
        // send it twice.
        const std::array<std::string_view, 1> leave_out = {"hreg"};
        std::string options;
        for (int64_t id : candidates)
            options += fmt::format(R"(<option value="{}"{}>{}</option>)", id, id == region ? " selected" : "",
                                   html_escape(region_name(c, id)));
        std::string spans;
        for (auto [n, label] : std::array<std::pair<int, std::string_view>, 4>{{{7, "7D"}, {30, "30D"}, {90, "90D"}, {365, "1Y"}}})
            spans += fmt::format(R"(<a class="{}" href="{}">{}</a>)", c.query.days == n ? "on" : "",
                                 html_escape(market_browser_href(c.query, {{"days", std::to_string(n)}})), label);
        history_panel = fmt::format(
            R"(<section class="panel mb-chart"><header><h2>Price history</h2><form method="get" action="/market" class="inline mb-histbar">{})"
            R"~(<select name="hreg" onchange="this.form.submit()" title="CCP's daily history is per region">{}</select></form>)~"
            R"(<span class="sub">daily average with low–high range</span><span class="seg">{}</span></header><div class="body">{}</div></section>)",
            hidden_query_fields(c.query, leave_out), options, spans, chart);
    }

    const auto hubs = hub_prices_for_type(type_id);
    // Figures from a fallback or a region that didn't answer are asked for again next time.
    if ((hubs && (hubs->fell_back || hubs->rows.size() < domain::kTradeHubs.size())) || !read.failures.empty())
        render_not_kept();
    std::string hubs_panel;
    if (!hubs) {
        hubs_panel = kEsiUnreachablePanelHubs;
    } else {
        std::string warning;
        if (hubs->fell_back) warning = fmt::format(R"(<p class="warnc small">{}</p>)", kHubsFallbackWarning);
        // Filled only when there is a seller in range and the chosen trade hub has a sell price
        // above zero; otherwise there is nothing to compare and the callout is left out.
        std::string callout;
        if (!sellers.empty())
            for (const HubPrices& r : hubs->rows)
                if (r.hub.station_id == c.hub->station_id && r.best_sell && *r.best_sell > 0) {
                    callout = fmt::format(
                        R"(<div class="mb-callout"><span class="cap">Cheapest in range</span><p><b>{}</b> at <b>{}</b>, {}</p></div>)",
                        html_escape(location_name(sellers.front().location_id)), format_isk_short(sellers.front().price),
                        hub_comparison_text(*r.best_sell, sellers.front().price, c.hub->name));
                    break;
                }
        const SystemRow* origin = system_of(c, c.origin_system);
        hubs_panel = fmt::format(
            R"(<section class="panel mb-hubs"><header><h2>Trade hubs</h2><span class="sub">jumps from {}</span></header>)"
            R"(<div class="body"><table class="sortable"><thead><tr><th>Hub</th><th class="num">Sell</th><th class="num">Buy</th>)"
            R"(<th class="num">Jumps</th></tr></thead><tbody>{}</tbody></table>{}{}</div></section>)",
            html_escape(origin ? origin->name : "here"), render_hub_rows(c, hubs->rows, hubs->stations_without_data),
            warning, callout);
    }

    // Key figures.
    std::string spread_value(kNoValue), spread_note;
    // A negative spread means the best buy is above the best sell, shown as "crossed" instead of a
    // negative percentage.
    if (summary.spread_known) spread_value = summary.spread_pct < 0 ? "crossed" : format_decimal(summary.spread_pct, 1) + "%";
    // Needs both sides of the book. A best sell of 100 and a best buy of 90 give a note of 10 a
    // unit.
    if (summary.has_sell && summary.has_buy)
        spread_note = summary.best_buy > summary.best_sell
                          ? std::string("the best buy is at another station")
                          : format_isk_short(summary.best_sell - summary.best_buy) + " a unit";
    std::string nearest_value(kNoValue), nearest_note;
    if (nearest) {
        const MarketOrder& o = sellers[*nearest];
        // With an unknown distance the value stays a dash, while the note below still names the
        // system and the price.
        if (const auto j = jumps_to(c, o.system_id))
            nearest_value = *j == 0 ? "in system" : *j == 1 ? "1 jump" : fmt::format("{} jumps", *j);
        nearest_note = html_escape(system_name(c, o.system_id)) + " · " + format_isk_short(o.price);
    }
    const std::string figures =
        kpi("Best sell", summary.has_sell ? format_isk_short(summary.best_sell) : std::string(kNoValue),
            sellers.empty() ? "" : html_escape(system_name(c, sellers.front().system_id))) +
        kpi("Best buy", summary.has_buy ? format_isk_short(summary.best_buy) : std::string(kNoValue),
            buyers.empty() ? "" : html_escape(system_name(c, buyers.front().system_id))) +
        kpi("Spread", spread_value, spread_note) +
        kpi("Sold / day", sold_per_day ? format_decimal(*sold_per_day, 0) : std::string(kNoValue),
            "30-day average, region") +
        kpi("Nearest seller", nearest_value, nearest_note);

    // Head.
    std::string picture;
    // SKINs get no image. The other variants hang on the exact category names in the catalogue; an
    // unknown or empty category falls to "icon".
    if (category != "SKINs") {
        const std::string_view variant = category == "Ancient Relics" ? "relic" : category == "Blueprint" ? "bp" : "icon";
        picture = fmt::format(R"(<img src="{}/types/{}/{}?size=64" alt="" width="40" height="40">)", kImageServerOrigin,
                              type_id, variant);
    }
    std::string destination;
    if (nearest) {
        const MarketOrder& o = sellers[*nearest];
        destination = go_form(o.location_id, pilot_id(c),
                              fmt::format(R"(<button class="btn sm" title="Set destination to the nearest seller: {}">Set destination</button>)",
                                          html_escape(location_name(o.location_id))));
    }
    std::string library;
    if (auto link = library_entry(name)) library = fmt::format(R"(<a class="btn sm" href="{}">Library</a>)", html_escape(*link));
    std::string show_in_game;
    // Needs the pilot's location, because the button carries the name of the pilot whose game
    // should open the item.
    if (c.location)
        show_in_game = fmt::format(R"(<button type="button" class="btn sm" data-open-type="{}" data-open-char="{}">Show in game</button>)",
                                   type_id, html_escape(c.location->pilot.name));
    const std::string safe_name = html_escape(name);
    std::string out = fmt::format(
        R"(<div class="mb-head">{}<div><h2>{}</h2><div class="mb-crumb">{} · {}</div></div><span class="grow"></span>{})"
        R"(<button type="button" class="btn sm" data-copy="{}" title="Copy the item name">Copy</button>{}{}</div>)",
        picture, safe_name, html_escape(category), html_escape(group), destination, safe_name, library, show_in_game);

    out += kLineBreak;
    // Gives the number of failed regions but the text of the first only; orders from regions that
    // did answer are still shown.
    if (!read.failures.empty())
        out += fmt::format(R"(<p class="alert bad">{} region(s) didn't answer: {}</p>)", read.failures.size(),
                           html_escape(read.failures.front()));
    out += R"(<div class="kpis mb-kpis">)" + figures + "</div>";
    out += kLineBreak;

    const bool structures_apply = !std::holds_alternative<domain::RangeHub>(c.range) &&
                                  !std::holds_alternative<domain::RangeHubs>(c.range);
    const std::string structure_note = structure_status_note(c.structures_read, c.structures_failed,
                                                             c.structures_need_permission, structures_apply);
    // The clock is read after the orders, names and prices have been fetched, so time spent
    // waiting for them doesn't make the expiry texts late. The object is const, yet the two book
    // panels below update its holds_until.
    const BookCells cells{c, names, core::esi_now()};
    // Piece by piece: the books run to hundreds of kilobytes.
    out += R"(<div class="scroll mb-grid">)";
    out += hubs_panel;
    out += history_panel;
    out += sellers_panel(c, sellers, cells);
    out += buyers_panel(c, buyers, cells);
    out += R"(<p class="muted small mb-foot">Click a price to copy it. Hover a row for Go: set destination, as the pilot picked above.)";
    out += html_escape(structure_note);
    out += "</p></div>";
    // Must follow both book panels, which lower the limit row by row. With no order rows it is
    // still infinite and no time limit is set. The lambda copies the number, so it doesn't depend
    // on cells, which ends with this function.
    if (std::isfinite(cells.holds_until))
        render_holds_while([until = cells.holds_until] { return core::esi_now() < until; });
    return out;
}

}  // namespace vantrel::app

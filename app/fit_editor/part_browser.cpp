/*
 * Answers the part browser's two requests. The first turns the query into a PartFilter and picks
 * one of four views; each view walks the type-name table or a list derived from the data and drops
 * what the filter rejects. Item views then sort their candidates and hand them to
 * render_part_list, which appends rows to the fragment and the same ids to `shown`, so the reply's
 * two halves agree. Those rows leave price and owned count blank, and part_info_for_ids supplies
 * both for a list of ids in the second request.
 */
#include "app/fit_editor/part_browser.hpp"

#include "app/fit_editor/owned_counts.hpp"
#include "app/fit_editor/panel_text.hpp"
#include "app/fit_editor/part_search.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/prices.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/module_versions.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;
using domain::FittingData;

namespace {

constexpr std::string_view kBackToGroups = "<p><button class=\"btn sm\" data-all>Back to groups</button></p>";

// A search needs this many characters, so one typed letter doesn't list half the data.
constexpr size_t kSearchMinChars = 2;

// The view points into the query map's own string, so it must not outlive the map. A missing key
// and an empty value look the same to callers.
std::string_view query_text(const QueryMap& query, std::string_view key) {
    auto it = query.find(key);
    return it == query.end() ? std::string_view() : std::string_view(it->second);
}

// Only the exact text "1" switches a flag on; "true" or "01" leaves it off.
bool query_flag(const QueryMap& query, std::string_view key) { return query_text(query, key) == "1"; }

json::object browser_reply(std::string html, const std::vector<int64_t>& ids) {
    json::array list;
    list.reserve(ids.size());
    for (int64_t id : ids) list.emplace_back(id);
    return json::object{{"html", std::move(html)}, {"ids", std::move(list)}};
}

json::object failure_reply(std::string_view text) {
    return browser_reply(fmt::format("<p class=\"bad\">{}</p>", html_escape(text)), {});
}

std::string group_name_of(const FittingData& data, int64_t group_id) {
    auto it = data.group_names.find(group_id);
    return it == data.group_names.end() ? std::string() : it->second;
}

// A type without a kind word matches no kind, not even an empty one.
bool is_kind(const FittingData& data, int64_t type_id, std::string_view kind) {
    auto own = domain::fit_item_kind(data, type_id);
    return own && *own == kind;
}

// Lists the groups that still have a part after filtering, with the number of parts in each. It
// adds nothing to the reply's ids, since group buttons carry no price or owned count.
std::string group_list(const FittingData& data, const PartFilter& filter, std::string_view kind) {
    std::vector<int64_t> kept;
    for (const auto& entry : data.type_names)
        if (is_kind(data, entry.first, kind) && part_passes_filters(data, filter, entry.first))
            kept.push_back(entry.first);
    // Ascending ids, so the group a shared name's button opens is always the same one.
    std::ranges::sort(kept);

    struct Counted {
        int64_t group_id = 0;   // of the first type counted under the name
        size_t count = 0;
    };
    // Keyed by name, so the buttons come out in name order and groups sharing a name become one
    // button.
    std::map<std::string, Counted> groups;
    for (int64_t t : kept) {
        const int64_t g = domain::type_group_of(data, t).group_id;
        // try_emplace leaves an existing entry alone, so group_id stays that of the lowest type id
        // under the name while the count goes on rising.
        auto [it, added] = groups.try_emplace(group_name_of(data, g), Counted{g, 0});
        ++it->second.count;
    }
    if (groups.empty()) return "<p class=\"muted\">Nothing here for this ship. Check the filters above.</p>";
    std::string out;
    for (const auto& [name, counted] : groups)
        out += fmt::format(
            "<button class=\"fe-group\" data-group=\"{}\"><span>{}</span><span class=\"muted\">{}</span></button>",
            counted.group_id, html_escape(name), counted.count);
    return out;
}

std::string group_view(const FittingData& data, const PartFilter& filter, std::string_view kind, int64_t group,
                       std::vector<int64_t>& shown) {
    std::vector<int64_t> items;
    for (const auto& entry : data.type_names)
        if (domain::type_group_of(data, entry.first).group_id == group && is_kind(data, entry.first, kind) &&
            part_passes_filters(data, filter, entry.first))
            items.push_back(entry.first);
    // sort_parts keeps the incoming order for equal keys, so sorting by id first makes ties come
    // out the same on each request.
    std::ranges::sort(items);
    sort_parts(data, items);
    std::string out(kBackToGroups);
    render_part_list(data, group_name_of(data, group), items, shown, out);
    return out;
}

// Shows what goes with the fitted module `sel`: the charges it takes and its other versions, both
// held to the same filter as the other views.
std::string selected_module_view(const FittingData& data, const PartFilter& filter, int64_t sel,
                                 std::vector<int64_t>& shown) {
    std::vector<int64_t> charges;
    for (const auto& entry : data.type_names)
        if (domain::type_group_of(data, entry.first).category_id == domain::kChargeCategoryId &&
            domain::charge_fits_module(data, sel, entry.first) && part_passes_filters(data, filter, entry.first))
            charges.push_back(entry.first);
    std::ranges::sort(charges);
    std::vector<int64_t> versions = domain::other_versions(data, sel);
    std::erase_if(versions, [&](int64_t t) { return !part_passes_filters(data, filter, t); });

    std::string out = fmt::format(
        "<p class=\"small\">For <b>{}</b> <button class=\"btn sm\" data-all>Show all parts</button></p>",
        html_escape(domain::type_name_or_id(data, sel)));
    // render_part_list writes nothing for an empty list, so without this line a module with
    // neither would show a bare heading paragraph.
    if (charges.empty() && versions.empty())
        out += "<p class=\"muted\">No charges or other versions. Check the filters above.</p>";
    sort_parts(data, charges);
    sort_parts(data, versions);
    // Each list is cut at 150 rows on its own and both add to `shown`, so it can reach 300 ids,
    // exactly as many as part_info_for_ids accepts.
    render_part_list(data, "Charges", charges, shown, out);
    render_part_list(data, "Other versions", versions, shown, out);
    return out;
}

// `kind` only affects the order here: matches of other kinds are listed too, after those of the
// kind on show.
std::string search_view(const FittingData& data, const PartFilter& filter, std::string_view kind,
                        std::string_view search, std::vector<int64_t>& shown) {
    std::vector<int64_t> found = part_search_matches(data, search, filter);
    if (found.empty()) return "<p class=\"muted\">Nothing by that name. Check the filters above.</p>";
    if (found.size() >= 2) sort_found_parts(data, found, kind, search);
    std::string out;
    render_part_list(data, "Found", found, shown, out);
    return out;
}

std::string price_label(const ItemPrice& price) {
    return (price.esi_average ? "~" : "") + format_short_amount(price.price);
}

}  // namespace

// 0 doubles as "not chosen": the view choice needs ids of at least 1, and the filter skips its
// hull test for ship 0.
int64_t query_i64(const QueryMap& query, std::string_view key) {
    return parse_decimal_i64(query_text(query, key)).value_or(0);
}

void render_part_list(const FittingData& data, std::string_view heading, std::span<const int64_t> types,
                      std::vector<int64_t>& shown, std::string& html) {
    if (types.empty()) return;
    html += fmt::format("<h3>{}<span>price</span></h3>", html_escape(heading));
    // span::first needs a count within the span, hence the minimum. With 160 types this gives 150
    // rows and the closing line says "10 more".
    const size_t rows = std::min(types.size(), kPartListRows);
    for (int64_t t : types.first(rows)) {
        // Escaped once here because the name goes into both the title attribute and the row's
        // text.
        const std::string name = html_escape(domain::type_name_or_id(data, t));
        html += fmt::format(
            "<div class=\"fe-part\" draggable=\"true\" tabindex=\"0\" data-t=\"{0}\" title=\"{1}\">{2}<span "
            "class=\"n\">{1}<small data-own=\"{0}\"></small></span><span class=\"muted small\" "
            "data-price=\"{0}\"></span></div>",
            t, name, type_icon(t));
        // Recorded per row written, so ids past the cut never reach the reply.
        shown.push_back(t);
    }
    if (types.size() > kPartListRows)
        html += fmt::format("<p class=\"muted small\">{} more. Type part of a name to find them.</p>",
                            types.size() - kPartListRows);
}

// Loads the fitting data and passes on to the overload below; a load failure becomes a normal
// reply with the error's text in it.
json::object render_fit_part_browser(const QueryMap& query) {
    auto loaded = load_fitting_data();
    if (!loaded) return failure_reply(loaded.error().text);
    return render_fit_part_browser(**loaded, query);
}

json::object render_fit_part_browser(const FittingData& data, const QueryMap& query) {

    const int64_t ship = query_i64(query, "ship");
    const std::string_view kind = query_text(query, "kind");
    const int64_t group = query_i64(query, "group");
    const int64_t sel = query_i64(query, "sel");
    // Trimmed and lower-cased here because part_search_matches compares against lower-cased names
    // and leaves the query as it is.
    const std::string search = unicode_lower(trim_white_space(query_text(query, "q")));

    PartFilter filter{.fits = query_flag(query, "fits"), .ship = ship};
    if (query_flag(query, "use")) {
        // Runs before the owned counts are read, so an unreadable pilot ends the request without
        // that work. The result is a copy of the cache's entry, so moving the skills out leaves
        // the cache intact.
        auto pilot = cached_pilot_skills(query_text(query, "pilot"));
        if (!pilot) return failure_reply(pilot.error().text);
        filter.trained = std::move(pilot->skills);
    }
    if (query_flag(query, "own")) filter.owned = owned_type_counts();

    std::vector<int64_t> shown;
    std::string html;
    // The order sets the precedence: a long enough search beats a selected module, which beats a
    // group. A one-letter search falls through to whatever else the query names.
    if (char_count(search) >= kSearchMinChars)
        html = search_view(data, filter, kind, search, shown);
    else if (sel >= 1)
        html = selected_module_view(data, filter, sel, shown);
    else if (group >= 1)
        html = group_view(data, filter, kind, group, shown);
    else
        html = group_list(data, filter, kind);
    return browser_reply(std::move(html), shown);
}

json::object part_info_for_ids(std::string_view ids_text) {
    std::vector<int64_t> ids;
    size_t start = 0;
    // The limit counts ids that parsed, not pieces: "34,,x,35" yields 34 and 35. For "34," start
    // becomes 3, equal to the length, and the last piece is empty and skipped; one step further
    // ends the loop before substr could throw.
    while (ids.size() < kPartInfoMostIds && start <= ids_text.size()) {
        size_t comma = ids_text.find(',', start);
        if (comma == std::string_view::npos) comma = ids_text.size();
        if (auto id = parse_decimal_i64(ids_text.substr(start, comma - start))) ids.push_back(*id);
        start = comma + 1;
    }

    // Prices and counts are each fetched once for the whole list, not per id.
    const auto prices = lookup_item_prices(current_trade_hub().station_id, ids);
    const OwnedCounts owned = owned_type_counts();
    json::object out;
    for (int64_t id : ids) {
        // Stays null when the lookup returned nothing for the id, which keeps "no price" apart
        // from a price of zero.
        json::value price = nullptr;
        if (auto p = prices.find(id); p != prices.end()) price = json::string(price_label(p->second));
        auto count = owned.find(id);
        // 0 also stands for counts that couldn't be read, as owned_type_counts leaves those
        // characters out without an error.
        const uint64_t own = count == owned.end() ? 0 : count->second;
        out[fmt::format("{}", id)] = json::object{{"own", own}, {"price", std::move(price)}};
    }
    return out;
}

}  // namespace vantrel::app

/*
 * Builds the finder's panel. fit_finder_task loads the fitting data and calls fit_finder, which
 * reads the request, lets one source write its HTML and adds the hull suggestions, except for
 * mining, whose reply is returned as it comes. The popular source passes failures up as a Result,
 * while the saved and ships sources write a pilot's trouble into the panel and go on with the next
 * pilot. Text is matched in lower case against a query that read_finder_request has already
 * lowered.
 */
#include "app/fittings/fit_finder.hpp"

#include "app/fit_editor/fit_keys.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fittings/esi_fits.hpp"
#include "app/fittings/mining_fits.hpp"
#include "app/fittings/owned_ships.hpp"
#include "app/fittings/recent_losses.hpp"
#include "app/gankwatch/killboard_links.hpp"
#include "app/pagekit/format.hpp"
#include "app/server/workers.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/kill_fits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;
using domain::FittingData;

namespace {

constexpr std::string_view kLogTarget = "vantrel::fittings";

constexpr std::string_view kTypeAHullHtml =
    "<p class=\"muted\">Type a hull above to see the fits people fly it with.</p>";
constexpr std::string_view kAddCharacterHtml =
    "<p class=\"muted\">Add a character on <a href=\"/access\">EVE access</a> to see your own, or type a hull "
    "above.</p>";
constexpr std::string_view kNoSavedMatchHtml = "<p class=\"muted\">No saved fits match. Save to game adds one.</p>";
constexpr std::string_view kNoShipMatchHtml = "<p class=\"muted\">None of your ships match.</p>";
constexpr std::string_view kNoShipsHtml = "<p class=\"muted\">No assembled ships found in your hangars.</p>";
constexpr std::string_view kNoneLatelyHtml = "<p class=\"muted small\">None lately.</p>";

// A missing field and an empty one look the same to the caller. The view points into the request's
// map, so it has to be copied or parsed while the map lives, as read_finder_request does.
std::string_view field(const QueryMap& request, std::string_view key) {
    auto it = request.find(key);
    return it == request.end() ? std::string_view() : std::string_view(it->second);
}

// An empty query matches everything.
bool holds_query(std::string_view text, std::string_view query) {
    // Only the text is lowered here: "Rifter" holds the query "rif" but not "Rif", so callers must
    // pass the query in lower case.
    return query.empty() || unicode_lower(text).contains(query);
}

// The view points into the data's own strings. A type without a name gives empty text, which
// through holds_query matches the empty query and no other.
std::string_view type_name_or_empty(const FittingData& data, int64_t type_id) {
    auto it = data.type_names.find(type_id);
    return it == data.type_names.end() ? std::string_view() : std::string_view(it->second);
}

// The pilots in the characters file's order; none when it can't be read.
std::vector<core::Character> finder_pilots() {
    auto store = core::load_characters();
    if (!store) return {};
    return core::list_characters(*store);
}

void append_popular_group(std::string& html, std::string_view label, const std::vector<domain::KillFit>& losses,
                          int64_t hull, const FittingDataHandle& data, const std::map<int64_t, int32_t>& skills,
                          std::string_view site) {
    // Counts the losses read, not the cards below: 20 losses that come down to 8 different fits
    // show "20 read" above at most 6 cards.
    html += fmt::format("<h3>{}<span>{} read</span></h3>", label, losses.size());
    const std::vector<domain::PopularFit> fits = domain::popular_fits(losses);
    if (fits.empty()) html += kNoneLatelyHtml;
    // A fit without fit text keeps its number, so the cards' numbers may skip.
    for (size_t n = 0; n < std::min(fits.size(), kPopularFitsPerGroup); ++n) {
        const domain::PopularFit& fit = fits[n];
        // The items take a detour through the JSON of an ESI fitting, because fit_stats_tags works
        // from fit text and the loss holds items.
        const auto eft = fit_from_esi_items(*data, domain::esi_fitting_json(fit, kPopularFitName));
        if (!eft) continue;
        // The loss count goes in first and stays even when the statistics can't be worked out and
        // fit_stats_tags returns no tags.
        std::vector<std::string> tags{losses_tag(fit.count, fit.median_value)};
        for (std::string& tag : fit_stats_tags(data, *eft, skills)) tags.push_back(std::move(tag));
        html += render_fit_card(fmt::format("loss:{}:{}", hull, fit.killmail_id), hull, fmt::format("Fit #{}", n + 1),
                                tags, loss_modules_block(*data, fit, site));
    }
}

Result<FinderReply> popular_source(const FinderRequest& request, const FittingDataHandle& data) {
    FinderReply out;
    // The exact complement of the length test in hull_suggestions: from two characters on, the
    // suggestions are the whole panel, and below that the chosen hull's losses are. Changing one
    // limit without the other would show both or neither.
    if (request.query_chars > 1) return out;
    const auto group = data->type_groups.find(request.hull);
    const auto name = data->type_names.find(request.hull);
    // An id that the data doesn't name or group, or that belongs to something other than a ship,
    // gets the prompt, and no losses are asked for. The two end checks must stay before the
    // category test, which reads through the group iterator.
    if (name == data->type_names.end() || group == data->type_groups.end() ||
        group->second.category_id != domain::kShipCategoryId) {
        out.html = kTypeAHullHtml;
        return out;
    }
    // Both reads come before the first HTML is written, so a failure of either ends the source
    // with its error text and not with half a panel.
    const RecentLosses losses = TRY(recent_losses(*data, request.hull, true));
    const PilotSkills pilot = TRY(cached_pilot_skills(request.pilot));

    out.html = fmt::format(
        "<p class=\"small\"><b>{}</b>: from {} recent losses on zKillboard. Popular, not proven: people died in "
        "these.</p>",
        html_escape(name->second), losses.listed);
    if (losses.pending > 0) {
        out.html += fmt::format("<p class=\"warnc small\">Still reading {} more.</p>", losses.pending);
        // The groups below still show the losses read so far; the flag only makes the page ask
        // again for the rest.
        out.loading = true;
    }
    const std::string site = killboard_site();
    append_popular_group(out.html, "PvE: killed by NPCs", losses.pve, request.hull, data, pilot.skills, site);
    append_popular_group(out.html, "PvP: killed by players", losses.pvp, request.hull, data, pilot.skills, site);
    return out;
}

std::string saved_source(const FinderRequest& request, const FittingData& data) {
    const std::vector<core::Character> pilots = finder_pilots();
    if (pilots.empty()) return std::string(kAddCharacterHtml);
    const std::vector<SavedFittingsRead> read = read_saved_fittings_all(pilots);
    std::string html;
    // Result i belongs to pilot i, because read_saved_fittings_all answers in the order of the
    // pilots it was given.
    for (size_t i = 0; i < pilots.size(); ++i) {
        const core::Character& pilot = pilots[i];
        // Shown whatever the query is, so a pilot that couldn't be read is not mistaken for one
        // without matches. It also keeps the panel from being empty, and the "No saved fits match"
        // text then stays away.
        if (!read[i]) {
            html += fmt::format("<h3>{}</h3><p class=\"bad small\">{}</p>", html_escape(pilot.name),
                                html_escape(read[i].error().text));
            continue;
        }
        const std::vector<SavedFitting> kept = saved_fittings_matching(*read[i], data, request.query, pilot);
        // No heading for a pilot without matches; the empty check after the loop relies on this to
        // tell that nobody had one.
        if (kept.empty()) continue;
        html += fmt::format("<h3>{}<span>{}</span></h3>", html_escape(pilot.name), kept.size());
        for (const SavedFitting& f : kept) {
            // A hull the data doesn't name leaves this tag empty, and render_fit_card then drops
            // it.
            const std::string tags[] = {html_escape(f.hull_name)};
            html += render_fit_card(fmt::format("saved:{}:{}", pilot.character_id, f.fitting_id), f.ship_type_id,
                                    html_escape(f.name), tags, "");
        }
    }
    if (html.empty()) html = kNoSavedMatchHtml;
    return html;
}

std::string ship_card(const ShipFit& ship, const FittingDataHandle& data, const Result<PilotSkills>& skills) {
    std::string name = html_escape(domain::type_name_or_id(*data, ship.type_id));
    // Each part is escaped by itself before the markup goes around it, since render_fit_card takes
    // the name as HTML and doesn't escape it again.
    if (!ship.name.empty()) name = fmt::format("{} <span class=\"muted\">{}</span>", name, html_escape(ship.name));
    std::vector<std::string> tags{html_escape(ship.location)};
    // An empty hull says so in place of statistics. A fitted ship whose pilot's skills can't be
    // read falls through both branches and keeps just its location tag.
    if (!ship.fitted) tags.emplace_back("no modules fitted");
    else if (skills)
        for (std::string& tag : fit_stats_tags(data, ship.eft, skills->skills)) tags.push_back(std::move(tag));
    return render_fit_card(fmt::format("ship:{}", ship.item_id), ship.type_id, name, tags, "");
}

std::string ships_source(const FinderRequest& request, const FittingDataHandle& data) {
    const std::vector<core::Character> pilots = finder_pilots();
    if (pilots.empty()) return std::string(kAddCharacterHtml);
    // Read once for all pilots; pilot_ships_matching then picks each pilot's share out of the one
    // list.
    const std::vector<ShipFit> ships = owned_ship_fits(*data);
    std::string html;
    for (const core::Character& pilot : pilots) {
        const std::vector<ShipFit> kept = pilot_ships_matching(ships, pilot, request.query, *data);
        // Tested before the empty check, so the notice appears for each such pilot whatever the
        // query, and takes the place of any ships that matched.
        if (pilot.needs_relogin) {
            html += fmt::format(
                "<h3>{}</h3><p class=\"muted small\">Needs to log in again on <a href=\"/access\">EVE access</a>.</p>",
                html_escape(pilot.name));
            continue;
        }
        if (kept.empty()) continue;
        html += fmt::format("<h3>{}<span>{}</span></h3>", html_escape(pilot.name), kept.size());
        // Without the skills the cards only go without their figures.
        const Result<PilotSkills> skills = cached_pilot_skills(fmt::format("{}", pilot.character_id));
        for (const ShipFit& ship : kept) html += ship_card(ship, data, skills);
    }
    // With an empty query every ship matches, so an empty panel means there are no ships at all.
    // With a query it only means that none of them held it.
    if (html.empty()) html = request.query.empty() ? kNoShipsHtml : kNoShipMatchHtml;
    return html;
}

std::string hull_suggestions(const FinderRequest& request, const FittingData& data) {
    if (request.query_chars < 2) return {};
    const std::vector<HullHit> hits = find_hulls_by_name(data, request.query);
    if (hits.empty()) return {};
    const bool popular = request.source == "popular";
    return fmt::format("<h3>{}</h3>{}", popular ? "Popular fits for" : "Start with an empty hull",
                       render_hull_cards(hits, kHullSuggestionLimit, popular));
}

}  // namespace

FinderRequest read_finder_request(const QueryMap& request) {
    FinderRequest out;
    out.source = field(request, "src");
    out.query = unicode_lower(trim_white_space(field(request, "q")));
    // Counted in characters and not bytes: a lone "é" takes two bytes in UTF-8 but counts as 1, so
    // it doesn't yet bring up the hull suggestions.
    out.query_chars = char_count(out.query);
    out.hull = parse_decimal_i64(field(request, "hull")).value_or(0);
    out.pilot = field(request, "pilot");
    out.kind = field(request, "kind");
    out.ship_class = field(request, "class");
    return out;
}

std::vector<HullHit> find_hulls_by_name(const FittingData& data, std::string_view query) {
    std::vector<HullHit> hits;
    for (const auto& [id, name] : data.type_names) {
        auto group = data.type_groups.find(id);
        if (group == data.type_groups.end() || group->second.category_id != domain::kShipCategoryId) continue;
        const std::string lower = unicode_lower(name);
        if (!lower.contains(query)) continue;
        // The hit keeps a view of the name stored in the data, which works because the loop binds
        // the map's entries by reference. The hits must not outlive the data.
        hits.push_back({name, !lower.starts_with(query), id});
    }
    // False sorts before true, so names that begin with the query lead: for "ra", "Raven" comes
    // before "Drake", although D sorts earlier. The projection must take the hit by reference, as
    // std::tie only holds references into it.
    std::ranges::sort(hits, {}, [](const HullHit& h) { return std::tie(h.not_prefix, h.name, h.type_id); });
    return hits;
}

std::vector<SavedFitting> saved_fittings_matching(std::span<const json::value> fittings, const FittingData& data,
                                                  std::string_view query, const core::Character& pilot) {
    // Worked out once, as it doesn't depend on the fitting: when the pilot's name holds the query,
    // all of the pilot's readable fittings are kept.
    const bool pilot_matches = holds_query(pilot.name, query);
    std::vector<SavedFitting> kept;
    for (const json::value& f : fittings) {
        const auto hull = json_member_i64(f, "ship_type_id");
        // Both ids are required because the card can't do without them: the hull id picks its icon
        // and the fitting id goes into its load key.
        if (!hull) continue;
        const auto id = json_member_i64(f, "fitting_id");
        if (!id) continue;
        SavedFitting fitting{std::string(type_name_or_empty(data, *hull)), json_string_or_empty(f, "name"), *hull,
                             *id};
        if (pilot_matches || holds_query(fitting.hull_name, query) || holds_query(fitting.name, query))
            kept.push_back(std::move(fitting));
    }
    // Ending on the fitting id gives two fittings with the same hull and name a fixed order, so
    // cards don't swap places between requests.
    std::ranges::sort(kept, {}, [](const SavedFitting& s) {
        return std::tie(s.hull_name, s.name, s.ship_type_id, s.fitting_id);
    });
    return kept;
}

std::vector<ShipFit> pilot_ships_matching(std::span<const ShipFit> ships, const core::Character& pilot,
                                          std::string_view query, const FittingData& data) {
    std::vector<ShipFit> kept;
    for (const ShipFit& ship : ships) {
        // The list holds the ships of all pilots, and the owner is told by id, not by name, so two
        // pilots can't receive each other's ships.
        if (ship.character_id != pilot.character_id) continue;
        // A match on the owner's name keeps all of that pilot's ships, whatever their hulls are
        // called.
        if (holds_query(type_name_or_empty(data, ship.type_id), query) || holds_query(ship.pilot, query) ||
            holds_query(ship.name, query) || holds_query(ship.location, query))
            kept.push_back(ship);
    }
    return kept;
}

SavedFittingsRead saved_fittings_thread(int64_t character_id, bool needs_relogin) {
    if (needs_relogin) return fail(std::string(kNeedsLoginAgainText));
    return fetch_saved_fittings_cached(character_id);
}

std::vector<SavedFittingsRead> read_saved_fittings_all(std::span<const core::Character> pilots,
                                                       const std::function<SavedFittingsRead(int64_t, bool)>& read) {
    const std::vector<core::Character> each(pilots.begin(), pilots.end());
    // Caught inside each worker: a worker that throws would make the whole
    // scope throw and lose the pilots that were read.
    return scoped_each(each, [&](const core::Character& pilot) {
        // Starts out as the failure, so a reader that throws before the assignment leaves its
        // pilot with this text. The one reader is shared by all the threads and must allow calls
        // at the same time.
        SavedFittingsRead got = fail(std::string(kSavedFittingsUnreadText));
        run_contained_as(kLogTarget, "reading a pilot's saved fittings",
                         [&] { got = read(pilot.character_id, pilot.needs_relogin); });
        return got;
    });
}

Result<FinderReply> fit_finder(const QueryMap& query, const FittingDataHandle& data) {
    const FinderRequest request = read_finder_request(query);
    if (request.source == "mining") return render_mining_fits(data, request.kind, request.ship_class, request.pilot);
    FinderReply out;
    if (request.source == "popular") out = TRY(popular_source(request, data));
    else if (request.source == "saved") out.html = saved_source(request, *data);
    else out.html = ships_source(request, data);
    // Appended to the source's reply, not put in its place, so the loading flag set by the popular
    // source is kept.
    out.html += hull_suggestions(request, *data);
    return out;
}

// Takes plain text and escapes it here; passing HTML would show its markup as text.
json::object fit_finder_error_reply(std::string_view text) {
    return {{"html", fmt::format("<p class=\"bad\">{}</p>", html_escape(text))}, {"loading", false}};
}

json::object fit_finder_task(const QueryMap& request) {
    // This handle keeps the tables alive for the whole request, so names viewed in them stay valid
    // even if the loader puts newer tables in its cache meanwhile.
    auto data = load_fitting_data();
    if (!data) return fit_finder_error_reply(data.error().text);
    // Only a starting value, never shown: either the call below replaces it, or an exception
    // leaves the function before it is read.
    Result<FinderReply> reply = fail(std::string());
    try {
        reply = fit_finder(request, *data);
    } catch (const WorkerStartError& e) {
        // The saved fittings' threads couldn't all start: the panel says so
        // instead of the request failing.
        core::log_error(kLogTarget, "fit finder: {}", e.what());
        return fit_finder_error_reply(e.what());
    }
    if (!reply) return fit_finder_error_reply(reply.error().text);
    return {{"html", std::move(reply->html)}, {"loading", reply->loading}};
}

}  // namespace vantrel::app

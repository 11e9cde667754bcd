#include "app/localwatch/local_watch_panel.hpp"

#include "app/localwatch/local_watcher.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "app/pagekit/format.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/localwatch/local_tally.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace vantrel::app {

namespace {

using domain::localwatch::tally_summary_text;

constexpr std::string_view kListGoesOnText = "The list goes on below: make the Local window taller";

std::string span(std::string_view cls, std::string_view html) {
    return fmt::format("<span class=\"{}\">{}</span>", cls, html);
}

struct Card {
    std::string_view title, tag;
    bool live = false;
    std::string text;   // HTML
    std::string_view description;
};

std::string card_html(const Card& c) {
    return fmt::format(
        "<div class=\"gw-f{}\"><h3>{} <span class=\"tag\">{}</span></h3><div class=\"{}\">{}</div><div class=\"muted "
        "small\">{}</div></div>",
        c.live ? " live" : " off", c.title, c.tag, c.live ? "state-on" : "state-wait", c.text, c.description);
}

// The Local watch card: its text and whether it is live.
std::pair<std::string, bool> local_watch_card(const std::optional<PilotStatus>& in_front) {
    if (!in_front) return {std::string(kNoClientRunningText), false};
    const PilotStatus& s = *in_front;
    if (!s.reason.empty() && s.reason_alone) return {span("warnc", html_escape(s.reason)), false};
    if (!s.reason.empty()) return {html_escape(s.pilot_name) + ": " + html_escape(s.reason), false};
    return {fmt::format("Watching {} (in front) · {}{}", html_escape(s.pilot_name), html_escape(s.system_name),
                        s.partial ? " · " + span("warnc", "not everyone in Local shows") : ""),
            true};
}

std::string pilots_line(const std::vector<PilotPlace>& places) {
    if (places.empty()) return std::string(kNoPilotOnlineText);
    std::string out = "Your pilots now: ";
    for (size_t i = 0; i < places.size(); ++i) {
        if (i > 0) out += " · ";
        out += fmt::format("{} <b>{}</b> ({})", html_escape(places[i].name), html_escape(places[i].system),
                           space_label(places[i].space));
    }
    return out;
}

std::string quiet_note(double quiet_until, double now) {
    if (!(quiet_until > now)) return {};
    return " · " + span("warnc", fmt::format("quiet for {:.0f} more min", std::ceil((quiet_until - now) / 60)));
}

std::string change_log(const std::deque<LocalEvent>& events, double now) {
    std::string rows;
    size_t shown = 0;
    for (const LocalEvent& e : events) {
        if (shown == kChangeLogRows) break;
        if (!(e.at >= now - kChangeLogSpan)) continue;
        rows += render_change_log_rows(e);
        ++shown;
    }
    if (shown == 0) return "<p class=\"muted small\" style=\"margin:6px 12px\">No changes in the last hour.</p>";
    return "<table class=\"lw-log\"><tbody>" + rows + "</tbody></table>";
}

}  // namespace

std::string_view space_label(SpaceKind space) {
    switch (space) {
        case SpaceKind::high_low: return "high/low";
        case SpaceKind::null: return "null";
        case SpaceKind::wormhole: return "wormhole";
    }
    return "null";
}

std::vector<PilotPlace> pilot_place_rows() {
    const auto map = load_universe_map();
    if (!map) return {};
    // The shared copy of the characters file: the panel asks every 2 s.
    std::shared_ptr<const core::CharacterMap> pilots;
    if (auto cached = core::read_characters_cached(core::config()->characters_file)) pilots = std::move(*cached);
    std::vector<PilotPlace> places;
    for (const int64_t id : snapshot_character_locations()) {
        const auto where = character_location(id);
        if (!where || where->system_id <= 0) continue;
        const auto* system = map->system(where->system_id);
        if (!system) continue;
        std::string name;
        if (pilots)
            if (const auto it = pilots->find(id); it != pilots->end()) name = it->second.name;
        const SpaceKind space = domain::wormhole::is_wormhole_space(*system) ? SpaceKind::wormhole
                                : system->security > 0                       ? SpaceKind::high_low
                                                                             : SpaceKind::null;
        places.push_back({std::move(name), system->name, space});
    }
    std::ranges::stable_sort(places, [](const PilotPlace& a, const PilotPlace& b) {
        return std::tie(a.name, a.system) < std::tie(b.name, b.system);
    });
    return places;
}

std::string render_watch_row(const PilotStatus& s, std::string_view caption) {
    const std::string sec = s.system_name.empty() ? std::string() : fmt::format("{:.1f}", s.security);
    std::string hot, count, not_blue, watching;
    if (!s.reason.empty()) {
        watching = span(s.reason_alone ? "warnc" : "muted", html_escape(s.reason));
    } else {
        const bool hostile = s.tally.hostile > 0;
        if (hostile) hot = " class=\"lw-hot\"";
        count = fmt::format("{}{}", s.tally.total, s.partial ? "+" : "");
        not_blue = hostile     ? span("bad", html_escape(tally_summary_text(s.tally)))
                   : s.partial ? span("warnc", "none in view")
                               : span("ok", "all blue");
        watching = s.partial ? span("warnc", kListGoesOnText) : span("ok", caption);
    }
    return fmt::format(
        "<tr{}><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td>{}</td><td>{}</td></tr>", hot,
        html_escape(s.pilot_name), html_escape(s.system_name), sec, count, not_blue, watching);
}

std::string render_change_log_rows(const LocalEvent& e) {
    const double whole = std::floor(e.at);
    // Whole seconds, none before 1970, as a time of day.
    const int64_t seconds = whole > 0 ? static_cast<int64_t>(std::fmod(whole, 86400)) : 0;
    return fmt::format(
        "<tr><td>{:02}:{:02}:{:02}</td><td>{}</td><td>{}</td><td class=\"num\">{} → {}</td><td>{}</td></tr>",
        seconds / 3600, seconds / 60 % 60, seconds % 60, html_escape(e.system_name),
        e.alarmed ? span("bad", "ALARM") : span("muted", "no alarm"), e.members_before, e.members,
        html_escape(e.change));
}

std::string render_local_watch() {
    const std::vector<PilotPlace> places = pilot_place_rows();
    const bool null_present = std::ranges::any_of(places, [](const PilotPlace& p) { return p.space == SpaceKind::null; });

    // Four copies, each under the lock on its own; everything else runs outside it.
    const std::optional<PilotStatus> in_front = in_front_status();
    const std::map<uint64_t, PilotStatus> lookouts = LocalWatchGuard()->lookout_statuses;
    const double quiet_until = local_watch_quiet_until();
    const std::deque<LocalEvent> events = LocalWatchGuard()->events;
    const double now = watch_now();

    const auto [watch_text, watch_live] = local_watch_card(in_front);
    const bool empire = any_pilot_in_empire_space();
    std::string out = "<div class=\"gw-feat\">";
    out += card_html({"Gank alert", "high / low", empire,
                      empire ? "Running" : "Paused: no pilot in high- or low-sec",
                      "Ganks and camps near your home (zKillboard live feed)"});
    out += card_html({"Mark gankers", "high / low", empire, empire ? "Running" : "Paused: contacts kept as they are",
                      "Known gankers orange/red in your contacts"});
    out += card_html({"Local watch", "null", watch_live, watch_text, "Alarms the moment a neutral is in Local"});
    out += "</div><div class=\"where muted small\">" + pilots_line(places) + "</div>";

    if (lookouts.empty() && !null_present && !watch_live) return out;

    std::string rows;
    const std::string front_name = in_front ? in_front->pilot_name : std::string();
    if (in_front) rows += render_watch_row(*in_front, kInFrontCaption);
    std::vector<const PilotStatus*> shown;
    for (const auto& [id, status] : lookouts)
        if (status.pilot_name != front_name) shown.push_back(&status);
    std::ranges::stable_sort(shown, {}, &PilotStatus::pilot_name);
    std::set<std::string_view> covered{front_name};
    for (const PilotStatus* s : shown) {
        rows += render_watch_row(*s, kLookoutCaption);
        covered.insert(s->pilot_name);
    }
    if (in_front)
        for (const PilotPlace& p : places) {
            if (p.space != SpaceKind::null || covered.contains(p.name)) continue;
            rows += fmt::format("<tr><td>{}</td><td>{}</td><td></td><td></td><td></td><td class=\"muted\">{}</td></tr>",
                                html_escape(p.name), html_escape(p.system),
                                p.system == in_front->system_name ? "same system as the one in front: covered"
                                                                  : "not in front: switch to it, or make it a lookout");
        }

    out += "<section class=\"panel fit\"><header><h2>Local watch</h2><span class=\"sub\">watches the EVE client you are "
           "in, about 4 times a second" +
           quiet_note(quiet_until, now) + "</span></header>\n";
    out += "<table><thead><tr><th>Pilot</th><th>System</th><th class=\"num\">Sec</th><th class=\"num\">In "
           "Local</th><th>Not blue</th><th>Watching</th></tr></thead><tbody>" +
           rows + "</tbody></table>\n";
    out += "<h3 class=\"lw-h3\">What changed <span class=\"muted small\">(last hour, EVE time)</span></h3>" +
           change_log(events, now) + "</section>";
    return out;
}

}  // namespace vantrel::app

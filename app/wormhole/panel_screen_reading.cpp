/*
 * Turns the scan watch's snapshot and the system's saved sites into the "From your screen" block.
 * The status line depends on the switch and the snapshot, the table only on the saved sites, so
 * anomalies found earlier still show when reading is off or no entry is fresh.
 */
#include "app/wormhole/panel_screen_reading.hpp"

#include "app/pagekit/format.hpp"
#include "app/wormhole/library_links.hpp"
#include "app/wormhole/scanner_results.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

// The limit itself is too old: 119 s is fresh, 120 s is not. A time ahead of `now` gives a
// negative age and counts as fresh.
bool fresh_screen_entry(const ScanWatchRow& row, int64_t system, double now) {
    return row.system_id == system && now - row.at < kScreenReadingFreshSeconds;
}

std::optional<ScanWatchRow> chosen_scanner_entry(std::span<const ScanWatchRow> rows, int64_t system, double now) {
    const ScanWatchRow* first = nullptr;
    for (const ScanWatchRow& row : rows) {
        if (!fresh_screen_entry(row, system, now)) continue;
        // An empty status marks an entry that read its window, so it wins at once, even over an
        // earlier fresh entry that carries a reason.
        if (row.status.empty()) return row;
        if (!first) first = &row;
    }
    if (!first) return std::nullopt;
    return *first;
}

std::string anomaly_age_text(double seconds) {
    const double a = std::max(seconds, 0.0);
    // The unit is chosen before rounding: 89.6 gives "90 s", 5399 gives "90 min" and 5400, being
    // 1.5 hours, gives "2 h".
    if (a < 90) return fmt::format("{:.0f} s", a);
    if (a < 5400) return fmt::format("{:.0f} min", a / 60);
    return fmt::format("{:.0f} h", a / 3600);
}

std::string render_screen_reading_block(int64_t system, double now) {
    const bool on = scanner_watch_on();
    const ScannerSites sites = scanner_sites_load(system, now);
    const std::vector<ScanWatchRow> rows = scan_watch_snapshot();

    std::string status;
    // The switch is asked first: entries still fresh from just before it was turned off must not
    // be reported as being read.
    if (!on) {
        status = "Off. Signatures and anomalies come from pasting only.";
    } else if (auto entry = chosen_scanner_entry(rows, system, now); !entry) {
        status = "Reads the Probe Scanner of any of your pilots in this system, while its window is open and nothing "
                 "covers it.";
    } else if (!entry->status.empty()) {
        // The status goes into the page as it stands, so the pilot's name and the reason are
        // escaped here.
        status = fmt::format("Can't read {}'s: {}.", html_escape(entry->name), html_escape(entry->status));
    } else {
        status = fmt::format("Reading {}'s Probe Scanner: {} {} here.", html_escape(entry->name), entry->signatures,
                             entry->signatures == 1 ? "site" : "sites");
    }

    std::string table;
    if (!sites.sites.empty()) {
        std::string body;
        for (const Site& site : sites.sites)
            fmt::format_to(std::back_inserter(body),
                           "<tr><td class=\"nw\">{}</td><td>{}</td><td class=\"nw\">{}</td></tr>", html_escape(site.id),
                           library_link_or_text("sites", site.name), html_escape(site.group));
        table = fmt::format(
            "<table class=\"sortable\"><thead><tr><th>ID</th><th>Anomaly</th><th>Group</th></tr></thead><tbody>{}</tbody>"
            "</table><p class=\"muted small\">Last change {} ago.</p>",
            body, anomaly_age_text(now - sites.at));
    }
    // The hidden `on` field carries the state wanted after the press, the opposite of the present
    // one: "0" while reading is on.
    return fmt::format(
        "<h3>From your screen</h3><div class=\"btn-row\" style=\"margin:0 16px 8px\"><p class=\"muted small\" "
        "style=\"flex:1\">{}</p> <form method=\"post\" action=\"/map/scanner\" class=\"inline\"><input type=\"hidden\" "
        "name=\"system\" value=\"{}\"><input type=\"hidden\" name=\"on\" value=\"{}\"><button class=\"btn "
        "sm\">{}</button></form></div>{}",
        status, system, on ? "0" : "1", on ? "Turn off" : "Turn on", table);
}

}  // namespace vantrel::app

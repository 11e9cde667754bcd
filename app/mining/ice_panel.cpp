/*
 * Builds the ice watch page: mined ice from the ledger and the recent ticks is read from the
 * database, condensed per system by the domain code and shown beside the running timers. Times go
 * into the HTML as Unix milliseconds in data attributes, and the script at the end turns them into
 * countdowns, colours and a chime without asking the server again. The forms and buttons post to
 * the routes handled by ice_watch_settings_form and ice_timer_form, so field names and limits must
 * match there. A database that can't be opened, or a query that fails, leaves tables shorter or
 * empty instead of stopping the page.
 */
#include "app/mining/ice_panel.hpp"

#include "app/mining/ice_watch.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/records/settings_values.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/sde/sde_lookups.hpp"
#include "domain/mining/ice_timers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel::app {

namespace {

using domain::IceTimer;

// Matched against group_id in the static type table; the types found this way are what the page
// counts as ice.
constexpr int64_t kIceGroup = 465;

// Ticks every second; rings once per update when a countdown enters the lead.
constexpr std::string_view kIceScript = R"(<script>(() => {
  const box = document.getElementById('ice-sound');
  const lead = Number(document.getElementById('ice-watch').dataset.iceLead || 0) * 60 * 1000;
  let on = false;
  try { on = localStorage.getItem('vantrel.ice.sound') === '1'; } catch (e) {}
  const chime = () => { try {
    const ctx = new (window.AudioContext || window.webkitAudioContext)();
    [660, 880, 1100].forEach((hz, i) => {
      const t = ctx.currentTime + i * 0.25, o = ctx.createOscillator(), g = ctx.createGain();
      o.frequency.value = hz; g.gain.setValueAtTime(0.25, t); g.gain.exponentialRampToValueAtTime(0.001, t + 0.22);
      o.connect(g); g.connect(ctx.destination); o.start(t); o.stop(t + 0.25);
    });
  } catch (e) {} };
  if (box) {
    box.checked = on;
    box.addEventListener('change', () => {
      on = box.checked;
      try { localStorage.setItem('vantrel.ice.sound', on ? '1' : '0'); } catch (e) {}
      if (on) chime();
    });
  }
  const two = n => String(n).padStart(2, '0');
  document.querySelectorAll('[data-ice-local]').forEach(e => {
    const d = new Date(Number(e.dataset.iceLocal));
    e.title = two(d.getHours()) + ':' + two(d.getMinutes()) + ' your time';
  });
  const inLead = new Set();
  let first = true;
  const tick = () => {
    let ring = false;
    document.querySelectorAll('.ice-left').forEach((e, i) => {
      const at = Number(e.dataset.iceAt || 0); if (!at) return;
      const ms = at - Date.now();
      if (ms <= 0) { e.textContent = 'back'; } else {
        const s = Math.floor(ms / 1000), h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
        e.textContent = (h ? h + ' h ' + two(m) : m) + ' min ' + two(s % 60) + ' s';
      }
      const near = lead > 0 && ms > 0 && ms <= lead;
      e.classList.toggle('warnc', near); e.classList.toggle('good', ms <= 0);
      if (near && !inLead.has(i)) { inLead.add(i); if (!first) ring = true; }
    });
    first = false;
    if (ring && on) chime();
  };
  tick(); setInterval(tick, 1000);
})();</script>)";

// The hidden id and name tell ice_timer_form which belt is meant. There is no "ago" field, so
// "start" from such a button counts the belt as finished at the moment of the press. Pass the name
// unescaped: escaping it twice would change what is posted back.
std::string timer_form(std::string_view action, int64_t system_id, std::string_view name, std::string_view button) {
    return fmt::format(
        "<form method=\"post\" action=\"/mining/ice/timer\" class=\"inline\"><input type=\"hidden\" name=\"action\" "
        "value=\"{}\"><input type=\"hidden\" name=\"system_id\" value=\"{}\"><input type=\"hidden\" name=\"name\" "
        "value=\"{}\"><button class=\"btn sm\">{}</button></form>",
        action, system_id, html_escape(name), button);
}

// Seconds to the milliseconds that JavaScript dates use: 1700000000.5 becomes 1700000000500.
int64_t millis(double t) { return static_cast<int64_t>(t * 1000); }

// Gives an empty list when the static data can't be opened or queried, and read_ice_rows then does
// nothing.
std::vector<int64_t> ice_type_ids() {
    std::vector<int64_t> ids;
    auto db = core::universe_db_connect();
    if (!db) return ids;
    auto st = db->prepare("SELECT id FROM type_info WHERE group_id = ?1");
    if (!st) return ids;
    st->bind(1, kIceGroup);
    // A step that fails counts as the end of the rows, so the ids read up to then are kept.
    while (st->step().value_or(false))
        if (auto id = st->int_at(0)) ids.push_back(*id);
    return ids;
}

// Adds to the two lists the caller passes in. The queries stand apart: if one can't be prepared,
// the other still brings its rows.
void read_ice_rows(const std::vector<int64_t>& ids, double now, double since, std::vector<domain::IceLedgerRow>& ledger,
                   std::vector<domain::IceTick>& ticks) {
    // With no ice types no row could match, so the user database isn't opened.
    if (ids.empty()) return;
    auto db = core::pooled_db(core::db_path());
    if (!db) return;
    // Only integers read from the static data go into the list, written in decimal.
    std::string in;
    // The ids 7 and 8 give "7,8". The comma goes in front of each id but the first.
    for (int64_t id : ids) in += (in.empty() ? "" : ",") + std::to_string(id);
    if (auto st = (*db)->prepare("SELECT solar_system_id, date, quantity FROM mining_ledger\n             WHERE date >= "
                              "?1 AND type_id IN (" + in + ")")) {
        // 2'592'000 seconds are 30 days. The ledger holds dates, not times, so this window starts
        // at a whole day, unlike the one for the ticks.
        st->bind(1, format_unix_date(now - 2'592'000));
        while (st->step().value_or(false)) {
            auto system = st->int_at(0), qty = st->int_at(2);
            auto date = st->text_at(1);
            // A row with a missing value is skipped. The date is moved out, as it isn't used
            // again.
            if (system && date && qty) ledger.push_back({*system, std::move(*date), *qty});
        }
    }
    if (auto st = (*db)->prepare("SELECT ts, solar_system_id, quantity FROM mining_ticks\n             WHERE ts >= ?1 AND "
                              "type_id IN (" + in + ")")) {
        // The ticks carry exact times, so they can be cut at the start of the last respawn period.
        st->bind(1, since);
        while (st->step().value_or(false)) {
            auto ts = st->real_at(0);
            auto system = st->int_at(1), qty = st->int_at(2);
            if (ts && system && qty) ticks.push_back({*ts, *system, *qty});
        }
    }
}

}  // namespace

std::string ice_security_text(double security) {
    // One decimal: 0.46 gives "0.5", while -0.04 rounds to minus zero, which the next line turns
    // into "0.0".
    double r = std::round(security * 10) / 10;
    if (r == 0) r = 0;   // no "-0.0"
    return fmt::format("{:.1f}", r);
}

std::string respawn_hours_text(int64_t minutes) {
    // 300 minutes give "5.00", cut to "5", and 90 give "1.5". Two decimals are off by at most 0.3
    // minutes, so saving the form unchanged yields the same minutes: 50 becomes "0.83", which is
    // 49.8 and rounds back to 50.
    std::string s = fmt::format("{:.2f}", std::round(static_cast<double>(minutes) / 60 * 100) / 100);
    while (s.ends_with('0')) s.pop_back();
    // The point stops the trimming of zeros, so "10.00" becomes "10." and then "10", not "1".
    if (s.ends_with('.')) s.pop_back();
    return s;
}

std::string render_ice_watch_page() {
    const double now = std::max(page_now(), 0.0);
    const auto settings = ice_watch_settings_read(settings_get(kIceWatchKey));
    // One respawn period back. It limits the ticks that are read and is passed to the summary, and
    // the column heading shows the same length of time.
    const double since = now - static_cast<double>(settings.respawn_min) * 60;
    const std::string respawn_text = ice_duration_text(settings.respawn_min);
    // The upper limit for both minute fields, the same as the forms check on the server: 299 for a
    // respawn time of 300.
    const int64_t largest = settings.respawn_min - 1;

    std::vector<domain::IceLedgerRow> ledger;
    std::vector<domain::IceTick> ticks;
    read_ice_rows(ice_type_ids(), now, since, ledger, ticks);
    std::unordered_map<int64_t, domain::SystemInfo> names;
    // Copies the name and security of just the systems that occur in the rows. Without the star
    // map the list stays empty and the summary has to do without names.
    if (auto systems = systems_cache()) {
        auto add = [&](int64_t id) {
            if (names.contains(id)) return;
            if (auto it = systems->find(id); it != systems->end())
                names.emplace(id, domain::SystemInfo{it->second.name, it->second.security});
        };
        for (const auto& r : ledger) add(r.system_id);
        for (const auto& t : ticks) add(t.system_id);
    }
    const auto systems = domain::ice_systems_summary(ledger, ticks, since, names);

    auto timers = ice_timers_load();
    // Done before the next belt is picked and the rows are built, so the headline and the table
    // agree. The pruned list isn't saved here.
    domain::ice_timer_prune(timers, now);
    const auto next = domain::ice_timer_next_due(timers, now);

    std::string timer_rows;
    // The script fills the countdown cell, which shows a dash until then, and adds the viewer's
    // local time as a tooltip. "Finished again" posts the same id and name with a new start.
    for (const auto& t : timers)
        timer_rows += fmt::format(
            "<tr><td>{}</td><td class=\"num\">{} EVE</td><td class=\"num\" data-ice-local=\"{}\">{} EVE</td><td "
            "class=\"num ice-left\" data-ice-at=\"{}\">-</td><td>{} {}</td></tr>",
            html_escape(t.name), eve_clock_text(t.done_at), millis(t.respawn_at), eve_clock_text(t.respawn_at),
            millis(t.respawn_at), timer_form("cancel", t.system_id, t.name, "Remove"),
            timer_form("start", t.system_id, t.name, "Finished again"));
    const std::string timers_part =
        timer_rows.empty()
            ? "<p class=\"muted small\">No timers running. When a belt is mined out, press <b>Belt finished</b> on "
              "its system below (or use the form) and the countdown starts.</p>"
            : fmt::format("<table><thead><tr><th>Belt</th><th class=\"num\">Finished</th><th class=\"num\">Back "
                          "at</th><th class=\"num\">Left</th><th></th></tr></thead><tbody>{}</tbody></table>",
                          timer_rows);

    std::string system_rows, options;
    for (const auto& s : systems) {
        // Escaped once for the row and the option. The button below gets the raw name, because
        // timer_form does its own escaping.
        const std::string name = html_escape(s.name);
        system_rows += fmt::format(
            "<tr><td>{}</td><td class=\"num\">{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
            "class=\"num\">{}</td><td>{}</td></tr>",
            name, s.security ? ice_security_text(*s.security) : "", html_escape(s.last_date), s.days,
            format_decimal(static_cast<double>(s.ledger_quantity), 0),
            s.recent_quantity > 0 ? format_decimal(static_cast<double>(s.recent_quantity), 0) : "",
            timer_form("start", s.system_id, s.name, "Belt finished"));
        options += fmt::format("<option value=\"{}\">{}</option>", s.system_id, name);
    }
    const std::string systems_part =
        system_rows.empty()
            ? "<p class=\"muted small\">No ice in your mining ledger in the last 30 days. Systems show up here after "
              "your pilots mine ice (the ledger is checked every 10 minutes). Until then, use the form above with a "
              "name.</p>"
            : fmt::format("<table><thead><tr><th>Your ice systems</th><th class=\"num\">Sec</th><th>Last mined</th><th "
                          "class=\"num\">Days</th><th class=\"num\">Units (30 days)</th><th class=\"num\">Last "
                          "{}</th><th></th></tr></thead><tbody>{}</tbody></table>",
                          respawn_text, system_rows);

    // A lead of 0 stands for alerts off: the script then neither marks a belt as near nor rings,
    // even with the sound box ticked.
    std::string out = fmt::format(
        "<section class=\"panel fit\" id=\"ice-watch\" data-ice-lead=\"{}\"><header><h2>Ice watch</h2><span "
        "class=\"sub\">a belt comes back {} after it is mined out: start its timer when it's finished</span><label><input "
        "type=\"checkbox\" id=\"ice-sound\"> sound on this page</label></header><div class=\"scroll\">",
        settings.warn ? settings.lead_min : 0, respawn_text);
    // With no timer the attribute is 0, which the script skips, so the dash stays.
    out += fmt::format(
        "<p class=\"ice-next\">Next belt back <b class=\"ice-left\" id=\"ice-left\" data-ice-at=\"{}\">\u2014</b> "
        "<span class=\"muted\">{}</span></p>",
        next ? millis(next->respawn_at) : 0, next ? html_escape(next->name) : "No timer running");
    // "Other" has the value 0 and comes after the known systems; the name field counts only when
    // it is chosen.
    out += fmt::format(
        "<form method=\"post\" action=\"/mining/ice/timer\" class=\"ice-form small\"><input type=\"hidden\" "
        "name=\"action\" value=\"start\"><label>Belt <select name=\"system_id\">{}<option value=\"0\">Other (name "
        "it)</option></select></label> <input type=\"text\" name=\"name\" maxlength=\"40\" placeholder=\"name, for "
        "Other\" style=\"width:10em\"> <label>finished <input type=\"number\" name=\"ago\" min=\"0\" max=\"{}\" "
        "value=\"0\"> min ago</label> <button class=\"btn sm primary\">Belt finished</button></form>",
        options, largest);
    out += timers_part;
    // The limit on the lead follows the stored respawn time. When both are changed in one go,
    // ice_watch_settings_form tests the lead against the new one.
    out += fmt::format(
        "<form method=\"post\" action=\"/mining/ice\" class=\"ice-form small\"><label>Belts come back <input "
        "type=\"number\" name=\"respawn_h\" min=\"0.25\" max=\"24\" step=\"0.25\" value=\"{}\"> h after "
        "finished</label> <label><input type=\"checkbox\" name=\"warn\"{}> Desktop alert with sound</label> "
        "<label><input type=\"number\" name=\"lead_min\" min=\"1\" max=\"{}\" value=\"{}\"> min before</label> "
        "<button class=\"btn sm\">Save</button></form>",
        respawn_hours_text(settings.respawn_min), settings.warn ? " checked" : "", largest, settings.lead_min);
    out += systems_part;
    out += "</div></section>";
    // Comes last because the script looks up the elements above as soon as it runs. Its first tick
    // notes belts that are already within the lead without ringing, so loading the page stays
    // silent. With a lead of 15 minutes, a belt 16 minutes away rings about a minute later if the
    // sound is on, while one 10 minutes away doesn't ring until the page shows a new timer for it.
    out += kIceScript;
    return out;
}

}  // namespace vantrel::app

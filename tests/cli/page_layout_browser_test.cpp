// The layouts of the dashboard's screens in a real browser: headless Chromium
// at every width layout_check draws, over the real shell and style sheet
// around each page's real markup, drawn from fixtures with two pilots (the
// character pages from a loopback ESI), checked for what layout_check finds:
// nothing wider than its box or cut by it, no text over text, run into the next
// or on its box's border, no label on two lines, no diagram label with a line
// through its letters; and what a box check can't see: on Home the Pilots
// table's columns, Pilots on the first screen, the colours of the attention
// markers and panel headers that span their panels, and the mail reader's
// actions in its column and clickable. Skips when Debian's chromium is not
// installed.
#include "app/access/access_page.hpp"
#include "app/character/alts_page.hpp"
#include "app/character/character_page.hpp"
#include "app/character/character_summary.hpp"
#include "app/character/clones_page.hpp"
#include "app/finance/finance_screens.hpp"
#include "app/game_settings/layouts_page.hpp"
#include "app/industry/make_tab.hpp"
#include "app/mail/mail_page.hpp"
#include "app/mail/mail_store.hpp"
#include "app/market/staples_tab.hpp"
#include "app/notices/home_page.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/previews/previews_page.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/server.hpp"
#include "app/server/workers.hpp"
#include "app/shell/page_frame.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/finance/finance_summary.hpp"
#include "domain/mail/mail_list.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/make_idea_fixture.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/projects_tab_fixture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/shell_page_server.hpp"
#include "tests/support/veteran_industry.hpp"
#include "tests/support/veteran_mail.hpp"
#include "tests/support/veteran_wallet.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <tuple>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kAna = 90000001, kBen = 90000002;

// The browser resolves no name but the loopback's: pictures from the image server stay out.
std::string without_pictures(const std::string& html) { return std::regex_replace(html, std::regex("<img [^>]*>"), ""); }

// A stored page's top bar with the pilots and the count of players the live bar
// shows while the server is up, as the shell's template draws them.
std::string with_players_online(const std::string& html) {
    return std::regex_replace(html, std::regex(R"(<span class="top-info">)"),
                              R"~(<span class="top-info"><span>2 accounts · 2 pilots</span>)~"
                              R"~(<span title="Players on Tranquility (ESI, a minute old at most)"><i class="dot on"></i>)~"
                              R"~(Tranquility · <b>38,412</b> online</span>)~");
}

// Two builders, one with jobs the archive lacks yet, so the slot board draws
// running placeholders beside free slots with a suggestion, and a job of hers
// about done, its bar shorter than its label.
std::string ideas_tab() {
    EXPECT_TRUE(archive_running_job(1, kAna, 587, 32));
    app::IndustryScan scan;
    scan.sell_hub.name = "Jita";
    scan.build_station = 60003760;
    scan.materials_hub = 60003760;
    scan.names = {{60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}, {34, "Tritanium"}};
    scan.skill_index = {{"Industry", 3380}, {"Mass Production", 3387}, {"Advanced Mass Production", 24625}};
    app::ScanPilot ana;
    ana.name = "Ana Pilot";
    ana.character_id = kAna;
    ana.skills = {{3380, 5}, {3387, 5}, {24625, 4}};
    ana.running_mfg_jobs = 3;
    app::ScanPilot ben = ana;
    ben.name = "Ben Pilot";
    ben.character_id = kBen;
    ben.running_mfg_jobs = 0;
    scan.pilots = {ana, ben};
    scan.ideas = {sample_make_idea(587, 0, "Rifter", 9e6, {"Ana Pilot"}), sample_make_idea(603, 0, "Merlin", 8e6, {"Ana Pilot"}),
                  sample_make_idea(24698, 0, "Drake", 7e6, {"Ana Pilot"})};
    scan.home_stock = {{34, 10'000}};
    std::string tab;
    app::render_make_tab(tab, scan, std::nullopt);
    return tab;
}

std::string planets_page() {
    return golden_text("app/planetary/golden/pi_two_systems.html") + factory_layouts_section();
}

// Staples before any is set, the week's trades suggesting two: a Drake that made
// 7.67M and a Caldari Navy Hookbill that made 3.05M, each a button beside the add form.
std::string staples_suggested() {
    put_raw_setting("staples", "{}");
    {
        auto universe = core::open_universe_db(core::universe_db_path());
        EXPECT_TRUE(universe) << universe.error().text;
        if (universe) {
            EXPECT_TRUE(universe->exec("INSERT OR REPLACE INTO market_types VALUES (24698, 'Drake', 419, 252000),"
                                       " (17619, 'Caldari Navy Hookbill', 1194, 2500)"));
        }
    }
    auto db = core::open_db(core::db_path());
    EXPECT_TRUE(db) << db.error().text;
    if (!db) return {};
    const std::string today = app::today_utc_date_f64();
    const std::tuple<int, int64_t, double, int> trades[] = {
        {-3, 24698, 45'000'000, 1}, {-2, 24698, 52'670'000, 0}, {-4, 17619, 12'000'000, 1}, {-1, 17619, 15'050'000, 0}};
    int64_t id = 880'000;
    for (const auto& [day, type, price, buy] : trades)
        EXPECT_TRUE(db->exec(fmt::format("INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, "
                                         "unit_price, is_buy) VALUES ({}, {}, '{}T12:00:00Z', {}, 1, {}, {})",
                                         ++id, kAna, domain::shift_date(today, day), type, price, buy)));
    std::string tab = app::render_staples_tab();
    put_raw_setting("staples", R"({"34":{"name":"Tritanium"},"24698":{"name":"Drake"}})");
    return tab;
}

// Thirty days of net-worth snapshots and mission pay for both pilots, dated up to today.
void fill_wallet_archive() {
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    const std::string today = app::today_utc_date_f64();
    int64_t entry = 0;
    for (int day = -29; day <= 0; ++day) {
        const std::string date = domain::shift_date(today, day);
        for (int64_t id : {kAna, kBen}) {
            const double wallet = (id == kAna ? 1.2e9 : 3.4e8) + day * 4e6;
            ASSERT_TRUE(db->exec(fmt::format("INSERT INTO networth VALUES ('{}', {}, {}, {}, {}, 0)", date, id, wallet,
                                             2.1e9, id == kAna ? 4.5e8 : 0.0)));
            ASSERT_TRUE(db->exec(fmt::format("INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES "
                                             "({}, {}, '{}T12:00:00Z', '{}', {})",
                                             ++entry, id, date, day % 3 ? "bounty_prizes" : "agent_mission_reward",
                                             (id == kAna ? 2.5e7 : 1.1e7) + (day % 5) * 1e6)));
        }
        // A clone jump now and then, and an insurance payout: what the finances
        // page explains as spending and other income.
        if (day % 7 != 0) continue;
        const int64_t fee = ++entry, payout = ++entry;
        ASSERT_TRUE(db->exec(fmt::format("INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES "
                                         "({}, {}, '{}T18:00:00Z', 'jump_clone_activation_fee', -900000), "
                                         "({}, {}, '{}T19:00:00Z', 'insurance', 1.4e7)",
                                         fee, kAna, date, payout, kBen, date)));
    }
}

app::SummaryLine scan_line(double isk, std::string title, std::string detail, std::string place, std::string link,
                      std::string source, bool per_day) {
    return {isk, std::move(title), std::move(detail), std::move(place), std::move(link), std::move(source), per_day};
}

// Home as a trader with two pilots sees it after the first notifier pass: an
// undercut sell order on each of 27 items, a colony stopped, free slots, every
// scan's best move and both pilots' status, one of them in a running client.
app::HomeSources busy_home() {
    app::HomeSources s = app::read_home_sources();
    const double now = static_cast<double>(std::time(nullptr));
    s.now = now;
    const char* const items[] = {"Tritanium", "Pyerite", "Mexallon", "Isogen", "Nocxium", "Zydrine", "Megacyte",
                                 "Morphite", "Drake", "Rifter", "Merlin", "Hobgoblin II", "Warrior II",
                                 "Antimatter Charge S", "Nanite Repair Paste", "Large Shield Extender II",
                                 "Damage Control II", "Ballistic Control System II", "Heavy Water",
                                 "Liquid Ozone", "Strontium Clathrates", "Caldari Navy Mjolnir Light Missile",
                                 "Mobile Depot", "Cap Booster 800", "Core Probe Launcher I", "Sisters Core Scanner Probe",
                                 "Medium Armor Repairer II"};
    int64_t order = 6'400'000'000;
    for (const char* item : items) {
        const bool ana = order % 2 == 0;
        s.notices.push_back({fmt::format("order:{}:{}", ana ? kAna : kBen, order),
                             fmt::format("{}: order undercut", ana ? "Ana Pilot" : "Ben Pilot"),
                             fmt::format("{}: beat it with {:.2f}", item, 4.22 + (order % 97)),
                             now - 420.0 * static_cast<double>(s.notices.size())});
        ++order;
    }
    s.industry = app::IndustrySummary{.scanned_at = now,
                                      .best = scan_line(9.3e6, "Build 21 \u00D7 Merlin", "Ben Pilot \u00B7 margin 67%", "",
                                                   "/industry", "Industry", true),
                                      .has_slots = true,
                                      .busy = 3,
                                      .slots = 12};
    s.pi = {.has_report = true, .scanned_at = now, .colonies = 3, .due = 1, .stopped = 1,
            .notice = app::PiNotice{"Restart 2 colonies", "1 stopped \u00B7 Ana Pilot I, Ben Pilot II"}};
    s.flips = {.scanned_at = now,
               .lines = {scan_line(4.1e6, "Flip Drake", "buy 3 at 48.2M, sell at 51.9M", "Jita", "/flips", "Trading", true),
                         scan_line(2.2e6, "Flip Hobgoblin II", "buy 400 at 61.3k", "Jita", "/flips", "Trading", true)}};
    s.haul = {.scanned_at = now,
              .line = scan_line(1.74e6, "Haul 120 \u00D7 Nanite Repair Paste", "Jita \u2192 Amarr, 9 jumps", "Amarr",
                           "/flips?tab=haul", "Trading", false)};
    s.lp = app::LpBestOffer{.scanned_at = now,
                            .line = app::LpHomeLine{.title = "Spend 48,000 LP on Caldari Navy Ballistic Control System",
                                                    .detail = "2,180 ISK per LP",
                                                    .profit = 1.05e8}};
    s.briefs = {{kAna, {.wallet = 1.2e9, .system = "Jita", .ship = "Drake", .training = "Gunnery 4",
                        .solar_system_id = 30000142, .queue_minutes_left = 4000, .online = true}},
                {kBen, {.wallet = 3.4e8, .system = "Amarr", .ship = "Crane", .training = "Industry 5",
                        .solar_system_id = 30002187, .queue_minutes_left = 95}}};
    s.clients = {"Ana Pilot"};
    s.map = std::make_shared<domain::wormhole::UniverseMap>(domain::wormhole::build_universe_map(
        {{.id = 30000142, .name = "Jita", .security = 0.9459}, {.id = 30002187, .name = "Amarr", .security = 1.0}}, {},
        {}));
    return s;
}

// Home before the first pilot is added: nothing archived, no scan run.
app::HomeSources new_player_home() {
    app::HomeSources s;
    s.characters.emplace();
    s.steps = app::render_esi_app_setup();
    for (app::SetupStep& step : s.steps)
        if (step.title == "Add your characters") step.done = false;
    return s;
}

// Both pilots given every mail permission, with the last days' mail each in the
// store and two older ones, read a moment ago so the page starts no refresh.
void fill_mailboxes(double now) {
    core::CharacterMap pilots;
    auto store = core::load_characters();
    ASSERT_TRUE(store) << store.error().text();
    for (core::Character c : core::list_characters(*store)) {
        for (std::string_view scope : {app::kReadMailScope, app::kSendMailScope, app::kOrganizeMailScope})
            c.scopes.emplace_back(scope);
        pilots[c.character_id] = std::move(c);
    }
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    const char* const subjects[] = {"Fleet tonight 19:00, bring a logi", "Re: Contract for 40 Drakes",
                                    "Your buy order in Jita", "Corp tax changes from next week",
                                    "Wormhole C3 static rolled, new chain in the sheet", "LF1M incursion"};
    app::merge_mail_names({{kAna, "Ana Pilot"}, {kBen, "Ben Pilot"}, {2112000001, "Toma Reddick"}, {2112000002, "Ilsa Varkonen"}, {98000001, "Vantrel Holdings"}});
    auto boxes = app::lock_mailboxes();
    int64_t id = 400'000;
    for (int64_t pilot : {kAna, kBen}) {
        std::vector<domain::MailHeader> headers;
        for (const char* subject : subjects) {
            domain::MailHeader h{.character_id = pilot, .mail_id = ++id, .from = 2112000001 + id % 2, .subject = subject,
                                 .timestamp = esi_time(now - 5400.0 * static_cast<double>(id % 40)),
                                 .is_read = id % 3 != 0, .labels = {1}, .recipients = {{pilot}}};
            headers.push_back(std::move(h));
        }
        // And two from months ago, which the list dates rather than ages.
        for (const double days : {75.0, 400.0})
            headers.push_back({.character_id = pilot, .mail_id = ++id, .from = 98000001,
                               .subject = "Welcome to Vantrel Holdings", .timestamp = esi_time(now - 86'400.0 * days),
                               .is_read = true, .labels = {1}, .recipients = {{pilot}}});
        app::PilotMailbox& box = (*boxes)[pilot];
        domain::upsert_mail_headers(box.headers, std::move(headers));
        box.labels = {{1, "Inbox", 2}, {2, "Sent", 0}, {4, "[Corp]", 0}};
        box.older_done = true;
        box.synced_at = now;
        box.unread_total = 2;
    }
}

// Ana sorts her mail: 14 labels of her own ("Label 01" to "Label 14") and 4
// mailing lists, 64 mails over them, her older mail not loaded yet (the list
// offers to); Ben's box as fill_mailboxes leaves it.
void fill_labelled_mailbox(double now) {
    fill_mailboxes(now);
    auto boxes = app::lock_mailboxes();
    app::PilotMailbox& box = (*boxes)[kAna];
    box.labels = {{1, "Inbox", 9}, {2, "Sent", 0}, {4, "[Corp]", 0}, {8, "[Alliance]", 0}};
    for (int i = 1; i <= 14; ++i) box.labels.push_back({100 + i, fmt::format("Label {:02}", i), i % 3});
    box.lists = {{145'000'001, "Jita Traders"}, {145'000'002, "Incursion Fleet"}, {145'000'003, "Wormhole Chains"},
                 {145'000'004, "Industry Circle"}};
    std::vector<domain::MailHeader> headers;
    for (int64_t i = 0; i < 64; ++i) {
        domain::MailHeader h{.character_id = kAna, .mail_id = 500'000 + i, .from = 2112000001 + i % 2,
                             .subject = fmt::format("Sorted mail {} about the next fleet", i),
                             .timestamp = esi_time(now - 3600.0 * static_cast<double>(i)), .is_read = i % 4 != 0,
                             .labels = {1, 100 + i % 14 + 1}, .recipients = {{kAna}}};
        if (i % 8 == 0) h.recipients = {{145'000'001 + i / 8 % 4, domain::RecipientKind::MailingList}};
        headers.push_back(std::move(h));
    }
    domain::upsert_mail_headers(box.headers, std::move(headers));
    box.older_done = false;
}

// The first of Ana's mails fill_mailboxes stores, as ESI answers it opened: a
// fleet call of a few paragraphs from Ilsa Varkonen.
constexpr int64_t kOpenedMail = 400'001;
std::string opened_mail_json() {
    boost::json::object mail{
        {"from", 2112000002},
        {"subject", "Fleet tonight 19:00, bring a logi"},
        {"timestamp", esi_time(core::esi_now() - 5400.0)},
        {"labels", boost::json::array{1}},
        {"read", false},
        {"recipients", boost::json::array{boost::json::object{{"recipient_id", kAna}, {"recipient_type", "character"}}}},
        {"body", "Fleet forms at 19:00 in Jita.<br><br>Bring a logi if you can fly one, otherwise a Drake with "
                 "heavy missiles. Doctrine fits are in the corp channel.<br><br>o7, Ilsa"}};
    return boost::json::serialize(mail);
}

// Each action of the mail reader after it is scrolled to its end, as a JSON
// array of what is wrong: drawn outside the reader's column or the window,
// under something else where a player would click it, or with the note under
// the actions closer than 8 px below them.
constexpr std::string_view kReaderActions = R"JS((function () {
  var read = document.querySelector('.mail-read'), out = [];
  var acts = read && read.querySelector('form.acts');
  if (!acts) return ['no actions in the reader'];
  read.scrollTop = read.scrollHeight;
  var box = read.getBoundingClientRect(), lowest = 0;
  var buttons = Array.from(acts.querySelectorAll('.btn'));
  if (buttons.length !== 5) out.push(buttons.length + ' actions');
  buttons.forEach(function (b) {
    var r = b.getBoundingClientRect(), name = b.textContent.trim();
    lowest = Math.max(lowest, r.bottom);
    if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.right > innerWidth || r.bottom > box.bottom + 0.5)
      out.push(name + ' at ' + Math.round(r.left) + '-' + Math.round(r.right) + ' of ' + Math.round(box.left) + '-' +
               Math.round(box.right));
    var hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (!hit || !b.contains(hit)) out.push(name + ' under ' + (hit ? hit.tagName.toLowerCase() + '.' + hit.className : 'nothing'));
  });
  var note = acts.nextElementSibling;
  if (note && note.getBoundingClientRect().top - lowest < 8)
    out.push('the note ' + Math.round(note.getBoundingClientRect().top - lowest) + ' px under the actions');
  return out;
})())JS";

// Each heading cell of the Pilots table above its column in every row (the
// no-characters row spanning them all), as a JSON array of what is off.
constexpr std::string_view kPilotsColumns = R"JS((function () {
  var t = document.querySelector('table.cmd-pilots'), out = [];
  if (!t || !t.tHead) return ['no pilots table'];
  var heads = Array.from(t.tHead.rows[0].cells).map(function (h) { return h.getBoundingClientRect(); });
  Array.from(t.tBodies[0].rows).forEach(function (r, i) {
    Array.from(r.cells).forEach(function (c, j) {
      var b = c.getBoundingClientRect(), first = heads[j], last = heads[j + c.colSpan - 1];
      if (!first || !last) { out.push('row ' + i + ' has more cells than headings'); return; }
      if (Math.abs(b.left - first.left) > 1 || Math.abs(b.right - last.right) > 1 || b.top < first.bottom - 1)
        out.push('row ' + i + ' cell ' + j + ' at ' + Math.round(b.left) + '-' + Math.round(b.right) +
                 ', heading at ' + Math.round(first.left) + '-' + Math.round(last.right));
    });
  });
  return out;
})())JS";

// The heights of the Needs attention panel and of Earnings by source, and
// whether the list scrolls inside its panel.
constexpr std::string_view kAttentionHeight = R"JS((function () {
  var list = document.querySelector('.att-list');
  var earnings = Array.from(document.querySelectorAll('.cmd-grid > .panel')).find(function (p) {
    return p.querySelector('h2').textContent.indexOf('Earnings by source') === 0;
  });
  return {panel: list.closest('.panel').getBoundingClientRect().height,
          earnings: earnings ? earnings.getBoundingClientRect().height : 0,
          inside: list.parentElement.scrollHeight > list.parentElement.clientHeight + 1};
})())JS";

// The colour and turn of the marker drawn on top in the first item of each
// kind (the i, else the item's ::before), and the sheet's bad and warn colours.
constexpr std::string_view kAttentionMarkers = R"JS((function () {
  function painted(li) {
    if (!li) return {colour: 'no item', turn: 'none'};
    var i = li.querySelector(':scope > i'), s = i && getComputedStyle(i);
    if (s && s.display !== 'none' && s.visibility !== 'hidden' && i.offsetWidth > 0 && s.backgroundColor !== 'rgba(0, 0, 0, 0)')
      return {colour: s.backgroundColor, turn: s.transform};
    var b = getComputedStyle(li, '::before');
    return {colour: b.content === 'none' ? 'none' : b.backgroundColor, turn: b.transform};
  }
  function token(name) {
    var e = document.createElement('span'); e.style.color = 'var(' + name + ')'; document.body.appendChild(e);
    var c = getComputedStyle(e).color; e.remove(); return c;
  }
  return {bad: painted(document.querySelector('.att-list li.k-bad')),
          warn: painted(document.querySelector('.att-list li.k-warn')),
          want_bad: token('--bad'), want_warn: token('--warn')};
})())JS";

// Every panel header that does not span its panel from border to border (a
// panel drawn as a card inside a panel, its title and rule set in), as a JSON array.
constexpr std::string_view kHeadersAcrossTheirPanel = R"JS((function () {
  var out = [];
  document.querySelectorAll('main.content .panel > header').forEach(function (h) {
    var p = h.parentElement, s = getComputedStyle(p), box = p.getBoundingClientRect(), r = h.getBoundingClientRect();
    var left = r.left - box.left - parseFloat(s.borderLeftWidth), right = box.right - parseFloat(s.borderRightWidth) - r.right;
    if (Math.abs(left) > 0.5 || Math.abs(right) > 0.5)
      out.push(h.textContent.trim().slice(0, 30) + ': ' + Math.round(left) + ' and ' + Math.round(right) + ' px in');
  });
  return out;
})())JS";

// What the mail reader shows out of line, as a JSON array: its header line, body
// or actions starting elsewhere than the subject, or the sender's name set apart
// from "From" by more than a space.
constexpr std::string_view kReaderLinedUp = R"JS((function () {
  var read = document.querySelector('.mail-read'), out = [];
  function first(e) {
    var w = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var t = w.nextNode(); t; t = w.nextNode()) {
      var i = t.textContent.search(/\S/);
      if (i < 0) continue;
      var r = document.createRange(); r.setStart(t, i); r.setEnd(t, i + 1);
      return r.getBoundingClientRect();
    }
    return null;
  }
  var subject = first(read.querySelector('h3')).left;
  [['the header line', first(read.querySelector('.meta')).left], ['the body', first(read.querySelector('.mail-body')).left],
   ['the actions', read.querySelector('.acts .btn').getBoundingClientRect().left]].forEach(function (p) {
    if (Math.abs(p[1] - subject) > 1) out.push(p[0] + ' ' + Math.round(p[1] - subject) + ' px off');
  });
  var meta = read.querySelector('.meta'), from = document.createRange();
  from.selectNodeContents(meta.firstChild);
  var gap = first(meta.querySelector('b')).left - from.getBoundingClientRect().right;
  if (gap > 6) out.push('the sender ' + Math.round(gap) + ' px after From');
  return out;
})())JS";

// [tables found in panels, those whose first column's text starts elsewhere than
// its panel's heading], as a JSON array.
constexpr std::string_view kTablesUnderTheHeading = R"JS((function () {
  var n = 0, out = [];
  document.querySelectorAll('main.content .panel table').forEach(function (t) {
    var h = t.closest('.panel').querySelector(':scope > header h2'), cell = t.rows[0] && t.rows[0].cells[0];
    if (!h || !cell || !cell.getClientRects().length) return;
    ++n;
    var off = cell.getBoundingClientRect().left + parseFloat(getComputedStyle(cell).paddingLeft) - h.getBoundingClientRect().left;
    if (Math.abs(off) > 1) out.push(cell.textContent.trim().slice(0, 24) + ' ' + Math.round(off) + ' px off');
  });
  return [n, out];
})())JS";

// Each Make / Buy choice of the project's build steps: its two buttons joined
// side by side as one segment, the chosen one drawn as a segment's chosen link
// (the shopping list's "Still to buy") and the other as one not chosen.
constexpr std::string_view kMakeOrBuyFaults = R"JS((function () {
  var out = [];
  var chosen = document.querySelector('.ip-show a.on'), other = document.querySelector('.ip-show a:not(.on)');
  if (!chosen || !other) return ['no shopping list segment'];
  function look(e) { var s = getComputedStyle(e); return s.backgroundColor + ' ' + s.color; }
  var forms = document.querySelectorAll('form.ip-seg');
  if (!forms.length) return ['no Make / Buy choice'];
  forms.forEach(function (f, i) {
    var make = f.querySelector('button[value="1"]'), buy = f.querySelector('button[value="0"]');
    var m = make.getBoundingClientRect(), b = buy.getBoundingClientRect(), step = 'step ' + (i + 1) + ': ';
    if (Math.abs(m.top - b.top) > 0.5 || Math.abs(m.height - b.height) > 0.5 || Math.abs(b.left - m.right) > 0.5)
      out.push(step + 'Make and Buy apart: ' + [m.left, m.top, m.right, b.left, b.top, b.right].map(Math.round).join(' '));
    [make, buy].forEach(function (e) {
      var want = look(e.classList.contains('on') ? chosen : other);
      if (look(e) !== want) out.push(step + e.textContent + ' drawn ' + look(e) + ', not ' + want);
    });
  });
  return out;
})())JS";

// The top of the Pilots panel in the window, as the page opens.
constexpr std::string_view kPilotsTop = R"JS((function () {
  var pilots = document.querySelector('main.content .panel:has(table.cmd-pilots)');
  return pilots ? pilots.getBoundingClientRect().top : -1;
})())JS";

// ---- Confirming deletes under the pointer ----
// Each confirming delete of the mail page at `url` pressed in every window (or
// those given), the bulk bar's with a mail ticked first (without one its press
// asks nothing): each asks again from under the pointer that pressed it.
// `buttons` is how many the page shows.
void expect_deletes_stay_under_the_pointer(HeadlessBrowser& browser, const std::string& url, std::string_view name,
                                           int buttons, const std::vector<WindowSize>& windows = layout_windows()) {
    for (WindowSize window : windows) {
        const std::string named = fmt::format("{}x{}", window.width, window.height);
        ASSERT_TRUE(set_window_size(browser, window)) << browser.error();
        ASSERT_TRUE(browser.navigate(url)) << name << ": " << browser.error();
        const auto shown = browser.evaluate(fmt::format(
            "(function () {{ var m = document.querySelector('.mail-list input[name=m]'); if (m) m.click();"
            " return document.querySelectorAll({}).length; }})()",
            boost::json::serialize(boost::json::value(std::string(kConfirmingButtons)))));
        ASSERT_EQ(shown.value_or(browser.error()), std::to_string(buttons)) << name << " at " << named;
        const auto faults = pressed_button_faults(browser, kConfirmingButtons);
        ASSERT_TRUE(faults) << name << " at " << named << ": " << browser.error();
        EXPECT_EQ(*faults, "[]") << name << "'s deletes pressed at " << named;
    }
}

struct Page {
    std::string name, path, key, content;
    std::string regions;   // the named parts whose texts must not overlap
};

// The screens of one test served in the real shell on a loopback site, and a
// browser to look at them. Pages are referred to by the routes, so they live here.
class PageLayouts : public ::testing::Test {
protected:
    HttpFake esi;
    HttpFake fuzzwork;
    EsiTempHome env{esi.base_url()};
    app::ForegroundRender foreground;
    std::vector<Page> pages;
    std::unique_ptr<ServedRouter> site;
    std::unique_ptr<HeadlessBrowser> browser;
    std::string origin;

    void SetUp() override {
        const double now = static_cast<double>(std::time(nullptr));
        app::reset_summary_cache_for_tests();   // pilots of an earlier test may have had these numbers
        serve_universe(esi);
        serve_pilot(esi, full_pilot(kAna, now));
        PilotReplies ben = full_pilot(kBen, now);
        ben.routes["/skillqueue"] = FakeReply::json(200, "[]");
        // One pilot with jump clones and one without: each draws its own heading.
        ben.routes["/clones"] = FakeReply::json(
            200, R"({"home_location":{"location_id":60003760,"location_type":"station"},"jump_clones":[]})");
        serve_pilot(esi, ben);
        core::CharacterMap pilots;
        pilots[kAna] = pilot_record(kAna, "Ana Pilot", "Main", "trader");
        pilots[kAna].main = true;
        pilots[kBen] = pilot_record(kBen, "Ben Pilot", "Alts");
        const fs::path file = core::config()->characters_file;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(core::write_character_records(file, pilots));

        put_raw_setting("staples", R"({"34":{"name":"Tritanium"},"24698":{"name":"Drake"}})");
        esi.reply("GET", "/markets/10000002/orders", FakeReply::json(200, "[]"));
        esi.reply("GET", "/markets/10000002/history", FakeReply::json(404, R"({"error":"Type not found!"})"));
    }

    // The mail page with Ana's newest mail open in the reader, which tells EVE it
    // was read: ESI answers both, as opened_mail_json() and with no content.
    Page opened_mail_page(std::string name) {
        const std::string opened = fmt::format("/characters/{}/mail/{}", kAna, kOpenedMail);
        esi.reply("GET", opened, FakeReply::json(200, opened_mail_json()));
        esi.reply("PUT", opened, FakeReply::text(204, ""));
        return {std::move(name), "/mail/read", "mail",
                app::render_mail_page({{"open", fmt::format("{}:{}", kAna, kOpenedMail)}}), ".mail, .mail-bar"};
    }
    // Waits for what the mail pages started (the reader's read mark) and empties the mail store.
    static void end_mail() {
        app::join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(20));
        app::lock_mailboxes()->clear();
    }

    // Serves `pages` in the shell (plus whatever `more` adds to the router) and
    // opens a browser on it.
    void serve(std::function<void(app::Router&)> more = {}) {
        app::Router router;
        for (const Page& p : pages)
            router.get(p.path, [&p](app::Request, const app::ServerState& state) -> app::Reply {
                return app::shell_page_render(state, p.key, p.path, std::nullopt, std::nullopt, std::nullopt, p.content);
            });
        if (more) more(router);
        auto served = serve_with_shell(std::move(router));
        ASSERT_TRUE(served) << served.error();
        site = std::move(*served);
        origin = fmt::format("http://127.0.0.1:{}", site->port());
        browser = std::make_unique<HeadlessBrowser>(*find_chromium(), env.home().root() / "chromium-profile");
        ASSERT_TRUE(browser->ok()) << browser->error();
        ASSERT_TRUE(browser->watch_pages()) << browser->error();
    }

    // Ben's things in Jita, Amarr and a structure he can't dock at, priced at
    // Jita by a loopback Fuzzwork (which has no book for Amarr).
    void serve_assets_in_three_places() {
        env.home().set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        app::reset_prices_for_tests();
        fuzzwork.on("GET", "/aggregates/", [](const FakeRequest& req) {
            if (req.query.find("station=60003760") == std::string::npos) return FakeReply::json(503, "{}");
            boost::json::object out;
            const std::pair<const char*, double> prices[] = {{"587", 5.1e5}, {"9899", 1.2e6}, {"9941", 9.8e5}};
            for (const auto& [type, price] : prices)
                out[type] = boost::json::object{{"sell", {{"min", price}, {"orderCount", 12}}},
                                                {"buy", {{"max", price * 0.9}, {"orderCount", 8}}}};
            return FakeReply::json(200, boost::json::serialize(out));
        });
        esi.reply("GET", "/markets/prices", FakeReply::json(200, "[]"));
        boost::json::array items;
        const std::tuple<int64_t, int64_t, int64_t> held[] = {
            {587, kJitaStation, 3}, {9899, kJitaStation, 2}, {9941, kJitaStation, 1},
            {587, 60008494, 1}, {9941, 60008494, 4}, {9899, kLockedStructure, 1}};
        int64_t item = 1'000'000'000'000;
        for (const auto& [type, place, quantity] : held)
            items.push_back({{"item_id", ++item}, {"type_id", type}, {"location_id", place}, {"location_flag", "Hangar"},
                             {"location_type", place == kLockedStructure ? "item" : "station"}, {"quantity", quantity},
                             {"is_singleton", false}});
        esi.reply("GET", fmt::format("/characters/{}/assets", kBen),
                  FakeReply::json(200, boost::json::serialize(items)).with_header("X-Pages", "1"));
    }

    void TearDown() override {
        fuzzwork.stop();
        app::reset_prices_for_tests();
    }

    std::string address(const Page& p) const { return origin + p.path + "?k=" + app::session_token(); }
    std::vector<LayoutStop> stops() const {
        std::vector<LayoutStop> out;
        for (const Page& p : pages) out.push_back({p.name, address(p), p.regions});
        return out;
    }
};

TEST_F(PageLayouts, NothingIsWiderThanItsBoxOrDrawnOverOtherText) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";

    const ProjectHangars some_in_hangars = {{kProjectBuildStation, {{kProjectTritanium, 20'000}}},
                                            {kProjectAwayStation, {{kProjectPyerite, 4'000}}}};
    serve_assets_in_three_places();
    pages = {
        {"clones", "/clones", "clones", without_pictures(app::render_clones_panel()), ".panel"},
        {"character", "/character/90000002", "character",
         without_pictures(app::render_character_page(kBen, "", false)), ".kpis, .panel"},
        {"assets", "/character/90000002/assets", "character", app::render_character_page(kBen, "assets", false), ".panel"},
        {"staples", "/flips", "flips", app::render_staples_tab(), ".panel"},
        {"ideas", "/industry", "industry", ideas_tab(), ".board, .kpis"},
        {"projects", "/industry/projects", "industry", without_pictures(rifter_projects_tab(some_in_hangars)),
         ".ip-list, .ip-side"},
        {"planets", "/pi", "pi", without_pictures(planets_page()), ".pi-layout, .pi-top"},
    };
    pages.push_back({"staples suggested", "/flips/suggested", "flips", staples_suggested(), ".panel"});
    // The market item view as the dashboard serves it, shell and all, and with
    // the count of players the stored page was drawn without.
    const std::string market = with_players_online(without_pictures(golden_text("app/market/golden/market_item_page.html")));
    serve([&market](app::Router& router) {
        router.get("/market", [&market](app::Request, const app::ServerState&) -> app::Reply {
            return app::html_response(market);
        });
    });
    std::vector<LayoutStop> all = stops();
    all.push_back({"market item", origin + "/market?type_id=34", ".mb-sec, .mb-kpis, .mb-head"});
    // A project with its paste opened, as a player clicks it.
    const auto projects = std::ranges::find(pages, std::string_view("projects"), &Page::name);
    ASSERT_NE(projects, pages.end());
    all.push_back({"project paste", address(*projects), projects->regions,
                   "document.querySelector('details.ip-paste').open = true"});
    expect_clean_layouts(*browser, all);
}

// A project open: its Make / Buy choices are segments whatever the width, as the
// layout checks can't tell from the buttons' own boxes.
TEST_F(PageLayouts, MakeOrBuyIsASegment) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    pages = {{"projects", "/industry/projects", "industry", without_pictures(rifter_projects_tab({})), ".ip-list, .ip-side"}};
    serve();
    for (int width : {1920, 1400, 1300, 1250, 1100}) {
        ASSERT_TRUE(set_window_width(*browser, width));
        ASSERT_TRUE(browser->navigate(address(pages[0])));
        EXPECT_EQ(browser->evaluate(std::string(kMakeOrBuyFaults)).value_or(browser->error()), "[]") << width << " px";
    }
}

// A long-time player's Industry: twelve projects named with 57 to 72
// characters in the list, the busiest with 35 jobs open, each planned job's
// pilot select as wide as "Ilsa Varkonen-Tesserine Aldermoor Vex (1 free)";
// her blueprints with an Add to any project, and every open job of them all;
// drawn in each window where the sheet lays one of them out otherwise.
TEST_F(PageLayouts, IndustryOfALongTimePlayer) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    pages = {
        // The job table named first: a kept screenshot shows it.
        {"veteran projects", "/industry/projects", "industry", veteran::projects_tab(),
         ".ip-pipe + table, .ip-list, .ip-side"},
        {"veteran blueprints", "/industry/blueprints", "industry", veteran::blueprints_panel(), ".panel"},
        {"veteran jobs", "/industry/jobs", "industry", veteran::jobs_tab(), ".panel"},
    };
    serve();
    expect_clean_layouts(*browser, stops(), windows_of(*browser, stops()));
}

// Home full (27 items to act on, both pilots' status, every scan's best move)
// and before any pilot: besides the layout checks, the Pilots table's headings
// sit above their columns, Pilots starts on the first screen however long the
// attention list, every panel's header spans its panel, and the two kinds of
// marker keep their meaning's colour.
TEST_F(PageLayouts, HomeFullAndBeforeThePilots) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    fill_wallet_archive();
    const std::string home = without_pictures(app::render_home_page(busy_home(), std::nullopt));
    ASSERT_NE(home.find("Earnings by source"), std::string::npos) << "the archive reads";
    pages = {
        {"home", "/", "dashboard", home, ".panel, .kpis"},
        {"home new", "/home-new", "dashboard", app::render_home_page(new_player_home(), std::nullopt), ".panel"},
    };
    serve();
    expect_clean_layouts(*browser, stops());

    for (int width : layout_widths()) {
        ASSERT_TRUE(set_window_width(*browser, width));
        for (const Page& p : pages) {
            ASSERT_TRUE(browser->navigate(address(p)));
            EXPECT_EQ(browser->evaluate(std::string(kPilotsColumns)).value_or(browser->error()), "[]")
                << p.name << " at " << width << " px";
            EXPECT_EQ(browser->evaluate(std::string(kHeadersAcrossTheirPanel)).value_or(browser->error()), "[]")
                << p.name << " at " << width << " px";
        }
        ASSERT_TRUE(browser->navigate(address(pages[0])));
        const auto pilots_top = browser->evaluate(std::string(kPilotsTop));
        ASSERT_TRUE(pilots_top) << browser->error();
        const double top = std::stod(*pilots_top);
        EXPECT_TRUE(top >= 0 && top < 1000) << "Pilots starts on the first screen at " << width << " px, not at " << top;
        const auto heights = browser->evaluate(std::string(kAttentionHeight));
        ASSERT_TRUE(heights) << browser->error();
        const boost::json::object h = boost::json::parse(*heights).as_object();
        EXPECT_TRUE(h.at("inside").as_bool()) << "27 items scroll inside their panel at " << width << " px";
        EXPECT_LE(h.at("panel").to_number<double>(), 1.25 * h.at("earnings").to_number<double>())
            << "Needs attention about as tall as Earnings by source at " << width << " px: " << *heights;
        const auto markers = browser->evaluate(std::string(kAttentionMarkers));
        ASSERT_TRUE(markers) << browser->error();
        const boost::json::object m = boost::json::parse(*markers).as_object();
        const auto colour = [&](std::string_view kind) { return m.at(kind).as_object().at("colour"); };
        EXPECT_EQ(colour("bad"), m.at("want_bad")) << *markers;
        EXPECT_EQ(colour("warn"), m.at("want_warn")) << *markers;
        EXPECT_NE(colour("bad"), colour("warn")) << *markers;
        for (std::string_view kind : {"bad", "warn"})
            EXPECT_NE(m.at(kind).as_object().at("turn"), "none") << kind << " is drawn as a diamond: " << *markers;
    }
}

// The day each column of an Earnings by source chart stands for (its place
// among the days, all of which draw a column here) when it is cut above the
// capped scale.
std::vector<int> cut_days(const std::string& html) {
    std::vector<int> out;
    const auto cols = html.find(R"(<div class="cols")");
    if (cols == std::string::npos) return out;
    int day = 0;
    for (auto at = html.find("<i class=\"stk", cols); at != std::string::npos && at < html.find("</div>", cols);
         at = html.find("<i class=\"stk", at + 1), ++day)
        if (std::string_view(html).substr(at).starts_with(R"(<i class="stk cut")")) out.push_back(day);
    return out;
}

// Home full as busy_home() draws it, for the long-time player and her four
// alts: their names in what needs attention, each pilot's status, she in a
// running client flying a faction hull and training a long skill.
app::HomeSources veteran_home() {
    app::HomeSources s = busy_home();
    const auto named = [](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"Ana Pilot", veteran::kPilot},
                                       {"Ben Pilot", veteran::kAlt}})
            for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    };
    for (app::NotifyItem& n : s.notices) n.title = named(n.title);
    if (s.industry && s.industry->best) s.industry->best->detail = named(s.industry->best->detail);
    if (s.pi.notice) s.pi.notice->detail = named(s.pi.notice->detail);
    app::PilotBrief& hers = s.briefs[veteran::kPilotId];
    hers.ship = "Caldari Navy Hookbill";
    hers.training = "Amarr Encryption Methods 5";
    // The first alt is busy_home()'s second pilot; the others build, haul and run colonies.
    const char* const trainings[] = {"Advanced Industrial Ship Construction 4",
                                     "Capital Shipboard Compression Technology 1", "Advanced Planetology 5"};
    for (size_t i = 1; i < std::size(veteran::kAlts); ++i)
        s.briefs[veteran::kAlts[i].id] = {.wallet = 2.5e8 * static_cast<double>(i), .system = "Amarr", .ship = "Orca",
                                          .training = trainings[i - 1], .solar_system_id = 30002187,
                                          .queue_minutes_left = 600.0 * static_cast<double>(i)};
    s.clients = {std::string(veteran::kPilot)};
    return s;
}

// Home and Finances as a long-time player sees them: her 37-character name
// and her four alts' in the Pilots table and what needs attention, 6,000
// journal rows over 90 days, and in each range of Earnings by source two days
// cut above the capped scale, side by side at its left end (30 days, on Home
// and on Finances), at both ends (7 days) and side by side among 90 narrow
// columns; drawn in each window where the sheet lays one of them out otherwise.
TEST_F(PageLayouts, HomeAndFinancesOfALongTimePlayer) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    veteran::save_pilots();
    veteran::fill_veteran_wallet();
    const app::HomeSources home = veteran_home();
    pages = {
        {"home veteran", "/", "dashboard", without_pictures(app::render_home_page(home, std::nullopt)), ".panel, .kpis"},
        {"home veteran 7 days", "/home-7", "dashboard", without_pictures(app::render_home_page(home, "7")),
         ".panel, .kpis"},
        {"home veteran 90 days", "/home-90", "dashboard", without_pictures(app::render_home_page(home, "90")),
         ".panel, .kpis"},
        {"finances veteran", "/finances", "finances", app::render_finances_screen(), ".panel, .kpis"},
    };
    ASSERT_NE(pages[0].content.find(veteran::kPilot), std::string::npos) << "her name in the Pilots table";
    const std::pair<std::string_view, std::vector<int>> cut[] = {
        {"home veteran", {0, 1}}, {"home veteran 7 days", {0, 6}}, {"home veteran 90 days", {60, 61}},
        {"finances veteran", {0, 1}}};
    for (const auto& [name, days] : cut) {
        const auto page = std::ranges::find(pages, name, &Page::name);
        ASSERT_NE(page, pages.end()) << name;
        EXPECT_EQ(cut_days(page->content), days) << name << ": the columns drawn cut above the scale";
    }
    serve();
    expect_clean_layouts(*browser, stops(), windows_of(*browser, stops()));
}

// The other screens of the Command and Settings sections with both pilots
// logged in: finances over a month of archive, alts, EVE access, mail (the
// list, a mail being written, the clean-up's rules and matches, and a mail
// open in the reader), two running clients on Client previews, and window
// layouts.
TEST_F(PageLayouts, CommandAndSettingsScreens) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    fill_wallet_archive();
    const std::vector<platform::game_clients::GameClient> clients = {{.pilot = "Ana Pilot", .window = 1, .process_id = 11},
                                                                     {.pilot = "Ben Pilot", .window = 2, .process_id = 12}};
    const auto status = [](std::string_view pilot) {
        return pilot == "Ana Pilot" ? app::PreviewStatus{0.9, "Jita", "Drake", ""}
                                    : app::PreviewStatus{1.0, "Amarr", "Crane", "queue paused"};
    };
    pages = {
        {"finances", "/finances", "finances", app::render_finances_screen(), ".panel, .kpis"},
        {"alts", "/alts", "alts", without_pictures(app::render_alts_panel()), ".panel"},
        {"access", "/access", "access", without_pictures(app::render_access_page("")), ".panel"},
        {"mail no permission", "/mail", "mail", app::render_mail_page({}), ".panel"},
        {"previews", "/previews", "previews", app::render_previews_panel_for("", clients, status), ".panel"},
        {"layouts", "/layouts", "layouts", app::render_window_layouts(), ".panel"},
    };
    fill_mailboxes(core::esi_now());   // the clock the mail list ages its mail by
    pages.push_back({"mail", "/mail/inbox", "mail", app::render_mail_page({}), ".mail, .mail-bar"});
    // A mail being written, and the clean-up's rules over the older mail both have.
    pages.push_back({"mail compose", "/mail/compose", "mail", app::render_mail_page({{"tab", "compose"}}),
                     ".mail-compose, .mail-bar"});
    pages.push_back({"mail clean up", "/mail/clean", "mail", app::render_mail_page({{"tab", "clean"}}),
                     ".mail-clean, .mail-bar"});
    // Ana's newest mail open in the reader.
    pages.push_back(opened_mail_page("mail read"));
    serve();
    expect_clean_layouts(*browser, stops());

    for (int width : layout_widths()) {
        ASSERT_TRUE(set_window_width(*browser, width));
        ASSERT_TRUE(browser->navigate(address(pages.front())));
        EXPECT_EQ(browser->evaluate(std::string(kHeadersAcrossTheirPanel)).value_or(browser->error()), "[]")
            << "the finances' panels at " << width << " px";
        ASSERT_TRUE(browser->navigate(address(pages.back())));
        EXPECT_EQ(browser->evaluate(std::string(kReaderActions)).value_or(browser->error()), "[]")
            << "the reader's actions at " << width << " px";
        EXPECT_EQ(browser->evaluate(std::string(kReaderLinedUp)).value_or(browser->error()), "[]")
            << "the reader's lines at " << width << " px";
        // Every table's first column under its panel's heading, EVE access's
        // two inside a padded body too: [tables, those off].
        for (const auto& [name, want] : {std::pair{"finances", "[4,[]]"}, {"access", "[2,[]]"}, {"layouts", "[1,[]]"}}) {
            const auto page = std::ranges::find(pages, std::string_view(name), &Page::name);
            ASSERT_NE(page, pages.end()) << name;
            ASSERT_TRUE(browser->navigate(address(*page)));
            EXPECT_EQ(browser->evaluate(std::string(kTablesUnderTheHeading)).value_or(browser->error()), want)
                << name << "'s tables at " << width << " px";
        }
    }
    end_mail();
}

// The inbox of a pilot who sorts her mail into 14 labels and 4 mailing lists,
// with more mail than the list shows: besides the layout checks, every folder
// in its column and every control of the bulk bar can be reached, in a
// laptop's window too. Then the same with a mail open in the reader, and with
// her last folder opened.
TEST_F(PageLayouts, MailSortedIntoLabelsAndLists) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    fill_labelled_mailbox(core::esi_now());
    pages = {{"mail labels", "/mail/inbox", "mail", app::render_mail_page({}), ".mail, .mail-bar"}};
    pages.push_back(opened_mail_page("mail labels read"));
    // Her last folder opened, the lowest in its column: it shows as chosen in a laptop's window too.
    pages.push_back({"mail last folder", "/mail/last", "mail", app::render_mail_page({{"folder", "list:145000004"}}),
                     ".mail, .mail-bar"});
    ASSERT_NE(pages.back().content.find("class=\"on\" href=\"/mail?folder=list%3A145000004\""), std::string::npos);
    ASSERT_NE(pages.front().content.find("Label 14"), std::string::npos);
    ASSERT_NE(pages.front().content.find("Industry Circle"), std::string::npos);
    ASSERT_NE(pages.front().content.find("Load older mail"), std::string::npos);
    serve();
    expect_clean_layouts(*browser, stops());
    expect_deletes_stay_under_the_pointer(*browser, address(pages[1]), pages[1].name, 2);
    end_mail();
}

// Her two pilots' mailboxes as veteran_mail fills them (hundreds of mails, 14
// labels of her own, 4 mailing lists, names at the game's longest, her older
// mail not loaded): the inbox, its last mailing list chosen, her newest mail
// open (a corporation mail both pilots have), a reply to all of it being
// written, the clean-up once her older mail is in, and her mail open with both
// its deletes pressed, asking again. Besides the layout checks (which read
// every folder's count on one line, "1 / 1" beside "Label 00 trading notes"
// too), each confirming delete (the bulk bar's, the reader's, the clean-up's)
// pressed asks again from under the pointer. Her screens are drawn in each
// window where the sheet lays one of them out otherwise (PageWindows).
TEST_F(PageLayouts, MailOfALongTimePlayer) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    const double now = core::esi_now();
    veteran::fill_veteran_mailboxes(now);
    const std::string hers = fmt::format("{}:{}", veteran::kPilotId, veteran::kOpenedMail);
    const std::string both = fmt::format("{},{}:{}", hers, veteran::kSecondPilotId, veteran::kOpenedMail);
    for (int64_t pilot : {veteran::kPilotId, veteran::kSecondPilotId}) {
        const std::string opened = fmt::format("/characters/{}/mail/{}", pilot, veteran::kOpenedMail);
        esi.reply("GET", opened, FakeReply::json(200, veteran::veteran_opened_mail_json(now)));
        esi.reply("PUT", opened, FakeReply::text(204, ""));
    }
    pages = {
        {"veteran mail", "/mail/inbox", "mail", app::render_mail_page({}), ".mail, .mail-bar"},
        {"veteran mail last list", "/mail/list", "mail",
         app::render_mail_page({{"folder", fmt::format("list:{}", veteran::kLastListId)}}), ".mail, .mail-bar"},
        {"veteran mail read", "/mail/read", "mail", app::render_mail_page({{"open", both}}), ".mail, .mail-bar"},
        {"veteran mail reply all", "/mail/compose", "mail",
         app::render_mail_page({{"tab", "compose"}, {"reply", hers}, {"all", "1"}}), ".mail-compose, .mail-bar"},
    };
    veteran::load_veteran_older_mail();
    pages.push_back({"veteran mail clean up", "/mail/clean", "mail", app::render_mail_page({{"tab", "clean"}}),
                     ".mail-clean, .mail-bar"});
    for (std::string_view shown : {veteran::kOneUnreadLabel, veteran::kLastList, veteran::kPilot,
                                   std::string_view("Load older mail")})
        ASSERT_NE(pages.front().content.find(shown), std::string::npos) << shown;
    ASSERT_NE(pages[2].content.find("in 2 pilots"), std::string::npos) << "the reader opened her newest mail";
    ASSERT_NE(pages[3].content.find(veteran::kCorporation), std::string::npos) << "the reply goes to her corporation";
    ASSERT_NE(pages[4].content.find("mails match"), std::string::npos);
    serve();
    // And her mail open with both its deletes pressed once, each asking again.
    std::vector<LayoutStop> all = stops();
    all.push_back({"veteran mail deletes pressed", address(pages[2]), pages[2].regions,
                   "document.querySelector('.mail-list input[name=m]').click();"
                   " document.querySelectorAll('.mail button[value=delete]').forEach(function (b) { b.click(); })"});
    const std::vector<WindowSize> windows = windows_of(*browser, all);
    expect_clean_layouts(*browser, all, windows);
    expect_deletes_stay_under_the_pointer(*browser, address(pages[2]), pages[2].name, 2, windows);
    expect_deletes_stay_under_the_pointer(*browser, address(pages[4]), pages[4].name, 1, windows);
    end_mail();
}

// A project's side panel beside the project, at the panel's narrowest: its
// scrolling part holds its content within its width, as a swipe over it
// would cut the first letters of its names, and its header keeps the title
// and the list's three choices on one row, level with the header of the list
// of projects. As a JSON array of texts.
constexpr std::string_view kSidePanelFaults = R"JS((function () {
  var out = [], side = document.querySelector('.ip-side');
  if (!side) return ['no side panel'];
  var body = side.querySelector(':scope > .scroll.body');
  if (body.scrollWidth > body.clientWidth + 1) out.push('content ' + body.scrollWidth + ' in ' + body.clientWidth);
  var head = side.querySelector(':scope > header'), title = head.querySelector('h2').getBoundingClientRect();
  var choices = head.querySelector('.ip-show').getBoundingClientRect();
  if (choices.top >= title.bottom - 1) out.push('the choices under the title');
  var h = head.getBoundingClientRect(), list = document.querySelector('.ip > :first-child > header');
  var l = list && list.getBoundingClientRect();
  if (!l || Math.abs(l.top - h.top) > 1 || Math.abs(l.height - h.height) > 1)
    out.push('header at ' + Math.round(h.top) + ' px, ' + Math.round(h.height) + ' high; the list\'s at ' +
             (l ? Math.round(l.top) + ' px, ' + Math.round(l.height) + ' high' : 'none'));
  return out;
})())JS";

// The long-time player's projects at every window: the busiest (35 jobs), one
// whose materials' amounts are the widest, and one with no jobs yet, whose
// job table's one line starts under its heading.
TEST_F(PageLayouts, AProjectsSidePanelFitsAndAnEmptyJobTableLinesUp) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    domain::Book book = veteran::industry_book();
    book.projects.back().jobs.clear();
    pages = {
        {"veteran busiest project", "/industry/projects", "industry", veteran::projects_tab(), ".ip-side"},
        {"veteran widest amounts", "/industry/projects-4", "industry", veteran::projects_tab(4), ".ip-side"},
        {"veteran project without jobs", "/industry/projects-empty", "industry",
         veteran::projects_tab(book, book.projects.back().id), ".ip-pipe + table, .ip-side"},
    };
    ASSERT_NE(pages[2].content.find("No jobs yet."), std::string::npos);
    serve();
    for (const WindowSize window : layout_windows()) {
        ASSERT_TRUE(set_window_size(*browser, window)) << browser->error();
        const std::string named = fmt::format("{}x{}", window.width, window.height);
        for (const Page& p : pages) {
            ASSERT_TRUE(browser->navigate(address(p))) << p.name << ": " << browser->error();
            EXPECT_EQ(near_fit_faults(*browser).value_or(browser->error()), "[]") << p.name << " at " << named;
            // Beside the project only: below 1351 px the panel goes under it, across the content.
            if (window.width > 1350) {
                EXPECT_EQ(browser->evaluate(std::string(kSidePanelFaults)).value_or(browser->error()), "[]")
                    << p.name << " at " << named;
            }
        }
    }
    expect_clean_layouts(*browser, {stops().back()});
}

}  // namespace
}  // namespace vantrel::test

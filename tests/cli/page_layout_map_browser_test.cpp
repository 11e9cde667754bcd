// The layouts of the Map section's screens (chain map with its scans, Routes,
// Gank watch with the Local watch, Agents), the planets page and the Overview
// page in a real browser: headless Chromium at every width layout_check draws
// over the real shell and style sheet around each screen's real rendering,
// filled as a player with two pilots sees it. Each is checked for what
// layout_check finds (nothing wider than its box, no text over text or on a
// border) and for what a box check can't see: table cells under their
// headings, panel headings 16 px in, captions, labels and rows starting where
// the heading does, a list one entry a line, the bookmark names in view, and
// each confirm button pressed asking again from under the pointer. Skips
// when Debian's chromium is not installed.
#include "app/character/agent_finder.hpp"
#include "app/character/character_summary.hpp"
#include "app/game_settings/overview_page.hpp"
#include "app/gankwatch/gank_watch_page.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/localwatch/gank_watch_screen.hpp"
#include "app/localwatch/watch_config.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "app/localwatch/watch_state.hpp"
#include "app/pagekit/format.hpp"
#include "app/places/places_screen.hpp"
#include "app/planetary/pi_factory_sections.hpp"
#include "app/planetary/pi_money.hpp"
#include "app/records/form_actions.hpp"
#include "app/records/settings_records.hpp"
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/server/server.hpp"
#include "app/wormhole/chain_page.hpp"
#include "app/wormhole/dscan_store.hpp"
#include "app/wormhole/evescout.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/scanner_results.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/scan/dscan_text.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/game_settings_home.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/places_world.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <ranges>
#include <regex>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

constexpr int64_t kAna = 90000001, kBen = 90000002;

// The browser resolves no name but the loopback's: pictures from the image server stay out.
std::string without_pictures(const std::string& html) { return std::regex_replace(html, std::regex("<img [^>]*>"), ""); }

// [cells checked, the headings whose cells sit off them] for the tables the selector finds.
constexpr std::string_view kUnderHeadings = R"JS((function (sel) {
  var n = 0, out = [];
  document.querySelectorAll(sel).forEach(function (t) {
    var heads = Array.from(t.tHead.rows[0].cells);
    Array.from(t.tBodies).forEach(function (b) {
      Array.from(b.rows).forEach(function (r) {
        Array.from(r.cells).forEach(function (c, i) {
          if (!heads[i] || c.colSpan > 1) return;
          ++n;
          var h = heads[i].getBoundingClientRect(), d = c.getBoundingClientRect();
          var off = Math.max(Math.abs(h.left - d.left), Math.abs(h.right - d.right));
          if (off > 1) out.push((heads[i].textContent.trim() || 'column ' + (i + 1)) + ' ' + Math.round(off) + ' px off');
        });
      });
    });
  });
  return [n, Array.from(new Set(out))];
}))JS";

// [elements found, those whose text starts elsewhere than the text of their panel's header].
constexpr std::string_view kLinedUp = R"JS((function (sel) {
  function start(e) {
    var w = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var t = w.nextNode(); t; t = w.nextNode()) {
      var i = t.textContent.search(/\S/);
      if (i < 0) continue;
      var r = document.createRange(); r.setStart(t, i); r.setEnd(t, i + 1);
      var b = r.getClientRects();
      if (b.length) return b[0].left;
    }
    return NaN;
  }
  var found = document.querySelectorAll(sel), out = [];
  found.forEach(function (e) {
    var panel = e.closest('.panel'), h = panel && panel.querySelector(':scope > header h2');
    var off = h ? start(e) - start(h) : NaN;
    if (!(Math.abs(off) <= 1)) out.push(e.textContent.trim().slice(0, 24) + ' ' + Math.round(off) + ' px off');
  });
  return [found.length, out];
}))JS";

// [panels found, those whose header's text starts elsewhere than 16 px inside their border].
constexpr std::string_view kHeaderInset = R"JS((function (sel) {
  var found = document.querySelectorAll(sel), out = [];
  found.forEach(function (p) {
    var h = p.querySelector(':scope > header h2');
    var off = h ? h.getBoundingClientRect().left - p.getBoundingClientRect().left - p.clientLeft : NaN;
    if (!(Math.abs(off - 16) <= 1)) out.push((h ? h.textContent.trim().slice(0, 24) : 'no heading') + ' ' + Math.round(off) + ' px in');
  });
  return [found.length, out];
}))JS";

// [entries of the first list found, entries drawn beside the one before rather than under it].
constexpr std::string_view kOneALine = R"JS((function (sel) {
  var lists = document.querySelectorAll(sel), out = [];
  lists.forEach(function (l) {
    var items = Array.from(l.children);
    for (var i = 1; i < items.length; ++i)
      if (items[i].getBoundingClientRect().top < items[i - 1].getBoundingClientRect().bottom - 1)
        out.push(items[i].textContent.trim().slice(0, 24));
  });
  return [lists.length ? lists[0].children.length : 0, out];
}))JS";

// The texts under the selector that come nearer than 16 px to their panel's side edges.
constexpr std::string_view kInsideThePanel = R"JS((function (sel) {
  var out = [];
  document.querySelectorAll(sel).forEach(function (e) {
    var p = e.closest('.panel').getBoundingClientRect();
    var w = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var t = w.nextNode(); t; t = w.nextNode()) {
      if (!t.textContent.trim()) continue;
      var r = document.createRange(); r.selectNodeContents(t);
      Array.from(r.getClientRects()).forEach(function (b) {
        if (b.width > 0 && (b.left < p.left + 15 || b.right > p.right - 15)) out.push(t.textContent.trim().slice(0, 24));
      });
    }
  });
  return Array.from(new Set(out));
}))JS";

// [copy buttons found, the copied texts whose button lies outside its scroll box's view].
constexpr std::string_view kCopyInView = R"JS((function (sel) {
  var found = document.querySelectorAll(sel), out = [];
  found.forEach(function (b) {
    var s = b.closest('.scroll'), v = s.getBoundingClientRect(), r = b.getBoundingClientRect();
    if (r.left < v.left || r.right > v.left + s.clientWidth) out.push(b.getAttribute('data-copy'));
  });
  return [found.length, out];
}))JS";

// [tables found, the columns of a later table whose text or first button starts
// elsewhere than the same column of the first table]: tables one under another
// in a panel, as one list.
constexpr std::string_view kColumnsAcrossTables = R"JS((function (sel) {
  var tables = Array.from(document.querySelectorAll(sel)), out = [];
  function starts(t) {
    return Array.from(t.rows[0].cells).map(function (c) {
      var b = c.querySelector('button, .btn');
      return b ? b.getBoundingClientRect().left : c.getBoundingClientRect().left + parseFloat(getComputedStyle(c).paddingLeft);
    });
  }
  var first = tables.length ? starts(tables[0]) : [];
  tables.slice(1).forEach(function (t) {
    var at = starts(t), label = t.previousElementSibling ? t.previousElementSibling.textContent.trim() : 'a table';
    first.forEach(function (x, i) {
      if (i < at.length && Math.abs(at[i] - x) > 1) out.push(label + ' column ' + (i + 1) + ' ' + Math.round(at[i] - x) + ' px off');
    });
  });
  return [tables.length, out];
}))JS";

std::string call(std::string_view function, std::string_view selector) {
    return fmt::format("{}({})", function, boost::json::serialize(boost::json::value(std::string(selector))));
}

// What a player sees that a box check can't: an expression over the drawn page
// and what it gives when the page is right.
struct Look {
    std::string what, expression, want;
};

struct Screen {
    std::string name, key, path, content;
    std::string regions;   // the parts whose texts must neither overlap nor run together
    std::vector<Look> looks;
};

// Serves the screen in the shell, and at every width expects no layout fault and every look as wanted.
void expect_screen_reads_right(const fs::path& profile, const Screen& screen) {
    auto chromium = find_chromium();
    ASSERT_TRUE(chromium);
    ShellContentPage page(screen.content, screen.key, screen.path);
    ASSERT_EQ(page.failure(), "");
    HeadlessBrowser browser(*chromium, profile);
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    const std::string url = page.origin() + screen.path + "?k=" + app::session_token();
    expect_clean_layouts(browser, {{screen.name, url, screen.regions}});
    // Each button that asks again (Remove this chain?), pressed in every window,
    // asks from under the pointer that pressed it.
    if (screen.content.find("data-confirm") != std::string::npos)
        for (WindowSize window : layout_windows()) {
            ASSERT_TRUE(set_window_size(browser, window)) << browser.error();
            ASSERT_TRUE(browser.navigate(url)) << browser.error();
            EXPECT_EQ(pressed_button_faults(browser, kConfirmingButtons).value_or(browser.error()), "[]")
                << screen.name << ": its confirm buttons pressed at " << window.width << "x" << window.height;
        }
    if (screen.looks.empty()) return;
    for (int width : layout_widths()) {
        ASSERT_TRUE(set_window_width(browser, width)) << browser.error();
        ASSERT_TRUE(browser.navigate(url)) << browser.error();
        (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
        for (const Look& look : screen.looks)
            EXPECT_EQ(browser.evaluate(look.expression).value_or("no answer: " + browser.error()), look.want)
                << screen.name << ": " << look.what << " at " << width << " px";
    }
}

#define SKIP_WITHOUT_CHROMIUM() \
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)"

// ---- Chain map ----

constexpr int64_t kPerimeter = 30000144, kJita = 30000142, kAmarr = 30002187;
constexpr int64_t kHere = 31000356, kDeep = 31000881, kFar = 31000882;
constexpr int64_t kRifter = 587;

// A chain from Perimeter into a C2 with two holes on, Ana in her Rifter in the
// C2 and Ben further in, and five signatures in the C2: the hole out (coded and
// tied), an untied hole, a gas site, a relic site the last full paste left out
// and one not scanned yet. Ana's Probe Scanner is read and found three
// anomalies, three d-scans are saved (one with ships on grid and a warp
// disruptor, one read off her screen), zKillboard knows four groups there and
// EVE-Scout has Thera in Jita, where the player builds, and Turnur in Amarr.
std::string chain_map_page(HttpFake& esi, TempHome& home, HttpFake& services) {
    const std::string scan_types =
        "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, market) "
        "VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', 1, 1, 1), (17715, 'Gila', 358, 'Heavy Assault Cruiser', 6, "
        "'Ship', 1, 1, 1), (29990, 'Loki', 963, 'Strategic Cruiser', 6, 'Ship', 1, 1, 1), (35832, 'Astrahus', 1657, "
        "'Citadel', 65, 'Structure', 1, 1, 1), (2444, 'Hobgoblin I', 100, 'Combat Drone', 18, 'Drone', 1, 1, 1), "
        "(12198, 'Mobile Small Warp Disruptor I', 361, 'Mobile Warp Disruptor', 22, 'Deployable', 1, 1, 1);"
        "INSERT INTO space_types VALUES (14, 'Moon', 'Moon', 'Celestial');"
        "INSERT INTO npc_stations VALUES (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1);";
    write_installed_universe(MapFixture()
                                 .high_sec(kPerimeter, "Perimeter")
                                 .high_sec(kJita, "Jita")
                                 .high_sec(kAmarr, "Amarr")
                                 .gate(kPerimeter, kJita)
                                 .gate(kJita, kAmarr)
                                 .wormhole(kHere, 2, "J125227")
                                 .wormhole(kDeep, 3, "J114342")
                                 .wormhole(kFar, 5, "J114343")
                                 .wh_type({"B274", 30583, 7, 1440, 2e9, 3e8})
                                 .sql() +
                             scan_types);
    // The star map stays loaded for the process: one an earlier test left has
    // none of these systems, so the chain would show no route to a hub.
    app::reset_universe_map_for_tests();
    const double now = static_cast<double>(std::time(nullptr));
    auto db = core::open_db(core::db_path());
    EXPECT_TRUE(db) << db.error().text;
    if (!db) return {};
    const auto run = [&](const std::string& sql) { EXPECT_TRUE(db->exec(sql)) << sql; };
    run(fmt::format("INSERT INTO wh_links (a, b, kind, first_seen, last_seen, code, sig_b) VALUES "
                    "({0}, {1}, 'wormhole', {3}, {3}, 'B274', 'ABC-123'), ({1}, {2}, 'wormhole', {3}, {3}, '', '')",
                    kPerimeter, kHere, kDeep, now - 3600));
    run(fmt::format("INSERT INTO wh_links (a, b, kind, first_seen, last_seen) VALUES ({}, {}, 'wormhole', {}, {})",
                    kHere, kFar, now - 600, now - 600));
    run(fmt::format(
        "INSERT INTO signatures (system_id, sig_id, grp, name, signal, code, first_seen, pasted_at) VALUES "
        "({0}, 'ABC-123', 'Wormhole', 'Unstable Wormhole', 100, 'B274', {1}, {2}),"
        "({0}, 'DEF-456', 'Wormhole', 'Unstable Wormhole', 100, '', {1}, {2}),"
        "({0}, 'GHI-789', 'Gas Site', 'Barren Perimeter Reservoir', 100, '', {1}, {2}),"
        "({0}, 'JKL-012', 'Relic Site', 'Forgotten Perimeter Coronation Platform', 100, '', {1}, {1}),"
        "({0}, 'MNO-345', '', '', 18.5, '', {1}, {2})",
        kHere, now - 1800, now - 120));

    save_pilots({pilot_record(kAna, "Ana Pilot", "Main"), pilot_record(kBen, "Ben Pilot", "Alts")});
    esi.reply("GET", fmt::format("/universe/types/{}", kRifter),
              FakeReply::json(200, R"({"type_id":587,"name":"Rifter","mass":1067000})"));
    app::reset_live_state_for_tests();
    {
        app::LiveStateGuard live;
        app::LiveState& state = live.create({});
        state.pilots[kAna] = {"Ana Pilot", "", app::PilotLocation{now - 10, kHere, kRifter, false}, true};
        state.pilots[kBen] = {"Ben Pilot", "", app::PilotLocation{now - 10, kDeep, 670, false}, true};
    }
    app::reset_scan_watch_snapshot_for_tests();
    app::scan_watch_publish(kAna, {"Ana Pilot", "", kHere, now - 30, 5, true});
    put_raw_setting(app::kScannerSitesKey,
                    fmt::format(R"({{"{}": {{"at": {}, "sites": [)"
                                R"({{"id": "XYZ-900", "group": "Combat Site", "name": "Perimeter Ambush Point",)"
                                R"( "signal": 100}}, {{"id": "QRS-311", "group": "Combat Site",)"
                                R"( "name": "Sleeper Data Sanctuary", "signal": 100}}, {{"id": "TUV-422",)"
                                R"( "group": "Ore Site", "name": "Average Frontier Deposit", "signal": 100}}]}}}})",
                                kHere, now - 89));
    // Read off Ana's screen: her own Rifter left out, the list going on below the window.
    namespace scan = domain::scan;
    const scan::DscanReading screen{
        {{{}, 2500, "", "Rifter"}, {{}, 40000, "", "Gila"}, {{}, 100, "", "Moon"}}, 3, true, false};
    const std::vector<std::string> own{"Rifter"};
    const std::string from_screen = scan::screen_scan_text(screen, "Ana Pilot", own);
    const std::pair<double, std::string_view> scans[] = {
        {now - 2 * 3600, "Moon 1\tMoon\t1 AU\nx\tAstrahus\t3 AU"},
        {now - 20 * 60,
         "Bob\tRifter\t5,000 km\nDee\tGila\t9 km\nEve\tLoki\t12,000 km\nx\tHobgoblin I\t10 km\n"
         "x\tMobile Small Warp Disruptor I\t20 km\nx\tAstrahus\t3 AU\nx\tDrifter Battleship Wreck\t9 km"},
        {now - 90, from_screen},
    };
    for (const auto& [at, text] : scans) EXPECT_TRUE(app::dscan_insert(*db, kHere, text, at));
    esi.on("POST", "/universe/names", [](const FakeRequest&) {
        return FakeReply::json(200, R"([{"id":99000001,"name":"Hole Dwellers of the Deep Unknown",)"
                                    R"("category":"alliance"},)"
                                    R"({"id":99000002,"name":"Sleeper Exploration Syndicate","category":"alliance"},)"
                                    R"({"id":98000001,"name":"Tourists & Co","category":"corporation"},)"
                                    R"({"id":98000002,"name":"Perimeter Hauling Concern","category":"corporation"}])");
    });
    const auto kill_at = [&](double hours_ago) { return app::format_utc_datetime(now - hours_ago * 3600); };
    services.reply(
        "GET", fmt::format("/zkb/api/systemID/{}/", kHere),
        FakeReply::json(200, fmt::format(R"([{{"killmail_time": "{}", "attackers": [{{"alliance_id": 99000001}}],)"
                                         R"( "victim": {{"corporation_id": 98000001, "ship_type_id": 587}}}},)"
                                         R"({{"killmail_time": "{}", "attackers": [{{"alliance_id": 99000002}}],)"
                                         R"( "victim": {{"alliance_id": 99000001, "ship_type_id": 35832}}}},)"
                                         R"({{"killmail_time": "{}", "attackers": [{{"corporation_id": 98000002}}],)"
                                         R"( "victim": {{"corporation_id": 98000001, "ship_type_id": 587}}}}])",
                                         kill_at(3), kill_at(30), kill_at(100))));
    put_raw_setting("industry", R"({"home": 60003760})");   // builds in Jita
    services.reply(
        "GET", std::string(app::kEveScoutSignaturesPath),
        FakeReply::json(
            200, fmt::format(R"([{{"signature_type": "wormhole", "in_system_id": {}, "in_system_name": "Jita",)"
                             R"( "in_region_name": "The Forge", "in_system_class": "hs", "in_signature": "KLM-404",)"
                             R"( "out_system_name": "Thera", "out_signature": "XYZ-123", "max_ship_size": "large",)"
                             R"( "remaining_hours": 14}},)"
                             R"({{"signature_type": "wormhole", "in_system_id": {}, "in_system_name": "Amarr",)"
                             R"( "in_region_name": "Domain", "in_system_class": "hs", "in_signature": "NOP-505",)"
                             R"( "out_system_name": "Turnur", "out_signature": "QRS-678", "max_ship_size": "xlarge",)"
                             R"( "remaining_hours": 3}}])",
                             kJita, kAmarr)));
    home.set_env(std::string(app::kEveScoutBaseVar), services.base_url());
    home.set_env("VANTREL_ZKILL_BASE", services.base_url() + "/zkb");
    // What an earlier test's services answered, or failed to, is not this one's.
    app::reset_evescout_for_tests();
    app::reset_zkill_backoff_for_tests();
    std::string out;
    app::render_wormhole_chain(out, kHere);
    return out;
}

TEST(MapSectionLayouts, TheChainMapsSignaturesAndRoutesFitTheirPanelAndLineUp) {
    SKIP_WITHOUT_CHROMIUM();
    HttpFake esi, services;
    EsiTempHome env{esi.base_url()};
    serve_universe(esi);
    Screen map{"chain map", "map", "/map", chain_map_page(esi, env.home(), services), ".chain-page", {}};
    map.looks = {
        {"the route cells under VIA, HOLES and GATES", call(kUnderHeadings, "table.routes"), "[10,[]]"},
        {"the cells of the signatures, anomalies and groups under their headings",
         call(kUnderHeadings, ".chain-page table:not(.routes)"), "[59,[]]"},
        {"every bookmark's Copy in view", call(kCopyInView, ".chain-page td [data-copy]"), "[5,[]]"},
        {"the panel's captions start with its rows", call(kLinedUp, ".chain-page .scroll > h3"), "[1,[]]"},
        {"the scans', groups' and Thera's texts and rows start with their panel's heading",
         call(kLinedUp, ".chain-page .scroll.body > p, .chain-page .scroll.body td:first-child, "
                        ".chain-page + .panel > .scroll.body > :is(h3, p), .chain-page + .panel td:first-child"),
         "[16,[]]"},
    };
    expect_screen_reads_right(env.home().root() / "chromium-profile", map);
    // Perimeter chosen: the chain's k-space end, with nothing scanned there.
    std::string kspace;
    app::render_wormhole_chain(kspace, kPerimeter);
    expect_screen_reads_right(env.home().root() / "chromium-profile",
                              {"chain map k-space", "map", "/map", kspace, ".chain-page",
                               {{"the D-scan's texts start with its heading",
                                 call(kLinedUp, ".chain-page .scroll.body > p"), "[5,[]]"}}});
    app::reset_scan_watch_snapshot_for_tests();
    app::reset_live_state_for_tests();
    app::reset_universe_map_for_tests();
}

// ---- Routes ----

TEST(MapSectionLayouts, RoutesLineFlyAsAndTheGroupLabelsUpWithTheRows) {
    SKIP_WITHOUT_CHROMIUM();
    HttpFake esi;
    EsiTempHome env{esi.base_url()};
    serve_universe(esi);
    serve_pilot(esi, full_pilot(kAna, static_cast<double>(std::time(nullptr))));
    serve_pilot(esi, full_pilot(kBen, static_cast<double>(std::time(nullptr))));
    core::Character ana = pilot_record(kAna, "Ana Pilot", "Main");
    ana.main = true;
    save_pilots({ana, pilot_record(kBen, "Ben Pilot", "Alts")});
    write_places_universe();
    auto conn = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(conn && conn->exec("INSERT INTO npc_stations VALUES"
                                   " (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1)"));
    put_raw_setting(app::kBookmarksKey,
                    fmt::format(R"([{{"name":"Perimeter gate to Jita","location_id":{0},"system_id":{0},)"
                                R"("group":"My bookmarks","character":""}}])",
                                kPlacesPerimeter));
    record_ganks(kPlacesJita, 1, 1);
    app::reset_live_state_for_tests();
    {
        app::LiveStateGuard live;
        app::PilotLive& p = live.create({}).pilots[kAna];
        p.online = true;
        p.location = app::PilotLocation{static_cast<double>(std::time(nullptr)), kPlacesPerimeter, 0, false};
    }
    const Screen routes{
        "routes", "routes", "/routes", app::render_places_screen(), ".panel",
        {{"Fly as and the group labels start with the rows",
          call(kLinedUp, "form[action='/routes/fly-as'], .panel > .scroll > h3, .panel > .scroll > table td:first-child"),
          "[12,[]]"},
         {"every group's heat and buttons under the first group's",
          call(kColumnsAcrossTables, ".panel > .scroll > table"), "[3,[]]"}}};
    expect_screen_reads_right(env.home().root() / "chromium-profile", routes);
    app::reset_live_state_for_tests();
}

// ---- Gank watch ----

TEST(MapSectionLayouts, TheGankWatchFitsItsPanels) {
    SKIP_WITHOUT_CHROMIUM();
    GankWorld w;
    w.add_pilot(2112000001, "Ann Watcher");
    w.add_pilot(2112000002, "Bo Scout");
    w.save_cfg(w.watching());
    w.esi.on("POST", "/universe/names", [](const FakeRequest&) {
        return FakeReply::json(200, R"([{"id":91000001,"name":"Abby Gank","category":"character"},)"
                                    R"({"id":91000002,"name":"Zed Killer","category":"character"},)"
                                    R"({"id":98200001,"name":"Red Corp","category":"corporation"},)"
                                    R"({"id":98200002,"name":"Blue Corp","category":"corporation"}])");
    });
    w.store_kill({1, w.ago(600), kL2, 1e6, {{91000001, 98200001, 0}}});
    w.store_kill({2, w.ago(7200), kHub, 25e6, {{91000002, 98200002, 0}, {91000001, 98200001, 0}}});
    w.store_kill({3, w.ago(5400), kHub, 1e6, {{91000002, 98200002, 0}}});
    const Screen gankers{"gank watch", "gankers", "/gankers", app::render_gank_watch(), ".panel, .kpis",
                         {{"every panel's heading 16 px in", call(kHeaderInset, ".panel"), "[4,[]]"}}};
    expect_screen_reads_right(w.env.home.root() / "chromium-profile", gankers);
}

// ---- Local watch ----

constexpr int64_t kNullA = 30000001, kNullB = 30000002, kHighSec = 30000003;

// Ana flies in X-7OMU with two neutrals and a red in Local, Ben watches 9-VO0Q
// as a lookout, Cy sits in Jita (so the gank watch runs too), and Local
// changed five times in the last hour, twice with an alarm.
TEST(MapSectionLayouts, TheLocalWatchItsPilotsAndItsSettingsFit) {
    SKIP_WITHOUT_CHROMIUM();
    constexpr int64_t kCy = 90000003;
    constexpr uint64_t kAnaId = kAna, kBenId = kBen;
    HttpFake esi;
    EsiTempHome env{esi.base_url()};
    serve_universe(esi);
    write_installed_universe(MapFixture()
                                 .null_sec(kNullA, "X-7OMU")
                                 .system(kNullB, 0.0, std::nullopt, "9-VO0Q")
                                 .high_sec(kHighSec, "Jita")
                                 .sql());
    app::reset_universe_map_for_tests();
    save_pilots({pilot_record(kAna, "Ana Pilot", "Main"), pilot_record(kBen, "Ben Pilot", "Alts"),
                 pilot_record(kCy, "Cy Trader", "Alts")});
    app::Config config;
    config.lookouts = {kBen};
    put_raw_setting(app::kLocalWatchKey, boost::json::serialize(app::local_watch_config_json(config)));
    const double now = app::watch_now();
    app::reset_live_state_for_tests();
    {
        app::LiveStateGuard live;
        app::LiveState& state = live.create({});
        for (const auto& [id, system] : {std::pair{kAna, kNullA}, {kBen, kNullB}, {kCy, kHighSec}})
            state.pilots[id] = {"", "", app::PilotLocation{now - 10, system, 0, false}, true};
    }
    app::reset_local_watch_for_tests();
    {
        app::LocalWatchGuard watch;
        // {total, hostile, none, grey, orange, red}
        watch->in_front = app::PilotStatus{"Ana Pilot", "X-7OMU", "", kAnaId, -0.3, {14, 3, 2, 0, 0, 1}, now - 4};
        watch->lookout_statuses[kBenId] = app::PilotStatus{"Ben Pilot", "9-VO0Q", "", kBenId, 0.0, {6, 0}, now - 2};
        const app::LocalEvent events[] = {
            {"X-7OMU", "+1 red", now - 240, 13, 14, true},
            {"X-7OMU", "+2 neutral, -1 friendly", now - 900, 12, 13, true},
            {"9-VO0Q", "-1 friendly", now - 1500, 7, 6, false},
            {"X-7OMU", "standings changed", now - 2400, 12, 12, false},
            {"9-VO0Q", "+3 friendly", now - 3000, 4, 7, false},
        };
        for (const app::LocalEvent& e : std::views::reverse(events)) app::add_local_event(*watch, e);
    }
    const Screen local{
        "local watch", "gankers", "/gankers", app::render_gank_watch_screen(), ".panel, .gw-feat, .where",
        {{"every panel's heading 16 px in", call(kHeaderInset, ".panel"), "[6,[]]"},
         {"the change log's caption and every row start with the heading",
          call(kLinedUp, "#lw-live .lw-h3, #lw-live tbody td:first-child"), "[8,[]]"},
         {"the settings one a line", call(kOneALine, ".lw-rules form, .lw-cols > div"), "[6,[]]"}}};
    expect_screen_reads_right(env.home().root() / "chromium-profile", local);
    app::reset_local_watch_for_tests();
    app::reset_live_state_for_tests();
    app::reset_universe_map_for_tests();
}

// ---- Agents ----

TEST(MapSectionLayouts, TheAgentFinderFitsItsPanel) {
    SKIP_WITHOUT_CHROMIUM();
    HttpFake esi;
    EsiTempHome env{esi.base_url()};
    serve_universe(esi);
    app::reset_summary_cache_for_tests();   // an earlier test's pilots stood elsewhere under these ids
    constexpr int64_t kAlpha = 30000001, kBravo = 30000002, kNavy = 1000035, kState = 500001;
    std::map<int64_t, std::string> names = esi_known_names();
    names[3359] = "Connections";
    names[kNavy] = "Caldari Navy";
    names[60000001] = "Alpha I - Caldari Navy Logistic Support";
    esi.on("POST", "/universe/names", [names](const FakeRequest& req) {
        boost::json::array out;
        const boost::json::value ids = boost::json::parse(req.body);
        for (const auto& v : ids.as_array()) {
            const int64_t id = v.to_number<int64_t>();
            const auto it = names.find(id);
            out.push_back(boost::json::object{{"category", "inventory_type"},
                                              {"id", id},
                                              {"name", it == names.end() ? fmt::format("Thing {}", id) : it->second}});
        }
        return FakeReply::json(200, boost::json::serialize(out));
    });
    for (int64_t id : {kAna, kBen}) {
        PilotReplies p = full_pilot(id, static_cast<double>(std::time(nullptr)));
        p.routes["/online"] = FakeReply::json(200, R"({"online":true})");
        p.routes["/location"] = FakeReply::json(200, fmt::format(R"({{"solar_system_id":{}}})", kAlpha));
        p.routes["/standings"] =
            FakeReply::json(200, fmt::format(R"([{{"from_id":{},"from_type":"npc_corp","standing":{}}}])", kNavy,
                                             id == kAna ? 5.82 : 3.1));
        serve_pilot(esi, p);
    }
    save_pilots({pilot_record(kAna, "Ana Pilot", "Main"), pilot_record(kBen, "Ben Pilot", "Alts")});
    auto conn = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec(fmt::format("INSERT INTO systems VALUES ({0}, 'Alpha', 1, 1, 0.9, NULL), "
                                       "({1}, 'Bravo', 1, 1, 0.6, NULL); INSERT INTO gates VALUES ({0}, {1}), ({1}, {0});",
                                       kAlpha, kBravo)));
    const char* agents[] = {"Zed Okkamon", "Amy Hakatain", "Bob Ishikawa-Vellanen", "Cat Ouriette"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(conn->exec(fmt::format("INSERT INTO agents VALUES ({}, '{}', 4, 'BasicAgent', 'Security', 0, {}, "
                                           "'Caldari Navy', {}, 'Caldari State', 0, {}, {})",
                                           3001 + i, agents[i], kNavy, kState, 60000001 + i % 2,
                                           i % 2 ? kBravo : kAlpha)));
    const Screen finder{"agents", "agents", "/agents", app::render_agent_finder({}), ".panel", {}};
    expect_screen_reads_right(env.home().root() / "chromium-profile", finder);
}

// ---- Planets ----

TEST(PlanetsLayout, TwoSystemsTheirLayoutsAndTheFactoriesFit) {
    SKIP_WITHOUT_CHROMIUM();
    TempHome home(TempHome::Sealing::UserKey);
    save_pilots({pilot_record(kAna, "Ana Pilot", "Main"), pilot_record(kBen, "Ben Pilot", "Alts")});
    const std::string page = golden_text("app/planetary/golden/pi_two_systems.html") + factory_layouts_section() +
                             app::render_factory_sections(factory_report(), factory_settings(kRobotics));
    const Screen planets{"planets", "pi", "/pi", without_pictures(page), ".panel, .pi-layout, .pi-top, .kpis", {}};
    expect_screen_reads_right(home.root() / "chromium-profile", planets);
}

// Three pilots planning over ten planets of two systems, as a player sees the
// report after a scan: Ann and Bo & Co each run a factory chain beside single
// planets, Cy six single-planet colonies on six planet types, and each of
// eight planet types three chains, every one with its layout to open.
app::PiReport planned_report() {
    app::PiReport r = factory_report();
    r.systems_label = "Perimeter, Amarr & Co";
    r.planets.push_back({"Perimeter V", "Oceanic", 4006, 0});
    r.planets.push_back({"Perimeter VI", "Plasma", 4007, 0});
    r.planets.push_back({"Perimeter VII", "Storm", 4008, 0});
    r.planets.push_back({"Perimeter VIII", "Temperate", 4009, 0});
    r.planets.push_back({"Amarr II", "Lava", 4010, 1});
    r.command_center_prices = {{"Barren", 76'000}, {"Lava", 79'500}, {"Oceanic", 74'900}, {"Plasma", 81'000},
                               {"Storm", 75'000}, {"Temperate", 77'700}, {"Ice", 90'000}};
    const auto chain = [](std::string name, double isk_a_day, double tax, double price) {
        app::ChainCandidate c = layout_chain(std::move(name));
        c.option.isk_a_day = isk_a_day;
        c.customs_tax = tax;
        c.option.price = price;
        c.option.units_a_day = isk_a_day / price;
        c.option.other_price = price * 41;
        return c;
    };
    const std::pair<size_t, std::string_view> colonies[] = {
        {2, "Mechanical Parts"}, {0, "Construction Blocks"}, {5, "Consumer Electronics"}, {6, "Transmitter"},
        {7, "Oxides"}, {8, "Water-Cooled CPU"}};
    for (const auto& [planet, product] : colonies)
        r.planned_colonies.push_back({.pilot_index = 2, .planet_index = planet,
                                      .row = chain(std::string(product), 1'460'000, 92'000, 12'150)});
    r.planned_colonies.push_back({.pilot_index = 0, .planet_index = 5, .row = chain("Coolant", 980'000, 61'000, 9'870)});
    r.planned_colonies.push_back({.pilot_index = 1, .planet_index = 4, .row = chain("Oxidizing Compound", 720'000, 40'000, 6'400)});
    r.planned_colonies.push_back({.pilot_index = 1, .planet_index = 9, .row = chain("Silicate Glass", 1'020'000, 70'500, 11'300)});
    const std::pair<std::pair<size_t, std::string>, std::vector<std::string>> types[] = {
        {{0, "Barren"}, {"Construction Blocks", "Mechanical Parts", "Nanites"}},
        {{0, "Gas"}, {"Coolant", "Oxides", "Synthetic Oil"}},
        {{0, "Lava"}, {"Mechanical Parts", "Silicate Glass", "Construction Blocks"}},
        {{0, "Oceanic"}, {"Consumer Electronics", "Livestock", "Microfiber Shielding"}},
        {{0, "Plasma"}, {"Transmitter", "Superconductors", "Polyaramids"}},
        {{0, "Storm"}, {"Oxides", "Rocket Fuel", "Coolant"}},
        {{0, "Temperate"}, {"Water-Cooled CPU", "Fertilizer", "Test Cultures"}},
        {{1, "Ice"}, {"Oxidizing Compound", "Coolant", "Water-Cooled CPU"}},
    };
    for (const auto& [key, names] : types) {
        double isk = 1'480'000;
        for (const std::string& name : names) {
            r.chains_by_type[key].push_back(chain(name, isk, isk / 16, 10'450));
            isk -= 130'000;
        }
    }
    return r;
}

// [tables found, those wider than their box], the section opened. (That no
// text column goes a word a line beside a long line, layout_check sees.)
constexpr std::string_view kFitsItsBox = R"JS((function (sel) {
  var found = document.querySelectorAll(sel), out = [];
  found.forEach(function (t) { for (var d = t.closest('details'); d; d = d.parentElement.closest('details')) d.open = true; });
  found.forEach(function (t) {
    var wide = t.getBoundingClientRect().width, box = t.parentElement.clientWidth;
    if (wide > box + 1) out.push(Math.round(wide) + ' px in ' + box);
  });
  return [found.length, out];
}))JS";

// [diagrams found, the sizes of those drawn under 576 px wide], every layout opened.
constexpr std::string_view kDiagramsReadable = R"JS((function (sel) {
  document.querySelectorAll('main.content details').forEach(function (d) { d.open = true; });
  var found = document.querySelectorAll(sel), out = [];
  found.forEach(function (d) {
    var b = d.getBoundingClientRect();
    if (b.width < 576) out.push(Math.round(b.width) + 'x' + Math.round(b.height));
  });
  return [found.length, Array.from(new Set(out))];
}))JS";

// The report of three pilots' plan, drawn twice: each screenshot starts at the
// section its looks are about. Plan and results' tables fit their panel, their
// lists of names wrapping between entries; every chain's layout diagram is
// drawn at nine tenths of its own 640 px or more, where its smallest labels
// still read.
TEST(PlanetsLayout, ThePlanAndEveryChainFitWithTheirLayoutsOpen) {
    SKIP_WITHOUT_CHROMIUM();
    TempHome home(TempHome::Sealing::UserKey);
    save_pilots({pilot_record(kAna, "Ana Pilot", "Main"), pilot_record(kBen, "Ben Pilot", "Alts")});
    const std::string page = without_pictures(app::render_pi_report(planned_report(), factory_settings(kRobotics)));
    const std::string parts = ", .panel, .pi-layout, .pi-top, .kpis";
    expect_screen_reads_right(
        home.root() / "chromium-profile",
        {"planets plan", "pi", "/pi", page, "[data-pi=plan-and-results]" + parts,
         {{"Plan and results' tables fit their panel",
           call(kFitsItsBox, "[data-pi=plan-and-results] table"), "[2,[]]"}}});
    expect_screen_reads_right(
        home.root() / "chromium-profile",
        {"planets chains", "pi", "/pi", page, "[data-pi=every-chain-by-planet-type]" + parts,
         {{"every chain's layout diagram readable",
           call(kDiagramsReadable, "[data-pi=every-chain-by-planet-type] svg.pi-diagram"), "[24,[]]"}}});
}

// ---- Overview ----

TEST(OverviewLayout, TabsAndRowColoursStayInsideThePanelOneEntryALine) {
    SKIP_WITHOUT_CHROMIUM();
    GameSettingsHome env;
    save_pilots({pilot_record(kAna, "Ana Pilot", "Main"), pilot_record(kBen, "Ben Pilot", "Alts")});
    write_installed_universe(kOverviewGroupRows);
    env.write_account(12345, overview_account_file());
    env.write_account(777, overview_account_file());
    const Screen overview{
        "overview", "overview", "/overview", app::render_eve_settings_panel(), ".panel",
        {{"the row colours one a line", call(kOneALine, "ul.swatches"), "[6,[]]"},
         {"the tab list one a line", call(kOneALine, ".kpis ul.tidy"), "[5,[]]"},
         {"Tabs starts with the rows", call(kLinedUp, ".kpis > div:first-child > .cap"), "[1,[]]"},
         {"Tabs and Row colours inside the panel's margins", call(kInsideThePanel, ".panel .kpis"), "[]"}}};
    expect_screen_reads_right(env.home.root() / "chromium-profile", overview);
}

}  // namespace
}  // namespace vantrel::test

// The layouts of the player's tool screens in a real browser: headless Chromium
// at every width layout_check draws (and the widths around a screen's own
// breakpoints) over the whole dashboard served in this process, with two pilots
// and ESI, Fuzzwork and the scans given by fixtures. The fit editor with three
// ships on its Fits tab and one of them opened, the Library, the Settings
// screens, Industry's Ideas and Blueprints, the market item view with a
// Tritanium history and two minerals' full books, and the trading, search,
// market browser, LP and mining screens are checked for what layout_check finds
// (nothing wider than its box, no text over text or run into the next, none on
// its box's border), and for what a box check can't see: the fit cards' lines
// stand one under another, the fit and its numbers are in view without
// scrolling the page while it has three columns, the Library's search box shows
// its whole placeholder, the top bar's search button keeps its room, the slot
// board's bars keep to their time, the LP offer's inspector goes in a narrow
// window, the item list's sideways scroll bar stays in the window and the flip
// list's date reads whole. Skips when Debian's chromium is not installed.
#include "app/bin/wiring.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/owned_ships.hpp"
#include "app/industry/industry_state.hpp"
#include "app/industry/project_store.hpp"
#include "app/library/library_index.hpp"
#include "app/library/library_routes.hpp"
#include "app/library/library_store.hpp"
#include "app/lp/lp_state.hpp"
#include "app/market/market_state.hpp"
#include "app/market/market_worker.hpp"
#include "app/market/trade_ticket.hpp"
#include "app/market/trader_fees.hpp"
#include "app/server/server.hpp"
#include "app/shell/pages.hpp"
#include "app/update/update_check.hpp"
#include "base/encoding.hpp"
#include "base/json_text.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/trade/dates.hpp"
#include "domain/trade/order_ticket.hpp"
#include "domain/trade/trade_hubs.hpp"
#include "domain/update/release_format.hpp"
#include "tests/app/sync/sync_env.hpp"
#include "tests/support/editor_universe.hpp"
#include "tests/support/browsed_dashboard.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/kept_reply.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/make_idea_fixture.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/veteran_industry.hpp"
#include "tests/support/veteran_world.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kIlsa = 90000001, kToma = 90000002;
constexpr int64_t kJita = 60003760;

// Waits until `done` holds, for what a worker thread does: bounded generously,
// as only a wait that fails takes the whole of it.
template <class Done>
bool eventually(Done done) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(25ms);
    }
    return true;
}

class ToolPages : public ::testing::Test, protected SyncEnv {
protected:
    // Pages visited again and again over the test, which lasts as long as the
    // machine takes, keep the age their own work gives them (see layout_check).
    SteppingPageClock page_clock;
    std::optional<ServedRouter> site;
    std::optional<HeadlessBrowser> browser;

    void SetUp() override {
        app::reset_owned_ships_for_tests();
        serve_universe(esi);
        add_pilot(kIlsa, "Ilsa Varkonen").account = "Main";
        pilots[kIlsa].main = true;
        add_pilot(kToma, "Toma Reddick").account = "Alts";
        for (const int64_t id : {kIlsa, kToma}) {
            pilots[id].scopes.push_back("esi-skills.read_skills.v1");
            esi.reply("GET", fmt::format("/characters/{}/skills", id),
                      FakeReply::json(200, R"({"skills":[],"total_sp":0})"));
        }
        save_pilots();
        show_players_online();
    }
    void TearDown() override {
        browser.reset();
        site.reset();
        app::reset_owned_ships_for_tests();
        app::reset_fitting_data_for_tests();   // a page that found no static data keeps saying so for a minute
        app::set_industry_scan_work({});
        app::reset_industry_state_for_tests();
        app::set_lp_scan_work_for_tests({});
        app::reset_lp_state_for_tests();
        app::set_flip_scan_work_for_tests({});
        app::reset_market_state_for_tests();
        app::set_ticket_desk_for_tests(nullptr);
        app::reset_ticket_for_tests();
    }

    // Serves the dashboard and starts the browser; false (with the failure added) when either fails.
    bool open(const std::string& chromium) {
        return open_browsed_dashboard(site, browser, chromium, env.home().root() / "chromium-profile");
    }
    std::string address(std::string_view path) const { return dashboard_address(*site, path); }
    std::string eval(const std::string& js) { return browser->evaluate(js, 20s).value_or("no answer: " + browser->error()); }
    // Waits until the expression holds in the page, on the browser's own timers
    // (a soft reload clears the page's), bounded generously.
    bool until(std::string_view condition) {
        return browser->evaluate(fmt::format("__clock.until(() => ({}), 60000)", condition), 70s).value_or("") == "true";
    }
    // The texts of the elements the selectors find that take more than one line.
    std::string broken_lines(std::string_view selectors) {
        return eval(fmt::format(
            "Array.from(document.querySelectorAll('{}')).filter((e) => {{ const r = document.createRange();"
            " r.selectNodeContents(e); return new Set(Array.from(r.getClientRects()).map((b) => Math.round(b.top))).size > 1;"
            " }}).map((e) => e.textContent)",
            selectors));
    }
    // The faults of the page shown now at this width; a screenshot is kept when asked.
    void expect_clean(std::string_view name, int width, std::string_view regions) {
        const auto faults = layout_faults(*browser, regions);
        ASSERT_TRUE(faults) << name << ": " << browser->error();
        EXPECT_EQ(*faults, "[]") << name << " at " << width << " px";
        keep_window_shot(*browser, fmt::format("layout-{}-{}", name, width));
    }
};

// A desk for the trade ticket that opens no game window and copies to no clipboard.
class QuietDesk final : public domain::trade::TicketHost {
public:
    std::pair<bool, std::string> open_market(std::string_view, int64_t) override { return {true, ""}; }
    bool copy_text(std::string_view) override { return true; }
    void item_done(std::string_view, const domain::trade::TicketItem&) override {}
};

// Three ships in Jita over the two pilots: Ilsa's named Rifter with two guns,
// an afterburner and a damage control, her Thrasher with one gun (over its
// limits in this small star map), and Toma's Rifter with a damage control.
void serve_three_ships(HttpFake& esi) {
    const auto item = [](int64_t id, int64_t type, int64_t where, std::string_view flag) {
        return fmt::format(R"({{"item_id":{},"type_id":{},"location_id":{},"location_flag":"{}","is_singleton":true,)"
                           R"("quantity":1}})",
                           id, type, where, flag);
    };
    const std::string ilsa = fmt::format(
        "[{},{},{},{},{},{},{}]", item(1001, kEditorRifter, kJita, "Hangar"),
        item(1002, kEditorAutocannon, 1001, "HiSlot0"), item(1003, kEditorAutocannon, 1001, "HiSlot1"),
        item(1004, kEditorAfterburner, 1001, "MedSlot0"), item(1005, kEditorDamageControl, 1001, "LoSlot0"),
        item(1006, kEditorThrasher, kJita, "Hangar"), item(1007, kEditorAutocannon, 1006, "HiSlot0"));
    const std::string toma = fmt::format("[{},{}]", item(2001, kEditorRifter, kJita, "Hangar"),
                                         item(2002, kEditorDamageControl, 2001, "LoSlot0"));
    esi.reply("GET", fmt::format("/characters/{}/assets", kIlsa), FakeReply::json(200, ilsa));
    esi.reply("GET", fmt::format("/characters/{}/assets", kToma), FakeReply::json(200, toma));
    esi.reply("POST", fmt::format("/characters/{}/assets/names", kIlsa),
              FakeReply::json(200, R"([{"item_id":1001,"name":"Brawler of the Sisters"},{"item_id":1006,"name":"None"}])"));
    esi.reply("POST", fmt::format("/characters/{}/assets/names", kToma), FakeReply::json(200, "[]"));
}

TEST_F(ToolPages, FitEditorHoldsTheFitsTabAndTheFitInViewAtEveryWidth) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    write_installed_universe(kEditorUniverseRows);
    serve_three_ships(esi);
    ASSERT_TRUE(open(*chromium));

    // Each card: its name, then every tag (the place at least) on a line of its own, all from the left.
    constexpr std::string_view kCardLines =
        "Array.from(document.querySelectorAll('#feFound .fe-fit > button')).map((b) => {"
        "  const lines = [b.querySelector('.n').firstChild].concat(Array.from(b.querySelectorAll('.n small')));"
        "  const boxes = lines.map((l) => { const r = document.createRange(); r.selectNodeContents(l);"
        "    return r.getBoundingClientRect(); });"
        "  const stacked = boxes.every((r, i) => i === 0 || r.top >= boxes[i - 1].bottom - 1);"
        "  return [lines.length > 1 && stacked, getComputedStyle(b).textAlign]; })";
    // Down to 1181 px the fits, the fit and its numbers lie side by side inside
    // the window and the page itself doesn't scroll. From 1180 px the fits and
    // the fit keep the row, and the numbers go under both, across the whole
    // width, their tabs in view. Either way each shows its first lines, and no
    // module's name is cut.
    constexpr std::string_view kInView =
        "(() => { const c = document.querySelector('main.content');"
        "  const box = (s) => document.querySelector(s).getBoundingClientRect();"
        "  const inside = (r) => r.height > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;"
        "  const fits = box('#feFits'), fit = box('#feFit'), side = box('#feSide');"
        "  const slot = box('#feRacks .fe-slot'), numbers = box('#feStats .fe-big');"
        "  const whole = Array.from(document.querySelectorAll('#feRacks .fe-slot .n')).every((n) => n.scrollWidth <= n.clientWidth);"
        "  const shared = [inside(fits), inside(fit), fits.top === fit.top, inside(slot) && slot.bottom <= fit.bottom,"
        "    numbers.height > 0 && numbers.top >= side.top && numbers.bottom <= side.bottom, whole];"
        "  if (innerWidth > 1180) return shared.concat([c.scrollHeight <= c.clientHeight + 1, inside(side),"
        "    fit.top === side.top && fits.right < fit.left && fit.right < side.left]);"
        "  return shared.concat([fits.right < fit.left && inside(box('#feSide > header')), side.top >= fit.bottom && side.top >= fits.bottom,"
        "    Math.abs(side.left - fits.left) < 1 && Math.abs(side.right - fit.right) < 1]); })()";
    for (const int width : layout_widths()) {
        ASSERT_TRUE(set_window_width(*browser, width)) << browser->error();
        ASSERT_TRUE(browser->navigate(address("/fittings"))) << browser->error();
        ASSERT_TRUE(until("document.querySelectorAll('#feFound .fe-fit').length >= 3"))
            << eval("document.getElementById('feFound').innerHTML");
        EXPECT_EQ(eval(std::string(kCardLines)),
                  R"([[true,"left"],[true,"left"],[true,"left"]])")
            << "at " << width << " px: " << eval("document.getElementById('feFound').innerText");
        expect_clean("fits", width, "#feFits, .fe-bar");

        ASSERT_TRUE(eval("document.querySelector('#feFound [data-load=\"ship:1001\"]').click(), true") == "true");
        // Opened: the racks and numbers drawn and "Loading that fit…" gone.
        ASSERT_TRUE(until("document.querySelectorAll('#feRacks .fe-slot[data-t]').length >= 4 && "
                          "document.querySelector('#feStats .fe-big') && document.getElementById('feMsg').hidden"))
            << eval("[document.getElementById('feMsg').textContent, document.getElementById('feRacks').innerText]");
        EXPECT_EQ(eval(std::string(kInView)), "[true,true,true,true,true,true,true,true,true]")
            << "at " << width << " px, the page's height and room: "
            << eval("(() => { const c = document.querySelector('main.content'); return [c.scrollHeight, c.clientHeight,"
                    " Array.from(document.querySelectorAll('.fe-grid > :not([hidden])')).map((e) => { const r = e.getBoundingClientRect();"
                    " return e.id + ' ' + [r.left, r.top, r.width, r.height].map(Math.round).join(' '); })]; })()");
        EXPECT_EQ(broken_lines("#feStats .fe-two .fe-row"), "[]") << "CPU and Powergrid at " << width << " px";
        expect_clean("fit", width, "#feFits, #feFit, #feSide");

        // The parts to fit in place of the fits, and beside the fit the suggestions, then the faction sets.
        ASSERT_TRUE(eval("document.querySelector('[data-left=\"parts\"]').click(), true") == "true");
        ASSERT_TRUE(until("document.querySelector('#feList [data-group], #feList .fe-part')"))
            << eval("document.getElementById('feList').innerHTML");
        ASSERT_TRUE(eval("document.querySelector('[data-side=\"improve\"]').click(), true") == "true");
        ASSERT_TRUE(until("!document.getElementById('feImprovePane').classList.contains('stale') && "
                          "!/Comparing/.test(document.getElementById('feImprove').textContent)"))
            << eval("document.getElementById('feImprovePane').innerText");
        expect_clean("parts-improve", width, "#feParts, #feFit, #feSide");
        ASSERT_TRUE(eval("document.querySelector('[data-side=\"sets\"]').click(), true") == "true");
        ASSERT_TRUE(until("!document.getElementById('feSetsPane').classList.contains('stale') && "
                          "!/Comparing/.test(document.getElementById('feSets').textContent)"))
            << eval("document.getElementById('feSetsPane').innerText");
        expect_clean("parts-sets", width, "#feParts, #feFit, #feSide");
    }
}

TEST_F(ToolPages, LibraryShowsItsSearchPlaceholderAndFiltersWhole) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    {
        auto db = app::open_library_db();
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(app::library_kept_put(*db, app::kKeptLists,
                                          json_text(boost::json::parse(golden_text("domain/library/golden/assembly_lists.json")),
                                                    {.sort_keys = true})));
    }
    app::reset_library_index_for_tests();   // the lists an earlier test indexed are not these
    ASSERT_TRUE(open(*chromium));
    // The placeholder's width in the box's own font, against the room inside the box.
    constexpr std::string_view kPlaceholderFits =
        "(() => { const q = document.querySelector('.lib #q'), s = getComputedStyle(q);"
        "  const probe = document.createElement('span'); probe.textContent = q.placeholder;"
        "  Object.assign(probe.style, {position: 'absolute', visibility: 'hidden', whiteSpace: 'pre',"
        "    fontFamily: s.fontFamily, fontSize: s.fontSize, fontWeight: s.fontWeight, fontStyle: s.fontStyle,"
        "    letterSpacing: s.letterSpacing});"
        "  document.body.appendChild(probe); const need = probe.getBoundingClientRect().width; probe.remove();"
        "  const room = q.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);"
        "  return need > 200 && need <= room ? true : [need, room]; })()";
    // On both sides of each width the sheet lays the Library out otherwise at
    // (1322 px is the widest window with the narrow filter column), read from
    // its pages in the widest window, and at 1920, 1400 and 1100 px.
    PageWindows in_play;
    std::vector<int> widths = {layout_widths().front()};
    for (size_t i = 0; i < widths.size(); ++i) {
        const int width = widths[i];
        ASSERT_TRUE(set_window_width(*browser, width)) << browser->error();
        // The index, then every list.
        for (const std::string_view list : {"", "ore", "moon", "ice", "gas", "pi", "sites", "wh", "systems", "missions", "guides"}) {
            const std::string path = list.empty() ? "/library" : fmt::format("/library?v={}", list);
            ASSERT_TRUE(browser->navigate(address(path))) << browser->error();
            ASSERT_TRUE(until("document.querySelector('.lib #mid') && document.querySelector('.lib #mid').childElementCount"))
                << path;
            if (i == 0) {
                ASSERT_TRUE(in_play.read(*browser)) << browser->error();
            }
            EXPECT_EQ(eval(std::string(kPlaceholderFits)), "true") << path << " at " << width << " px";
            expect_clean(list.empty() ? std::string("library") : fmt::format("library-{}", list), width,
                         ".lib #top, .lib #tabs, .lib #mid");
            // Every filter of this Library fits its column whole, with no "…".
            EXPECT_EQ(eval("Array.from(document.querySelectorAll('.lib #fac button em'))"
                           ".filter((e) => e.scrollWidth > e.clientWidth).map((e) => e.textContent)"),
                      "[]")
                << path << " at " << width << " px";
            // Its column headings in one size, a column of cut text's (th.x) too.
            EXPECT_EQ(eval("new Set(Array.from(document.querySelectorAll('.lib #mid th'))"
                           ".map((e) => getComputedStyle(e).fontSize)).size <= 1"),
                      "true")
                << path << " at " << width << " px";
            // Its first entry opened beside the list, as a player reads one.
            if (list.empty() || list == "sites") continue;   // the index lists no entries; a site is opened below
            ASSERT_TRUE(eval("document.querySelector('.lib #mid tr[data-p]').click(), true") == "true") << path;
            ASSERT_TRUE(until("document.querySelector('.lib .view.open #page h2')")) << path;
            if (i == 0) {
                ASSERT_TRUE(in_play.read(*browser)) << browser->error();
            }
            expect_clean(fmt::format("library-{}-open", list), width, ".lib #top, .lib #tabs, .lib #mid, .lib #page");
        }
        // A site opened beside the list, which narrows to make room for it.
        ASSERT_TRUE(browser->navigate(address("/library?v=sites"))) << browser->error();
        ASSERT_TRUE(until("document.querySelector('.lib #mid tr[data-p]')"));
        ASSERT_TRUE(eval("document.querySelector('.lib #mid tr[data-p]').click(), true") == "true");
        ASSERT_TRUE(until("document.querySelector('.lib .view.open #page h2')"))
            << eval("document.querySelector('.lib .view').className");
        if (i == 0) {
            ASSERT_TRUE(in_play.read(*browser)) << browser->error();
        }
        expect_clean("library-site-open", width, ".lib #top, .lib #tabs, .lib #mid, .lib #page");
        if (i == 0) widths = in_play.widths();
    }
}

// A long-time player's missions: forty marked, favourites and skips, most of
// them with a note. Twenty-six have their page in the Library, named as the
// game names them, some long enough to meet the list's "…"; fourteen only have
// her mark, as when a mission's page left the Library, and are listed by their
// whole title, "(Level 3)" and all.
struct VeteranMissions {
    std::string lists;   // the kept lists, with the everyday ones' missions besides
    std::vector<app::LibraryMarkForm> marks;
};

VeteranMissions veteran_missions() {
    static constexpr std::string_view kNames[] = {
        "The Damsel In Distress", "Smuggler Interception (Amarr)", "Unauthorized Military Presence",
        "In the Midst of Deadspace (1 of 5)", "In the Midst of Deadspace (5 of 5)", "The Rogue Slave Trader (1 of 2)",
        "The Right Hand of Zazzmatazz", "Guristas Extravaganza", "Serpentis Extravaganza", "Angel Extravaganza",
        "Blood Raider Extravaganza", "Sansha Extravaganza", "Rogue Drone Harassment", "Attack of the Drones",
        "Silence The Informant", "Mordus Headhunters", "Cut-Throat Competition", "Intercept the Saboteurs",
        "Technological Secrets (2 of 3)", "Covering Your Tracks", "Shipyard Theft", "Enemies Abound (4 of 5)",
        "Worlds Collide", "Dread Pirate Scarlet", "Portal to War", "Duo of Death", "Recon (1 of 3)", "Buzz Kill",
        "The Wildcat Strike", "Massive Attack", "Retribution", "Vengeance", "Gone Berserk", "The Spy Stash",
        "Success and Failure", "Tracking the Mordus Headhunters", "Stop the Thief", "Cargo Delivery",
        "Pirate Invasion (Guristas)", "The Assault (Caldari State)"};
    static constexpr std::string_view kEnemies[] = {"Guristas Pirates", "Angel Cartel", "Serpentis Corporation",
                                                    "Blood Raider Covenant", "Sansha's Nation", "Rogue Drones",
                                                    "Mordu's Legion Command"};
    static constexpr std::string_view kNotes[] = {
        "",
        "Kinetic missiles in a Tengu; leave the tower in pocket 2 for last, it spawns the trigger wave.",
        "Skip: the standings loss with the Caldari State isn't worth it.",
        "Blitz it: warp to the gate, kill the Dire Pithi Arrogator and loot the container. 6 minutes.",
        "Bring a salvager; 40 wrecks. {} flew it in her Golem on 3 Jan.",
    };
    boost::json::object lists = boost::json::parse(golden_text("domain/library/golden/assembly_lists.json")).as_object();
    boost::json::array& missions = lists["missions"].as_array();
    VeteranMissions out;
    for (size_t i = 0; i < std::size(kNames); ++i) {
        const int level = 1 + static_cast<int>(i % 4);
        const std::string title = fmt::format("{} (Level {})", kNames[i], level);
        if (i < 26) {
            const std::string enemy(kEnemies[i % std::size(kEnemies)]);
            missions.push_back(boost::json::array{
                kNames[i], i % 5 == 4 ? "Courier" : "Security", std::to_string(level), enemy,
                boost::json::array{boost::json::array{"Kinetic", 55}, boost::json::array{"Thermal", 45}},
                boost::json::array{"Kinetic", "Thermal"}, level == 4 ? "Battleship" : "Cruiser",
                boost::json::array{"Warp scrambler", "Target painter"}, "2025-11-14",
                boost::json::array{boost::json::array{"", boost::json::array{"Kill everything in the last pocket."},
                                                      boost::json::array{}}},
                boost::json::array{boost::json::array{
                    "Pocket 1", boost::json::array{boost::json::array{"5", "Pithi Despoiler", boost::json::array{}, "", 1}}}},
                "Destroy the " + enemy + " outpost", title, 0, 0});
        }
        out.marks.push_back({title, i % 3 == 2 ? "skip" : "fav",
                             fmt::format(fmt::runtime(kNotes[i % std::size(kNotes)]), veteran::kPilot)});
    }
    out.lists = json_text(lists, {.sort_keys = true});
    return out;
}

// A marked mission opened beside the list in each window where the sheet lays
// these pages out otherwise (PageWindows): its mark row keeps "★ Favourite" and "Skip" whole inside their
// buttons, the note taking the room left; and the list of her marks beside it.
TEST_F(ToolPages, LibraryMarkedMissionsOfALongTimePlayer) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    const VeteranMissions veteran = veteran_missions();
    {
        auto db = app::open_library_db();
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(app::library_kept_put(*db, app::kKeptLists, veteran.lists));
    }
    for (const app::LibraryMarkForm& mark : veteran.marks) ASSERT_TRUE(app::save_mission_mark(mark)) << mark.title;
    app::reset_library_index_for_tests();   // the lists an earlier test indexed are not these
    ASSERT_TRUE(open(*chromium));
    // The buttons of the mark row, each label on one line inside its button, and the note's field beside them.
    constexpr std::string_view kMarkRow =
        "(() => { const row = document.querySelector('.lib #page .mk'), note = row.querySelector('input');"
        "  const whole = Array.from(row.querySelectorAll('button')).every((b) => { const r = document.createRange();"
        "    r.selectNodeContents(b); const lines = Array.from(r.getClientRects()), box = b.getBoundingClientRect();"
        "    return lines.length > 0 && lines.every((l) => Math.abs(l.top - lines[0].top) < 1 && l.top >= box.top &&"
        "      l.bottom <= box.bottom && l.left >= box.left && l.right <= box.right); });"
        "  const n = note.getBoundingClientRect(), last = row.querySelector('button:last-of-type').getBoundingClientRect();"
        "  return whole && n.left > last.right && Math.abs(n.right - row.getBoundingClientRect().right) < 1; })()";
    // Opened from the list, as a player does: a favourite with a note and a long
    // name, then a skipped mission whose page left the Library, by its title alone.
    const std::string favourite = "/library?v=missions&p=" + url_encode(veteran.marks[3].title);
    const std::string skipped = "/library?v=missions&p=" + url_encode(veteran.marks[38].title);
    // The widest window first; the others where the sheet lays these pages out otherwise, once they are read there.
    PageWindows in_play;
    std::vector<WindowSize> windows = {layout_windows().front()};
    for (size_t i = 0; i < windows.size(); ++i) {
        const WindowSize window = windows[i];
        ASSERT_TRUE(set_window_size(*browser, window)) << browser->error();
        const std::string where = window.height == WindowSize{}.height ? "" : fmt::format("-h{}", window.height);
        ASSERT_TRUE(browser->navigate(address("/library?v=missions&f=Your%20mark:Favourite"))) << browser->error();
        ASSERT_TRUE(until("document.querySelectorAll('.lib #mid tr[data-p] .st').length >= 20"))
            << eval("document.querySelector('.lib #mid').innerText");
        if (i == 0) {
            ASSERT_TRUE(in_play.read(*browser)) << browser->error();
        }
        expect_clean("library-missions-favourites" + where, window.width, ".lib #top, .lib #tabs, .lib #mid");
        for (const std::string& path : {favourite, skipped}) {
            ASSERT_TRUE(browser->navigate(address(path))) << browser->error();
            ASSERT_TRUE(until("document.querySelector('.lib .view.open #page .mk input')")) << path;
            if (i == 0) {
                ASSERT_TRUE(in_play.read(*browser)) << browser->error();
            }
            EXPECT_EQ(eval(std::string(kMarkRow)), "true") << path << " at " << window.width << " x " << window.height;
            expect_clean((path == favourite ? "library-mission-favourite" : "library-mission-skipped") + where,
                         window.width, ".lib #top, .lib #tabs, .lib #mid, .lib #page");
        }
        if (i == 0) windows = in_play.windows();
    }
}

// The top bar's search button, read on the page shown now: it keeps its 260 px
// unless every part of the info line beside it already stands on a line of its
// own, and however narrow, "Search" and its shortcut stay side by side inside it.
constexpr std::string_view kSearchButton =
    "(() => { const bar = document.querySelector('header.topbar'), btn = bar.querySelector('.search-btn');"
    "  const info = bar.querySelector('.top-info'), key = btn.querySelector('kbd').getBoundingClientRect();"
    "  const r = document.createRange(); r.selectNodeContents(btn.firstChild); const label = r.getBoundingClientRect();"
    "  const b = btn.getBoundingClientRect();"
    "  const lines = new Set(Array.from(info.children).map((e) => Math.round(e.getBoundingClientRect().top))).size;"
    "  const roomy = b.width >= 259.5 || lines === info.children.length;"
    "  const together = key.left >= label.right && key.top < label.bottom && label.top < key.bottom && key.right <= b.right;"
    "  return roomy && together ? true : {button: Math.round(b.width), info: lines + ' of ' + info.children.length + ' lines',"
    "    label: [label.left, label.top, label.right].map(Math.round), key: [key.left, key.top, key.right].map(Math.round)}; })()";

// The Settings section's screens with a release waiting: EVE access, Updates
// with its notes and install button, the problem report and Add a character.
// Besides the layout checks, every text of the Updates panel starts where its
// heading does and the install button stands clear of the notes above it; and
// the search button holds its room in the top bar of every section.
TEST_F(ToolPages, SettingsScreensAndTheTopBar) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    HttpFake releases;
    const std::string zip = domain::release_zip_name("0.9.0"), sums = domain::release_checksum_name("0.9.0");
    boost::json::object feed{{"tag_name", "v0.9.0"}, {"draft", false}, {"prerelease", false},
                             {"body", "Scans in half the time.\nA map of every chain you share."}, {"signature", "unread here"}};
    feed["assets"] = boost::json::array{boost::json::object{{"name", zip}, {"browser_download_url", releases.base_url() + "/" + zip}},
                                        boost::json::object{{"name", sums}, {"browser_download_url", releases.base_url() + "/" + sums}}};
    releases.reply("GET", "/latest.json", FakeReply::json(200, boost::json::serialize(feed)));
    env.home().set_env("XDG_CACHE_HOME", (env.home().root() / "cache").string());   // the check tidies its folder there
    env.home().set_env(std::string(app::kUpdateUrlVar), releases.base_url() + "/latest.json");
    app::reset_update_check_for_tests();
    struct ForgetTheRelease {   // the next test's pages carry no update, however this one ends
        ~ForgetTheRelease() { app::reset_update_check_for_tests(); }
    } forget;
    app::update_check_run(true);
    ASSERT_TRUE(app::pending_release()) << "the feed offers 0.9.0";
    ASSERT_TRUE(open(*chromium));

    const std::vector<LayoutStop> stops = {
        {"access", address("/access"), ".panel"},
        {"updates", address("/update"), ".panel"},
        {"report", address("/report"), ".panel"},
        {"add-character", address("/login"), ".panel"},
    };
    expect_clean_layouts(*browser, stops);
    const auto widths = {1400, 1250, 1180, 1100};

    // The panel's heading, the body's headings, paragraphs, notes and buttons
    // all start on one line; the install button is 8 px or more under the notes.
    constexpr std::string_view kUpdatesPanel =
        "(() => { const panel = document.querySelector('.panel:has(form[action=\"/update/install\"])');"
        "  const left = (e) => Math.round(e.getBoundingClientRect().left);"
        "  const text = (e) => { const r = document.createRange(); r.selectNodeContents(e); return Math.round(r.getBoundingClientRect().left); };"
        "  const install = panel.querySelector('form[action=\"/update/install\"] button'), notes = panel.querySelector('pre.report');"
        "  const check = panel.querySelector('form[action=\"/update/check\"] button');"
        "  const starts = [panel.querySelector('header h2'), panel.querySelector('.body h3'), notes, install, check].map(left)"
        "    .concat(Array.from(panel.querySelectorAll('.body > p')).filter((p) => p.textContent.trim()).map(text));"
        "  const gap = install.getBoundingClientRect().top - notes.getBoundingClientRect().bottom;"
        "  return new Set(starts).size === 1 && gap >= 8 ? true : {starts: starts, gap: gap}; })()";
    for (const int width : widths) {
        ASSERT_TRUE(set_window_width(*browser, width)) << browser->error();
        ASSERT_TRUE(browser->navigate(address("/update"))) << browser->error();
        EXPECT_EQ(eval(std::string(kUpdatesPanel)), "true") << "Updates at " << width << " px";
        // Each section's bar holds its own title and tabs: its first screen shows it.
        for (const auto& section : app::SECTIONS) {
            const auto first = std::find_if(app::SCREENS.begin(), app::SCREENS.end(),
                                            [&](const app::Screen& s) { return s.id == section.screens.front(); });
            ASSERT_NE(first, app::SCREENS.end()) << section.key;
            ASSERT_TRUE(browser->navigate(address(first->path))) << browser->error();
            EXPECT_EQ(eval(std::string(kSearchButton)), "true") << section.label << " at " << width << " px";
        }
        for (const auto& s : stops) {
            ASSERT_TRUE(browser->navigate(s.url)) << browser->error();
            EXPECT_EQ(eval(std::string(kSearchButton)), "true") << s.name << " at " << width << " px";
        }
    }
}

// Both pilots build and research; Ilsa runs jobs the archive lacks yet, her
// originals are partly researched, and one of Toma's makes nothing that sells.
app::IndustryScan two_pilot_scan() {
    constexpr int64_t kScience = 3402, kResearch = 3403, kMetallurgy = 3409, kLabOp = 3406, kAdvancedLabOp = 24624;
    app::IndustryScan scan;
    scan.sell_hub = domain::kTradeHubs[0];
    scan.build_station = kJita;
    scan.materials_hub = kJita;
    scan.home_system = 30000142;
    scan.scanned_at = 1'780'000'000;
    scan.names = {{kJita, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}, {34, "Tritanium"},
                  {691, "Rifter Blueprint"}, {950, "Merlin Blueprint"}, {24699, "Drake Blueprint"},
                  {1137, "Antimatter Charge S Blueprint"}};
    scan.skill_index = {{"Industry", 3380}, {"Mass Production", 3387}, {"Advanced Mass Production", 24625},
                        {"Science", kScience}, {"Research", kResearch}, {"Metallurgy", kMetallurgy},
                        {"Laboratory Operation", kLabOp}, {"Advanced Laboratory Operation", kAdvancedLabOp}};
    scan.research_times = {{691, {2'100, 2'100}}, {950, {2'520, 2'520}}, {24699, {94'500, 94'500}}};
    scan.research_structures = {{1'035'466'617'946, "Perimeter - Tranquility Trading Tower"}};
    app::ScanPilot ilsa;
    ilsa.name = "Ilsa Varkonen";
    ilsa.character_id = kIlsa;
    ilsa.skills = {{3380, 5}, {3387, 5}, {24625, 4}, {kScience, 5}, {kResearch, 4}, {kMetallurgy, 4}, {kLabOp, 5},
                   {kAdvancedLabOp, 3}};
    ilsa.running_mfg_jobs = 3;
    ilsa.running_other_jobs = 2;
    ilsa.blueprints = {{.type_id = 691, .owner = "Ilsa Varkonen", .runs = -1, .me = 10, .te = 20},
                       {.type_id = 950, .owner = "Ilsa Varkonen", .runs = -1, .me = 4, .te = 8},
                       {.type_id = 24699, .owner = "Ilsa Varkonen", .runs = -1, .me = 10, .te = 12}};
    app::ScanPilot toma = ilsa;
    toma.name = "Toma Reddick";
    toma.character_id = kToma;
    toma.skills = {{3380, 4}, {3387, 3}, {kScience, 3}, {kResearch, 1}, {kLabOp, 1}};
    toma.running_mfg_jobs = 0;
    toma.running_other_jobs = 0;
    toma.blueprints = {{.type_id = 691, .owner = "Toma Reddick", .runs = -1},
                       {.type_id = 691, .owner = "Toma Reddick", .runs = -1},
                       {.type_id = 1137, .owner = "Toma Reddick", .runs = -1}};
    scan.pilots = {ilsa, toma};
    const std::vector<std::string> builders = {"Ilsa Varkonen", "Toma Reddick"};
    scan.ideas = {sample_make_idea(587, 691, "Rifter", 9e6, builders), sample_make_idea(603, 950, "Merlin", 8e6, builders),
                  sample_make_idea(24698, 24699, "Drake", 7e6, builders)};
    scan.home_stock = {{34, 10'000}};
    return scan;
}

TEST_F(ToolPages, IndustryIdeasAndBlueprintsFitTheirPanels) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    app::reset_industry_state_for_tests();
    app::set_industry_scan_work([] { return std::expected<app::IndustryScan, std::string>(two_pilot_scan()); });
    ASSERT_TRUE(app::ensure_industry_worker());
    eventually([] { return app::industry_view().last_scan != nullptr; });
    ASSERT_TRUE(app::industry_view().last_scan) << app::industry_view().error;
    // About done: the slot board draws its bar shorter than its label.
    ASSERT_TRUE(archive_running_job(1, kIlsa, 587, 32));
    ASSERT_TRUE(open(*chromium));
    const std::vector<LayoutStop> stops = {
        {"ideas", address("/industry?tab=ideas"), ".panel, .kpis"},
        {"blueprints", address("/industry?tab=blueprints"), ".panel"},
    };
    expect_clean_layouts(*browser, stops);

    // [a bar shorter than its label is drawn, the bars that reach over the next one in their lane]:
    // a bar lasts as long as its stretch of time, whatever its label needs.
    constexpr std::string_view kBarsInTheirStretch =
        "(() => { let short = false; const over = [];"
        "  document.querySelectorAll('.board .bl').forEach((lane) => {"
        "    const bars = Array.from(lane.children).map((b) => [b, b.getBoundingClientRect()]);"
        "    bars.forEach(([b, r], i) => {"
        "      const label = document.createRange(); label.selectNodeContents(b);"
        "      if (label.getBoundingClientRect().width > r.width) short = true;"
        "      const next = bars[i + 1];"
        "      if (next && r.right > next[1].left + 0.5) over.push(b.title + ' over ' + next[0].title);"
        "    });"
        "  });"
        "  return [short, over]; })()";
    for (const int width : {1400, 1250, 1180, 1100}) {
        ASSERT_TRUE(set_window_width(*browser, width)) << browser->error();
        ASSERT_TRUE(browser->navigate(address("/industry?tab=ideas"))) << browser->error();
        EXPECT_EQ(eval(std::string(kBarsInTheirStretch)), "[true,[]]") << "the slot board at " << width << " px";
    }
}

// A long-time player's Industry: twelve projects named with 57 to 72
// characters, so the side panel's Add to project lists them all, and pilots
// named at the game's longest as the builders and researchers; drawn in each
// window where the sheet lays one of them out otherwise.
TEST_F(ToolPages, IndustryIdeasAndBlueprintsOfALongTimePlayer) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(app::save_project_book(veteran::industry_book()));
    app::reset_industry_state_for_tests();
    app::set_industry_scan_work([] { return std::expected<app::IndustryScan, std::string>(*veteran::industry_scan()); });
    ASSERT_TRUE(app::ensure_industry_worker());
    eventually([] { return app::industry_view().last_scan != nullptr; });
    ASSERT_TRUE(app::industry_view().last_scan) << app::industry_view().error;
    ASSERT_TRUE(open(*chromium));
    const std::vector<LayoutStop> stops = {{"veteran ideas", address("/industry?tab=ideas"), ".panel, .kpis"},
                                           {"veteran blueprints tab", address("/industry?tab=blueprints"), ".panel"}};
    expect_clean_layouts(*browser, stops, windows_of(*browser, stops));
}

// Tritanium's last 90 days in The Forge as the game trades it: about 4 ISK,
// billions of units a day (a Sold / day of 9,697,530,879, the widest number a
// reading holds).
std::string tritanium_history(double now) {
    const std::string today = domain::date_text(static_cast<int64_t>(now));
    std::string days = "[";
    for (int d = 89; d >= 0; --d)
        days += fmt::format(R"({}{{"date":"{}","average":{:.2f},"volume":{},"lowest":{:.2f},"highest":{:.2f},)"
                            R"("order_count":{}}})",
                            d == 89 ? "" : ",", domain::date_minus_days(today, d), 3.9 + (d % 7) * 0.1,
                            9'876'543'210 - d * 12'345'678, 3.7 + (d % 7) * 0.1, 4.3 + (d % 7) * 0.1, 4'000 + d);
    return days + "]";
}

// The Forge's book of Tritanium and Mexallon as the game trades them, sellers
// and buyers at Jita's trade hub (the longest station name a book holds) and at
// Perimeter: units in the billions and the hundreds of millions, buyers over
// every range, so the book is as wide as it gets.
FakeReply forge_mineral_book(const FakeRequest& req) {
    const std::string type = query_value(req, "type_id", "34");
    const bool tritanium = type == "34";
    const double price = tritanium ? 3.98 : 61.3;
    const int64_t units = tritanium ? 9'714'206'310 : 842'117'905;
    constexpr std::string_view ranges[] = {"region", "station", "solarsystem", "1", "5", "40"};
    std::string out = "[";
    for (int i = 0; i < 12; ++i) {
        const bool buy = i % 2 == 1, jita = i % 3 != 2;
        out += fmt::format(R"({}{{"order_id":{},"type_id":{},"price":{:.2f},"volume_remain":{},"volume_total":{},)"
                           R"("is_buy_order":{},"location_id":{},"system_id":{},"range":"{}",)"
                           R"("issued":"2026-12-30T08:00:00Z","duration":90,"min_volume":1}})",
                           i ? "," : "", (tritanium ? 9000 : 9100) + i, type,
                           price * (buy ? 0.95 - i * 0.01 : 1 + i * 0.01), units - i * 7'654'321, units, buy,
                           jita ? kJita : 60000144, jita ? 30000142 : 30000144, ranges[i / 2]);
    }
    return kept_json(out + "]");
}

// Tritanium with its history over 90 and 30 days, and Mexallon, each with a
// full book, at every layout width: besides the layout checks (the order book's
// Go buttons and Price chips in reach), the time axis's dates read whole, the
// volume strip lies under the plot and no panel is cut short.
TEST_F(ToolPages, MarketItemViewWithItsPriceHistory) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    write_market_universe();
    {
        auto universe = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(universe) << universe.error().text;
        ASSERT_TRUE(universe->exec(
            "INSERT INTO type_info VALUES (36, 'Mexallon', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
            "INSERT INTO market_types VALUES (36, 'Mexallon', 18, 0.01);"));
    }
    reply_hub_books_and_histories(esi, env.clock.now());
    esi.on("GET", "/markets/10000002/orders", forge_mineral_book);
    esi.reply("GET", "/markets/10000002/history", kept_json(tritanium_history(env.clock.now())));
    esi.reply("POST", "/universe/names",
              kept_json(R"([{"id":60003760,"name":"Jita IV - Moon 4 - Caldari Navy Assembly Plant","category":"station"},)"
                        R"({"id":60000144,"name":"Perimeter - Tranquility Trading Tower","category":"station"}])"));
    ASSERT_TRUE(open(*chromium));
    constexpr std::string_view kRegions = ".mb-sec, .mb-kpis, .mb-head, .hist-wrap";
    expect_clean_layouts(*browser, {{"market-item-90d", address("/market?type_id=34&days=90"), std::string(kRegions)},
                                    {"market-item-30d", address("/market?type_id=34&days=30"), std::string(kRegions)},
                                    {"market-item-mexallon", address("/market?type_id=36"), std::string(kRegions)}});
    for (const int width : {1400, 1250, 1180, 1100}) {
        ASSERT_TRUE(set_window_width(*browser, width)) << browser->error();
        for (const std::string_view days : {"90", "30"}) {
            ASSERT_TRUE(browser->navigate(address(fmt::format("/market?type_id=34&days={}", days)))) << browser->error();
            EXPECT_EQ(broken_lines(".spark-axis > :first-child, .spark-axis > :last-child"), "[]")
                << days << " days at " << width << " px: the dates of the time axis";
            EXPECT_EQ(eval("(() => { const plot = document.querySelector('.hist-wrap .chart-plot').getBoundingClientRect();"
                           " const strip = document.querySelector('.hist-wrap .hist-vol').getBoundingClientRect();"
                           " return Math.abs(strip.left - plot.left) < 1 && Math.abs(strip.width - plot.width) < 1; })()"),
                      "true")
                << days << " days at " << width << " px: the volume strip under the plot";
            EXPECT_EQ(eval("Array.from(document.querySelectorAll('.mb-grid > .panel'))"
                           " .filter((p) => p.scrollHeight > p.clientHeight + 1).map((p) => p.querySelector('h2').textContent)"),
                      "[]")
                << days << " days at " << width << " px: panels of the item view cut short";
        }
    }
}

// Two pilots with points at one Caldari corporation, three offers worth taking
// and thirty lots of missiles after them, so the offers run past the window.
app::LpSnapshot lp_snapshot() {
    app::LpSnapshot s;
    s.hub = domain::kTradeHubs[0];
    s.trader = "Ilsa Varkonen";
    s.fee = 0.0475;
    s.scanned_at = 1'780'000'000;
    app::LpCorporation c;
    c.name = "Caldari Navy";
    c.faction = "Caldari State";
    c.nearest_store = "Jita IV - Moon 4 - Caldari Navy Assembly Plant";
    c.origin_jumps = 0;
    c.station_id = kJita;
    c.hub_jumps = 0;
    c.offers = 3;
    s.corporations[1000035] = c;
    s.balances = {{"Ilsa Varkonen", 1000035, 412'500}, {"Toma Reddick", 1000035, 38'000}};
    const auto offer = [](int64_t id, int64_t type, std::string name, int64_t lp, double isk, double value, double daily) {
        domain::lp::LpOfferLine o;
        o.offer_id = id;
        o.corporation_id = 1000035;
        o.type_id = type;
        o.lp_cost = lp;
        o.isk_cost = isk;
        o.value = value;
        o.instant = value * 0.9;
        o.unit_price = value;
        o.daily = daily;
        o.per_week = int64_t(daily * 7);
        o.item_name = std::move(name);
        o.category = "Module";
        o.buyers = {{"Ilsa Varkonen", 412'500, 412'500 / lp}, {"Toma Reddick", 38'000, 38'000 / lp}};
        return o;
    };
    s.offers = {offer(1, 15681, "Caldari Navy Ballistic Control System", 9'000, 3'000'000, 21'400'000, 14),
                offer(2, 17636, "Caldari Navy Raven", 75'000, 41'000'000, 212'000'000, 2),
                offer(3, 27441, "Caldari Navy Scourge Heavy Missile", 10'000, 800'000, 9'100'000, 310)};
    s.offers[2].quantity = 5'000;
    s.offers[2].hand_in = {{"Scourge Heavy Missile", 5'000, 95}};
    for (int64_t i = 1; i <= 30; ++i)
        s.offers.push_back(offer(100 + i, 27441, fmt::format("Caldari Navy Inferno Heavy Missile Lot {}", i), 12'000,
                                 900'000, 8'000'000 - 10'000 * static_cast<double>(i), 120));
    return s;
}

// Three flip candidates at Jita, two within the default filters, with no trader
// chosen: their fees follow the main pilot's skills, and the list says so under its foot.
app::MarketScan flips_without_a_trader() {
    app::MarketScan s;
    s.trader_name = "Ilsa Varkonen";
    s.notes = {app::main_pilot_fees_note("Ilsa Varkonen")};
    s.hub = domain::kTradeHubs[0];
    s.region_orders = 412'387;
    s.hub_types = 921;
    s.scanned_at = 1'798'761'600;   // 2027-01-01
    s.elapsed_secs = 4;
    const auto flip = [](int64_t type, std::string name, double buy, double sell, double volume) {
        domain::FlipCandidate c;
        c.name = std::move(name);
        c.category = "Module";
        c.type_id = type;
        c.buy_at = buy;
        c.sell_at = sell;
        c.profit_per_unit = (sell - buy) * 0.9;
        c.margin_pct = (sell - buy) / buy * 90;
        c.book_margin_pct = c.margin_pct;
        c.volume_per_day = volume;
        c.buy_fraction = 0.5;
        c.buy_orders = 37;
        c.sell_orders = 112;
        c.trend_pct = 2.4;
        return c;
    };
    s.candidates = {flip(15681, "Caldari Navy Ballistic Control System", 18'240'000, 21'400'000, 41),
                    flip(31718, "Medium Core Defense Field Extender II", 2'150'000, 2'560'000, 260),
                    flip(2048, "Damage Control II", 1'080'000, 1'250'000, 1'870)};
    s.candidate_count = 128;
    return s;
}

constexpr std::string_view kOreRows =
    "INSERT INTO type_info VALUES (1230, 'Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 1),"
    " (22, 'Arkonor', 450, 'Arkonor', 25, 'Asteroid', NULL, 100, 16, 1),"
    " (15681, 'Caldari Navy Ballistic Control System', 367, 'Ballistic Control system', 7, 'Module', NULL, 1, 5, 1),"
    " (11567, 'Avatar', 30, 'Titan', 6, 'Ship', NULL, 1, 155000000, 1);"
    "INSERT INTO market_types VALUES (1230, 'Veldspar', 462, 0.1), (22, 'Arkonor', 450, 16),"
    " (15681, 'Caldari Navy Ballistic Control System', 367, 5), (11567, 'Avatar', 30, 155000000);";

// Forty more charges on the market, so the item list runs far past the window.
constexpr int64_t kFirstCharge = 200'000, kCharges = 40;
std::string long_list_rows() {
    std::string types, market;
    for (int64_t t = kFirstCharge; t < kFirstCharge + kCharges; ++t) {
        const std::string sep = t == kFirstCharge ? "" : ",";
        types += fmt::format("{}({}, 'Scourge Heavy Missile Lot {}', 385, 'Heavy Missile', 8, 'Charge', NULL, 100, 0.03, 1)",
                             sep, t, t - kFirstCharge + 1);
        market += fmt::format("{}({}, 'Scourge Heavy Missile Lot {}', 385, 0.03)", sep, t, t - kFirstCharge + 1);
    }
    return fmt::format("INSERT INTO type_info VALUES {}; INSERT INTO market_types VALUES {};", types, market);
}

// The Forge's book as the market browser lists it: a seller and a buyer of each
// item at Jita, the minerals' units in the billions and a titan's price in the
// tens of billions, as the game trades them.
std::string forge_orders() {
    struct Side { int64_t type; double sell, buy; int64_t for_sale, wanted; };
    constexpr Side sides[] = {{34, 4.21, 3.98, 12'480'330'912, 9'714'206'310},
                              {1230, 12.4, 11.9, 861'204'117, 1'208'660'402},
                              {22, 1'830.5, 1'702.25, 3'118'450, 2'906'775},
                              {15681, 21'400'000, 18'240'000, 214, 96},
                              {11567, 72'480'000'000, 65'100'000'000, 3, 2}};
    std::vector<Side> all(std::begin(sides), std::end(sides));
    for (int64_t t = kFirstCharge; t < kFirstCharge + kCharges; ++t) all.push_back({t, 231.5, 204.1, 1'402'611, 880'245});
    std::string out = "[";
    int64_t id = 7000;
    for (const auto& s : all)
        for (const bool buy : {false, true})
            out += fmt::format(R"({}{{"order_id":{},"type_id":{},"price":{},"volume_remain":{},"volume_total":{},)"
                               R"("is_buy_order":{},"location_id":{},"system_id":30000142,"range":"region",)"
                               R"("issued":"2026-12-30T08:00:00Z","duration":90,"min_volume":1}})",
                               out.size() > 1 ? "," : "", id++, s.type, buy ? s.buy : s.sell,
                               buy ? s.wanted : s.for_sale, buy ? s.wanted : s.for_sale, buy, kJita);
    return out + "]";
}

TEST_F(ToolPages, SearchTradingAndMiningScreens) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    write_market_universe();
    {
        auto universe = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(universe) << universe.error().text;
        ASSERT_TRUE(universe->exec(kOreRows));
        ASSERT_TRUE(universe->exec(long_list_rows()));
    }
    reply_hub_books_and_histories(esi, env.clock.now());
    esi.reply("GET", "/markets/10000002/orders", kept_json(forge_orders()));
    const auto order = [](int64_t id, double price, bool buy) {
        return fmt::format(R"({{"order_id":{},"type_id":34,"price":{},"volume_remain":250000,"volume_total":1000000,)"
                           R"("is_buy_order":{},"location_id":{},"region_id":10000002,"issued":"2026-12-30T08:00:00Z",)"
                           R"("duration":90,"range":"station","min_volume":1}})",
                           id, price, buy ? "true" : "false", kJita);
    };
    esi.reply("GET", fmt::format("/characters/{}/orders", kIlsa),
              FakeReply::json(200, "[" + order(100, 6.5, false) + "," + order(101, 5.0, true) + "]"));
    esi.reply("GET", fmt::format("/characters/{}/orders", kToma), FakeReply::json(200, "[" + order(102, 7.25, false) + "]"));
    // A day of ore for Ilsa, priced at the hub.
    const std::string today = domain::date_text(static_cast<int64_t>(std::time(nullptr)));
    esi.reply("GET", fmt::format("/characters/{}/mining", kIlsa),
              FakeReply::json(200, fmt::format(R"([{{"date":"{0}","type_id":1230,"solar_system_id":30000142,"quantity":182000}},)"
                                               R"({{"date":"{0}","type_id":22,"solar_system_id":30000142,"quantity":9400}}])",
                                               today)));
    esi.reply("GET", fmt::format("/characters/{}/mining", kToma), FakeReply::json(200, "[]"));
    fuzzwork.reply("GET", "/aggregates/",
                   FakeReply::json(200, R"({"1230":{"buy":{"percentile":"12.1","orderCount":"5"}},)"
                                        R"("22":{"buy":{"percentile":"1830.5","orderCount":"2"}}})"));
    // Stacks in Ilsa's hangar for the item search to find.
    esi.reply("GET", fmt::format("/characters/{}/assets", kIlsa),
              FakeReply::json(200, fmt::format(R"([{{"item_id":3001,"type_id":34,"location_id":{0},"location_flag":"Hangar",)"
                                               R"("is_singleton":false,"quantity":2418000}},{{"item_id":3002,"type_id":1230,)"
                                               R"("location_id":{0},"location_flag":"Hangar","is_singleton":false,)"
                                               R"("quantity":96000}}])",
                                               kJita)));
    esi.reply("GET", fmt::format("/characters/{}/assets", kToma), FakeReply::json(200, "[]"));
    app::reset_lp_state_for_tests();
    app::set_lp_scan_work_for_tests([] { return std::expected<app::LpSnapshot, std::string>(lp_snapshot()); });
    app::ensure_lp_worker();
    app::reset_market_state_for_tests();
    app::set_flip_scan_work_for_tests([] { return std::expected<app::MarketScan, std::string>(flips_without_a_trader()); });
    app::ensure_market_worker();
    ASSERT_TRUE(open(*chromium));
    auto synced = site->post("/mining/sync", "application/x-www-form-urlencoded", "");
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->status, 303);
    ASSERT_TRUE(eventually([] {
        std::scoped_lock hold(app::lp_state_lock());
        return app::lp_state().snapshot.has_value();
    }));
    eventually([] { return app::market_view().last_scan != nullptr; });
    ASSERT_TRUE(app::market_view().last_scan) << app::market_view().error;
    // The market browser reads The Forge's book once; the list fills in when it has.
    ASSERT_TRUE(browser->navigate(address("/market"))) << browser->error();
    // Asked again and again: the page reloads itself meanwhile.
    ASSERT_TRUE(eventually([&] { return eval("document.querySelectorAll('.mb-main > .scroll tbody tr').length >= 5") == "true"; }))
        << eval("document.querySelector('.mb-main').innerText");
    // The trade ticket with the best flip queued: its readings and its row of buttons show.
    app::reset_ticket_for_tests();
    app::set_ticket_desk_for_tests(std::make_shared<QuietDesk>());
    (void)app::ticket_action("next");
    ASSERT_EQ(app::render_ticket_panel().find("Nothing queued"), std::string::npos) << app::render_ticket_panel();

    const std::vector<LayoutStop> stops = {
        {"search", address("/search"), ".panel"},
        {"search-hangar", address("/search?q=tri"), ".panel"},
        {"market", address("/market"), ".panel"},
        {"flips", address("/flips"), ".panel"},
        {"deals", address("/flips?tab=deals"), ".panel"},
        {"orders", address("/flips?tab=orders"), ".panel"},
        {"ticket", address("/ticket"), ".panel, .kpis"},
        {"plex", address("/plex"), ".panel, .kpis"},
        {"lp", address("/lp"), ".panel"},
        {"lp-offers", address("/lp?tab=offers"), ".panel, .inspector"},
        {"lp-points", address("/lp?tab=points"), ".panel"},
        {"mining", address("/mining"), ".panel, .kpis"},
    };
    expect_clean_layouts(*browser, stops);
    for (const int width : {1400, 1250, 1180, 1100}) {
        ASSERT_TRUE(set_window_width(*browser, width)) << browser->error();
        // The best move stands in line with the panel's title, as the rows below it do.
        ASSERT_TRUE(browser->navigate(address("/lp"))) << browser->error();
        EXPECT_EQ(eval("(() => { const panel = document.querySelector('.panel:has(.lp-best)');"
                       " const title = panel.querySelector('header h2').getBoundingClientRect().left;"
                       " return Array.from(panel.querySelectorAll('.lp-best > *'))"
                       "   .map((e) => Math.round(e.getBoundingClientRect().left - title)); })()"),
                  "[0,0]")
            << "at " << width << " px";
        // The offer's inspector stands beside the list, top to top, until the
        // window is too narrow for both; then it goes and the list has the room.
        ASSERT_TRUE(browser->navigate(address("/lp?tab=offers"))) << browser->error();
        EXPECT_EQ(eval("(() => { const list = document.querySelector('.panel:has(#lp-list)').getBoundingClientRect();"
                       " const insp = document.getElementById('lp-insp'); const r = insp.getBoundingClientRect();"
                       " if (!insp.getClientRects().length) return 'hidden';"
                       " return r.left >= list.right && r.top === list.top ? 'beside' : [r.left, r.top, list.right, list.top]; })()"),
                  width > 1150 ? R"("beside")" : R"("hidden")")
            << "the offer's inspector at " << width << " px";
        // A list wider than its panel scrolls sideways inside it, its scroll bar in the window.
        struct Wide { std::string_view path, list; };
        for (const Wide& w : {Wide{"/market", ".mb-main > .scroll"}, Wide{"/lp?tab=offers", ".panel:has(#lp-list) > .scroll"}}) {
            ASSERT_TRUE(browser->navigate(address(w.path))) << browser->error();
            EXPECT_EQ(eval(fmt::format(
                          "(() => {{ const list = document.querySelector('{}');"
                          " const content = document.querySelector('main.content').getBoundingClientRect();"
                          " const r = list.getBoundingClientRect();"
                          " return list.scrollWidth <= list.clientWidth || (r.bottom <= content.bottom && list.offsetHeight > list.clientHeight)"
                          "   ? true : [list.scrollWidth, list.clientWidth, r.bottom, content.bottom]; }})()",
                          w.list)),
                      "true")
                << w.path << " at " << width << " px";
        }
        // The scan's date in the foot of the flip list reads whole.
        ASSERT_TRUE(browser->navigate(address("/flips"))) << browser->error();
        EXPECT_EQ(eval("(() => { const foot = Array.from(document.querySelectorAll('.panel p'))"
                       "   .find((p) => p.textContent.startsWith('Click a price'));"
                       " const walk = document.createTreeWalker(foot, NodeFilter.SHOW_TEXT);"
                       " for (let n = walk.nextNode(); n; n = walk.nextNode()) {"
                       "   const at = n.textContent.indexOf('2027-01-01'); if (at < 0) continue;"
                       "   const r = document.createRange(); r.setStart(n, at); r.setEnd(n, at + 10);"
                       "   return new Set(Array.from(r.getClientRects()).map((b) => Math.round(b.top))).size; }"
                       " return 'no date'; })()"),
                  "1")
            << "the flip list's foot at " << width << " px: " << eval("document.querySelector('.flips').closest('.panel').innerText.slice(-400)");
    }
}

// Where to research: the researchers' table, its names at the game's longest,
// in the narrow windows where its panel is at its narrowest and in a laptop's
// and wider ones. The table fits its panel (no sideways scroll); a name or
// heading is never broken inside a word (a name that doesn't fit is shortened
// with an ellipsis); and each row's line runs straight under all its cells.
TEST_F(ToolPages, AResearchersTableFitsItsPanelWithNoNameBrokenInAWord) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    app::reset_industry_state_for_tests();
    app::set_industry_scan_work([] { return std::expected<app::IndustryScan, std::string>(*veteran::industry_scan()); });
    ASSERT_TRUE(app::ensure_industry_worker());
    ASSERT_TRUE(eventually([] { return app::industry_view().last_scan != nullptr; })) << app::industry_view().error;
    ASSERT_TRUE(open(*chromium));
    // How many names there are, then what a player sees wrong in the table: it
    // scrolling sideways or running past its panel; a word of a name or heading
    // split over two lines; a cell that hides part of its text with no
    // ellipsis; a cell whose bottom line is not its row's.
    constexpr std::string_view kTableFaults = R"JS((function () {
      var h = Array.from(document.querySelectorAll('h3')).find(function (e) { return e.textContent === 'Researchers'; });
      var panel = h && h.closest('.panel'), table = panel && panel.querySelector('table');
      if (!table) return ['no researchers'];
      var out = [table.tBodies[0].rows.length + ' names'], box = table.closest('.scroll') || panel;
      if (box.scrollWidth > box.clientWidth + 0.5 || table.getBoundingClientRect().right > panel.getBoundingClientRect().right + 0.5)
        out.push('the table ' + table.getBoundingClientRect().width.toFixed(1) + ' px wide in its ' + box.clientWidth + ' px panel');
      // Each word's pieces on the lines the cell shows: more than one line is a word broken.
      function brokenWords(cell) {
        var broken = [], foot = cell.getBoundingClientRect().bottom;
        var walk = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
        for (var n = walk.nextNode(); n; n = walk.nextNode()) {
          var re = /\S+/g, m;
          while ((m = re.exec(n.textContent))) {
            var range = document.createRange(); range.setStart(n, m.index); range.setEnd(n, m.index + m[0].length);
            var tops = [];
            Array.from(range.getClientRects()).forEach(function (b) {
              if (b.width > 0 && b.top < foot - 1 && !tops.some(function (t) { return Math.abs(t - b.top) < b.height / 2; })) tops.push(b.top);
            });
            if (tops.length > 1) broken.push(m[0]);
          }
        }
        return broken;
      }
      Array.from(table.rows).forEach(function (row) {
        var line = row.getBoundingClientRect().bottom;
        Array.from(row.cells).forEach(function (cell) {
          var text = cell.textContent.trim(), s = getComputedStyle(cell);
          brokenWords(cell).forEach(function (w) { out.push('"' + w + '" of "' + text + '" broken over two lines'); });
          var hidden = cell.scrollWidth > cell.clientWidth + 1 || cell.scrollHeight > cell.clientHeight + 1;
          if (hidden && s.textOverflow !== 'ellipsis') out.push('"' + text + '" cut with no ellipsis');
          // A cell laid out as a box of its own draws its bottom border inside
          // that box, not on the line the row's collapsed borders share.
          if (s.display !== 'table-cell') out.push('"' + text + '" drawn as a ' + s.display + ' box, its line apart from its row\'s');
          var foot = cell.getBoundingClientRect().bottom;
          if (Math.abs(foot - line) > 0.5)
            out.push('"' + text + '" ends at ' + foot.toFixed(1) + ' px, its row at ' + line.toFixed(1));
        });
      });
      return out;
    })())JS";
    for (const WindowSize window : {WindowSize{1100}, WindowSize{1150}, WindowSize{1180}, WindowSize{1230},
                                    WindowSize{1366, 650}, WindowSize{1400}}) {
        ASSERT_TRUE(set_window_size(*browser, window)) << browser->error();
        ASSERT_TRUE(browser->navigate(address("/industry?tab=blueprints"))) << browser->error();
        const std::string named = fmt::format("{}x{}", window.width, window.height);
        EXPECT_EQ(eval(std::string(kTableFaults)), R"(["4 names"])") << named;
        EXPECT_EQ(near_fit_faults(*browser).value_or(browser->error()), "[]") << named;
        if (window.height == WindowSize{}.height && window.width != 1150 && window.width != 1400) {
            (void)browser->evaluate("(function () { var h = Array.from(document.querySelectorAll('h3')).find(function (e) {"
                                    " return e.textContent === 'Researchers'; }); h.scrollIntoView(); return 1; })()");
            keep_window_shot(*browser, fmt::format("researchers-{}", window.width));
        }
    }
}

}  // namespace
}  // namespace vantrel::test

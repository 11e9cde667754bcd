/*
 * Draws the wormhole map page from links, signatures and pilot readings that each test puts in
 * place, then checks the HTML or the choice of system behind it. Links and signatures go to the
 * database and pilots to the shared live state, so what a test writes adds up from step to step.
 * Whole pages are held against golden files, while drawn_of and refresh_of cut out just the part a
 * test is about. Times are counted back from the fixed kT, and the star map is installed before
 * the page is drawn wherever its names matter.
 */
#include "app/wormhole/chain_page.hpp"

#include "app/pagekit/screens.hpp"
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/server/router.hpp"
#include "app/wormhole/dscan_store.hpp"
#include "app/wormhole/link_edits.hpp"
#include "app/wormhole/scanner_results.hpp"
#include "app/wormhole/wormhole_routes.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/app/wormhole/map_home.hpp"
#include "tests/support/golden_text.hpp"

#include "core/db/settings.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::hole;

class ChainPage : public test::MapHome {
protected:
    static constexpr int64_t kLone = 31999999;   // no system of the star map

    // A hole first seen `age` seconds before kT, seen last then too.
    static wh::Link link(int64_t a, int64_t b, double age) {
        wh::Link l = hole(a, b, kT - age);
        l.kind = "wormhole";
        return l;
    }
    // A signature row pasted a minute before kT.
    static void put_sig(int64_t system, std::string id, std::string group, std::string code = "") {
        auto conn = core::open_db(core::db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        // The values stand by position, so they must follow the table's column order and count; ?5
        // is bound once and fills the last two. OR REPLACE lets a test put the same signature
        // again with a code, where a plain INSERT would fail on a key clash.
        auto st = conn->prepare("INSERT OR REPLACE INTO signatures VALUES (?1,?2,?3,'',50,?4,'',?5,?5)");
        ASSERT_TRUE(st) << st.error().text;
        st->bind(1, system).bind(2, id).bind(3, group).bind(4, code).bind(5, kT - 60);
        ASSERT_TRUE(st->run());
    }
    // A tracked pilot's last reading, online or not.
    static void tracked(int64_t id, std::string name, int64_t system, double at = kT, bool online = true) {
        LiveStateGuard live;
        // Made only when there is none yet, so a second call adds its pilot beside the first
        // instead of starting the state anew.
        LiveState& s = live.get() ? *live.get() : live.create({});
        s.pilots[id] = PilotLive{std::move(name), "", PilotLocation{at, system, 0, false}, online};
    }
};

TEST_F(ChainPage, GoldenPagesOfTheEdgeCases) {
    // No links and no pilot: nothing to draw, nothing selected.
    install_map();
    test::check_golden(page(), "app/wormhole/golden/map_empty.html");

    // A system the star map doesn't know, selected and in no chain: first, alone, by its id.
    put_link(link(kPerimeter, kHere, 600));
    test::check_golden(page(kLone), "app/wormhole/golden/map_lone_unknown.html");
}

TEST_F(ChainPage, GoldenPageOfAChainWhoseOnlyHoleToKnownSpaceIsGone) {
    install_map();
    wh::Link gone = link(kPerimeter, kHere, 7200);
    // Stored as gone rather than left out: without the link this would be a chain that never had a
    // way to known space.
    gone.mark_wh_gone();
    wh::Link deeper = link(kHere, kDeep, 3600);
    deeper.last_seen = kT - 60;   // the most recently seen: its end roots the chain
    put_link(gone);
    put_link(deeper);
    test::check_golden(page(), "app/wormhole/golden/map_wh_gone.html");
}

// The chains area as drawn: the header's count and every system line in order.
struct Drawn {
    std::string count;
    std::vector<int64_t> systems;
    bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    os << d.count << ":";
    for (int64_t s : d.systems) os << " " << s;
    return os;
}
// Searches for literal marks instead of parsing HTML, so it depends on the exact attributes and
// their order. A tree link to /map?sys=31000100 yields 31000100.
Drawn drawn_of(const std::string& html) {
    Drawn out;
    const std::string sub = "<span class=\"sub\">", href = "href=\"/map?sys=";
    if (size_t at = html.find(sub); at != std::string::npos) {
        at += sub.size();
        out.count = html.substr(at, html.find('<', at) - at);
    }
    // Links past this block are not lines of the tree. Without the block, end is npos and the loop
    // runs until find itself gives npos.
    const size_t end = html.find("<details>");
    // On a page without a tree the inner find gives npos, a search from there finds nothing, and
    // the list stays empty.
    for (size_t at = html.find(href, html.find("<div class=\"whtree\">")); at < end; at = html.find(href, at)) {
        at += href.size();
        out.systems.push_back(std::stoll(html.substr(at, html.find('"', at) - at)));
    }
    return out;
}

TEST_F(ChainPage, AfterWhGoneTheTreeCountsWhatItDrawsAndNoWayOutLeadsThroughTheGoneHole) {
    install_map();
    put_link(link(kJita, kHere, 600));
    put_link(link(kHere, kDeep, 300));
    tracked(2, "Bob", kAmarr);   // a pilot elsewhere: a chain of his own
    // Jita, in known space, is the side that stays. kHere and the hole beyond it to kDeep leave
    // the map, which the first two cases check.
    auto answer = wh_link_action(kHere);
    ASSERT_TRUE(answer) << answer.error().text;
    ASSERT_EQ(*answer, "Kept the k-space side. The wormhole is off this chain.");

    struct Case {
        const char* what;
        std::optional<int64_t> selected;
        bool jumped_on;   // a pilot in J125227 has jumped the hole to J114342 again
        Drawn want;
    };
    // The cases run in order on one database. The last one puts a link that stays, so a case that
    // expects the hole to be off the map can't follow it.
    const Case cases[] = {
        {"the selected system off the chain is drawn first, on its own", kHere, false,
         {"3 systems in 3 chains", {kHere, kAmarr, kJita}}},
        {"unselected, it is neither drawn nor counted", std::nullopt, false, {"2 systems in 2 chains", {kAmarr, kJita}}},
        {"a hole still there beyond the gone one is drawn from it", kHere, true,
         {"4 systems in 2 chains", {kAmarr, kHere, kDeep, kJita}}},
    };
    for (const Case& c : cases) {
        // A sighting at kT brings the hole back. Bob's Amarr has no link and is a chain by itself,
        // so kHere, kDeep and kJita make up the other: four systems in two chains.
        if (c.jumped_on) put_link(link(kHere, kDeep, 0));
        const std::string html = page(c.selected);
        EXPECT_EQ(drawn_of(html), c.want) << c.what;
        // The tree may still show Jita, but the hole to it is gone, so no way out may be offered
        // through it.
        if (c.selected) EXPECT_EQ(html.find("<p class=\"home\">Out"), std::string::npos) << c.what << ": " << html;
    }
}

TEST_F(ChainPage, GoldenPageWithoutTheStarMap) {
    // No install_map here: the page has the links alone to go by. One link carries eol_at and the
    // other critical, so both states are drawn without the map's help.
    wh::Link to_kspace = link(kPerimeter, kHere, 7200);
    to_kspace.eol_at = kT - 600;
    wh::Link deeper = link(kHere, kDeep, 3600);
    deeper.critical = true;
    deeper.last_seen = kT - 60;
    put_link(to_kspace);
    put_link(deeper);
    test::check_golden(page(), "app/wormhole/golden/map_no_map.html");
}

// The page's refresh address: the system it selected.
std::string refresh_of(const std::string& html) {
    const std::string head = "<a class=\"btn sm\" href=\"";
    const size_t at = html.find(head);
    if (at == std::string::npos) return "no refresh link";
    const size_t from = at + head.size();
    return html.substr(from, html.find('"', from) - from);
}

TEST_F(ChainPage, TheQuerysSysSelectsElseThePilotsSystemIsChosen) {
    install_map();
    put_link(link(kPerimeter, kHere, 600));
    put_link(link(kHere, kDeep, 600));
    tracked(1, "Ann", kDeep);
    // Goes through the registered screen, so the reading of sys from the query is tested along
    // with the choice of system.
    Router router;
    ScreenTable screens;
    add_wormhole_routes(router, screens);
    const ScreenTable::Entry* map_screen = screens.find("map");
    ASSERT_NE(map_screen, nullptr);
    EXPECT_TRUE(map_screen->note_banner) << "the redirects' notes show above the page";
    struct Case {
        QueryMap query;
        std::string want;
    };
    const std::string pilot = fmt::format("/map?sys={}", kDeep);
    // Zero, a negative number, letters, an empty value and twenty nines, too large for int64_t,
    // all count as no choice and fall to Ann's system. A leading plus is accepted: +31000356
    // selects 31000356.
    const Case cases[] = {
        {{}, pilot},
        {{{"sys", "0"}}, pilot},
        {{{"sys", "-5"}}, pilot},
        {{{"sys", "abc"}}, pilot},
        {{{"sys", ""}}, pilot},
        {{{"sys", "99999999999999999999"}}, pilot},
        {{{"sys", "+31000356"}}, "/map?sys=31000356"},
        {{{"sys", "30000144"}}, "/map?sys=30000144"},
    };
    for (const Case& c : cases) {
        const std::string html = map_screen->render(ScreenRequest{"map", std::nullopt, std::nullopt, c.query});
        EXPECT_EQ(refresh_of(html), c.want) << (c.query.empty() ? "none" : c.query.begin()->second);
    }

    // Without any pilot in a chain, the fallback (the main pilot's system on the page) decides.
    const std::vector<wh::Chain> chains = wh::build_chains(std::vector<wh::Link>{link(kPerimeter, kHere, 60)}, kT, {});
    // kDeep is in no link of this chain, so Ann's being there doesn't select it.
    const PilotsBySystem pilots{{kDeep, {"Ann"}}};
    auto fallback = [] { return std::optional<int64_t>(kJita); };
    EXPECT_EQ(pick_selected_system(std::nullopt, chains, pilots, fallback), kJita);
    // 0 counts as no choice, so Bob in the chain decides, ahead of the fallback. The 7 below is a
    // choice even though no chain holds it.
    EXPECT_EQ(pick_selected_system(int64_t{0}, chains, {{kHere, {"Bob"}}}, fallback), kHere);
    EXPECT_EQ(pick_selected_system(int64_t{7}, chains, {{kHere, {"Bob"}}}, fallback), 7);
    EXPECT_EQ(pick_selected_system(std::nullopt, {}, {}, [] { return std::optional<int64_t>(); }), std::nullopt);
}

TEST_F(ChainPage, PilotsAndNamesAreListedInByteOrderAndEscapedEverywhere) {
    constexpr int64_t kOdd = 31000100;
    app::reset_universe_map_for_tests();
    test::write_installed_universe(
        test::MapFixture().high_sec(kPerimeter, "Perimeter").wormhole(kOdd, 3, "J<&\"1").sql());
    ASSERT_TRUE(load_universe_map());
    put_link(link(kPerimeter, kOdd, 600));
    tracked(1, "bob", kOdd);
    tracked(2, "O'Neil & <Co>", kOdd, kT - 7200, false);   // offline pilots still count
    tracked(3, "Ann", kOdd);
    {
        // A block of its own, so the guard is released before pilots_by_system and the page are
        // called. Pilot 4 has no location and must be missing from the list below.
        LiveStateGuard live;
        live->pilots[4] = PilotLive{"No Reading", "", std::nullopt, true};
    }
    // Byte order puts capitals first: A is 65, O is 79 and b is 98, so bob comes last.
    EXPECT_EQ(pilots_by_system(), (PilotsBySystem{{kOdd, {"Ann", "O'Neil & <Co>", "bob"}}}));

    // No system is asked for: the odd one is selected because the pilots are there, and so it is
    // marked on and heads the panel.
    const std::string html = page();
    EXPECT_NE(html.find(R"(<a class="node wh on" href="/map?sys=31000100" title="C3"><b>J&lt;&amp;&quot;1</b>)"
                        R"(<span>C3</span><i>Ann O&#39;Neil &amp; &lt;Co&gt; bob</i></a>)"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("data-copy=\"Vantrel chain v1\nPerimeter &gt; J&lt;&amp;&quot;1 | "), std::string::npos) << html;
    EXPECT_NE(html.find(R"(<span class="sub">J&lt;&amp;&quot;1</span>)"), std::string::npos) << "the panel's heading";
}

TEST_F(ChainPage, TheMainPilotsSystemElseAnyTrackedPilotsSystem) {
    EXPECT_EQ(main_pilot_system(), std::nullopt) << "no characters file, no tracker state";
    save_pilots({{1, "Ann"}, {2, "Bob"}});
    EXPECT_EQ(main_pilot_system(), std::nullopt) << "before the tracker's first run";

    tracked(2, "Bob", kDeep, kT - 7200, false);
    EXPECT_EQ(main_pilot_system(), kDeep) << "Ann, the first, has no reading: any pilot with one";
    tracked(1, "Ann", kHere, kT - 7200, false);
    EXPECT_EQ(main_pilot_system(), kHere) << "the first pilot when none is marked main; offline counts";
    save_pilots({{2, "Bob"}, {1, "Ann"}}, true);
    EXPECT_EQ(main_pilot_system(), kDeep) << "the pilot marked main";

    // The stream is a temporary, closed at the end of the statement, so the text is written before
    // the next line reads the file. Both pilots still have readings; the empty result comes from
    // the file alone.
    std::ofstream(core::config()->characters_file, std::ios::trunc) << "not a characters file";
    EXPECT_EQ(main_pilot_system(), std::nullopt) << "an unreadable characters file";
}

TEST_F(ChainPage, TheSelectedSystemsScanStateIsNotedForTenSecondsAndChangesWithEachSource) {
    install_map();
    // Draws the page under a new request tracker and gives the hash noted for the system's scan
    // state, or 0 when none was noted.
    auto noted = [&] {
        auto tracker = std::make_shared<core::RequestTracker>();
        {
            core::TrackScope scope(std::make_pair(tracker, core::TrackMode::AllowStale));
            (void)page(kHere);
        }
        std::lock_guard g(tracker->lock);
        EXPECT_EQ(tracker->earliest_expiry, kT + 10);
        auto it = tracker->seen.find(core::track_key_fingerprint(fmt::format("scanner:{}", kHere)));
        return it == tracker->seen.end() ? uint64_t{0} : it->second;
    };
    std::vector<uint64_t> hashes{noted()};
    ASSERT_NE(hashes[0], 0u);
    EXPECT_EQ(noted(), hashes[0]) << "the same state, the same hash";

    // Compares with each hash so far, not just the last, so a change that led back to an earlier
    // state's hash would fail too.
    auto changed = [&](const char* what) {
        const uint64_t h = noted();
        EXPECT_EQ(std::ranges::count(hashes, h), 0) << what;
        hashes.push_back(h);
    };
    put_sig(kHere, "ABC-123", "Wormhole");
    changed("a signature");
    put_sig(kHere, "ABC-123", "Wormhole", "B274");
    changed("its code");
    // The setting is keyed by the system's id as text. The doubled braces are fmt's escape for
    // single ones.
    ASSERT_TRUE(core::setting_set(core::db_path(), std::string(kScannerSitesKey),
                                  boost::json::parse(fmt::format(R"({{"{}": {{"at": {}, "sites": [{{"id": "XYZ-789", )"
                                                                 R"("group": "Combat Site", "name": "Hideaway", "signal": 100}}]}}}})",
                                                                 kHere, kT))));
    changed("an anomaly the screen reading saw");
    scan_watch_publish(5, ScanWatchRow{"Ann", "", kHere, kT, 2, false});
    changed("a scan watch row for the system");
    // The row is for kDeep while the page shows kHere. If it altered the hash, the page would
    // count as changed whenever a pilot scanned elsewhere.
    scan_watch_publish(6, ScanWatchRow{"Bob", "", kDeep, kT, 2, false});
    EXPECT_EQ(noted(), hashes.back()) << "a row for another system";
    ASSERT_TRUE(dscan_save(kHere, "1\tRifter\tRifter\t10 km"));
    changed("a d-scan");
}

}  // namespace
}  // namespace vantrel::app

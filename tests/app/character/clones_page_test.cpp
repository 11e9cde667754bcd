/*
 * Checks the HTML of the clones panel and the list of clone places that a worker fetches for a
 * page. The panel tests store pilots, give each one its ESI replies and compare the whole markup,
 * so order, escaping and empty states are covered together. The location tests build on the same
 * fixture, adding station rows to the universe database and a structure that answers, because a
 * place there needs its solar system as well as its name. They also check that the worker's
 * replies count for the tracker it is given and not for the one of the calling thread.
 */
#include "app/character/clones_page.hpp"

#include "core/esi/esi_pilot.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/app/character/summary_fixture.hpp"

#include <memory>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAmarrStation = 60008494;
constexpr int64_t kTowerStructure = 1'040'000'000'001;

// Both parts go in as they are, so a caller has to pass text that is already escaped. The
// std::string around title is needed because a literal can't be joined to a string_view with +.
std::string panel(std::string_view title, std::string_view body) {
    return "<section class=\"panel\"><header><h2>" + std::string(title) + "</h2></header><div class=\"scroll\">" +
           std::string(body) + "</div></section>";
}

class ClonesPageTest : public SummaryFixture {};

TEST_F(ClonesPageTest, WithoutPilotsOrAReadableFileThePanelSaysSo) {
    EXPECT_EQ(render_clones_panel(), panel("Jump clones", "<p>No characters yet.</p>"));
    // Writes a list without pilots. A missing file and an empty list must read the same, while the
    // broken file below gets its own heading and text.
    save_pilots();
    EXPECT_EQ(render_clones_panel(), panel("Jump clones", "<p>No characters yet.</p>"));
    test::write_file(core::config()->characters_file, "{not json");
    EXPECT_EQ(render_clones_panel(), panel("Clones", "<p>Couldn't open the character file.</p>"));
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(ClonesPageTest, EveryPilotHasItsSectionInListOrderWithAFailedOneInItsPlace) {
    // Added as Cid, Bea, Ana but expected as Ana, Bea, Cid, so the sections can't simply follow
    // the order of adding. The names hold <, > and & to show that they are escaped.
    add_pilot(kCid, "Cid <Alt>", "Alts");
    add_lapsed_pilot(kBea, "Bea & Co", "Alts");
    add_pilot(kAna, "Ana Pilot", "Main").main = true;
    save_pilots();
    test::PilotReplies ana = test::full_pilot(kAna, page.now());
    // Replaces the clones of the full pilot, which must happen before serve_pilot hands the
    // replies over. "  Null  " is trimmed to "Null", and a name of blanks and a tab counts as
    // none, so the second clone shows only its place.
    ana.routes["/clones"] = FakeReply::json(
        200, fmt::format(R"({{"home_location":{{"location_id":{}}},"jump_clones":[)"
                         R"({{"implants":[9899,9941],"location_id":{},"name":"  Null  "}},)"
                         R"({{"implants":[],"location_id":{},"name":" \t "}}]}})",
                         test::kJitaStation, test::kLockedStructure, kAmarrStation));
    test::serve_pilot(esi, ana);
    test::PilotReplies cid = test::full_pilot(kCid, page.now());
    // A location id of 0 is no place, so the home line stays with nothing after it. The empty
    // implant list below leaves out the "Active implants" line altogether.
    cid.routes["/clones"] = FakeReply::json(200, R"({"home_location":{"location_id":0},"jump_clones":[]})");
    cid.routes["/implants"] = FakeReply::json(200, "[]");
    test::serve_pilot(esi, cid);

    // The pilot whose login lapsed gets a paragraph in place of a heading and table, between the
    // other two, and doesn't stop Cid's section from being built. The apostrophe in the message is
    // escaped as well.
    const std::string want = panel(
        "Jump clones",
        "<h3>Ana Pilot</h3><p>Home: Jita IV - Moon 4 - Caldari Navy Assembly Plant</p>"
        "<table class=\"clones\"><thead><tr><th>Jump clone</th><th>Implants</th></tr></thead><tbody>"
        "<tr><td>Structure (no docking access) (Null)</td>"
        "<td>Ocular Filter - Basic, Memory Augmentation - Basic</td></tr>"
        "<tr><td>Amarr VIII (Oris) - Emperor Family Academy</td><td><span class=\"none\">No implants</span></td></tr>"
        "</tbody></table>"
        "<p class=\"muted small\">Active implants: Ocular Filter - Basic, Memory Augmentation - Basic, 99999999</p>"
            "<p>Bea &amp; Co: Bea &amp; Co&#39;s login has expired or was revoked. Press Update on EVE for them on "
            "EVE access.</p>"
            "<h3>Cid &lt;Alt&gt;</h3><p>Home: </p><p class=\"muted small\">No jump clones.</p>");
    EXPECT_EQ(render_clones_panel(), want);
}

class CloneLocationsTest : public ClonesPageTest {
protected:
    // The base fixture runs first, since the database is opened at the path that holds for this
    // test. The station names inserted here differ from the ones expected later, which shows that
    // the rows supply the solar system and ESI the name.
    void SetUp() override {
        ClonesPageTest::SetUp();
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn && conn->exec("INSERT INTO npc_stations VALUES"
                                       " (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1),"
                                       " (60008494, 30002187, 1000086, 'Academy', 0.5, 0.05, 1, 1)"));
        esi.reply("GET", fmt::format("/universe/structures/{}", kTowerStructure),
                  FakeReply::json(200, R"({"name":"Perimeter - Trading Tower","solar_system_id":30000144})"));
    }
};

TEST_F(CloneLocationsTest, HomeAndClonesArePlacedAndAStructureThatRefusesIsLeftOut) {
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    // Home is the structure that answers. Of the four clones the first stands in a structure that
    // refuses the pilot and the third has 1.5 as its id, so both are left out; the Amarr and Jita
    // stations remain, in the order of the reply. Clone names play no part in the result.
    esi.reply("GET", fmt::format("/characters/{}/clones", kAna),
              FakeReply::json(200, fmt::format(R"({{"home_location":{{"location_id":{},"location_type":"structure"}},)"
                                               R"("jump_clones":[)"
                                               R"({{"implants":[],"location_id":{},"name":"Locked"}},)"
                                               R"({{"implants":[9899],"location_id":{},"name":"   "}},)"
                                               R"({{"implants":[],"location_id":1.5}},)"
                                               R"({{"implants":[],"location_id":{}}}]}})",
                                               kTowerStructure, test::kLockedStructure, kAmarrStation,
                                               test::kJitaStation)));
    // Two trackers tell apart who is charged for the replies: own belongs to this thread, pages is
    // handed to the task.
    auto own = std::make_shared<core::RequestTracker>();
    auto pages = std::make_shared<core::RequestTracker>();
    core::TrackScope mine(core::TrackContext{{own, core::TrackMode::DemandFresh}});
    core::Character ana = test::pilot_record(kAna, "Ana Pilot");

    const auto got = fetch_clone_locations_task(core::TrackContext{{pages, core::TrackMode::DemandFresh}}, ana);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (ClonePlaces{"Ana Pilot",
                                 PlaceLine{"Perimeter - Trading Tower", kTowerStructure, 30000144},
                                 {PlaceLine{"Amarr VIII (Oris) - Emperor Family Academy", kAmarrStation, 30002187},
                                  PlaceLine{"Jita IV - Moon 4 - Caldari Navy Assembly Plant", test::kJitaStation,
                                            test::kJitaSystem}}}));
    EXPECT_EQ(core::track_current()->first, own) << "the thread's own tracker is back";
    // Must stay empty: a reply noted here would mean that the task read under the caller's tracker
    // instead of the one passed in.
    EXPECT_TRUE(own->seen.empty());
    EXPECT_FALSE(pages->seen.empty()) << "the replies counted for the page";
    EXPECT_EQ(esi.count("GET", fmt::format("/universe/structures/{}", test::kLockedStructure)), 1u);
}

TEST_F(CloneLocationsTest, NothingWithoutAClientOrAReadableClonesRoute) {
    add_pilot(kAna, "Ana Pilot");
    add_lapsed_pilot(kBea, "Bea Pilot", "Alts");
    add_pilot(kCid, "Cid Pilot");
    save_pilots();
    // A clones route that fails gives no value at all, unlike Cid's readable reply without any
    // places, which gives an answer with his name and an empty list.
    esi.reply("GET", fmt::format("/characters/{}/clones", kAna), test::esi_error(500, "Internal Server Error"));
    esi.reply("GET", fmt::format("/characters/{}/clones", kCid),
              FakeReply::json(200, R"({"home_location":{"location_id":0}})"));
    EXPECT_EQ(clone_locations_worker(std::nullopt, test::pilot_record(kAna, "Ana Pilot")), std::nullopt);
    // Bea's record is loaded from the store because her lapsed login is what matters here. The
    // loaded list is a temporary that lives until the end of the full expression, so it outlasts
    // the call.
    EXPECT_EQ(clone_locations_worker(std::nullopt, *core::get_character(*core::load_characters(), kBea)), std::nullopt);
    EXPECT_EQ(clone_locations_worker(std::nullopt, test::pilot_record(kCid, "Cid Pilot")),
              (ClonePlaces{"Cid Pilot", std::nullopt, {}}))
        << "no home and no jump clones are an answer, not a failure";
    // The calls were given no tracker, and none may be left on the thread afterwards.
    EXPECT_EQ(core::track_current(), std::nullopt);
}

}  // namespace
}  // namespace vantrel::app

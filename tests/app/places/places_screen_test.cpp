// The Places screen over a small star map, two pilots on a loopback ESI (one
// whose clones can't be read), a third who must log in again, two bookmarks and
// the tracker set by hand: the whole panel against golden files.
#include "app/places/places_screen.hpp"

#include "app/records/form_actions.hpp"
#include "app/records/settings_records.hpp"
#include "app/wormhole/live_state.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/character/summary_fixture.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/places_world.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace vantrel::app {
namespace {

using test::FakeReply;

// Must match the Amarr row put in npc_stations below; Ana's jump clone stands there.
constexpr int64_t kAmarrStation = 60008494;

class PlacesScreenTest : public SummaryFixture {
protected:
    void SetUp() override {
        SummaryFixture::SetUp();
        reset_live_state_for_tests();
        test::write_places_universe();
        // The station rows go into the star map written just before; they tie the two clone
        // locations to Jita and Amarr.
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn && conn->exec("INSERT INTO npc_stations VALUES"
                                       " (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1),"
                                       " (60008494, 30002187, 1000086, 'Academy', 0.5, 0.05, 1, 1)"));
    }
    void TearDown() override {
        // Live state outlives a test, so it is cleared before and after, here ahead of the base's
        // own clean-up.
        reset_live_state_for_tests();
        SummaryFixture::TearDown();
    }

    // Ana the main with her home in Jita and a clone in Amarr; Bea whose clones
    // ESI can't give; Cid, who must log in again and so is never asked.
    void three_pilots() {
        // add_pilot returns the record to edit, and save_pilots writes them afterwards, so a
        // change made later wouldn't reach the file. The angle brackets put markup characters into
        // a name on the page.
        add_pilot(kAna, "Ana <Main>", "Main").main = true;
        add_pilot(kBea, "Bea", "Alts");
        add_pilot(kCid, "Cid", "Alts").needs_relogin = true;
        save_pilots();
        esi.reply("GET", fmt::format("/characters/{}/clones", kAna),
                  FakeReply::json(200, fmt::format(R"({{"home_location":{{"location_id":{}}},"jump_clones":[)"
                                                   R"({{"implants":[],"location_id":{}}}]}})",
                                                   test::kJitaStation, kAmarrStation)));
        esi.reply("GET", fmt::format("/characters/{}/clones", kBea), test::esi_error(500, "Internal Server Error"));
    }
    static void online_in(int64_t pilot, int64_t system) {
        // Held to the end of the function, so that online and location change under one guard.
        LiveStateGuard live;
        PilotLive& p = live.create({}).pilots[pilot];
        p.online = true;
        p.location = domain::wormhole::PilotLocation{1'700'000'000.0, system, 0, false};
    }
};

TEST_F(PlacesScreenTest, HubsPilotsPlacesAndBookmarksWithTheRouteHeatOfTheOnlinePilot) {
    three_pilots();
    // Location and system share an id, as for a bookmark in space. Perimeter is on the gate
    // network and the wormhole system isn't.
    test::put_raw_setting(kBookmarksKey,
                          fmt::format(R"([{{"name":"Perimeter & gate","location_id":{0},"system_id":{0},)"
                                      R"("group":"My bookmarks","character":""}},)"
                                      R"({{"name":"Our hole","location_id":{1},"system_id":{1},)"
                                      R"("group":"My bookmarks","character":""}}])",
                                      test::kPlacesPerimeter, test::kPlacesWormhole));
    test::put_raw_setting(kFlyAsKey, "90000099");   // a pilot no longer in the file
    test::record_ganks(test::kPlacesJita, 1, 1);
    test::record_ganks(test::kPlacesPerimeter, 2, 10);
    test::record_ganks(test::kPlacesUedama, 4, 20);
    // The chosen pilot 90000099 isn't saved, so the page has to fall back to one who is online.
    // Bea is entered first and Ana is the main; they are in different systems, so the golden page
    // tells which one was taken.
    online_in(kBea, test::kPlacesAmarr);
    online_in(kAna, test::kPlacesJita);

    test::check_golden(render_places_screen(), "app/places/golden/places_heat.html");
    EXPECT_EQ(reads_of(kCid, "/clones"), 0u);
    // One page needs Ana's clones for her home and her jump clone, and a single read has to serve
    // both.
    EXPECT_EQ(reads_of(kAna, "/clones"), 1u);
}

TEST_F(PlacesScreenTest, WithoutPilotsOrTrackerTheHubsStandAloneAndTheHeatIsOff) {
    // Neither a pilots file that isn't JSON nor a fraction as the chosen pilot may stop the page.
    test::write_file(core::config()->characters_file, "{not json");
    test::put_raw_setting(kFlyAsKey, "1.5");
    test::check_golden(render_places_screen(), "app/places/golden/places_plain.html");
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(PlacesScreenTest, TheFlyAsSettingReadsAsAWholeNumberOrZero) {
    add_pilot(kAna, "Ana");
    save_pilots();
    esi.reply("GET", fmt::format("/characters/{}/clones", kAna), FakeReply::json(200, R"({"jump_clones":[]})"));
    struct Case {
        std::optional<std::string> stored;
        std::string who;
    };
    // The row without a value comes first, because the loop never removes a setting.
    // 9223372036854775808 is one more than int64_t holds and reads as 0, as do a quoted number and
    // 90000001.0. -5 is a whole number, so it stays although no pilot has it.
    const Case cases[] = {{std::nullopt, "0"},       {"\"90000001\"", "0"}, {"90000001.0", "0"},
                          {"9223372036854775808", "0"}, {"-5", "-5"},       {"90000001", "90000001"}};
    for (const Case& c : cases) {
        if (c.stored) test::put_raw_setting(kFlyAsKey, *c.stored);
        const std::string html = render_places_screen();
        EXPECT_NE(html.find(fmt::format(R"(name="who" value="{}">)", c.who)), std::string::npos) << c.stored.value_or("-");
        const bool ana_on = c.who == "90000001";
        EXPECT_EQ(html.find(R"(<option value="90000001" selected>Ana</option>)") != std::string::npos, ana_on)
            << c.stored.value_or("-");
        // For -5 neither option is selected.
        EXPECT_EQ(html.find(R"(<option value="0" selected>)") != std::string::npos, c.who == "0")
            << c.stored.value_or("-");
    }
}

}  // namespace
}  // namespace vantrel::app

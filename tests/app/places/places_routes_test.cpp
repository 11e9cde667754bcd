// The Places page and its forms through the whole server: the panel under a
// note, each redirect's note, bad bodies, and twenty places added at once all kept.
#include "app/places/places_routes.hpp"

#include "app/bin/wiring.hpp"
#include "app/pagekit/screens.hpp"
#include "app/records/form_actions.hpp"
#include "app/records/settings_records.hpp"
#include "app/server/workers.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/places_world.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::raw_setting;

constexpr int64_t kAna = 90000001;
constexpr std::string_view kForm = "application/x-www-form-urlencoded";

class PlacesRoutesTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    // Comes after env, so the router is built once the temporary home and the fake ESI's address
    // are in place.
    test::ServedRouter server{router()};

    // Static because it runs while the members are still being built. The token state is reset
    // here, before the router exists to use it.
    static Router router() {
        core::reset_token_refresh_state_for_tests();
        return MUST(build_router());
    }
    // The destructor body runs before the members go, so work left on other threads gets up to ten
    // seconds to end while the server, the home and the fake ESI still exist.
    ~PlacesRoutesTest() override { join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s); }

    // The status and the Location header of the answer to the post.
    std::pair<int, std::string> post(std::string_view path, std::string_view body) {
        auto r = server.post(path, kForm, body);
        // 0 is no HTTP status, so a lost answer fails the comparison and says why.
        if (!r) return {0, "(no answer)"};
        return {r->status, r->status == 303 ? std::string(r->header("location").value_or("")) : r->body};
    }
};

TEST_F(PlacesRoutesTest, EachFormGoesBackToThePlacesPageWithItsNote) {
    ASSERT_TRUE(server.listening());
    test::write_places_universe();
    core::CharacterMap pilots{{kAna, test::pilot_record(kAna, "Ana")}};
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    esi.reply("GET", fmt::format("/characters/{}/location", kAna),
              FakeReply::json(200, R"({"solar_system_id":30000142,"station_id":60003760})"));
    test::put_raw_setting(kBookmarksKey, R"([{"location_id":5,"name":"Five"}])");

    struct Case {
        std::string path, body;
        std::pair<int, std::string> want;
    };
    // The rows run in order on one store. The second delete finds nothing and gets the same note,
    // so deleting twice is no error. In a form + means a blank, which makes "++" an empty system
    // name. Fields left out have defaults: a body without who stores 0, which the last check reads
    // back.
    const Case cases[] = {
        {"/bookmarks/add", "pilot=0&system=jita&name=", {303, "/routes?note=Added%20Jita."}},
        {"/bookmarks/add",
         "pilot=0&system=++",
         {303, "/routes?note=Type%20a%20system%20name%2C%20or%20pick%20a%20pilot%20who%20is%20at%20the%20place.&bad=1"}},
        {"/bookmarks/add", fmt::format("pilot={}", kAna), {303, "/routes?note=Added%20Jita%20%28docked%29."}},
        {"/bookmarks/delete", "location_id=5", {303, "/routes?note=Bookmark%20removed."}},
        {"/bookmarks/delete", "location_id=5", {303, "/routes?note=Bookmark%20removed."}},
        {"/routes/fly-as", fmt::format("who={}", kAna), {303, "/routes?note=Routes%20use%20the%20pilot%20you%20picked."}},
        {"/routes/fly-as",
         "",
         {303,
          "/routes?note=Routes%20use%20the%20pilot%20you%20are%20flying%20%28online%2C%20main%20first%29%2C%20else%20your%"
          "20main."}},
    };
    for (const Case& c : cases) EXPECT_EQ(post(c.path, c.body), c.want) << c.path << " " << c.body;
    // The bookmark at location 5 is gone. Both Jita entries stay, although they share a system,
    // because their locations differ: 30000142 and 60003760.
    EXPECT_EQ(raw_setting(kBookmarksKey),
              R"([{"character":"","group":"My bookmarks","location_id":30000142,"name":"Jita","system_id":30000142},)"
              R"~({"character":"","group":"My bookmarks","location_id":60003760,"name":"Jita (docked)",)~"
              R"("system_id":30000142}])");
    EXPECT_EQ(raw_setting(kFlyAsKey), "0");
}

TEST_F(PlacesRoutesTest, ThePlacesPageShowsItsPanelAndTheNoteOfAForm) {
    ASSERT_TRUE(server.listening());
    auto page = server.get("/routes?note=Added%20Jita.");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const size_t note = page->body.find("<p class=\"alert\" role=\"status\">Added Jita.</p>");
    const size_t panel = page->body.find("<section class=\"panel\"><header><h2>Places</h2></header>");
    // find gives npos, the largest size_t, when a text is missing, so the order check below would
    // pass without a panel; both are checked first.
    EXPECT_NE(note, std::string::npos);
    EXPECT_NE(panel, std::string::npos);
    EXPECT_LT(note, panel);
    EXPECT_EQ(page->body.find(kRegistryPanelBody), std::string::npos);
}

TEST_F(PlacesRoutesTest, BadBodiesAreRejectedBeforeAnyWork) {
    ASSERT_TRUE(server.listening());
    // A missing, repeated or non-numeric location_id is refused. who may be left out, as the form
    // test shows, but not sent blank: "who=+" is a single blank.
    const std::pair<std::string, std::string> cases[] = {
        {"/bookmarks/delete", ""},
        {"/bookmarks/delete", "location_id=x"},
        {"/bookmarks/delete", "location_id=1&location_id=2"},
        {"/bookmarks/add", "pilot=A"},
        {"/routes/fly-as", "who=1a"},
        {"/routes/fly-as", "who=+"},
    };
    for (const auto& [path, body] : cases) {
        const auto [status, text] = post(path, body);
        EXPECT_EQ(status, 422) << path << " " << body;
        EXPECT_TRUE(text.starts_with("Failed to deserialize form body")) << path << " " << body << ": " << text;
    }
    // nullopt means no value at all; an empty list here would show that a handler had run and
    // written.
    EXPECT_EQ(raw_setting(kBookmarksKey), std::nullopt);
    EXPECT_EQ(raw_setting(kFlyAsKey), std::nullopt);
}

TEST_F(PlacesRoutesTest, AStoreThatFailsIsTheNoteMarkedBad) {
    ASSERT_TRUE(server.listening());
    test::write_places_universe();
    // The star map is there, so Jita is found and the add fails at the store. The breakage lasts
    // until the end of the test.
    test::BrokenSettingsTable broken;
    for (const auto& [path, body] :
         {std::pair{"/bookmarks/delete", "location_id=5"}, {"/bookmarks/add", "system=Jita"}, {"/routes/fly-as", "who=3"}}) {
        const auto [status, location] = post(path, body);
        EXPECT_EQ(status, 303) << path;
        EXPECT_TRUE(location.starts_with("/routes?note=") && location.ends_with("&bad=1")) << path << ": " << location;
    }
}

TEST_F(PlacesRoutesTest, TwentyPlacesAddedAtOnceAreAllKept) {
    ASSERT_TRUE(server.listening());
    std::string sql;
    for (int i = 0; i < 20; ++i)
        sql += fmt::format("INSERT INTO systems VALUES ({}, 'Spot {}', 1, 10000002, 0.9, NULL);", 30100000 + i, i);
    auto conn = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(conn && conn->exec(sql));

    // Sized beforehand, so that each thread writes an element of its own and needs no lock.
    std::vector<int> statuses(20);
    {
        // The jthreads join when this block ends, so the statuses and the store are read after the
        // last answer.
        std::vector<std::jthread> posts;
        for (int i = 0; i < 20; ++i)
            posts.emplace_back([&, i] {
                // i is this thread's own copy, since the loop moves on while the thread runs.
                auto r = server.post("/bookmarks/add", kForm, fmt::format("system=Spot+{}", i));
                statuses[i] = r ? r->status : 0;
            });
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(statuses[i], 303) << i;
    auto stored = boost::json::parse(raw_setting(kBookmarksKey).value_or("[]"));
    ASSERT_TRUE(stored.is_array());
    std::set<std::string> names;
    for (const auto& e : stored.as_array()) names.insert(std::string(e.at("name").as_string()));
    // Adding reads the list, edits it and writes it back; two adds that overlapped could lose one.
    // Twenty entries with twenty different names rule out a lost add and a doubled one.
    EXPECT_EQ(stored.as_array().size(), 20u);
    EXPECT_EQ(names.size(), 20u);
}

}  // namespace
}  // namespace vantrel::app

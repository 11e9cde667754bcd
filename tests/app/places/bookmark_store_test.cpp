// Saving places: add_bookmark's checks and list edits, and add_place by a
// system's name or by where a pilot is, over a small star map and a loopback ESI.
#include "app/places/bookmark_store.hpp"

#include "app/records/settings_records.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/places_world.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::raw_setting;

constexpr int64_t kAna = 90000001;
constexpr int64_t kJitaStation = 60003760;

// Gives the exact text a stored bookmark must have, with its keys in alphabetical order, because
// the tests compare the whole setting as a string. Doubled braces are fmt's escape for a literal
// one. The name goes in unescaped, so a name with a quote or a backslash wouldn't make valid JSON.
std::string entry(std::string_view name, int64_t location, int64_t system) {
    return fmt::format(R"({{"character":"","group":"My bookmarks","location_id":{},"name":"{}","system_id":{}}})",
                       location, name, system);
}

class BookmarkStoreTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    // Declared after esi, because members are built in order and this one needs the fake's
    // address.
    test::EsiTempHome env{esi.base_url()};

    void SetUp() override { core::reset_token_refresh_state_for_tests(); }
    // An ASSERT in a helper ends the helper and not the test that called it; a failed save is
    // still reported.
    void save_ana() {
        core::CharacterMap pilots{{kAna, test::pilot_record(kAna, "Ana")}};
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    }
    // Calling it again replaces the earlier answer, which the loop over a pilot's places below
    // depends on.
    void ana_location(FakeReply reply) { esi.reply("GET", fmt::format("/characters/{}/location", kAna), reply); }
};

TEST_F(BookmarkStoreTest, AnEmptyNameOrAMissingPlaceIsRefusedAndNothingIsStored) {
    struct Case {
        std::string name;
        int64_t location = 0, system = 0;
    };
    // One bad field per row, the rest valid. The second name is a no-break space, an ideographic
    // space and a tab, so trimming has to know more than ASCII blanks to find it empty.
    const Case cases[] = {
        {"   ", kJitaStation, test::kPlacesJita},
        {"\u00a0\u3000\t", kJitaStation, test::kPlacesJita},
        {"", kJitaStation, test::kPlacesJita},
        {"Jita", 0, test::kPlacesJita},
        {"Jita", kJitaStation, -1},
    };
    // A list is stored first, so that a refusal which cleared or rewrote it would show.
    test::put_raw_setting(kBookmarksKey, R"([{"location_id":1,"name":"Kept"}])");
    for (const Case& c : cases) {
        auto got = add_bookmark(c.name, c.location, c.system);
        ASSERT_FALSE(got) << c.name << " " << c.location << " " << c.system;
        EXPECT_EQ(got.error().text, "A bookmark needs a name, a location, and a system.");
    }
    EXPECT_EQ(raw_setting(kBookmarksKey), R"([{"location_id":1,"name":"Kept"}])");
}

TEST_F(BookmarkStoreTest, ASavedLocationIsReplacedAndMovedToTheEnd) {
    // Four entries go in and four come out: the one with the whole number 60003760 is dropped and
    // the new one is appended. The id as a string and the id with a fraction don't match it.
    test::put_raw_setting(kBookmarksKey, R"([{"location_id":60003760,"name":"Old"},{"location_id":"60003760"},)"
                                         R"({"location_id":5,"name":"Five"},{"location_id":60003760.5}])");
    ASSERT_TRUE(add_bookmark("\u3000 Jita 4-4 \t", kJitaStation, test::kPlacesJita));
    EXPECT_EQ(raw_setting(kBookmarksKey),
              R"([{"location_id":"60003760"},{"location_id":5,"name":"Five"},{"location_id":60003760.5},)" +
                  entry("Jita 4-4", kJitaStation, test::kPlacesJita) + "]")
        << "one entry of that location, trimmed, at the end; ids that aren't whole numbers stay";
}

TEST_F(BookmarkStoreTest, AStoredValueThatIsNoListCountsAsEmptyButAFailedReadSavesNothing) {
    for (std::string_view stored : {"{\"a\":1}", "not json", "null", "7"}) {
        test::put_raw_setting(kBookmarksKey, stored);
        ASSERT_TRUE(add_bookmark("Home", 7, 8)) << stored;
        EXPECT_EQ(raw_setting(kBookmarksKey), "[" + entry("Home", 7, 8) + "]") << stored;
    }
    test::put_raw_setting(kBookmarksKey, R"([{"location_id":1}])");
    {
        // The block ends the failure before the setting is read again. An add that took the failed
        // read for an empty list would have overwritten the entry stored above.
        test::SettingReadsFail reads_fail;
        EXPECT_FALSE(add_bookmark("Home", 7, 8));
    }
    EXPECT_EQ(raw_setting(kBookmarksKey), R"([{"location_id":1}])");
}

TEST_F(BookmarkStoreTest, ASystemByNameIsLookedUpInTheStarMap) {
    // Has to run before the star map is written: the same call would succeed afterwards.
    EXPECT_EQ(add_place(0, "Jita", "").error().text, "The star map isn't downloaded yet (EVE access).");
    test::write_places_universe();
    struct Case {
        std::string system, name;
        std::string want;   // the note; a stored entry follows an "Added" one
        std::optional<std::string> stored;
    };
    // A system is found whatever its case and outer blanks, and the note and the entry take the
    // map's spelling: "  jITA " gives Jita. With no pilot to place it, the entry uses the system's
    // id as its location too.
    const Case cases[] = {
        {" \t", "Anything", "Type a system name, or pick a pilot who is at the place.", std::nullopt},
        {"Jota", "", "No system called Jota.", std::nullopt},
        {"  jITA ", "", "Added Jita.", entry("Jita", test::kPlacesJita, test::kPlacesJita)},
        {"uedama", "  Gank <alley> ", "Added Gank <alley>.",
         entry("Gank <alley>", test::kPlacesUedama, test::kPlacesUedama)},
    };
    for (const Case& c : cases) {
        test::put_raw_setting(kBookmarksKey, "[]");
        auto got = add_place(0, c.system, c.name);
        // The note and the error text share one expected column; the next check tells success from
        // refusal.
        EXPECT_EQ(got ? *got : got.error().text, c.want) << c.system;
        EXPECT_EQ(got.has_value(), c.stored.has_value()) << c.system;
        EXPECT_EQ(raw_setting(kBookmarksKey), c.stored ? "[" + *c.stored + "]" : "[]") << c.system;
    }
}

TEST_F(BookmarkStoreTest, APilotsPlaceIsWhereEsiSaysItIs) {
    test::write_places_universe();
    save_ana();
    struct Case {
        std::string label;
        FakeReply reply;
        std::string name;
        std::string want;
        std::optional<std::string> stored;
    };
    // The location is the station or structure when ESI names one, else the system itself. An
    // empty name is filled from the system's, plus "(docked)" at a station; system 30045349 isn't
    // on the map, so its name becomes "Place".
    const Case cases[] = {
        {"docked", FakeReply::json(200, R"({"solar_system_id":30000142,"station_id":60003760})"), "",
         "Added Jita (docked).", entry("Jita (docked)", kJitaStation, test::kPlacesJita)},
        {"in a structure", FakeReply::json(200, R"({"solar_system_id":30000144,"structure_id":1035466617946})"),
         "Keepstar", "Added Keepstar.", entry("Keepstar", 1035466617946, test::kPlacesPerimeter)},
        {"in space", FakeReply::json(200, R"({"solar_system_id":30002768})"), "", "Added Uedama.",
         entry("Uedama", test::kPlacesUedama, test::kPlacesUedama)},
        {"in a system the star map lacks", FakeReply::json(200, R"({"solar_system_id":30045349,"station_id":60015001})"),
         "", "Added Place (docked).", entry("Place (docked)", 60015001, 30045349)},
        {"no system", FakeReply::json(200, R"({"station_id":60003760})"), "", "EVE didn't say where that pilot is.",
         std::nullopt},
        {"forbidden", test::esi_error(403, "token not valid for scope"), "",
         fmt::format("Couldn't read where that pilot is: EVE doesn't allow this pilot to see that [403 "
                     "/characters/{}/location: token not valid for scope]",
                     kAna),
         std::nullopt},
        {"server trouble", test::esi_error(503, "down"), "",
         fmt::format("Couldn't read where that pilot is: EVE's servers have a problem; try again in a few minutes "
                     "[503 /characters/{}/location: down]",
                     kAna),
         std::nullopt},
    };
    for (const Case& c : cases) {
        test::put_raw_setting(kBookmarksKey, "[]");
        ana_location(c.reply);
        // A pilot id other than 0 wins over the typed system: "ignored" is on no map, yet it isn't
        // reported as unknown.
        auto got = add_place(kAna, "ignored", c.name);
        EXPECT_EQ(got ? *got : got.error().text, c.want) << c.label;
        EXPECT_EQ(raw_setting(kBookmarksKey), c.stored ? "[" + *c.stored + "]" : "[]") << c.label;
    }
    // This id isn't among the saved pilots, so the failure comes from the login lookup and not
    // from an answer of ESI.
    auto stranger = add_place(90000009, "", "");
    ASSERT_FALSE(stranger);
    EXPECT_EQ(stranger.error().text,
              "Couldn't read where that pilot is: That character is no longer logged in. Add them again on EVE access.");
}

}  // namespace
}  // namespace vantrel::app

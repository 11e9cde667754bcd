/*
 * Checks how short-lived marks and a pilot's wallet are read back from local storage. Marks live
 * in settings as JSON objects; one reader filters them by age, and another merges the placed and
 * listed settings into typed records. Damaged or unreadable settings must give no marks and not an
 * error. The wallet tests write pilot records and networth rows first, then check which pilot is
 * chosen and that the latest row counts.
 */
#include "app/market/market_marks.hpp"

#include "core/db/db.hpp"
#include "core/storage/config.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel::app {
namespace {

// The half second is exact in binary, so an age at the edge of a window is exact too, and the
// times written as JSON keep a fraction.
constexpr double kNow = 1'800'000'000.5;

std::set<std::string> keys(const std::map<std::string, boost::json::value>& marks) {
    std::set<std::string> out;
    for (const auto& [k, _] : marks) out.insert(k);
    return out;
}

TEST(ReadMarks, KeepsMembersYoungerThanTheWindowUnchanged) {
    test::TempHome home;
    test::put_raw_setting("flips_placed", fmt::format(
        R"({{"34":{{"at":{},"price":5.5,"type_id":34}},"35":{{"at":{}}},"36":{},"37":{{"at":{}}},)"
        R"("38":{{"price":1}},"39":"{}","40":{{"at":"{}"}}}})",
        kNow - 2699, kNow - 2700, kNow - 10, kNow + 600, kNow, kNow));
    // The limit is exclusive: an age of 2699 seconds stays and 2700 goes. Mark 37 lies ten minutes
    // in the future, and its negative age also counts as young.
    auto marks = read_marks("flips_placed", kPlacedMarkSeconds, kNow);
    // 35 is exactly the window old; 38, 39 and 40 have no time and read as 1970.
    EXPECT_EQ(keys(marks), (std::set<std::string>{"34", "36", "37"}));
    EXPECT_EQ(marks.at("34").at("price").as_double(), 5.5);
    EXPECT_EQ(marks.at("36").to_number<double>(), kNow - 10);   // a bare number is the time

    // This window is longer than the time since 1970, so even the three marks without a usable
    // time pass, which makes seven.
    EXPECT_EQ(keys(read_marks("flips_placed", 1e12, kNow)).size(), 7u);
}

TEST(ReadMarks, ASettingThatIsNoObjectReadsAsNoMarks) {
    test::TempHome home;
    EXPECT_TRUE(read_marks("sell_listed", kListedMarkSeconds, kNow).empty()) << "no setting";
    for (std::string_view stored : {R"([{"at":1800000000}])", "1800000000", R"({"a":)", ""}) {
        test::put_raw_setting("sell_listed", stored);
        EXPECT_TRUE(read_marks("sell_listed", kListedMarkSeconds, kNow).empty()) << stored;
    }
    // Stores a valid, fresh mark before breaking the table, so the empty result can only come from
    // the failed read.
    test::put_raw_setting("sell_listed", fmt::format(R"({{"x":{}}})", kNow));
    test::BrokenSettingsTable broken;
    EXPECT_TRUE(read_marks("sell_listed", kListedMarkSeconds, kNow).empty()) << "unreadable";
}

TEST(PlacedMarks, RecentPricedMarksOfBothSettingsPlacedFirst) {
    test::TempHome home;
    // Three of these survive. The rest fail on age (36 and 41), on a key that isn't a whole number
    // in range (x38 and the twenty-digit one), or on a price that is zero or text (39 and 40). A
    // leading plus sign is accepted.
    test::put_raw_setting("flips_placed", fmt::format(
        R"({{"35":{{"at":{},"price":2.5}},"34":{{"at":{},"price":10}},"36":{{"at":{},"price":1}},)"
        R"("+37":{{"at":{},"price":3}},"x38":{{"at":{},"price":3}},"39":{{"at":{},"price":0}},)"
        R"("40":{{"at":{},"price":"3"}},"99999999999999999999":{{"at":{},"price":3}},"41":{{"price":3}}}})",
        kNow - 2699, kNow - 1, kNow - 2700, kNow, kNow, kNow, kNow, kNow));
    // Listed keys need a pilot name before the item id, so a bare 53 is refused, while a third
    // part such as a station is ignored. The window here is 4200 seconds, again exclusive.
    test::put_raw_setting("sell_listed", fmt::format(
        R"({{"Ana:50":{{"at":{},"price":7}},"Ana:51:60003760":{{"at":{},"price":8}},"Bo:52":{{"at":{},"price":9}},)"
        R"("53":{{"at":{},"price":9}},"Ana:x":{{"at":{},"price":9}},"Ana:54":{{"at":{},"price":"9"}},)"
        R"("Ana:55":{{"at":{},"price":-1}}}})",
        kNow - 4199, kNow, kNow - 4200, kNow, kNow, kNow, kNow));
    // The order follows the key as text, not time or number: a plus sign sorts before digits, so
    // 37 leads 34 and 35.
    const std::vector<PlacedMark> want = {
        {37, 3, kNow, true}, {34, 10, kNow - 1, true}, {35, 2.5, kNow - 2699, true},   // by key text
        {50, 7, kNow - 4199, false},  {51, 8, kNow, false},
    };
    EXPECT_EQ(placed_marks(kNow), want);
}

class TraderWalletTest : public ::testing::Test {
protected:
    test::TempHome home;

    // Writes the full set of records, so a second call in one test replaces the earlier pilots.
    void pilots(std::vector<core::Character> list) {
        core::CharacterMap map;
        for (auto& c : list) map.emplace(c.character_id, std::move(c));
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, map));
    }
    void networth(int64_t character, std::string_view date, double wallet) {
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db);
        auto st = db->prepare("INSERT INTO networth (date, character_id, wallet) VALUES (?1, ?2, ?3)");
        ASSERT_TRUE(st);
        st->bind(1, date).bind(2, character).bind(3, wallet);
        ASSERT_TRUE(st->step());
    }
};

// The trader has two rows, and the later date gives 250 and not 200.
TEST_F(TraderWalletTest, TheNamedPilotElseTheTraderElseTheMainLatestWallet) {
    auto main = test::pilot_record(1, "Main Pilot");
    main.main = true;
    pilots({main, test::pilot_record(2, "Trade Alt", "Alts", "trader"), test::pilot_record(3, "Hauler")});
    networth(1, "2026-12-30", 100);
    networth(2, "2026-12-29", 200);
    networth(2, "2026-12-30", 250);
    struct Case { std::string name; std::pair<bool, double> want; };
    const Case cases[] = {
        {"", {true, 250}},            // no such name: the trader
        {"Main Pilot", {true, 100}},
        {"Hauler", {false, 0}},       // named, without a row: never another pilot's wallet
        {"trade alt", {true, 250}},   // names compare exactly
    };
    for (const auto& c : cases) EXPECT_EQ(trader_wallet(c.name), c.want) << c.name;
}

// Hauler is listed first and has the larger wallet, yet without a trader the main pilot's 100 is
// used. When no pilot qualifies, Hauler's existing row must still be ignored.
TEST_F(TraderWalletTest, WithoutATraderTheMainPilotAndWithoutEitherNothing) {
    auto main = test::pilot_record(1, "Main Pilot");
    main.main = true;
    pilots({test::pilot_record(3, "Hauler"), main});
    networth(1, "2026-12-30", 100);
    networth(3, "2026-12-30", 300);
    EXPECT_EQ(trader_wallet("Nobody"), (std::pair{true, 100.0}));

    pilots({test::pilot_record(3, "Hauler", "Main", "Trader")});   // a role must be exactly "trader"
    EXPECT_EQ(trader_wallet("Nobody"), (std::pair{false, 0.0}));
}

}  // namespace
}  // namespace vantrel::app

/*
 * Covers player-structure markets from finding them to reading their order books. Small tests feed
 * JSON or a set state straight to the functions that merge, filter and word things. The larger
 * ones run against a fake ESI server, where the number of requests received shows what was cached,
 * refused or passed over. Scan state, affiliations, token refresh state and held books outlive a
 * single test, which is why tests reset or restore such state around their work.
 */
#include "app/market/structure_markets.hpp"

#include "app/gankwatch/gank_affiliations.hpp"
#include "app/market/order_book_store.hpp"
#include "core/esi/request_tracker.hpp"
#include "base/json_text.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel::app {
namespace {

using test::FakeReply;

TEST(StructureMarkets, AddingAStructureChangesOnlyWhatDiffers) {
    struct Case {
        std::string value;
        domain::StructurePlace place;
        // No value means there is nothing to write; otherwise this is the whole new setting, not
        // just the added entry.
        std::optional<std::string> want;
    };
    // An identical entry gives no change, while a new system for a known id replaces it. The new
    // id goes before 2000000000000, though it was added later. A setting that is no object counts
    // as empty. The last three rows are refused: 999999999999 is one below 1000000000000, and a
    // system or region of 0 is not accepted.
    const Case cases[] = {
        {"{}", {1000000000002, 30000142, 10000002}, R"({"1000000000002":{"system":30000142,"region":10000002}})"},
        {R"({"1000000000002":{"system":30000142,"region":10000002}})", {1000000000002, 30000142, 10000002}, std::nullopt},
        {R"({"1000000000002":{"system":30000142,"region":10000002}})", {1000000000002, 30000144, 10000002},
         R"({"1000000000002":{"system":30000144,"region":10000002}})"},
        {R"({"2000000000000":{"system":1,"region":2}})", {1000000000002, 30000142, 10000002},
         R"({"1000000000002":{"system":30000142,"region":10000002},"2000000000000":{"system":1,"region":2}})"},
        {"[1,2]", {1000000000002, 30000142, 10000002}, R"({"1000000000002":{"system":30000142,"region":10000002}})"},
        {"{}", {999999999999, 30000142, 10000002}, std::nullopt},
        {"{}", {1000000000002, 0, 10000002}, std::nullopt},
        {"{}", {1000000000002, 30000142, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = add_market_structure(boost::json::parse(c.value), c.place);
        // Stops here on a mismatch, so the next line never dereferences an empty want.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.value;
        if (got) EXPECT_EQ(json_compact(*got), *c.want) << c.value;
    }
}

TEST(StructureMarkets, AnUnreadableSettingIsNeverOverwritten) {
    test::EsiTestEnv env;
    const std::string kept = R"({"1000000000002":{"system":30000142,"region":10000002}})";
    test::put_raw_setting("market_structures", kept);
    const domain::StructurePlace added{1000000000005, 30002187, 10000043};
    {
        // The broken table must be gone before the raw setting is read back, hence the inner
        // block. An add that can't read the old value has to write nothing, or the structure
        // already kept would be lost.
        test::BrokenSettingsTable broken;
        add_market_structures(std::span(&added, 1));
    }
    EXPECT_EQ(test::raw_setting("market_structures"), kept);
    // With the table working again the same call succeeds, which shows that the failed read was
    // the reason nothing was written before.
    add_market_structures(std::span(&added, 1));
    EXPECT_EQ(test::raw_setting("market_structures"),
              R"({"1000000000002":{"system":30000142,"region":10000002},"1000000000005":{"system":30002187,"region":10000043}})");
    EXPECT_EQ(market_structures_list().size(), 2u);
    // A value that can be read but is an array is another matter: it lists as empty, and the next
    // add replaces it with a fresh object.
    test::put_raw_setting("market_structures", "[1000000000002]");
    EXPECT_TRUE(market_structures_list().empty());
    add_market_structures(std::span(&added, 1));
    EXPECT_EQ(test::raw_setting("market_structures"), R"({"1000000000005":{"system":30002187,"region":10000043}})");
}

TEST(StructureMarkets, OrdersReplyGivesDistinctStructureIds) {
    // Holds a station id below the structure range, a repeated structure and an entry with no
    // location_id. What remains comes out ascending: ...001 before ...009.
    auto reply = boost::json::parse(
        R"([{"location_id":1000000000009},{"location_id":60003760},{"location_id":1000000000001},{"location_id":1000000000009},{"x":1}])");
    EXPECT_EQ(market_structure_ids(reply), (std::vector<int64_t>{1000000000001, 1000000000009}));
    // A reply that is no array gives an empty list and no error.
    EXPECT_TRUE(market_structure_ids(boost::json::parse("{}")).empty());
}

TEST(StructureMarkets, StatusNoteSentences) {
    struct Case {
        StructureScanState scan;
        size_t read, failed;
        bool no_permission, applies;
        std::string want;
    };
    // The permission sentence stands alone, and when the note doesn't apply it is empty even with
    // 3 markets read. While a scan runs, {2, 9, true} gives "2 of 9", but a total of 0 leaves the
    // count out. Finding nothing is said only once no scan runs. The counts 1 and 2 try both the
    // singular and the plural.
    const Case cases[] = {
        {{}, 0, 0, true, true,
         " Private structure markets need one more permission: EVE access, Update on EVE for each pilot."},
        {{}, 3, 0, false, false, ""},
        {{2, 9, true}, 0, 0, false, true,
         " Looking for player structures in range: 2 of 9 systems searched (this page refreshes)."},
        {{0, 0, true}, 1, 0, false, true,
         " Looking for player structures in range (this page refreshes). Plus 1 structure market your pilots can dock at."},
        {{}, 0, 0, false, true,
         " No player-structure market your pilots can use was found in range. Structures are found by name search (EVE "
         "access, Update on EVE adds it), your pilots' assets, clones and orders, and the public list."},
        {{}, 1, 2, false, true,
         " Plus 1 structure market your pilots can dock at. 2 known structures refused your pilots (no docking access "
         "or no market)."},
        {{}, 2, 1, false, true,
         " Plus 2 structure markets your pilots can dock at. 1 known structure refused your pilots (no docking access "
         "or no market)."},
    };
    for (const auto& c : cases) {
        set_structure_scan_for_tests(c.scan);
        EXPECT_EQ(structure_status_note(c.read, c.failed, c.no_permission, c.applies), c.want);
    }
    // The scan state is shared by the whole process, so it is put back to idle for the tests that
    // follow.
    set_structure_scan_for_tests({});
}

TEST(StructureMarkets, OnePilotPerPlayerCorporationNpcCorporationsAllStay) {
    test::HttpFake fake;
    // The environment takes the fake server's address, so the server is declared first and,
    // destroyed in reverse order, also goes last.
    test::EsiTestEnv env{fake.base_url()};
    reset_affiliation_cache_for_tests();
    // Pilots 1 and 2 share a player corporation, so 2 is dropped. Pilots 3 and 4 share an NPC
    // corporation and both stay. Pilot 5 is missing from the reply and stays too, since an unknown
    // corporation can't be shown to be shared.
    fake.reply("POST", "/characters/affiliation",
               FakeReply::json(200, R"([{"character_id":1,"corporation_id":98000001},
                                         {"character_id":2,"corporation_id":98000001,"alliance_id":99000001},
                                         {"character_id":3,"corporation_id":1000035},
                                         {"character_id":4,"corporation_id":1000035},
                                         {"character_id":6,"corporation_id":98000002}])"));
    const std::vector<int64_t> ids = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(one_pilot_per_corporation(ids), (std::vector<int64_t>{1, 3, 4, 5, 6}));
    // The second asking is answered from the hour-long cache, but for the id ESI never answered.
    EXPECT_EQ(one_pilot_per_corporation(ids), (std::vector<int64_t>{1, 3, 4, 5, 6}));
    auto posts = fake.requests_to("POST", "/characters/affiliation");
    ASSERT_EQ(posts.size(), 2u);
    // The first request asked for the whole list; the second holds just the id that had no answer
    // to cache.
    EXPECT_EQ(posts[1].body, "[5]");
    reset_affiliation_cache_for_tests();
}

TEST(StructureMarkets, SearchFindsRemembersAndDoesNotRepeatItself) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    core::reset_token_refresh_state_for_tests();
    reset_affiliation_cache_for_tests();
    set_structure_scan_for_tests({});
    core::CharacterMap stored;
    // Both pilots are put in one corporation by the reply below, so one of them can search for
    // both.
    for (int64_t id : {91000001, 91000002}) stored.emplace(id, test::pilot_record(id, "Pilot " + std::to_string(id)));
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, stored));

    fake.reply("POST", "/characters/affiliation",
               FakeReply::json(200, R"([{"character_id":91000001,"corporation_id":98000001},
                                         {"character_id":91000002,"corporation_id":98000001}])"));
    fake.reply("GET", "/universe/structures", FakeReply::json(200, "[1000000000100]"));
    // Answers by the system name in the query. Besides the structure it returns 60003760, a
    // station number, which must not reach the setting.
    fake.on("GET", "/characters/91000001/search", [](const test::FakeRequest& r) {
        if (r.query.find("search=Perimeter") != std::string::npos)
            return FakeReply::json(200, R"({"structure":[1000000000200,60003760]})");
        return FakeReply::json(200, "{}");
    });
    // Would add structure 1000000000300 if this pilot were asked, so a needless second searcher
    // would show in the saved setting as well as in the request count.
    fake.reply("GET", "/characters/91000002/search", FakeReply::json(200, R"({"structure":[1000000000300]})"));
    fake.reply("GET", "/universe/structures/1000000000100",
               FakeReply::json(200, R"({"name":"Public Market","solar_system_id":30000142})"));
    fake.reply("GET", "/universe/structures/1000000000200",
               FakeReply::json(200, R"({"name":"Keepstar","solar_system_id":30000144})"));

    std::vector<PilotPermissions> pilots = {{91000001, true, true, false, false, false},
                                            {91000002, true, true, false, false, false}};
    const std::vector<CandidateSystem> candidates = {{30000142, "Jita"}, {30000143, "Ab"}, {30000144, "Perimeter"}};
    // Gives the region to save with a structure, looked up by the system in the structure's own
    // reply: Keepstar is in 30000144, so 10000002 is stored. The two-letter system needs no entry.
    const std::unordered_map<int64_t, int64_t> regions = {{30000142, 10000002}, {30000144, 10000002}};
    market_structures_load(pilots, candidates, regions);

    // One entry comes from the public list and the other from the pilot's search; both end up in
    // the same setting.
    EXPECT_EQ(test::raw_setting("market_structures"),
              R"({"1000000000100":{"system":30000142,"region":10000002},"1000000000200":{"system":30000144,"region":10000002}})");
    // One searcher for the shared corporation; the two-letter system is passed over.
    EXPECT_EQ(fake.count("GET", "/characters/91000001/search"), 2u);
    EXPECT_EQ(fake.count("GET", "/characters/91000002/search"), 0u);
    // Two systems searched of two: the one passed over is not in the total either.
    EXPECT_EQ(structure_scan_state(), (StructureScanState{2, 2, false}));

    // The same call again, with no time passed on the test's part, must be answered from what was
    // kept, so none of the counts below rise.
    market_structures_load(pilots, candidates, regions);
    EXPECT_EQ(fake.count("GET", "/characters/91000001/search"), 2u);   // kept a day
    EXPECT_EQ(fake.count("GET", "/universe/structures"), 1u);          // read at most hourly
    EXPECT_EQ(fake.count("GET", "/universe/structures/1000000000200"), 1u);   // known now: not looked up again
    reset_affiliation_cache_for_tests();
}

TEST(StructureMarkets, BooksReadWithThePilotLetInRefusalsKeptAnHour) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    core::reset_token_refresh_state_for_tests();
    core::CharacterMap stored;
    for (int64_t id : {91000001, 91000002}) stored.emplace(id, test::pilot_record(id, "Pilot"));
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, stored));
    const domain::StructurePlace open{1000000004001, 30000144, 10000002};
    const domain::StructurePlace closed{1000000004002, 30000144, 10000002};
    // Lets in the second pilot and turns away the first, as well as a request with no token, so
    // the read works only if it goes on to the next pilot after a refusal.
    fake.on("GET", "/markets/structures/1000000004001", [](const test::FakeRequest& r) {
        if (r.header("Authorization").find("91000001") != std::string::npos || r.header("Authorization").empty())
            return test::esi_error(403, "Market access denied");
        // The first order carries no system and the second names 30000142, another system than the
        // structure's, to tell the fallback from a value that was given.
        return FakeReply::json(200, R"([{"order_id":1,"type_id":34,"price":5,"volume_remain":3,"location_id":1000000004001,"is_buy_order":false},
                                        {"order_id":2,"type_id":34,"price":6,"volume_remain":3,"location_id":1000000004001,"is_buy_order":false,"system_id":30000142}])");
    });
    fake.reply("GET", "/markets/structures/1000000004002", test::esi_error(403, "Market access denied"));
    const std::vector<int64_t> pilots = {91000001, 91000002};

    auto tracker = std::make_shared<core::RequestTracker>();
    // The results stand in the order of the places asked for, so index 0 is the open market and 1
    // the closed one.
    auto books = read_structure_order_books(std::vector{open, closed}, pilots,
                                            std::make_pair(tracker, core::TrackMode::DemandFresh));
    ASSERT_EQ(books.size(), 2u);
    // Two checks: that the read gave an answer, and that the book pointer inside it is set.
    ASSERT_TRUE(books[0] && *books[0]);
    EXPECT_FALSE(books[1]);
    ASSERT_EQ((*books[0])->orders.size(), 2u);
    EXPECT_EQ((*books[0])->orders[0].system_id, 30000144);   // none given: the structure's
    EXPECT_EQ((*books[0])->orders[1].system_id, 30000142);
    EXPECT_EQ(fake.count("GET", "/markets/structures/1000000004002"), 2u);   // each pilot tried
    const auto lines = env.log_lines();
    // Both refusals are logged, one line for each pilot that was turned away.
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& l) {
                  return l.starts_with("INFO vantrel::browser: structure market 1000000004002: ");
              }),
              2);

    // The refusal is kept an hour, and the book read is held.
    const auto cache = core::open_static_cache();
    EXPECT_FALSE(structure_order_book(cache, closed, pilots));
    // Still the two requests from before: a remembered refusal spares both pilots another try.
    EXPECT_EQ(fake.count("GET", "/markets/structures/1000000004002"), 2u);
    EXPECT_TRUE(structure_order_book(cache, open, pilots));
    // Two requests in all, the first pilot's refusal and the second pilot's success. The read just
    // above added none, because the book was held.
    EXPECT_EQ(fake.count("GET", "/markets/structures/1000000004001"), 2u);

    // A render that must not wait asks nothing and is marked stale.
    const domain::StructurePlace unknown{1000000004003, 30000144, 10000002};
    auto quick = std::make_shared<core::RequestTracker>();
    {
        // Makes the tracker and its mode current for calls made inside this block, so the read
        // finds them without being handed them.
        core::TrackScope page(std::make_pair(quick, core::TrackMode::AllowStale));
        EXPECT_FALSE(structure_order_book(cache, unknown, pilots));
    }
    EXPECT_TRUE(quick->marked_stale || quick->stale);
    EXPECT_EQ(fake.count("GET", "/markets/structures/1000000004003"), 0u);
}

// A book held past its life is shown to a render that may show stale data only
// until the market refuses: after that no page shows it, like the render with
// fresh data that met the refusal.
TEST(StructureMarkets, AMarketThatRefusedSinceItsBookWasReadShowsItOnNoPage) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    core::reset_token_refresh_state_for_tests();
    core::CharacterMap stored;
    stored.emplace(91000001, test::pilot_record(91000001, "Pilot"));
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, stored));
    const domain::StructurePlace place{1000000004005, 30000144, 10000002};
    fake.reply("GET", "/markets/structures/1000000004005", test::esi_error(403, "Market access denied"));
    const std::vector<int64_t> pilots = {91000001};
    const auto cache = core::open_static_cache();

    // The store's clock is replaced by this variable, so the book can age without waiting. The
    // lambda refers to a local, which is why the previous clock has to be put back before the test
    // ends.
    double book_clock = 1000;
    const auto previous = order_book_store().replace_clock_for_tests([&] { return book_clock; });
    // An empty book is enough, since only whether a book is shown matters here. It is put in at
    // 1000.
    order_book_store().book_put(place.structure_id, std::make_shared<const domain::OrderBook>());
    // At 1301 the book is 301 seconds old and past its life, but still held.
    book_clock += 301;
    // Plays one page view with a tracker of its own, so a stale mark from an earlier view can't
    // leak into the next. Returns whether a book was shown and whether the page was marked stale.
    auto render = [&](core::TrackMode mode) {
        auto tracker = std::make_shared<core::RequestTracker>();
        core::TrackScope page(std::make_pair(tracker, mode));
        const bool shown = structure_order_book(cache, place, pilots).has_value();
        return std::pair{shown, tracker->stale};
    };
    EXPECT_EQ(render(core::TrackMode::AllowStale), (std::pair{true, true})) << "shown, and marked stale";
    // A view that accepts stale data sent no request, so the refusal is not known yet.
    EXPECT_EQ(fake.count("GET", "/markets/structures/1000000004005"), 0u);
    EXPECT_EQ(render(core::TrackMode::DemandFresh), (std::pair{false, false})) << "the market refuses";
    EXPECT_EQ(fake.count("GET", "/markets/structures/1000000004005"), 1u);
    // The mode is that of the first view, yet the result differs: the refusal met in between now
    // outweighs the old book. Nothing is marked stale either, as the answer is a settled no.
    EXPECT_EQ(render(core::TrackMode::AllowStale), (std::pair{false, false})) << "the refusal stands";
    // Takes the book out of the shared store, so later tests don't find it.
    order_book_store().book_put(place.structure_id, nullptr);
    order_book_store().replace_clock_for_tests(previous);
}

TEST(StructureMarkets, ASearchStartsAgainOnlyForOtherSystemsOrAfterAnHour) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    set_structure_scan_for_tests({});
    fake.reply("GET", "/universe/structures", FakeReply::json(200, "[]"));
    // The search runs in the background, so the test polls until it is done. At 500 turns of 10 ms
    // it gives up after about five seconds and does not hang.
    auto wait = [] {
        for (int i = 0; i < 500 && structure_scan_state().running; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    const std::vector<PilotPermissions> pilots = {{91000001}};
    const std::vector<CandidateSystem> here = {{30000142, "Jita"}};
    const std::vector<CandidateSystem> there = {{30002187, "Amarr"}};
    EXPECT_FALSE(start_structure_search({}, here, {}));   // nobody to search for
    EXPECT_TRUE(start_structure_search(pilots, here, {}));
    wait();
    // The search has finished, so it is its age that holds this one back and not a scan still
    // running.
    EXPECT_FALSE(start_structure_search(pilots, here, {}));
    // One second short of the hour; the same systems must still be turned down.
    env.clock.advance(3599);
    EXPECT_FALSE(start_structure_search(pilots, here, {}));
    // Other systems start at once, although the last search is under an hour old.
    EXPECT_TRUE(start_structure_search(pilots, there, {}));
    wait();
    // Exactly 3600 seconds after the last start is enough, so the limit itself counts as elapsed.
    env.clock.advance(3600);
    EXPECT_TRUE(start_structure_search(pilots, there, {}));
    wait();
    EXPECT_FALSE(structure_scan_state().running);
    // Three searches ran, at 0, 3599 and 7199 seconds. The list read at 0 was still good at 3599
    // but not at 7199, which makes two requests.
    EXPECT_EQ(fake.count("GET", "/universe/structures"), 2u);   // the public list at most hourly
    set_structure_scan_for_tests({});
}

}  // namespace
}  // namespace vantrel::app

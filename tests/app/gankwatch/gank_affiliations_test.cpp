/*
 * Runs gank_affiliations_refresh against a fake HTTP server and a clock the tests move by hand.
 * The refresh takes character ids, posts those its cache can't answer and returns a map from id to
 * Affiliation. affiliation_reply answers for the fake endpoint, and the tests count the logged
 * posts to tell a cached answer from a fetched one. The cache outlives a single test, so both
 * tests clear it at their start and end.
 */
#include "app/gankwatch/gank_affiliations.hpp"

#include "core/esi/request_tracker.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;

// Answers every asked id but those ending in 7, each in corporation 98000000 + id.
FakeReply affiliation_reply(const test::FakeRequest& r) {
    std::string body = "[";
    const auto asked = boost::json::parse(r.body);
    for (const auto& v : asked.as_array()) {
        const int64_t id = v.as_int64();
        if (id % 10 == 7) continue;
        if (body.size() > 1) body += ',';
        // Doubled braces are fmt's escape for a literal one. Odd ids get alliance 99000001 and
        // even ids 0, so 90000001 comes back in corporation 188000001 with an alliance.
        body += fmt::format(R"({{"character_id":{},"corporation_id":{},"alliance_id":{}}})", id, 98000000 + id,
                            id % 2 ? 99000001 : 0);
    }
    return FakeReply::json(200, body + "]");
}

TEST(GankAffiliations, AsksInThousandsKeepsAnHourAndLeavesOutTheUnanswered) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    reset_affiliation_cache_for_tests();
    fake.on("POST", "/characters/affiliation", affiliation_reply);
    std::vector<int64_t> ids(1500);
    std::iota(ids.begin(), ids.end(), 90000000);

    auto got = gank_affiliations_refresh(ids);
    // The ids run from 90000000 to 90001499, and the 150 ending in 7 get no entry at all, not an
    // empty one: 1500 - 150 = 1350.
    EXPECT_EQ(got.size(), 1350u);
    EXPECT_FALSE(got.contains(90000007));
    EXPECT_EQ(got.at(90000001), (Affiliation{98000000 + 90000001, 99000001}));
    auto posts = fake.requests_to("POST", "/characters/affiliation");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(boost::json::parse(posts[0].body).as_array().size(), 1000u);
    EXPECT_EQ(boost::json::parse(posts[1].body).as_array().size(), 500u);

    fake.clear_log();
    const std::vector<int64_t> known = {90000001, 90000002};
    // At 3599 seconds both ids still come from the cache; the 2 more below make 3601, past the
    // hour, and one post fetches both again.
    env.clock.advance(3599);
    EXPECT_EQ(gank_affiliations_refresh(known).size(), 2u);
    EXPECT_EQ(fake.count("POST", "/characters/affiliation"), 0u);
    env.clock.advance(2);
    EXPECT_EQ(gank_affiliations_refresh(known).size(), 2u);
    EXPECT_EQ(fake.count("POST", "/characters/affiliation"), 1u);

    // A failing lookup gives what the cache has and nothing for the rest.
    fake.reply("POST", "/characters/affiliation", FakeReply::json(503, R"({"error":"down"})"));
    // 90000001 was fetched again just above and is still fresh, so only 91000000, not asked for
    // before, depends on the failing server.
    const std::vector<int64_t> mixed = {90000001, 91000000};
    auto partial = gank_affiliations_refresh(mixed);
    EXPECT_EQ(partial.size(), 1u);
    EXPECT_TRUE(partial.contains(90000001));
    reset_affiliation_cache_for_tests();
}

TEST(GankAffiliations, AStaleRenderTakesOldEntriesAndTellsItsTracker) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    reset_affiliation_cache_for_tests();
    fake.on("POST", "/characters/affiliation", affiliation_reply);
    const std::vector<int64_t> ids = {90000001};
    (void)gank_affiliations_refresh(ids);
    env.clock.advance(7200);
    auto tracker = std::make_shared<core::RequestTracker>();
    {
        // The entry is now two hours old, which would normally mean a new post. AllowStale holds
        // for calls made while this scope lives, and the count below stays at the first fetch.
        core::TrackScope page(std::make_pair(tracker, core::TrackMode::AllowStale));
        EXPECT_EQ(gank_affiliations_refresh(ids).size(), 1u);
    }
    EXPECT_EQ(fake.count("POST", "/characters/affiliation"), 1u);
    {
        std::lock_guard lock(tracker->lock);
        EXPECT_EQ(tracker->seen.count(core::track_key_fingerprint("gank:corps")), 1u);
    }
    reset_affiliation_cache_for_tests();
}

}  // namespace
}  // namespace vantrel::app

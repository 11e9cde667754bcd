/*
 * Checks how recent_losses turns zKillboard's loss list and ESI's killmails into fits, and how
 * much of that work one call does. Two fake servers stand in for the services, and ESI's handler
 * can move the fake clock so that a call runs out of time after a chosen read. What a call leaves
 * over is reported as pending and picked up by the next one through the static cache. Further
 * tests cover the parsing of a single killmail, the HTML summary, the sort order and the warm-up
 * that repeats calls for each hull.
 */
#include "app/fittings/recent_losses.hpp"

#include "app/gankwatch/zkill_client.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/fittings/fittings_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using domain::KillFit;
using domain::KillItem;
using test::FakeReply;
using test::FakeRequest;

// Gives each loss a repeatable hash that the fake ESI can work out again from the id. For 1066 it
// is 80cf36, and 80cf37 with variant 1, so two list entries can share an id and still be different
// losses.
std::string hash_of(int64_t id, int variant = 0) { return fmt::format("{:x}", id * 7919 + variant); }

// The game's killmail of a lost Rifter: a gun and its charge in the first high
// slot, drones destroyed and dropped, a container with something in it, an implant.
std::string killmail_of(int64_t id) {
    return fmt::format(
        R"({{"killmail_id":{},"killmail_time":"2025-03-01T12:00:00Z","solar_system_id":30000142,"victim":{{)"
        R"("ship_type_id":587,"items":[{{"item_type_id":3101,"flag":27,"quantity_destroyed":1}},)"
        R"({{"item_type_id":4101,"flag":27,"quantity_dropped":100}},)"
        R"({{"item_type_id":2486,"flag":87,"quantity_destroyed":3,"quantity_dropped":2}},)"
        R"({{"item_type_id":3465,"flag":5,"quantity_destroyed":1,)"
        R"("items":[{{"item_type_id":4101,"flag":5,"quantity_dropped":50}}]}},)"
        R"({{"item_type_id":9899,"flag":89,"quantity_destroyed":1}}]}}}})",
        id);
}

// What should remain of killmail_of. The charge in the gun's slot moves to the cargo, the drones
// add up to 3 + 2 = 5, and the container's contents and the implant are left out.
const std::vector<KillItem> kKillmailItems = {
    {"Cargo", kContainer, 1}, {"Cargo", kEmpS, 100}, {"DroneBay", kWarrior, 5}, {"HiSlot0", kAutocannon, 1}};

// zkb is pasted in as raw JSON, so it must be a complete value. An entry with no "zkb" at all has
// to be written without this helper.
std::string entry(int64_t id, std::string_view zkb) { return fmt::format(R"({{"killmail_id":{},"zkb":{}}})", id, zkb); }

// 120 losses, out of order: 70 lost to players (ids 1000 to 1069, with 1066
// twice and no 1065; among the newest, one without a hash, one whose hash holds
// "/", one without "zkb") and 50 lost to NPCs (ids 2000 to 2049).
std::string loss_list_120() {
    std::vector<std::string> entries;
    for (int64_t i = 0; i < 50; ++i)
        entries.push_back(
            entry(2000 + i, fmt::format(R"({{"hash":"{}","npc":true,"totalValue":{}}})", hash_of(2000 + i), i)));
    for (int64_t i = 0; i < 70; ++i) {
        // Entry 65 takes the id 1066 with the second hash and entry 66 is the ordinary 1066. Their
        // values, 1000065 and 1000066, tell them apart later.
        const int64_t id = i == 65 ? 1066 : 1000 + i;
        const std::string hash = hash_of(id, i == 65 ? 1 : 0);
        std::string e;
        if (id == 1069) e = entry(id, R"({"npc":false})");
        else if (id == 1068) e = entry(id, R"({"hash":"ab/cd"})");
        else if (id == 1067) e = fmt::format(R"({{"killmail_id":{}}})", id);
        else if (i % 2) e = entry(id, fmt::format(R"({{"hash":"{}","npc":false,"totalValue":{}}})", hash, 1000000 + i));
        else e = entry(id, fmt::format(R"({{"hash":"{}","totalValue":{}}})", hash, 1000000 + i));
        entries.push_back(std::move(e));
    }
    // Trades NPC loss 2003 with player loss 1050. The two entries numbered 1066 keep their
    // relative order, which the first test relies on.
    std::swap(entries[3], entries[100]);   // the list's own order is no order
    return fmt::format("[{}]", fmt::join(entries, ","));
}

class RecentLossesTest : public FittingsFixture {
protected:
    test::HttpFake zkill;
    // The limit that was in force before SetUp, kept so that TearDown can put it back for other
    // tests.
    std::chrono::milliseconds previous_limit{};
    // Counts killmail requests that reach the fake ESI, refused ones included. It is atomic
    // because the server's handler may run on another thread than the test.
    std::atomic<int> killmail_reads{0};
    // Zero never matches, since the first read is number 1.
    std::atomic<int> jump_at{0};        // the read numbered so (from 1) spends the budget
    std::atomic<bool> every_read_jumps{false};

    void SetUp() override {
        FittingsFixture::SetUp();
        // The address must be in the environment before the config is reset, so that the config
        // read afterwards points at the fake.
        env.home().set_env(std::string(kZkillSiteBaseVar), zkill.base_url() + "/zkb");
        core::reset_config_for_tests();
        // The wait after a failed zKillboard request outlives a single call. Without this reset a
        // failure in one test could keep the next one from asking at all.
        reset_zkill_backoff_for_tests();
        previous_limit = set_zkill_attempt_timeout_for_tests(std::chrono::milliseconds(400));
        losses_warming.store(false);
        // Answers killmail paths from the id and hash in them, so no test has to register
        // killmails one by one.
        esi.set_fallback([this](const FakeRequest& r) {
            int64_t id = 0;
            char hash[64] = {};
            // Both parts must be present. The width 63 leaves room in the 64-byte buffer for the
            // terminating zero.
            if (std::sscanf(r.path.c_str(), "/killmails/%ld/%63s", &id, hash) != 2)
                return test::esi_error(404, "not found");
            const int n = ++killmail_reads;
            // The clock moves while the read is being answered, so this read still succeeds and
            // the call finds its time spent afterwards.
            if (every_read_jumps || n == jump_at) clock.advance(30);
            // Both variants pass for any id, which lets the two losses numbered 1066 be read.
            // Another hash gets ESI's 422.
            if (hash != hash_of(id) && hash != hash_of(id, 1))
                return test::esi_error(422, "Invalid killmail_id and/or killmail_hash");
            return FakeReply::json(200, killmail_of(id));
        });
    }
    void TearDown() override {
        (void)set_zkill_attempt_timeout_for_tests(previous_limit);
        reset_zkill_backoff_for_tests();
        losses_warming.store(false);
        zkill.stop();
        FittingsFixture::TearDown();
    }

    static std::string losses_path(int64_t hull) { return fmt::format("/zkb/api/losses/shipTypeID/{}/", hull); }
    void serve_losses(int64_t hull, FakeReply reply) { zkill.reply("GET", losses_path(hull), std::move(reply)); }
    size_t zkill_reads(int64_t hull) const { return zkill.count("GET", losses_path(hull)); }

    // On an error the failure is recorded and an empty result returned, so the test goes on
    // without touching a value that isn't there.
    RecentLosses losses(int64_t hull, bool network) {
        auto got = recent_losses(*data, hull, network);
        EXPECT_TRUE(got) << got.error().text;
        return got ? *got : RecentLosses{};
    }
    // A call that unexpectedly succeeds gives "no error", which then shows up in the failed
    // comparison.
    std::string loss_error(int64_t hull, bool network) {
        auto got = recent_losses(*data, hull, network);
        return got ? "no error" : got.error().text;
    }
};

TEST_F(RecentLossesTest, AFirstCallSpendsItsTimeAndLaterCallsFinishFromTheCache) {
    serve_losses(kRifter, FakeReply::json(200, loss_list_120()));
    // The tenth read uses up the first call's time. Read numbers keep rising, so the second call
    // never meets this jump again.
    jump_at = 10;
    const RecentLosses first = losses(kRifter, true);
    // Counts the whole list, 70 + 50, before it is cut to the newest losses and before unreadable
    // entries are dropped.
    EXPECT_EQ(first.listed, 120u);
    EXPECT_EQ(first.pvp.size(), 10u);
    EXPECT_TRUE(first.pve.empty());
    // The newest 50 player losses are 1069, 1068, 1067, the two 1066 and 1064 down to 1020. The
    // first three can't be read, which leaves 47, and ten of those are done. Player losses come
    // first, so no NPC loss has been read yet.
    EXPECT_EQ(first.pending, 37u + 50u);   // 47 readable of the newest 50 PvP, all 50 PvE

    const RecentLosses second = losses(kRifter, true);
    EXPECT_EQ(second.pending, 0u);
    ASSERT_EQ(second.pvp.size(), 47u);
    ASSERT_EQ(second.pve.size(), 50u);
    // 10 reads in the first call and 87 in the second make 47 + 50. The unreadable entries cost no
    // request.
    EXPECT_EQ(killmail_reads, 97);   // the first call's ten came from the cache
    EXPECT_EQ(zkill_reads(kRifter), 1u);

    // Newest first; the two losses numbered 1066 in the list's order; the
    // oldest PvP losses (1019 and below) not taken.
    std::vector<int64_t> ids;
    for (const KillFit& f : second.pvp) ids.push_back(f.killmail_id);
    EXPECT_EQ(ids.front(), 1066);
    EXPECT_EQ(ids.back(), 1020);
    // Entry 65 stands before entry 66 in the list, so sorting by id must leave equal ids in the
    // order they came.
    EXPECT_EQ(second.pvp[0].total_value, 1000065);
    EXPECT_EQ(second.pvp[1].total_value, 1000066);
    EXPECT_EQ(second.pvp[2].killmail_id, 1064);
    EXPECT_EQ(second.pve.front().killmail_id, 2049);
    EXPECT_EQ(second.pve.back().killmail_id, 2000);
    EXPECT_EQ(second.pvp[0], (KillFit{"2025-03-01T12:00:00Z", kKillmailItems, 1066, kRifter, 1000065, false}));
    EXPECT_TRUE(second.pve[0].npc);

    // With nothing pending, a call gives the same result with the network on or off, and neither
    // server is asked again.
    EXPECT_EQ(losses(kRifter, true), second);
    EXPECT_EQ(losses(kRifter, false), second);
    EXPECT_EQ(killmail_reads, 97);
    EXPECT_EQ(zkill_reads(kRifter), 1u);
}

TEST_F(RecentLossesTest, WithTheNetworkOffOnlyWhatIsCachedCounts) {
    EXPECT_EQ(loss_error(kRifter, false), "not loaded yet");
    // Puts the list in the cache without any killmails, under the key that recent_losses reads for
    // this hull.
    ASSERT_TRUE(core::ttl_put(core::open_static_cache(), "zkill:losses:587", json::parse(loss_list_120()), 3600));
    const RecentLosses off = losses(kRifter, false);
    // All 47 + 50 readable losses are pending, because a call with the network off may not fetch
    // them. Being pending is not an error once the list is known.
    EXPECT_EQ(off, (RecentLosses{{}, {}, 97, 120}));
    EXPECT_EQ(killmail_reads, 0);
    EXPECT_EQ(zkill_reads(kRifter), 0u);
}

TEST_F(RecentLossesTest, WhatZkillboardAnswersIsKeptForAnHour) {
    serve_losses(kRifter, FakeReply::json(404, R"({"error":"not found"})"));
    // A 404 means that the hull has no losses. It is stored as an empty array, so the next call is
    // answered without asking again.
    EXPECT_EQ(losses(kRifter, true), (RecentLosses{{}, {}, 0, 0}));
    EXPECT_EQ(losses(kRifter, false), (RecentLosses{{}, {}, 0, 0}));
    EXPECT_EQ(core::ttl_get(core::open_static_cache(), "zkill:losses:587").value(), json::value(json::array()));

    serve_losses(588, FakeReply::json(200, R"({"error":"no such ship"})"));
    // An answer of 200 that isn't an array also counts as no losses, but it is cached just as it
    // came.
    EXPECT_EQ(losses(588, true), (RecentLosses{{}, {}, 0, 0}));
    EXPECT_EQ(core::ttl_get(core::open_static_cache(), "zkill:losses:588").value(),
              json::parse(R"({"error":"no such ship"})"));

    (void)losses(kRifter, true);
    (void)losses(588, true);
    // One request for each hull, although each has now been asked for more than once.
    EXPECT_EQ(zkill_reads(kRifter) + zkill_reads(588), 2u);
    // Exactly an hour later the entry has expired, so the list is requested again.
    env.clock.advance(3600);
    (void)losses(kRifter, true);
    EXPECT_EQ(zkill_reads(kRifter), 2u);
}

TEST_F(RecentLossesTest, AFailedListIsNotCachedAndTheWaitIsSaid) {
    serve_losses(kRifter, FakeReply::json(500, "{}"));
    EXPECT_EQ(loss_error(kRifter, true), "zKillboard: zKillboard answered 500");
    // The outer value says that the cache could be read, the inner nullopt that it holds no list
    // for this hull.
    EXPECT_EQ(core::ttl_get(core::open_static_cache(), "zkill:losses:587").value(), std::nullopt);
    // The failure starts a wait, so the second call gets this text without reaching zKillboard;
    // the count below stays at 1.
    EXPECT_EQ(loss_error(kRifter, true), "zKillboard: waiting 60 s before asking again (it was slow or refused)");
    EXPECT_EQ(zkill_reads(kRifter), 1u);
    // With the network off the answer is about the cache alone and doesn't mention the wait.
    EXPECT_EQ(loss_error(kRifter, false), "not loaded yet");
}

TEST_F(RecentLossesTest, AKillmailThatCantBeReadIsLeftForTheNextCall) {
    serve_losses(kRifter, FakeReply::json(200, fmt::format("[{},{},{}]",
                                                          entry(5, fmt::format(R"({{"hash":"{}"}})", hash_of(5))),
                                                          entry(4, R"({"hash":"abc"})"),   // ESI refuses it
                                                          entry(3, fmt::format(R"({{"hash":"{}"}})", hash_of(3))))));
    const RecentLosses got = losses(kRifter, true);
    // A refused killmail is not pending: the call did try it. Otherwise a caller that repeats
    // until nothing is pending would keep coming back for it.
    EXPECT_EQ(got.pending, 0u);
    ASSERT_EQ(got.pvp.size(), 2u);
    EXPECT_EQ(got.pvp[1].killmail_id, 3);
    (void)losses(kRifter, true);
    // Three reads in the first call and one in the second. A refusal is not cached, so 4 is asked
    // for again while 5 and 3 are not.
    EXPECT_EQ(killmail_reads, 4);   // the refused one asked again, the others from the cache
}

TEST(FitFromKillmail, ReadsTheVictimsItemsAndTheEntrysValue) {
    const auto data = fittings_data();
    auto fit = [&](std::string_view entry, std::string_view killmail) {
        return fit_from_killmail(json::parse(entry), json::parse(killmail), *data);
    };
    // Without a victim, or without a ship type that is a JSON integer, there is no fit. 587.0 is a
    // floating-point number and so doesn't count.
    EXPECT_EQ(fit("{}", R"({"killmail_id":1})"), std::nullopt);
    EXPECT_EQ(fit("{}", R"({"victim":{"items":[]}})"), std::nullopt);
    EXPECT_EQ(fit("{}", R"({"victim":{"ship_type_id":587.0}})"), std::nullopt);
    // The ship type is all that is required. The time, items, id, value and NPC flag fall back to
    // empty, zero or false.
    EXPECT_EQ(fit("{}", R"({"victim":{"ship_type_id":587}})"), (KillFit{"", {}, 0, kRifter, 0, false}));
    // An "npc" that isn't a boolean reads as false, while an integer totalValue is accepted as
    // 5.0.
    EXPECT_EQ(fit(R"({"zkb":{"npc":"yes","totalValue":5}})", R"({"killmail_id":7,"victim":{"ship_type_id":587}})"),
              (KillFit{"", {}, 7, kRifter, 5.0, false}));
    // "items" that isn't an array gives a fit without items and not a failure.
    EXPECT_EQ(fit(R"({"zkb":{"npc":true,"totalValue":2.5e9}})", R"({"victim":{"ship_type_id":587,"items":{}}})"),
              (KillFit{"", {}, 0, kRifter, 2.5e9, true}));

    // The quantity is destroyed plus dropped, and 1 when that gives nothing usable: both fields
    // absent, both 0, or 2.5, which is no integer. 3 and 2 give 5. 18446744073709551615 doesn't
    // fit a signed 64-bit number, so just the 4 beside it counts. Two values at the signed maximum
    // stay at that maximum and don't overflow.
    const auto items = fit("{}", R"({"victim":{"ship_type_id":587,"items":[
        {"item_type_id":3201,"flag":11},
        {"item_type_id":3101,"flag":28,"quantity_destroyed":0,"quantity_dropped":0},
        {"item_type_id":4101,"flag":28,"quantity_destroyed":3,"quantity_dropped":2},
        {"item_type_id":3401,"flag":92,"quantity_destroyed":2.5},
        {"item_type_id":2900,"flag":158,"quantity_destroyed":18446744073709551615,"quantity_dropped":4},
        {"item_type_id":2486,"flag":87,"quantity_destroyed":9223372036854775807,"quantity_dropped":9223372036854775807},
        {"item_type_id":2486,"flag":87,"quantity_destroyed":-5,"quantity_dropped":1},
        {"item_type_id":9899,"flag":89},{"item_type_id":9899,"flag":90},
        {"item_type_id":"3201","flag":11},{"item_type_id":3201,"flag":11.0},{"flag":12}]}})");
    ASSERT_TRUE(items);
    // The entries at flags 89 and 90 are dropped, as are those whose type or flag is missing or no
    // integer. The two drone stacks stay separate and are ordered by quantity; adding them up is
    // left to the HTML.
    EXPECT_EQ(items->items, (std::vector<KillItem>{{"Cargo", kEmpS, 5},
                                                    {"DroneBay", kWarrior, 1},
                                                    {"DroneBay", kWarrior, std::numeric_limits<int64_t>::max()},
                                                    {"FighterBay", kTemplar, 4},
                                                    {"HiSlot1", kAutocannon, 1},
                                                    {"LoSlot0", kDamageControl, 1},
                                                    {"RigSlot0", kRig, 1}}));
}

TEST(LossModulesHtml, CountsEachRacksModulesByName) {
    auto data = test::FittingDataBuilder()
                    .type(484, {.name = "125mm Gatling AutoCannon I", .group = 55, .category = test::kModuleCategory})
                    .type(3102, {.name = "Light <Neutron> Blaster & Co", .group = 74,
                                 .category = test::kModuleCategory})
                    .type(2454, {.name = "Hobgoblin I", .group = 100, .category = test::kDroneCategory})
                    .type(4101, {.name = "EMP S", .group = 83, .category = test::kChargeCategory})
                    .build();
    // The same gun in slots 0 and 2 is counted as one line, cargo is left out, and type 77777,
    // which the data doesn't know, appears as its number.
    const KillFit two_guns{"", {{"Cargo", 4101, 500}, {"DroneBay", 2454, 5}, {"HiSlot0", 484, 1}, {"HiSlot1", 3102, 1},
                                {"HiSlot2", 484, 1}, {"MedSlot0", 77777, 1}},
                           1, 587, 0, false};
    EXPECT_EQ(loss_modules_html(*data, two_guns),
              "<span class=\"muted\">High:</span> 2&times; 125mm Gatling AutoCannon I, Light &lt;Neutron&gt; "
              "Blaster &amp; Co<br><span class=\"muted\">Mid:</span> 77777<br><span class=\"muted\">Drones:</span> "
              "5&times; Hobgoblin I");
    // Stacks of 2 and 3 drones add up to 5. A count of one is written without the multiplier, as
    // the fighter line shows.
    const KillFit five_drones{
        "", {{"DroneBay", 2454, 2}, {"DroneBay", 2454, 3}, {"FighterBay", 2454, 1}}, 1, 587, 0, false};
    EXPECT_EQ(loss_modules_html(*data, five_drones),
              "<span class=\"muted\">Drones:</span> 5&times; Hobgoblin I<br><span class=\"muted\">Fighters:</span> "
              "Hobgoblin I");
    // Cargo alone leaves no rack to show, so the result is an empty string and not an empty
    // heading.
    EXPECT_EQ(loss_modules_html(*data, KillFit{"", {{"Cargo", 4101, 1}}, 1, 587, 0, false}), "");
}

TEST(LossOrder, NewestKillmailFirstWithUnreadableIdsAsZero) {
    auto v = [](std::string_view text) { return json::parse(text); };
    EXPECT_TRUE(cmp_losses_by_killmail_id(v(R"({"killmail_id":5})"), v(R"({"killmail_id":4})")));
    // Equal ids must compare false in both directions: a sort needs a strict order, and this is
    // what makes the two losses numbered 1066 equal.
    EXPECT_FALSE(cmp_losses_by_killmail_id(v(R"({"killmail_id":4})"), v(R"({"killmail_id":4})")));
    // 7.0 is no JSON integer and reads as 0, so 1 counts as newer.
    EXPECT_TRUE(cmp_losses_by_killmail_id(v(R"({"killmail_id":1})"), v(R"({"killmail_id":7.0})")));
    EXPECT_FALSE(cmp_losses_by_killmail_id(v(R"({"killmail_id":"9"})"), v(R"({})")));
    // A missing id is 0 and a negative one is read as it stands, so the missing one comes first.
    EXPECT_TRUE(cmp_losses_by_killmail_id(v(R"({})"), v(R"({"killmail_id":-1})")));
}

class WarmRecentLossesTest : public RecentLossesTest {
protected:
    // Writes the few rows the warm-up needs before it can load fitting data. It returns void
    // because ASSERT_TRUE does a plain return, which leaves this helper but not the test that
    // called it.
    static void write_universe() {
        auto db = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(db->exec("INSERT INTO meta VALUES ('build', '1'), ('schema', '15');"
                             "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');"
                             "INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 1, 1)"));
    }
};

// Four hulls cover four ways to end: the limit on calls, nothing pending, an error from
// zKillboard, and the wait which that error starts.
TEST_F(WarmRecentLossesTest, EachHullIsCalledUntilNothingIsPendingAtMostEightTimes) {
    write_universe();
    std::vector<std::string> twenty;
    for (int64_t id = 1; id <= 20; ++id) twenty.push_back(entry(id, fmt::format(R"({{"hash":"{}"}})", hash_of(id))));
    serve_losses(kRifter, FakeReply::json(200, fmt::format("[{}]", fmt::join(twenty, ","))));
    serve_losses(588, FakeReply::json(200, fmt::format("[{}]", entry(30, fmt::format(R"({{"hash":"{}"}})",
                                                                                      hash_of(30))))));
    serve_losses(589, FakeReply::json(500, "{}"));
    every_read_jumps = true;   // each call reads one killmail, then its time is spent
    // The caller raises the flag and warm_recent_losses lowers it when it ends, so the test has to
    // set it first.
    losses_warming.store(true);
    warm_recent_losses({kRifter, 588, 589, 590});
    EXPECT_FALSE(losses_warming.load());
    // Rifter has 20 losses and gets one read in each of eight calls, which leaves 12 unread. Hull
    // 588 needs one call for its single loss.
    EXPECT_EQ(killmail_reads, 8 + 1);
    // Eight jumps of 30 s make 240 s, well within the hour the list is kept, so the later calls
    // take it from the cache.
    EXPECT_EQ(zkill_reads(kRifter), 1u);
    EXPECT_EQ(zkill_reads(588), 1u);   // nothing pending after the first call
    EXPECT_EQ(zkill_reads(589), 1u);   // an error ends that hull
    EXPECT_EQ(zkill_reads(590), 0u);   // and zKillboard now waits: the error is the wait's
}

// write_universe is left out on purpose, so there is no database to load fitting data from.
TEST_F(WarmRecentLossesTest, WithoutFittingDataTheWarmUpEndsAtOnce) {
    serve_losses(kRifter, FakeReply::json(200, "[]"));
    losses_warming.store(true);
    warm_recent_losses({kRifter});
    // The early end must lower the flag as well, or it would go on saying that a warm-up is
    // running.
    EXPECT_FALSE(losses_warming.load());
    EXPECT_EQ(zkill_reads(kRifter), 0u);
    // Looking for the database must not create an empty one as a side effect.
    EXPECT_FALSE(std::filesystem::exists(core::universe_db_path()));
}

}  // namespace
}  // namespace vantrel::app

/*
 * Runs the star map download against a scripted test site and checks two results: the status text
 * and which follow-ups were started. The tests set up the site's replies, call the task directly
 * or through a starter that gives it a thread, then compare the status and the noted names. The
 * starters push into a list shared with that thread, so the list is reached under a mutex. Reading
 * the list also empties it, which lets a later check see just the starts since the last one.
 */
#include "app/starmap/star_map.hpp"

#include "app/server/server_state.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/config.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/sde_site.hpp"
#include "tests/support/sde_update_env.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::kSmallSdeBuild;
using Names = std::vector<std::string>;

// Fills the four follow-up slots (last first, so their order is the slots' own)
// with starters that note their name; the slots are emptied again at the end.
class StarMapTask : public ::testing::Test {
protected:
    test::SdeUpdateEnv sde;
    std::mutex mu;
    Names started;

    void SetUp() override {
        const std::pair<StarMapFollowUp, std::string> slots[] = {
            {StarMapFollowUp::Library, "library"},
            {StarMapFollowUp::LoyaltyPoints, "loyalty points"},
            {StarMapFollowUp::PlanetaryView, "planetary view"},
            {StarMapFollowUp::Industry, "industry"},
        };
        // Each starter holds its own copy of the name, because the slots array ends with SetUp,
        // and a pointer to the fixture, which is why TearDown has to empty the slots.
        for (const auto& [slot, name] : slots)
            set_star_map_follow_up(slot, [this, name] {
                std::scoped_lock lock(mu);
                started.push_back(name);
            });
        set_status_string("");
    }
    void TearDown() override {
        // A download thread reaches this home, this site and the follow-ups above.
        test::join_owned_threads_now();
        // Emptied after the join: a thread still running could otherwise call a starter while it
        // is being replaced.
        for (auto slot : {StarMapFollowUp::Industry, StarMapFollowUp::PlanetaryView, StarMapFollowUp::LoyaltyPoints,
                          StarMapFollowUp::Library})
            set_star_map_follow_up(slot, {});
    }
    Names taken() {
        std::scoped_lock lock(mu);
        // Reading and emptying happen under one lock, so a start noted in between can't be lost.
        return std::exchange(started, {});
    }
};

const Names kAllInOrder = {"industry", "planetary view", "loyalty points", "library"};

TEST_F(StarMapTask, AFirstInstallSaysReadyAndStartsTheFollowUpsInOrder) {
    test::serve_sde_site(sde.site, kSmallSdeBuild, test::small_sde_bytes());
    download_star_map_task(false);
    EXPECT_EQ(status_text(), "Star map ready (build 3044337)");
    EXPECT_EQ(core::sde_version(sde.universe_db()), kSmallSdeBuild);
    EXPECT_EQ(taken(), kAllInOrder);
}

TEST_F(StarMapTask, AStarMapThatWasThereStartsNothing) {
    sde.install();
    // The forced run goes first and both end in the same text, so the status is emptied before
    // each run; otherwise the text left by the forced run would satisfy the check after the
    // unforced one.
    for (bool force : {true, false}) {
        set_status_string("");
        download_star_map_task(force);
        EXPECT_EQ(status_text(), star_map_ready_text(kSmallSdeBuild)) << "forced: " << force;
        EXPECT_EQ(taken(), Names{}) << "forced: " << force;
    }
    EXPECT_EQ(sde.site.count("GET", test::kSdePointerRoute), 1u) << "only the forced run asks";
}

TEST_F(StarMapTask, AFailureIsTheStatusAndStartsNothing) {
    const std::string& zip = test::small_sde_bytes();
    FakeReply cut = test::zip_reply(zip);
    cut.send_only = zip.size() / 2;
    struct Case {
        std::string name;
        FakeReply pointer, zip;
        std::string contact;
        std::string want;
    };
    // The first case has good replies on the site, so the empty contact alone can make it fail.
    const Case cases[] = {
        {"no contact", FakeReply::text(200, test::sde_pointer_text(kSmallSdeBuild)), test::zip_reply(zip), "",
         std::string(core::kContactProblemText)},
        {"503 for everything", FakeReply::text(503, "busy"), FakeReply::text(503, "busy"), "pilot@example.com",
         core::sde_failed_text(fmt::format("HTTP status 503 for {}", sde.pointer_url()))},
        {"a zip cut short", FakeReply::text(200, test::sde_pointer_text(kSmallSdeBuild)), cut, "pilot@example.com",
         core::sde_failed_text(core::sde_ended_early_text(zip.size() / 2, zip.size()))},
    };
    for (const Case& c : cases) {
        sde.env.set_contact(c.contact);
        sde.site.reply("GET", std::string(test::kSdePointerRoute), c.pointer);
        sde.site.reply("GET", test::sde_zip_route(kSmallSdeBuild), c.zip);
        set_status_string("");
        download_star_map_task(false);
        EXPECT_EQ(status_text(), c.want) << c.name;
        EXPECT_EQ(taken(), Names{}) << c.name;
        // No database may be left behind by a failure, which also keeps the next case a first
        // install.
        EXPECT_FALSE(std::filesystem::exists(sde.universe_db())) << c.name;
    }
}

// Waits for background work to come to its end, for at most half a minute.
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // 3000 sleeps of 10 ms make up the 30 seconds; this last call still catches work that ended
    // during the final sleep.
    return done();
}

TEST_F(StarMapTask, TheStartersRunTheDownloadOnAThreadOfTheirOwn) {
    test::serve_sde_site(sde.site, kSmallSdeBuild, test::small_sde_bytes());
    ASSERT_TRUE(start_star_map_download());
    Names seen;
    ASSERT_TRUE(eventually([&] {
        // taken() empties the list, so the names are gathered across polls; a poll that finds two
        // of the four would otherwise lose them.
        for (auto& n : taken()) seen.push_back(n);
        return seen.size() == kAllInOrder.size();
    }));
    EXPECT_EQ(seen, kAllInOrder);
    EXPECT_EQ(status_text(), star_map_ready_text(kSmallSdeBuild));

    // The first run left the same ready text, and the wait below would end at once if it stayed.
    set_status_string("");
    ASSERT_TRUE(force_star_map_download());
    ASSERT_TRUE(eventually([&] { return status_text() == star_map_ready_text(kSmallSdeBuild); }));
    EXPECT_EQ(sde.site.count("GET", test::sde_zip_route(kSmallSdeBuild)), 2u) << "forced: downloaded again";
    EXPECT_EQ(taken(), Names{});
}

}  // namespace
}  // namespace vantrel::app

// The top bar's player count: read from the stored server status, refreshed by
// one background thread at a time, against a loopback stand-in for ESI.
#include "app/shell/players_online.hpp"

#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <atomic>

namespace vantrel::app {
namespace {

using test::EsiTestEnv;
using test::FakeReply;
using test::HttpFake;

// Counts the threads the refresh asks for and runs their work on the spot, holds
// it for later, or refuses to start it.
struct CountingStarter {
    enum class Mode { Run, Hold, Fail } mode = Mode::Run;
    std::atomic<int> starts{0};
    std::function<void()> held;
    ThreadStarter previous;

    CountingStarter() {
        previous = set_status_thread_starter([this](std::string_view, std::function<void()> work) {
            ++starts;
            if (mode == Mode::Fail) return false;
            if (mode == Mode::Hold) held = std::move(work);
            else work();
            return true;
        });
    }
    ~CountingStarter() { set_status_thread_starter(previous); }
};

// An address where nothing answers: ESI is down.
const std::string kDeadEsi = "http://127.0.0.1:9";

TEST(PlayersOnline, ReadsTheStoredCountAndNeverRefreshesAFreshCopy) {
    EsiTestEnv env(kDeadEsi);
    CountingStarter starter;
    struct Case {
        std::string status;
        std::optional<int64_t> want;
    };
    const Case cases[] = {
        {R"({"players":23456,"server_version":"1"})", 23456},
        {R"({"players":0})", 0},
        {R"({"players":9223372036854775807})", INT64_MAX},
        {R"({"players":9223372036854775808})", std::nullopt},   // does not fit 64 signed bits
        {R"({"players":23456.0})", std::nullopt},
        {R"({"players":"23456"})", std::nullopt},
        {R"({"players":-3})", -3},
        {R"({"server_version":"1"})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        store_server_status(boost::json::parse(c.status), kServerStatusLifetime);
        EXPECT_EQ(players_online(), c.want) << c.status;
    }
    EXPECT_EQ(starter.starts, 0) << "a fresh copy, usable or not, starts no refresh";
}

TEST(PlayersOnline, AMissingOrExpiredCopyStartsOneRefresh) {
    EsiTestEnv env(kDeadEsi);
    CountingStarter starter;
    starter.mode = CountingStarter::Mode::Hold;

    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_EQ(starter.starts, 1);
    EXPECT_TRUE(status_refresh_running());
    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_EQ(starter.starts, 1) << "one refresh at a time";
    starter.held();   // ESI is down: the refresh ends without a copy
    EXPECT_FALSE(status_refresh_running());
    EXPECT_EQ(cached_server_status(), std::nullopt);

    store_server_status(boost::json::parse(R"({"players":5})"), kServerStatusLifetime);
    env.clock.advance(59);
    EXPECT_EQ(players_online(), 5);
    env.clock.advance(1);
    EXPECT_EQ(players_online(), std::nullopt) << "at 60 seconds the copy has expired";
    EXPECT_EQ(starter.starts, 2);
    starter.held();
    EXPECT_FALSE(status_refresh_running());
}

// Every page asks, so the count is kept between pages; what another program
// (the console beside the dashboard) stores is still read on the next page.
TEST(PlayersOnline, ACopyAnotherProgramStoresShowsOnTheNextPage) {
    EsiTestEnv env(kDeadEsi);
    CountingStarter starter;
    store_server_status(boost::json::parse(R"({"players":100})"), kServerStatusLifetime);
    EXPECT_EQ(players_online(), 100);
    EXPECT_EQ(players_online(), 100);
    {
        auto db = core::open_connection(core::config_copy().static_cache_file);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(R"(UPDATE ttl SET body = '{"players":777}' WHERE key = 'esi:status')"));
    }
    EXPECT_EQ(players_online(), 777);
    {
        auto db = core::open_connection(core::config_copy().static_cache_file);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("DELETE FROM ttl WHERE key = 'esi:status'"));
    }
    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_EQ(starter.starts, 1) << "a copy gone starts a refresh";
}

TEST(PlayersOnline, AThreadThatCannotStartClearsTheFlag) {
    EsiTestEnv env(kDeadEsi);
    CountingStarter starter;
    starter.mode = CountingStarter::Mode::Fail;
    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_FALSE(status_refresh_running());
    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_EQ(starter.starts, 2) << "the next page tries again";
}

// The test programs put in a starter that starts nothing: a page any test draws
// leaves no refresh running past the test's end.
TEST(PlayersOnline, APageATestDrawsLeavesNoRefreshRunning) {
    HttpFake esi;
    esi.reply("GET", "/status", FakeReply::json(200, R"({"players":31337})"));
    EsiTestEnv env(esi.base_url());
    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_FALSE(status_refresh_running());
    EXPECT_EQ(esi.count("GET", "/status"), 0u);
}

TEST(PlayersOnline, TheRefreshStoresESIStatusForSixtySeconds) {
    HttpFake esi;
    esi.reply("GET", "/status", FakeReply::json(200, R"({"players":31337,"server_version":"2999999"})"));
    EsiTestEnv env(esi.base_url());
    CountingStarter starter;   // runs the refresh on this thread

    EXPECT_EQ(players_online(), std::nullopt) << "a page never waits for the refresh";
    EXPECT_FALSE(status_refresh_running());
    ASSERT_EQ(esi.count("GET", "/status"), 1u);
    EXPECT_EQ(esi.requests_to("GET", "/status")[0].header("X-Compatibility-Date"), "2026-08-18");
    EXPECT_EQ(players_online(), 31337);
    EXPECT_EQ(starter.starts, 1);
    env.clock.advance(61);
    EXPECT_EQ(players_online(), std::nullopt) << "expired: the count hides while the refresh runs";
    EXPECT_EQ(starter.starts, 2);
    EXPECT_EQ(players_online(), 31337);
}

TEST(PlayersOnline, AFailedRefreshStoresNothingAndClearsTheFlag) {
    HttpFake esi;
    esi.reply("GET", "/status", FakeReply::json(503, R"({"error":"down"})"));
    EsiTestEnv env(esi.base_url());
    CountingStarter starter;

    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_FALSE(status_refresh_running());
    EXPECT_GE(esi.count("GET", "/status"), 1u);
    EXPECT_EQ(cached_server_status(), std::nullopt);
    EXPECT_EQ(players_online(), std::nullopt);
    EXPECT_EQ(starter.starts, 2);
}

TEST(PlayersOnline, AProgramOnItsWayOutAsksNothing) {
    HttpFake esi;
    esi.reply("GET", "/status", FakeReply::json(200, R"({"players":31337})"));
    EsiTestEnv env(esi.base_url());
    CountingStarter starter;
    request_shutdown();
    EXPECT_EQ(players_online(), std::nullopt);
    reset_shutdown_for_tests();
    EXPECT_EQ(starter.starts, 1);
    EXPECT_FALSE(status_refresh_running());
    EXPECT_EQ(esi.count("GET", "/status"), 0u);
    EXPECT_EQ(cached_server_status(), std::nullopt);
}

}  // namespace
}  // namespace vantrel::app

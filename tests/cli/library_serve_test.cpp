// The Library as a user meets it: `vantrel serve` with the jobs on, the wiki a
// loopback fake in this process and a small universe.db; the first visit to
// the Library's state starts the build, and while the server reads the wiki
// this process runs its own forced update on the same library.db, as the
// console's Library check does. Runs in real time: every wiki request waits
// its 250 ms, so one refresh takes about seven seconds.
#include "app/library/library_refresh.hpp"
#include "app/library/library_store.hpp"
#include "app/library/wiki_reader.hpp"
#include "app/readmodel/prices.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wiki_fake.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace vantrel::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr std::string_view kDeadPort = "http://127.0.0.1:9";

std::string guide_text() {
    std::string text = "== Getting started ==\n";
    for (int i = 0; i < 12; ++i) text += "Scan the site down, warp in and work through the containers one by one.\n";
    return text;
}

TEST(LibraryServe, TheFirstVisitBuildsTheLibraryWhileAnotherProcessUpdatesItToo) {
    TempHome home(TempHome::Sealing::UserKey);
    WikiFake wiki;
    home.set_env(std::string(app::kWikiBaseVar), wiki.base_url());
    home.set_env("VANTREL_ESI_BASE", std::string(kDeadPort));
    home.set_env(std::string(app::kFuzzworkBaseVar), std::string(kDeadPort));
    {
        auto universe = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(universe) << universe.error().text;
        ASSERT_TRUE(universe->exec("INSERT INTO meta VALUES ('released', '2025-06-01T11:00:00Z');"
                                   "INSERT INTO wh_types VALUES ('B274', 30001, 1, 960, 2000000000, 300000000, NULL)"));
    }
    std::vector<std::string> sites;
    for (int i = 0; i < 60; ++i) {
        sites.push_back(fmt::format("Angel Den {:02}", i));
        wiki.page(sites.back(), 100 + i, "== Pocket ==\nA room of frigates.");
    }
    wiki.list("DED Complexes", sites);
    wiki.page("Hacking", 7, guide_text());
    wiki.list("Guides", {"Hacking"});

    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(),
                         {{"VANTREL_NO_JOBS", std::nullopt}, {std::string(app::kWikiBaseVar), wiki.base_url()}});
    ASSERT_TRUE(server.ready()) << server.failure();

    auto data = server.get("/library/data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->status, 404);
    EXPECT_EQ(data->body, "");

    auto state = [&] {
        auto got = server.get("/library/state");
        EXPECT_TRUE(got && got->status == 200);
        return got ? json::parse(got->body) : json::value();
    };
    const json::value first = state();
    EXPECT_EQ(first.at("running"), true) << first;
    EXPECT_EQ(first.at("built"), nullptr) << first;

    std::set<std::string> seen;
    std::future<Status> other;
    const auto until = std::chrono::steady_clock::now() + 60s;
    json::value now = first;
    while (now.at("running") == true && std::chrono::steady_clock::now() < until) {
        seen.insert(std::string(now.at("progress").as_string()));
        // A little behind the server, so the server still finds every page to read.
        if (!other.valid() && seen.contains("Looking for changes: list 2 of 23"))
            other = std::async(std::launch::async, [] { return app::update_library(true); });
        std::this_thread::sleep_for(40ms);
        now = state();
    }
    ASSERT_TRUE(other.valid()) << "the server's refresh ended before the other process began";
    const Status other_done = other.get();
    EXPECT_TRUE(other_done) << other_done.error().text;

    EXPECT_EQ(now.at("running"), false) << now;
    EXPECT_EQ(now.at("progress"), "") << now;
    EXPECT_TRUE(now.at("built").is_string()) << now;
    for (const char* text : {"Looking for changes: list 1 of 23", "Looking for changes: list 23 of 23",
                             "Reading the EVE University wiki: 0 of 61 pages",
                             "Reading the EVE University wiki: 50 of 61 pages"})
        EXPECT_TRUE(seen.contains(text)) << text;

    auto db = app::open_library_db();
    ASSERT_TRUE(db) << db.error().text;
    EXPECT_EQ(app::library_kept_text(*db, app::kKeptRules), "1");
    const auto lists = app::library_kept_text(*db, app::kKeptLists);
    ASSERT_TRUE(lists);
    EXPECT_NE(lists->find(R"(["Hacking",)"), std::string::npos) << *lists;
    data = server.get("/library/data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->status, 200);
    EXPECT_EQ(data->header("content-type"), "application/json");
    // The server's own build: the other process's differs in its wiki time.
    EXPECT_TRUE(data->body.starts_with(R"({"about":{"ccp":"2025-06-01T11:00:00Z",)")) << data->body;
    EXPECT_NE(data->body.find(R"(["Hacking",)"), std::string::npos) << data->body;
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace vantrel::test

/*
 * Posts to the sync routes through a router in the same process and checks the redirect that comes
 * back. The outcome of a sync travels in the location's query: a note with the sentence to show,
 * and bad=1 when there were problems. The syncs themselves are real and talk to the fake ESI,
 * except where a hook makes the task throw.
 */
#include "app/sync/sync_routes.hpp"

#include "tests/app/sync/sync_env.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;

class SyncRoutes : public ::testing::Test, protected test::SyncEnv {
protected:
    Router router;

    SyncRoutes() {
        router.set_state(std::make_shared<ServerState>());
        add_sync_routes(router);
    }
    // The hook outlives the fixture, so it is cleared here; otherwise the syncs of the next test
    // would throw as well.
    ~SyncRoutes() override { set_sync_task_hook_for_tests({}); }

    Response post(std::string path) { return finish_now(router.dispatch(Request::make("POST", std::move(path)))); }
    // A response without a location gives "", so the comparison fails with a readable message.
    static std::string location(const Response& r) { return std::string(r.headers.get("location").value_or("")); }

    // Answers the wallet requests of one pilot: the lists are empty, and the balance is a bare
    // number.
    void serve_wallet(int64_t id) {
        const std::string base = fmt::format("/characters/{}", id);
        for (const char* tail : {"/wallet/journal", "/wallet/transactions", "/orders", "/assets"})
            esi.reply("GET", base + tail, FakeReply::json(200, "[]"));
        esi.reply("GET", base + "/wallet", FakeReply::json(200, "5"));
    }
};

TEST_F(SyncRoutes, ASyncWithoutProblemsGoesBackWithItsSentence) {
    add_pilot(1, "Ada");
    save_pilots();
    serve_wallet(1);
    esi.reply("GET", "/characters/1/mining", FakeReply::json(200, "[]"));
    struct Case { std::string path, location; };
    const Case cases[] = {
        {"/finances/sync", "/finances?note=Wallet%20archive%20updated."},
        {"/mining/sync", "/mining?note=Mining%20ledger%20checked."},
    };
    for (const auto& c : cases) {
        const Response r = post(c.path);
        // 303 makes the browser fetch the page with GET, so reloading it doesn't post the sync
        // again.
        EXPECT_EQ(r.status, 303) << c.path;
        EXPECT_EQ(location(r), c.location) << c.path;
    }
    // Counted after both posts: each route ran its own sync once and not the other's.
    EXPECT_EQ(esi.count("GET", "/characters/1/wallet/journal"), 1u);
    EXPECT_EQ(esi.count("GET", "/characters/1/mining"), 1u);
}

TEST_F(SyncRoutes, ProblemsGoBackJoinedAndMarkedBad) {
    // Ada is held back by the login and Bo by missing scopes, yet both get the same sentence.
    add_pilot(1, "Ada").needs_relogin = true;
    add_pilot(2, "Bo").scopes.clear();
    save_pilots();
    serve_wallet(2);

    const Response mining = post("/mining/sync");
    EXPECT_EQ(mining.status, 303);
    // The two problems are joined by a space, here %20, in pilot order. The & before bad=1 stays
    // unencoded, since it ends the note.
    EXPECT_EQ(location(mining),
              "/mining?note=Ada%3A%20not%20read%2C%20press%20Update%20on%20EVE%20for%20them%20on%20EVE%20access."
              "%20Bo%3A%20not%20read%2C%20press%20Update%20on%20EVE%20for%20them%20on%20EVE%20access.&bad=1");
    EXPECT_EQ(requests_naming(1), 0u);
    EXPECT_EQ(requests_naming(2), 0u);

    // The finance sync doesn't ask for scopes: ESI's answer decides.
    const Response finances = post("/finances/sync");
    // Bo is absent from the note although he has no scopes, because the fake answers his wallet
    // requests.
    EXPECT_EQ(location(finances),
              "/finances?note=Ada%3A%20not%20read%2C%20press%20Update%20on%20EVE%20for%20them%20on%20EVE%20access.&bad=1");
    EXPECT_EQ(requests_naming(1), 0u);
    EXPECT_EQ(esi.count("GET", "/characters/2/wallet"), 1u);
}

TEST_F(SyncRoutes, ASyncThatThrowsIsTheProblemSyncFailed) {
    // The exception's own text, "boom", must not reach the page; the note holds a fixed sentence.
    set_sync_task_hook_for_tests([] { throw std::runtime_error("boom"); });
    for (const char* path : {"/finances/sync", "/mining/sync"}) {
        const Response r = post(path);
        EXPECT_EQ(r.status, 303) << path;
        // Cutting the path at its last slash gives the page to return to: "/finances/sync" becomes
        // "/finances".
        EXPECT_EQ(location(r), std::string(path).substr(0, std::string(path).rfind('/')) + "?note=Sync%20failed.&bad=1");
    }
    // The hook throws before the sync has asked ESI for anything.
    EXPECT_TRUE(esi.requests().empty());
}

}  // namespace
}  // namespace vantrel::app

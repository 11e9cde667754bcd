// The route table's machinery and the route registrations of the server itself.
#include "app/bin/wiring.hpp"
#include "app/shell/pages.hpp"
#include "app/server/router.hpp"
#include "app/server/server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace vantrel::app {
namespace {

Handler answer(std::string text) {
    return [text](Request, const ServerState&) -> Reply { return plain_text(200, text); };
}

// Echoes what the handler saw: method, path and parameters.
Handler echo() {
    return [](Request r, const ServerState&) -> Reply {
        std::string body = r.method + " " + r.path;
        for (const auto& p : r.params) body += " " + p.name + "=" + p.value;
        return plain_text(200, body);
    };
}

Router sample_router() {
    Router r;
    r.get("/market", answer("market"));
    r.get("/login", answer("login page"));
    r.post("/login", answer("login post"));
    r.post("/flips/hub", answer("hub"));
    r.get("/character/{character_id:i64}", echo());
    r.get("/character/{character_id:i64}/{tab}", echo());
    r.get("/static/fonts/{name}", echo());
    r.get("/boom", [](Request, const ServerState&) -> Reply { throw std::runtime_error("kaboom"); });
    r.get("/slow", [](Request, const ServerState&) -> Reply {
        return Reply::blocking([] { return plain_text(200, "done on the pool"); });
    });
    r.get("/slow-boom", [](Request, const ServerState&) -> Reply {
        return Reply::blocking([]() -> Response { throw std::runtime_error("late kaboom"); });
    });
    return r;
}

TEST(Router, MatchesPathsAndAnswersTheFixedFailures) {
    const Router router = sample_router();
    struct Case {
        std::string method, target;
        unsigned status;
        std::string body, allow;
    };
    const Case cases[] = {
        {"GET", "/market", 200, "market", ""},
        {"GET", "/market?tab=x", 200, "market", ""},
        {"GET", "/market/", 404, "", ""},
        {"GET", "/Market", 404, "", ""},
        {"POST", "/market", 405, "", "GET, HEAD"},
        {"GET", "/login", 200, "login page", ""},
        {"POST", "/login", 200, "login post", ""},
        {"PUT", "/login", 405, "", "GET, HEAD, POST"},
        {"GET", "/flips/hub", 405, "", "POST"},
        {"HEAD", "/flips/hub", 405, "", "POST"},
        {"HEAD", "/market", 200, "market", ""},
        {"GET", "/character/90000001", 200, "GET /character/90000001 character_id=90000001", ""},
        {"GET", "/character/-5", 200, "GET /character/-5 character_id=-5", ""},
        {"GET", "/character/90000001/skills", 200, "GET /character/90000001/skills character_id=90000001 tab=skills", ""},
        {"GET", "/character/abc", 400, "", ""},
        {"GET", "/character/99999999999999999999", 400, "", ""},
        {"GET", "/character/abc/skills", 400, "", ""},
        {"POST", "/character/abc", 405, "", "GET, HEAD"},
        {"GET", "/character/", 404, "", ""},
        {"GET", "/static/fonts/inter-400.woff2", 200, "GET /static/fonts/inter-400.woff2 name=inter-400.woff2", ""},
        {"GET", "/nowhere", 404, "", ""},
        {"GET", "", 404, "", ""},
        {"GET", "/boom", 500, "", ""},
        {"GET", "/slow", 200, "done on the pool", ""},
        {"GET", "/slow-boom", 500, "", ""},
    };
    for (const auto& c : cases) {
        Response r = finish_now(router.dispatch(Request::make(c.method, c.target)));
        const std::string label = c.method + " " + c.target;
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.body, c.body) << label;
        auto allow = r.headers.get("allow");
        EXPECT_EQ(allow ? std::string(*allow) : std::string(), c.allow) << label;
    }
}

TEST(Router, BlockingWorkWaitsForTheCaller) {
    std::atomic<bool> ran{false};
    Router router;
    router.get("/work", [&](Request, const ServerState&) -> Reply {
        return Reply::blocking([&] {
            ran = true;
            return plain_text(200, "ok");
        });
    });
    Reply reply = router.dispatch(Request::make("GET", "/work"));
    ASSERT_TRUE(reply.is_blocking());
    EXPECT_FALSE(ran) << "dispatch itself must not run the blocking part";
    EXPECT_EQ(finish_now(std::move(reply)).body, "ok");
    EXPECT_TRUE(ran);
}

TEST(ScreenRoutes, OnePathPerDistinctScreenPath) {
    Router router;
    int calls = 0;
    add_screen_routes(router, [&](Request r, const ServerState&) -> Reply {
        ++calls;
        return plain_text(200, r.path);
    });
    auto routes = router.routes();
    ASSERT_EQ(routes.size(), 23u);
    const std::vector<std::string> want = {"/",       "/previews", "/layouts", "/overview", "/mail",   "/access",
                                           "/flips",  "/market",   "/plex",    "/mining",   "/industry", "/pi",
                                           "/lp",     "/finances", "/alts",    "/clones",   "/library", "/agents",
                                           "/fittings", "/gankers", "/routes", "/map",      "/search"};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(routes[i].first, "GET");
        EXPECT_EQ(routes[i].second, want[i]);
    }
    EXPECT_EQ(finish_now(router.dispatch(Request::make("GET", "/flips?tab=orders"))).body, "/flips");
    EXPECT_EQ(finish_now(router.dispatch(Request::make("GET", "/flips"))).body, "/flips");
    EXPECT_EQ(finish_now(router.dispatch(Request::make("GET", "/orders"))).status, 404u);
    EXPECT_EQ(calls, 2);
}

TEST(BuiltRouter, ServesHealthThroughBothLayers) {
    ::setenv("VANTREL_PORT", "8770", 1);
    auto router = build_router();
    ASSERT_TRUE(router);
    auto health = [&](std::string method, std::string host) {
        Request r = Request::make(std::move(method), "/health");
        r.headers.add("Host", host);
        return serve_request_now(*router, std::move(r));
    };
    Response ok = health("GET", "127.0.0.1:8770");
    EXPECT_EQ(ok.status, 200u);
    EXPECT_EQ(ok.body, "ok");
    EXPECT_EQ(ok.content_type(), "text/plain; charset=utf-8");
    EXPECT_EQ(ok.headers.get("cache-control"), "no-store");
    EXPECT_EQ(ok.headers.get("x-frame-options"), "DENY");

    Response head = health("HEAD", "127.0.0.1:8770");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.body, "");

    Response foreign = health("GET", "127.0.0.1:8771");
    EXPECT_EQ(foreign.status, 403u);
    EXPECT_EQ(foreign.body, "Cross-origin request blocked");
    EXPECT_EQ(foreign.headers.get("referrer-policy"), "same-origin") << "refusals carry the headers too";

    Request unknown = Request::make("GET", "/no/such/page");
    unknown.headers.add("Host", "127.0.0.1:8770");
    Response refused = serve_request_now(*router, std::move(unknown));
    EXPECT_EQ(refused.status, 403u) << "the session layer answers before the 404";
}

}  // namespace
}  // namespace vantrel::app

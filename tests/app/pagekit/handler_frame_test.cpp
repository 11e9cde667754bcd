/*
 * Checks how form actions and page requests become HTTP answers. The first tests call the reply
 * helpers directly and look at the status, Location header and body. The later ones send requests
 * through a served router to stub screens, whose text shows which screen ran and with what.
 * Screens and the page cache are shared by the whole process, so the fixture clears them before
 * and after a test. The snapshot tests move a fake clock to age a stored page, then wait for the
 * render that runs behind the answer.
 */
#include "app/pagekit/handler_frame.hpp"

#include "app/pagekit/background_render.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_key.hpp"
#include "core/esi/request_tracker.hpp"
#include "app/pagekit/screens.hpp"
#include "app/shell/templates.hpp"
#include "app/pagekit/ui_routes.hpp"
#include "app/server/workers.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/process_state.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// The "(none)" text makes a missing header show up as an ordinary mismatch in the comparison.
std::string location_of(const Response& r) { return std::string(r.headers.get("location").value_or("(none)")); }

// Here n counts copies, not bytes: 601 copies of "é" are 1202 bytes in UTF-8.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The note is trimmed before it is judged empty, and bad=1 appears only beside a note that is
// shown. The 600 limit counts characters, not bytes: 601 copies of "é" keep 600, each written as
// %C3%A9. A target that already has a query gets "&" instead of "?".
TEST(HandlerFrame, RedirectsCarryTheNoteInTheQuery) {
    struct Case { std::string target, note; bool ok; std::string want; };
    const Case cases[] = {
        {"/access", "Saved.", true, "/access?note=Saved."},
        {"/access", " \n\t ", false, "/access"},   // nothing to show: no note and no bad
        {"/access", "", false, "/access"},
        {"/flips?tab=staples", "Not saved", false, "/flips?tab=staples&note=Not%20saved&bad=1"},
        {"/x", "100% & more", true, "/x?note=100%25%20%26%20more"},
        {"/x", "a-b.c_d~e", true, "/x?note=a-b.c_d~e"},
        {"/x", "  trimmed\n", true, "/x?note=trimmed"},
        {"/x", repeat("x", 601), true, "/x?note=" + repeat("x", 600)},
        {"/x", repeat("é", 601), true, "/x?note=" + repeat("%C3%A9", 600)},
    };
    for (const auto& c : cases) {
        Response r = redirect_with_note(c.target, c.note, c.ok);
        EXPECT_EQ(r.status, 303u) << c.note;
        EXPECT_EQ(location_of(r), c.want) << c.note;
        EXPECT_EQ(r.body, "") << c.note;
    }
    // A line break in the target would end the Location header early, so the answer is a 500 and
    // not a redirect.
    EXPECT_EQ(redirect_with_note("/x\r\nSet-Cookie: a=b", "n", true).status, 500u);
}

// The caller learns of a failure from "ok" in the body, not from the status. The access flag adds
// the href and label members, and quotes inside the message are escaped.
TEST(HandlerFrame, JsonRepliesAre200WhateverTheOutcome) {
    struct Case { bool ok; std::string message; bool access; std::string want; };
    const Case cases[] = {
        {true, "Copied.", false, R"({"message":"Copied.","ok":true})"},
        {false, "Copy failed.", false, R"({"message":"Copy failed.","ok":false})"},
        {false, "Grant \"esi-ui\" first", true,
         R"({"href":"/access","label":"EVE access","message":"Grant \"esi-ui\" first","ok":false})"},
    };
    for (const auto& c : cases) {
        Response r = json_reply(c.ok, c.message, c.access);
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.content_type(), "application/json");
        EXPECT_EQ(r.body, c.want);
    }
}

// Only the positive id ends up in the query; 0 and -5 lead to the plain map. An empty failure
// message adds nothing, not even bad=1.
TEST(HandlerFrame, MapRedirectsGoToTheSystemWhenThereIsOne) {
    struct Case { int64_t sys; ActionOutcome outcome; std::string want; };
    const Case cases[] = {
        {0, ActionOutcome::success("Linked."), "/map?note=Linked."},
        {-5, ActionOutcome::failure(""), "/map"},
        {30000142, ActionOutcome::failure("No such link."), "/map?sys=30000142&note=No%20such%20link.&bad=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(location_of(map_redirect(c.sys, c.outcome)), c.want) << c.sys;
}

// The thrown "boom" must not reach the user: an exception becomes a fixed note, whereas a returned
// failure shows its own text.
TEST(HandlerFrame, BlockingActionsRedirectWithTheirOutcome) {
    struct Case { std::function<Reply()> make; std::string want; };
    const Case cases[] = {
        {[] { return save_then_redirect("/mining", [] { return ActionOutcome::success("Ore values updated."); }); },
         "/mining?note=Ore%20values%20updated."},
        {[] { return save_then_redirect("/mining", [] { return ActionOutcome::failure("Disk full"); }); },
         "/mining?note=Disk%20full&bad=1"},
        {[] {
             return save_then_redirect("/mining", []() -> ActionOutcome { throw std::runtime_error("boom"); });
         },
         "/mining?note=Couldn%27t%20save%20that.&bad=1"},
        {[] { return save_then_redirect_industry("jobs", [] { return ActionOutcome::success("Saved."); }); },
         "/industry?tab=jobs&note=Saved."},
    };
    for (const auto& c : cases) {
        Reply reply = c.make();
        // Asked before finish_now, because the reply is moved away on the next line.
        EXPECT_TRUE(reply.is_blocking()) << c.want;
        Response r = finish_now(std::move(reply));
        EXPECT_EQ(r.status, 303u);
        EXPECT_EQ(location_of(r), c.want);
    }
}

// The page handlers over a real socket, with screens that say what they were asked for.
class PageHandlers : public ::testing::Test {
protected:
    // The clean-up comes before the stub screens are added, or it would remove them again. Routes
    // and state go into the router before it is moved into the server.
    void SetUp() override {
        test::clear_shell_lines();   // the golden answer has an empty status line
        reset_page_cache_for_tests();
        reset_screens_for_tests();
        // The key is captured by value since the screen runs long after the loop variable is gone.
        for (std::string key : {"dashboard", "flips", "orders", "market"})
            add_screen_for_tests(key, [key](const ScreenRequest& r) {
                return "<p>" + key + " tab=" + query_text(r.query, "tab") + "</p>";
            });
        // Stands for a screen that fails while rendering.
        add_screen_for_tests("plex", [](const ScreenRequest&) -> std::string { throw std::runtime_error("plex broke"); });
        Router router;
        add_page_routes(router);
        add_ui_routes(router);
        auto state = std::make_shared<ServerState>();
        auto templates = load_shell_templates();
        // A fatal failure here leaves SetUp before the templates are dereferenced, and the test
        // body is then skipped. TearDown still runs, possibly with no server.
        ASSERT_TRUE(templates) << templates.error().text;
        state->shell_templates = *templates;
        router.set_state(std::move(state));
        server_.emplace(std::move(router));
        ASSERT_TRUE(server_->listening());
    }
    void TearDown() override {
        // The server goes first, so no new request can start another render while the threads are
        // being joined. The cache is cleared after the join, when no finished render can fill it
        // again.
        server_.reset();
        // The renders and refreshes the pages started end with the test.
        EXPECT_EQ(join_owned_threads(std::chrono::steady_clock::now() + 10s), std::vector<std::string>{});
        reset_page_cache_for_tests();   // nothing of this test is written once its home is gone
        reset_screens_for_tests();
    }

    // A market screen whose every render takes 0.4 s of the clock and reads one
    // order reply: "<p>market render {n}{tail}</p>", n counting the renders.
    static void add_slow_market_screen(test::FakePageClock& clock, std::atomic<int>& renders, std::string tail) {
        // The clock and the counter are held by reference, and renders run on after an answer is
        // sent. A test using this screen must therefore wait for the last render before its locals
        // go out of scope. The tail is copied because the parameter ends with this call.
        add_screen_for_tests("market", [&clock, &renders, tail](const ScreenRequest&) {
            // The number is kept in n, as reading the counter again later could give the number of
            // another render.
            const int n = ++renders;
            // Moves the fake clock past the 250 ms a page must take to be stored, without any real
            // waiting.
            clock.advance(0.4);
            core::track_note_reply("/markets/10000002/orders/?", 1, clock.now() + 3600, clock.now());
            return "<p>market render " + std::to_string(n) + tail + "</p>";
        });
    }

    static std::string content_of(const std::string& page) {
        auto at = page.find("<main class=\"content\">");
        if (at == std::string::npos) return "(no content area)";
        // 22 is the length of the opening tag searched for above, so the two must change together.
        at += 22;
        // If the closing tag is missing, npos minus at is still longer than what remains, and
        // substr returns the rest of the page.
        std::string inner = page.substr(at, page.find("</main>", at) - at);
        while (!inner.empty() && (inner.front() == '\n' || inner.front() == ' ')) inner.erase(0, 1);
        while (!inner.empty() && (inner.back() == '\n' || inner.back() == ' ')) inner.pop_back();
        return inner;
    }

    // Declared before the server so that it is destroyed after it, since members go in reverse
    // order.
    test::TempHome home_;
    std::optional<test::ServedRouter> server_;
};

// The tab can change which screen answers: /flips?tab=orders runs the orders stub, while tab=deals
// stays with flips. The throwing plex screen still gives a 200 with a fixed text. No stub is added
// for alts, which shows the registry panel.
TEST_F(PageHandlers, EveryPagePathFindsItsScreen) {
    struct Case { std::string target, content; };
    const Case cases[] = {
        {"/", "<p>dashboard tab=</p>"},
        {"/flips?tab=orders", "<p>orders tab=orders</p>"},
        {"/flips?tab=deals", "<p>flips tab=deals</p>"},
        {"/flips", "<p>flips tab=</p>"},
        {"/market?tab=anything", "<p>market tab=anything</p>"},
        {"/plex", "<p>The page loader failed.</p>"},
        {"/alts", "<section class=\"panel\"><header><h2>Alts</h2></header><div class=\"scroll\">" +
                      std::string(kRegistryPanelBody) + "</div></section>"},
    };
    for (const auto& c : cases) {
        auto r = server_->get(c.target);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, 200) << c.target;
        EXPECT_EQ(r->header("content-type"), "text/html; charset=utf-8") << c.target;
        EXPECT_EQ(content_of(r->body), c.content) << c.target;
    }
}

// The 20-digit id is beyond the 64-bit maximum of 9223372036854775807 and is refused like "abc".
// -5 is a valid integer, so it gets as far as the page, which says that the pilot is not logged
// in.
TEST_F(PageHandlers, CharacterPagesReadTheirIdFromThePath) {
    struct Case { std::string target; int status; std::string begins; };
    const Case cases[] = {
        {"/character/abc", 400, "Invalid URL: "},
        {"/character/99999999999999999999", 400, "Invalid URL: "},
        {"/character/-5", 200, "<!doctype html>"},
        {"/character/90000001/skills", 200, "<!doctype html>"},
        {"/character/90000001/wallet?note=Hi", 200, "<!doctype html>"},
    };
    for (const auto& c : cases) {
        auto r = server_->get(c.target);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, c.status) << c.target;
        EXPECT_TRUE(r->body.starts_with(c.begins)) << c.target << ": " << r->body;
        if (c.status == 200) {
            EXPECT_NE(r->body.find("That pilot is not logged in on this machine."), std::string::npos) << c.target;
        }
    }
}

// A screen of at least 250 ms: the second visit comes from the snapshot store, and
// once the copy is a minute old the answer is followed by a render behind it.
TEST_F(PageHandlers, ASlowPageIsAnsweredFromItsSnapshotAndRenderedAgainAfter) {
    test::FakePageClock clock(1'700'010'000.0);
    std::atomic<int> renders{0};
    add_slow_market_screen(clock, renders, "");
    // Uses EXPECT because ASSERT needs a function returning void. The empty string returned on
    // failure makes the starts_with checks fail too.
    auto visit = [&] {
        auto r = server_->get("/market");
        EXPECT_TRUE(r && r->status == 200);
        return r ? content_of(r->body) : std::string();
    };

    EXPECT_TRUE(visit().starts_with("<p>market render 1</p>"));
    // At 10 s old the copy counts as fresh: the note element is there but empty.
    clock.advance(10);
    const std::string second = visit();
    EXPECT_TRUE(second.starts_with("<p>market render 1</p><p class=\"muted small\" id=\"snap-note\"></p>")) << second;
    EXPECT_EQ(renders, 1) << "answered from the snapshot";

    // The copy is now about 70 s old, which the note gives as 1 min.
    clock.advance(60);
    const std::string third = visit();
    EXPECT_TRUE(third.starts_with("<p>market render 1</p><p class=\"muted small\" id=\"snap-note\">Shown from 1 min "
                                  "ago · updating…</p>"))
        << third;
    // The deadline uses the real clock, as the fake one moves only when told to and would never
    // run out.
    auto until = std::chrono::steady_clock::now() + 10s;
    // Both conditions are needed: the counter goes up when a render starts, so the in-flight check
    // is what tells that it has finished.
    while ((renders < 2 || render_in_flight("market|0||")) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(renders, 2) << "rendered again after the answer";
    EXPECT_TRUE(visit().starts_with("<p>market render 2</p>"));
    // Still 2, so the last visit was answered from the new copy and started no further render.
    EXPECT_EQ(renders, 2);
}


// The whole answer of a page served from its snapshot, status line, headers and
// body, as the program has always sent it: a fresh copy (empty note, with the
// replies stamp of the render that made it) and one over a minute old (the age
// in the note, a render started behind it).
TEST_F(PageHandlers, AnAnswerFromTheSnapshotKeepsItsBytesAndHeaders) {
    test::FakePageClock clock(1'700'010'000.0);
    std::atomic<int> renders{0};
    // The entity and the quotes show in the golden text whether stored markup comes back unchanged
    // or escaped a second time.
    add_slow_market_screen(clock, renders, " &amp; its \"quotes\"");
    // The port would make the golden text depend on the run. Its replacement has no digits, so
    // searching again from the same position cannot find it twice.
    const std::string port = std::to_string(server_->port());
    auto whole_answer = [&](std::string_view target) {
        auto r = server_->get(target);
        if (!r) return std::string("(no answer)");
        std::string out = fmt::format("{}\n", r->status);
        for (const auto& [name, value] : r->headers) out += fmt::format("{}: {}\n", name, value);
        out += "\n" + r->body + "\n";
        // The port is the test's own; everything else is the answer's.
        for (size_t at = out.find(port); at != std::string::npos; at = out.find(port, at)) out.replace(at, port.size(), "PORT");
        return out;
    };

    // This first request makes the snapshot; its answer is not part of the golden text.
    ASSERT_TRUE(server_->get("/market?type_id=34"));
    ASSERT_EQ(renders, 1);
    clock.advance(10);
    std::string answers = whole_answer("/market?type_id=34");
    EXPECT_EQ(renders, 1) << "answered from the snapshot";
    clock.advance(60);
    // Answered from the snapshot too, with a render started behind it (which may
    // already have begun when the answer arrives).
    answers += whole_answer("/market?type_id=34");
    // Both answers are compared as one text, the fresh one first, with headers in the order they
    // were received.
    test::check_golden(answers, "app/pagekit/golden/snapshot_answer.txt");
    auto until = std::chrono::steady_clock::now() + 10s;
    // The key has to include the type_id query, or the wait below would watch a different page.
    const std::string key = *page_snapshot_key("market", std::nullopt, std::nullopt, {{"type_id", "34"}});
    // Nothing is checked after this wait, but it cannot be dropped: the render behind the answer
    // still uses this test's clock and counter.
    while ((renders < 2 || render_in_flight(key)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
}

}  // namespace
}  // namespace vantrel::app

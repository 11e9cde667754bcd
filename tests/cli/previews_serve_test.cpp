// The previews' routes and the trade ticket's hotkey request as the console
// program serves them: no previews thread ever runs there, and a press's
// request passes the session and same-origin checks of the real server.
#include "app/previews/ticket_hotkeys.hpp"
#include "app/previews/previews_page.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

TEST(PreviewsServe, TheConsoleSavesSettingsAndSaysWhereThePreviewsRun) {
    TempHome home{TempHome::Sealing::UserKey};
    // The empty optional removes DISPLAY from the child's environment, so the answers below can't
    // depend on a desktop that happens to be running.
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(), {{"DISPLAY", std::nullopt}});
    ASSERT_TRUE(server.ready()) << server.failure();
    // Status and body are joined into one string so that a single comparison checks both. A
    // request without a reply gives a text of its own instead of a dereferenced empty result.
    auto post = [&](std::string_view target, std::string_view body) {
        auto r = server.send("POST", target, {"Content-Type: application/x-www-form-urlencoded"}, body);
        return r ? std::to_string(r->status) + " " + r->body : std::string("(no answer)");
    };
    EXPECT_EQ(post("/previews/reset", ""), R"(200 {"message":"Previews only run in the desktop app.","ok":false})");
    // %2B is an encoded plus; a bare + in a form body would arrive as a space. The value read is
    // Ctrl+Alt, two modifiers without a key, which is refused.
    EXPECT_EQ(post("/previews/settings", "next_key=Ctrl%2BAlt"),
              R"(200 {"message":"Not a key combination: Ctrl+Alt (try Ctrl+Alt+F5 or Ctrl+Shift+1).","ok":false})");
    // An empty prev_key is accepted beside a full next_key. The key and the width saved here are
    // what the page is searched for further down.
    EXPECT_EQ(post("/previews/settings", "next_key=Ctrl%2BAlt%2BF7&prev_key=&enabled=on&width=320"),
              R"(200 {"message":"Saved. Previews run in the desktop app.","ok":true})");

    const auto open = server.get("/previews/open?name=");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, 303);
    EXPECT_EQ(open->header("location"), "/previews");

    const auto page = server.get("/previews");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(app::kNoClientRow), std::string::npos);
    EXPECT_NE(page->body.find(app::kThumbnailsDesktopOnlyHtml), std::string::npos);
    EXPECT_NE(page->body.find(R"(name="next_key" value="Ctrl+Alt+F7")"), std::string::npos) << "the saved key";
    EXPECT_NE(page->body.find(R"(name="width" min="160" max="640" step="10" value="320")"), std::string::npos);

    std::vector<std::string> shown;
    app::HotkeyTarget target{.port = server.port(),
                             .token = server.token(),
                             .show = [&](std::string_view title, std::string_view body, std::string_view) {
                                 shown.push_back(std::string(title) + ": " + std::string(body));
                             },
                             .read_limit = 8s};
    app::send_hotkey_command("ticket.next", target);
    // The count is asserted because the next line indexes the first notice. It is checked straight
    // after the call, so the command must have shown its answer by the time it returns.
    ASSERT_EQ(shown.size(), 1u) << "the request passes the session and origin checks";
    EXPECT_TRUE(shown[0].starts_with("Trade ticket: ")) << shown[0];
    // The replacement has the real token's length, so the second press differs from the first in
    // the token's characters alone.
    target.token = std::string(server.token().size(), '0');
    app::send_hotkey_command("ticket.next", target);
    EXPECT_EQ(shown.size(), 1u) << "a refused request's text is no notice";
}

}  // namespace
}  // namespace vantrel::test

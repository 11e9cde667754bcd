// The Updates panel as the user sees it, whole, in each state of the check.
#include "app/update/updates_panel.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/update/update_check.hpp"
#include "tests/support/release_site.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;

// The panel is compared whole, so the line break and indentation at the end of the head, and at
// the start of the tail, are part of the expected text.
constexpr std::string_view kHead =
    "<section class=\"panel\"><header><h2>Updates</h2><span class=\"sub\">Vantrel 0.7.23</span></header>"
    "<div class=\"scroll body\">\n        ";
constexpr std::string_view kTail =
    "\n        <p class=\"muted small\">A check reads one small file from the release page once a day. Nothing about "
    "you or your characters is sent.</p>\n        </div></section>";

// The hidden value is the state the button switches to, not the current one: while checks are on
// it is "0" beside "Turn checks off".
std::string buttons(std::string_view value, std::string_view label) {
    return "<p><form method=\"post\" action=\"/update/check\" class=\"inline\"><button class=\"btn sm\">Check "
           "now</button></form>\n            <form method=\"post\" action=\"/update/checking\" class=\"inline\"><input "
           "type=\"hidden\" name=\"on\" value=\"" +
           std::string(value) + "\"><button class=\"btn sm\">" + std::string(label) + "</button></form></p>";
}

// The time appears twice, in data-ago and as the readable text inside the span. The leading space
// separates it from the sentence before.
std::string checked(std::string_view t) {
    return " <span class=\"muted small\">Checked <span data-ago=\"" + std::string(t) + "\">" + std::string(t) +
           "</span>.</span>";
}

class UpdatesPanel : public ::testing::Test {
protected:
    test::ReleaseSite site;
    PageClock previous_clock;
    // The fraction shows that times are cut to whole seconds: this prints as 22:13:20, where
    // rounding would give 22:13:21.
    double now = 1'700'000'000.9;

    // The clock reads the member through this, so a test can move the time by assigning now.
    // TearDown has to put the old clock back before the fixture is gone, or later calls would read
    // a dead object.
    void SetUp() override { previous_clock = set_page_clock({.unix_now = [this] { return now; }}); }
    void TearDown() override { set_page_clock(previous_clock); }

    void publish(std::string notes) {
        test::PublishedRelease r;
        r.zip = "zip";
        r.notes = std::move(notes);
        site.publish_and_check(r);
    }
};

TEST_F(UpdatesPanel, ABuildWithoutAnAddressOffersNothing) {
    // A lone space counts as no address. Both buttons disappear then, leaving an empty paragraph.
    site.home.set_env(std::string(kUpdateUrlVar), " ");
    EXPECT_EQ(render_updates_panel(""),
              std::string(kHead) +
                  "<p>This copy of Vantrel has no update address built in: updates come as a new zip from whoever "
                  "gave it to you.</p><p></p>" +
                  std::string(kTail));
}

TEST_F(UpdatesPanel, BeforeTheFirstCheckItSaysWhetherChecksAreOn) {
    EXPECT_EQ(render_updates_panel("Update checks are on."),
              std::string(kHead) + "<p>Update checks are on.</p><p>Not checked yet.</p>" +
                  buttons("0", "Turn checks off") + std::string(kTail));
    // With checks off and none made yet, the "Not checked yet." sentence goes away too, and the
    // button now posts 1.
    ASSERT_TRUE(set_update_checks(false));
    EXPECT_EQ(render_updates_panel(""), std::string(kHead) + "<p>Update checks are off.</p>" +
                                            buttons("1", "Turn checks on") + std::string(kTail));
}

TEST_F(UpdatesPanel, AFoundReleaseShowsItsNotesAndTheInstallButton) {
    // The notes and the note passed in both hold markup characters, and both must be escaped. The
    // final line break of the notes is kept inside the pre block.
    publish("Faster <scans> & more\n");
    EXPECT_EQ(render_updates_panel("<b>hi</b>"),
              std::string(kHead) + "<p>&lt;b&gt;hi&lt;/b&gt;</p><p><b class=\"good\">Version 0.8.0 is available.</b> You "
                                   "have 0.7.23." +
                  checked("2023-11-14T22:13:20Z") +
                  "</p><h3>What's new in 0.8.0</h3><pre class=\"report\">Faster &lt;scans&gt; &amp; more\n</pre>\n"
                  "                <form method=\"post\" action=\"/update/install\"><button class=\"btn sm "
                  "primary\">Install 0.8.0 now</button></form>\n"
                  "                <p class=\"muted small\">The download is checked against the release's SHA-256 "
                  "before anything runs. Your logins and settings stay as they are.</p>" +
                  buttons("0", "Turn checks off") + std::string(kTail));
}

TEST_F(UpdatesPanel, BlankNotesAndAnEarlierFailedInstall) {
    // Notes made only of white space count as missing and show as "(no notes)".
    publish(" \n\t");
    const fs::path folder = update_folder("0.8.0");
    fs::create_directories(folder);
    const std::string block_start = "<h3>What's new in 0.8.0</h3><pre class=\"report\">(no notes)</pre>";
    struct Case {
        std::optional<std::string> failed;
        std::string note;
    };
    // No file, a blank file and one that isn't valid UTF-8 all show nothing. The third case is
    // trimmed at both ends, line breaks included, and then escaped.
    const Case cases[] = {
        {std::nullopt, ""},
        {"\n  \n", ""},
        {"\n  The folder <opt> isn't yours.  \r\n\n",
         "<p class=\"warnc\">Installing 0.8.0 didn't work: The folder &lt;opt&gt; isn&#39;t yours.</p>"},
        {"bad \xFF text", ""},
    };
    // Each case overwrites failed.txt and nothing deletes it, so the case without a file has to
    // stay first.
    for (const auto& c : cases) {
        if (c.failed) test::write_file(folder / "failed.txt", *c.failed);
        const std::string html = render_updates_panel("");
        // The match starts at the end of the paragraph before and runs into the notes heading, so
        // with an empty note anything in between would fail it.
        EXPECT_NE(html.find("</p>" + c.note + block_start), std::string::npos) << html;
    }
}

TEST_F(UpdatesPanel, AFailedOrEmptyCheckStillShowsWhenItRan) {
    now = -5;   // a clock before 1970 counts as the epoch
    // The server's own text is not repeated in the panel; only the status number is.
    site.server.reply("GET", "/latest.json", FakeReply::text(503, "busy <maybe>"));
    update_check_run(true);
    EXPECT_EQ(render_updates_panel(""), std::string(kHead) +
                                            "<p><span class=\"warnc\">The last check failed: HTTP status 503</span>" +
                                            checked("1970-01-01T00:00:00Z") + "</p>" +
                                            buttons("0", "Turn checks off") + std::string(kTail));

    // The last moment of the first day: rounding up would print midnight of 2 January.
    now = 86'399.99;
    // The feed names the running version, so there is nothing to install, and this result replaces
    // the failed one above.
    site.server.reply("GET", "/latest.json", FakeReply::json(200, R"({"tag_name":"0.7.23"})"));
    update_check_run(true);
    EXPECT_EQ(render_updates_panel(""), std::string(kHead) + "<p>You have the newest version (0.7.23)." +
                                            checked("1970-01-01T23:59:59Z") + "</p>" +
                                            buttons("0", "Turn checks off") + std::string(kTail));
}

}  // namespace
}  // namespace vantrel::app

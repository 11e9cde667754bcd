// The character screen as a user meets it: the built program under `serve` with
// pilots in its characters file and ESI on a loopback fake in this process, the
// pages fetched over sockets with the session cookie.
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <ctime>

namespace vantrel::test {
namespace {

// The tests also write these ids out in page addresses and expected texts, such as
// /character/90000001, so a changed value has to be changed there too.
constexpr int64_t kAna = 90000001, kBen = 90000002, kCyd = 90000003, kDee = 90000004, kEve = 90000005;

// Counts matches that don't overlap, since the search goes on behind each match: "aa" is found
// twice in "aaaa". The part must not be empty, because the step would then be zero and the loop
// would not end.
size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The one line of the page that starts with `start`, or empty.
std::string line_starting(std::string_view page, std::string_view start) {
    for (size_t at = page.find(start); at != std::string_view::npos; at = page.find(start, at + 1)) {
        // A match in the middle of a line is passed over and the search goes on one character
        // later. Position 0 is tested first, as it has no character before it.
        if (at != 0 && page[at - 1] != '\n') continue;
        // On a last line without a newline, find gives npos and substr cuts the huge length down
        // to what is left of the page.
        return std::string(page.substr(at, page.find('\n', at) - at));
    }
    return {};
}

// Sets up five pilots that differ in one respect each, then starts the program on them. The
// replies and the characters file have to be complete before the program starts, and each test
// gets a fixture of its own, so the fake's request log holds that test's requests alone.
class CharacterPageServe : public ::testing::Test {
protected:
    void SetUp() override {
        // One reading of the clock serves all the pilots, so replies with times in them are built
        // around the same moment.
        const double now = static_cast<double>(std::time(nullptr));
        serve_universe(esi_);
        serve_pilot(esi_, full_pilot(kAna, now));

        // Ben starts as a full pilot and has five replies replaced, for the plain and empty cases:
        // a wallet of 1234.5 that shows as 1.23K, an empty queue, no unread mail and no
        // unallocated SP. Replies not named here, such as his location, stay as full_pilot made
        // them.
        PilotReplies ben = full_pilot(kBen, now);
        ben.routes["/wallet"] = FakeReply::json(200, "1234.5");
        ben.routes["/skillqueue"] = FakeReply::json(200, "[]");
        // Two remaps bring out the plural wording; the other expected texts have "1 remap".
        ben.routes["/attributes"] = FakeReply::json(200, R"({"bonus_remaps":2,"intelligence":20})");
        ben.routes["/skills"] = FakeReply::json(200, R"({"skills":[],"total_sp":5000000,"unallocated_sp":0})");
        ben.routes["/mail/labels"] = FakeReply::json(200, R"({"total_unread_count":0})");
        serve_pilot(esi_, ben);

        PilotReplies cyd = full_pilot(kCyd, now);
        // One refused route among working ones: the wallet has to turn into "-" with a notice,
        // while the rest of the page keeps its figures.
        cyd.routes["/wallet"] = esi_error(403, "token not valid for scope");
        // These entries carry no start or finish times, which is what the page has to show as a
        // paused queue.
        cyd.routes["/skillqueue"] = FakeReply::json(
            200, R"([{"skill_id":3300,"finished_level":5,"queue_position":0},{"skill_id":3436,"finished_level":2,"queue_position":1}])");
        serve_pilot(esi_, cyd);
        // Dee's replies would all work, so her "Login expired" notice can only come from the
        // needs_relogin flag in her record, not from a failed request.
        serve_pilot(esi_, full_pilot(kDee, now));
        serve_pilot(esi_, failing_pilot(kEve, 403));

        core::CharacterMap pilots;
        auto add = [&](int64_t id, std::string name, std::string account, std::string role, bool relogin) {
            core::Character c = pilot_record(id, std::move(name), std::move(account), std::move(role));
            c.needs_relogin = relogin;
            // Ana alone becomes the main character; the rest get false.
            c.main = id == kAna;
            pilots[id] = c;
        };
        add(kAna, "Ana Pilot", "Main", "hauler", false);
        add(kBen, "Ben Pilot", "", "", false);
        add(kCyd, "Cyd Pilot", "Main", "", false);
        add(kDee, "Dee Pilot", "Main", "", true);
        add(kEve, "Eve Pilot", "Alts", "", false);
        // The file must exist before the program starts below. A failed ASSERT in SetUp also keeps
        // the test body from running, so no test goes on without its pilots.
        ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots));

        // The program gets the same temporary home the file was written under, and the fake's
        // address through its environment.
        server_ = std::make_unique<ServedProgram>(
            VANTREL_BINARY, home_.home(), home_.config_home(),
            ServedProgram::Env{{"VANTREL_ESI_BASE", esi_.base_url()}, {"EVE_CONTACT", "pilot@example.com"}});
        ASSERT_TRUE(server_->ready()) << server_->failure();
    }

    // Without an answer the returned text says so, and it then shows up in the failed comparison
    // of the caller. A status other than 200 is recorded as a failure but the body is still
    // returned. The page for an unknown pilot goes through here as well, so it too must answer
    // 200.
    std::string page(std::string_view target) {
        auto r = server_->get(target);
        if (!r) return "no answer from " + std::string(target);
        EXPECT_EQ(r->status, 200) << target;
        return r->body;
    }

    TempHome home_{TempHome::Sealing::UserKey};
    HttpFake esi_;
    // Declared last and therefore destroyed first, while the fake and the home folder still exist.
    std::unique_ptr<ServedProgram> server_;
};

TEST_F(CharacterPageServe, TheOverviewShowsFiguresNoticesAndTheFirstEightQueueEntries) {
    struct Case {
        int64_t id;
        std::string wallet, notices, small;
    };
    // Notices come in a fixed order: queue, unallocated SP, mail, remaps, then failed reads. A
    // zero leaves its notice out, which is why Ben has two, yet the small line still says "0
    // unallocated SP."
    const Case cases[] = {
        {kAna, "1.23B",
         "<li class=\"warn\">Skill queue runs out in 30 minutes.</li><li class=\"warn\">1,234,567 unallocated SP.</li>"
         "<li class=\"info\">12 unread mail.</li><li class=\"info\">1 attribute remap available.</li>",
         "1,234,567 unallocated SP. 1 remap available."},
        {kBen, "1.23K", "<li class=\"bad\">Skill queue is empty.</li><li class=\"info\">2 attribute remaps available.</li>",
         "0 unallocated SP. 2 remaps available."},
        {kCyd, "-",
         "<li class=\"bad\">Skill queue is paused.</li><li class=\"warn\">1,234,567 unallocated SP.</li>"
         "<li class=\"info\">12 unread mail.</li><li class=\"info\">1 attribute remap available.</li>"
         "<li class=\"bad\">EVE doesn&#39;t allow this pilot to see that [403 /characters/90000003/wallet: token not "
         "valid for scope]</li>",
         "1,234,567 unallocated SP. 1 remap available."},
    };
    for (const auto& c : cases) {
        const std::string html = page(fmt::format("/character/{}", c.id));
        // The whole line is compared, not just searched for, so extra markup behind the figure
        // would fail too. This relies on the page starting each of these elements on a new line.
        EXPECT_EQ(line_starting(html, "<div class=\"kpi\"><h3>Wallet</h3>"),
                  "<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">" + c.wallet + "</div></div>")
            << c.id;
        EXPECT_EQ(line_starting(html, "<ul>"), "<ul>" + c.notices + "</ul>") << c.id;
        EXPECT_EQ(line_starting(html, "<p class=\"muted small\">"), "<p class=\"muted small\">" + c.small + "</p>") << c.id;
    }

    const std::string ana = line_starting(page("/character/90000001"), "<table><thead><tr><th>Skill</th>");
    // Body rows alone are counted, since the heading row begins with "<tr><th>".
    EXPECT_EQ(count_of(ana, "<tr><td>"), 8u) << "eleven entries to come, eight shown";
    EXPECT_EQ(count_of(ana, "paused"), 0u);
    // Both entries appear in queue order under their skill names, with "paused" where a finish
    // time would stand.
    EXPECT_EQ(line_starting(page("/character/90000003"), "<table><thead><tr><th>Skill</th>"),
              "<table><thead><tr><th>Skill</th><th class=\"num\">Level</th><th>Finishes (EVE time)</th></tr></thead><tbody>"
              "<tr><td>Gunnery</td><td class=\"num\">5</td><td>paused</td></tr>"
              "<tr><td>Drones</td><td class=\"num\">2</td><td>paused</td></tr></tbody></table>");
    EXPECT_EQ(line_starting(page("/character/90000002"), "<div class=\"kpi\"><h3>Where</h3>"),
              "<div class=\"kpi\"><h3>Where</h3><div class=\"big\">Jita IV - Moon 4 - Caldari Navy Assembly Plant</div></div>");
}

TEST_F(CharacterPageServe, TheSkillsTabAndTheTabsItDoesNotDraw) {
    // The rows are ordered by the text shown: a skill without a name appears as its number,
    // 99999999, and comes before the letters. SP figures have thousands separators.
    EXPECT_NE(page("/character/90000001/skills")
                  .find("<section class=\"panel\"><header><h2>Skills</h2></header><div class=\"scroll\"><table><thead><tr>"
                        "<th>Skill</th><th class=\"num\">Level</th><th class=\"num\">SP</th></tr></thead><tbody>"
                        "<tr><td>99999999</td><td class=\"num\">1</td><td class=\"num\">250</td></tr>"
                        "<tr><td>Gunnery</td><td class=\"num\">4</td><td class=\"num\">45,255</td></tr>"
                        "<tr><td>Power Grid Management</td><td class=\"num\">5</td><td class=\"num\">181,020</td></tr>"
                        "<tr><td>Spaceship Command</td><td class=\"num\">3</td><td class=\"num\">8,000</td></tr>"
                        "</tbody></table></div></section>"),
              std::string::npos);
    // Tab names are case-sensitive. "Skills" is no tab, and the answer is the overview with its
    // wallet figure instead of an error.
    const std::string upper = page("/character/90000001/Skills");
    EXPECT_EQ(line_starting(upper, "<div class=\"kpi\"><h3>Wallet</h3>"),
              "<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">1.23B</div></div>");
    EXPECT_EQ(upper.find("<h2>Skills</h2>"), std::string::npos);
}

// A jump clone in a structure the pilot may not dock at: ESI refuses it every
// time, so it is asked once a day, not on every view of the pages that name it.
TEST_F(CharacterPageServe, ARefusedStructureIsAskedOncePerPilot) {
    const std::string structure = fmt::format("/universe/structures/{}", kLockedStructure);
    // Asking anew on each view would make 30 requests here, ten for each of three pilots. The row
    // is checked on every round because a remembered refusal must still draw it.
    for (int view = 0; view < 10; ++view) {
        const std::string html = page("/clones");
        EXPECT_NE(html.find("<tr><td>Structure (no docking access) ("), std::string::npos) << "view " << view;
    }
    (void)page("/character/90000001");
    (void)page("/agents");
    // Ana, Ben, Cyd and Eve's summaries are read (Dee must log in again); Eve's clones fail.
    EXPECT_EQ(esi_.count("GET", structure), 3u);
}

TEST_F(CharacterPageServe, PilotsWithoutDataSayWhy) {
    // The login notice is the whole list; nothing about queue, mail or wallet may stand beside it.
    EXPECT_EQ(line_starting(page("/character/90000004"), "<ul>"),
              "<ul><li class=\"bad\">Login expired. Add the character again.</li></ul>");
    // Runs after Dee's page was fetched, as the log would otherwise prove nothing. No request may
    // name her, even though the fake has replies ready.
    for (const auto& r : esi_.requests()) EXPECT_FALSE(r.path.starts_with("/characters/90000004")) << r.path;

    EXPECT_NE(page("/character/12345").find("That pilot is not logged in on this machine."), std::string::npos);

    std::string want;
    // One notice per summary route, in the order of kSummaryRoutes, so a route added there is
    // expected here without a change to this test.
    for (std::string_view suffix : kSummaryRoutes)
        want += fmt::format("<li class=\"bad\">EVE doesn&#39;t allow this pilot to see that [403 /characters/{}{}: no]</li>",
                            kEve, suffix);
    const std::string eve = page("/character/90000005");
    EXPECT_EQ(line_starting(eve, "<ul>"), "<ul>" + want + "</ul>");
    // A queue that could not be read must not pass for an empty one, which is what Ben's page
    // reports.
    EXPECT_EQ(eve.find("Skill queue is empty."), std::string::npos);
}

}  // namespace
}  // namespace vantrel::test

/*
 * Checks how a request for a screen becomes HTML. render_shell_screen looks up the renderer added
 * for the key, falls back to a labelled panel when there is none, and puts the note banner in
 * front. Some keys get extra handling first: the character page checks its pilot, and the agent
 * finder fills in and remembers its jump range. The tracked and background variants run the same
 * screens under a request tracker and report what the replies rested on. Screens added by a test
 * go into a shared table, so the fixture resets it on both sides of each test.
 */
#include "app/pagekit/screens.hpp"

#include "app/pagekit/page_cache.hpp"
#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "base/json_text.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/db/settings.hpp"
#include "base/siphash.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace vantrel::app {
namespace {

const std::string kRegistry = std::string(kRegistryPanelBody);

// Spells out the expected panel markup by hand, so a change in what the shell writes shows up as a
// failed comparison.
std::string panel(std::string_view heading, std::string_view body) {
    return "<section class=\"panel\"><header><h2>" + std::string(heading) + "</h2></header><div class=\"scroll\">" +
           std::string(body) + "</div></section>";
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override { reset_screens_for_tests(); }
    void TearDown() override { reset_screens_for_tests(); }
};

// Takes the query ahead of the character and tab, unlike ScreenRequest itself, whose query comes
// last. Arguments given in the struct's order would not fit.
ScreenRequest req(std::string key, QueryMap query = {}, std::optional<int64_t> id = {},
                  std::optional<std::string> tab = {}) {
    return ScreenRequest{std::move(key), id, std::move(tab), std::move(query)};
}

TEST_F(Screens, KeysWithoutARendererShowTheirPageTableLabel) {
    struct Case { std::string key, heading; };
    // The label comes from the page table, so a page without a renderer still shows its own name.
    // A key the table does not label gets the general heading "Screen".
    const Case cases[] = {
        {"market", "Market"},
        {"mail", "EVE mail"},
        {"orders", "My orders"},
        {"Market", "Screen"},   // keys compare byte for byte
        {"login", "Screen"},
        {"", "Screen"},
    };
    for (const auto& c : cases) EXPECT_EQ(render_shell_screen(req(c.key)), panel(c.heading, kRegistry)) << c.key;
    // The cases above take the body from the same constant on both sides, so only this line
    // notices a change in its length.
    EXPECT_EQ(kRegistryPanelBody.size(), 126u);
}

TEST_F(Screens, TheNoteBannerGoesInFrontUnlessTheScreenShowsItItself) {
    add_screen_for_tests("plex", [](const ScreenRequest&) { return std::string("<p>plex</p>"); });
    // The final false says that this screen shows the note itself, so the shell must not add a
    // banner and show it twice.
    add_screen_for_tests(
        "pi", [](const ScreenRequest& r) { return "<p>pi " + query_trimmed(r.query, "note") + "</p>"; }, false);
    struct Case { std::string key; QueryMap query; std::string want; };
    // The note is trimmed before it is judged, so one of blanks only gives no banner. It is
    // escaped on output, so "<b>" shows as text. Only bad=1 gives the bad style; bad=yes does not.
    // A screen without a renderer gets the banner too.
    const Case cases[] = {
        {"plex", {}, "<p>plex</p>"},
        {"plex", {{"note", "  \n "}}, "<p>plex</p>"},
        {"plex", {{"note", " Saved "}}, "<p class=\"alert\" role=\"status\">Saved</p><p>plex</p>"},
        {"plex", {{"note", "Saved"}, {"bad", "1"}}, "<p class=\"alert bad\" role=\"status\">Saved</p><p>plex</p>"},
        {"plex", {{"note", "<b>"}, {"bad", "yes"}}, "<p class=\"alert\" role=\"status\">&lt;b&gt;</p><p>plex</p>"},
        {"pi", {{"note", " Saved "}}, "<p>pi Saved</p>"},
        {"search", {{"note", "Hi"}}, "<p class=\"alert\" role=\"status\">Hi</p>" + panel("Item search", kRegistry)},
    };
    for (const auto& c : cases) EXPECT_EQ(render_shell_screen(req(c.key, c.query)), c.want) << c.key;
}

TEST_F(Screens, TheCharacterPageChecksThePilotFirst) {
    test::TempHome home;
    std::vector<std::string> called;
    // Both renderers only log that they ran. The list has to stay empty, because each request
    // below fails a check on the pilot before any renderer, the tab's own included, is reached.
    add_screen_for_tests("character", [&](const ScreenRequest& r) {
        called.push_back("page " + *r.tab);
        return std::string("<p>pilot</p>");
    });
    add_screen_for_tests("character:wallet", [&](const ScreenRequest& r) {
        called.push_back("wallet " + *r.tab);
        return std::string("<p>wallet</p>");
    });
    const std::string note = "<p class=\"alert\" role=\"status\">n</p>";
    EXPECT_EQ(render_shell_screen(req("character", {{"note", "n"}})), note + panel("Character", "<p>Missing character.</p>"));
    EXPECT_EQ(render_shell_screen(req("character", {{"note", "n"}}, 90000001)),
              note + panel("Character", "<p>That pilot is not logged in on this machine.</p>"));

    // Until now the pilot was merely unknown. A file that cannot be read must give a different
    // message, so that the user is not told the pilot is logged out.
    test::write_file(core::config()->characters_file, "this is not a characters file");
    EXPECT_EQ(render_shell_screen(req("character", {}, 90000001, "wallet")),
              panel("Character", "<p>Couldn't open the character file.</p>"));
    EXPECT_TRUE(called.empty());
}

TEST_F(Screens, QueryValuesReadTheFiveWays) {
    // The whole text must be a number, so "12a" is refused and not read as 12, and twenty nines
    // overflow to nothing. A plus sign is accepted, and a minus only by the signed reader. The
    // blank value ends in U+3000, a wide space that trimming must also remove.
    const QueryMap q = {{"type_id", "12a"}, {"empty", ""}, {"nines", "99999999999999999999"}, {"plus", "+34"},
                        {"offer", "-5"},    {"p", "-1"},    {"blank", " \t x \u3000"}};
    EXPECT_EQ(query_int(q, "type_id"), std::nullopt);
    EXPECT_EQ(query_int(q, "empty"), std::nullopt);
    EXPECT_EQ(query_int(q, "nines"), std::nullopt);
    EXPECT_EQ(query_int(q, "plus"), 34);
    EXPECT_EQ(query_int(q, "offer"), -5);
    EXPECT_EQ(query_int(q, "missing"), std::nullopt);
    EXPECT_EQ(query_uint(q, "p"), std::nullopt);
    EXPECT_EQ(query_uint(q, "plus"), 34u);
    EXPECT_EQ(query_text(q, "missing"), "");
    EXPECT_EQ(query_optional_text(q, "empty"), std::nullopt);
    EXPECT_EQ(query_optional_text(q, "offer"), "-5");
    EXPECT_EQ(query_trimmed(q, "blank"), "x");
}

TEST_F(Screens, TheAgentFinderRemembersItsJumpRange) {
    test::TempHome home;
    std::string seen;
    // The renderer reads the range from its query, so this shows the value the shell put there,
    // including when the request named none.
    add_screen_for_tests("agents", [&](const ScreenRequest& r) {
        seen = query_text(r.query, "jumps");
        return std::string("<p>agents</p>");
    });
    // Both a failed or missing lookup and a setting without a value count as "none".
    auto stored = [] {
        auto v = core::setting_get(core::db_path(), "level4_jumps");
        return v && *v ? json_text(**v) : std::string("none");
    };
    struct Case { std::optional<std::string> jumps; std::optional<std::string> before; std::string shown, after; };
    // The cases build on each other: without a before value, the setting is whatever the last case
    // left. A sent range is trimmed and held to 0 to 30, so 45 becomes 30 and -3 becomes 0. Text
    // that is no number falls back to the remembered range. A remembered 3.5 is not a whole number
    // and counts as missing, which gives the default 10.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "10", "none"},
        {"45", std::nullopt, "30", "30"},
        {"abc", "30", "30", "30"},
        {" 7 ", "30", "7", "7"},
        {"-3", "7", "0", "0"},
        {"99999999999", "0", "0", "0"},   // beyond 32 bits: not a range, the remembered one stays
        {std::nullopt, "3.5", "10", "3.5"},
        {"10", "3.5", "10", "3.5"},   // the same as the remembered (missing) range: nothing stored
        {"12", "3.5", "12", "12"},
    };
    for (const auto& c : cases) {
        // The text is parsed as JSON, so 3.5 is stored as a number and not as a string.
        if (c.before) { ASSERT_TRUE(core::setting_set(core::db_path(), "level4_jumps", boost::json::parse(*c.before))); }
        QueryMap q;
        if (c.jumps) q["jumps"] = *c.jumps;
        render_shell_screen(req("agents", q));
        EXPECT_EQ(seen, c.shown) << c.jumps.value_or("(none)");
        EXPECT_EQ(stored(), c.after) << c.jumps.value_or("(none)");
    }
}

TEST_F(Screens, TrackedRendersReportWhatTheirRepliesRestedOn) {
    bool foreground = false;
    std::optional<core::TrackMode> mode;
    add_screen_for_tests("market", [&](const ScreenRequest&) {
        foreground = in_foreground_render();
        mode = core::track_mode();
        // The two replies have different expiries so that the earlier, 1,900,000,000, can be told
        // from the one noted first. Both lie after the given time of 1,700,000,000, so neither
        // makes the render stale.
        core::track_note_reply("/markets/10000002/orders/?", 11, 2'000'000'000, 1'700'000'000);
        core::track_note_reply("/markets/prices/?", 22, 1'900'000'000, 1'700'000'000);
        core::track_note_failure();
        core::track_note_fell_back();
        return std::string("<p>market</p>");
    });
    // Each reply is hashed with its key and the results are combined by XOR, so the order in which
    // replies arrive does not change the stamp.
    const uint64_t want_fp = siphash13_words(0, 0, core::track_key_fingerprint("/markets/10000002/orders/?"), 11) ^
                             siphash13_words(0, 0, core::track_key_fingerprint("/markets/prices/?"), 22);

    auto r = render_screen_tracked(false, req("market"));
    EXPECT_EQ(r.html, "<p>market</p>");
    EXPECT_TRUE(foreground);
    EXPECT_EQ(mode, core::TrackMode::AllowStale);
    EXPECT_TRUE(r.expiry_known);
    EXPECT_EQ(r.earliest_expiry, 1'900'000'000);
    EXPECT_EQ(r.fingerprint, want_fp);
    EXPECT_EQ(r.failures, 1u);
    // A failure that fell back counts as offline and not as stale, so the two conditions must be
    // kept apart.
    EXPECT_FALSE(r.stale());
    EXPECT_TRUE(r.offline());
    EXPECT_FALSE(core::track_is_active()) << "the thread's context is put back";

    auto fresh = render_screen_tracked(true, req("market"));
    EXPECT_EQ(mode, core::TrackMode::DemandFresh);
    EXPECT_EQ(fresh.fingerprint, want_fp) << "the same replies give the same stamp";

    // A background render demands fresh data like a refresh does, but does not count as a
    // foreground one.
    auto background = render_screen_background(req("market"));
    EXPECT_FALSE(foreground);
    EXPECT_EQ(mode, core::TrackMode::DemandFresh);
    EXPECT_EQ(background.fingerprint, want_fp);
}

TEST_F(Screens, ANestedRenderRestoresTheContextItFound) {
    // The outer tracker stands for a render already under way on this thread. The inner one has to
    // report into a tracker of its own and then put this one back, the very same object and not an
    // equal one.
    auto outer = std::make_shared<core::RequestTracker>();
    core::TrackScope scope(std::make_pair(outer, core::TrackMode::AllowStale));
    add_screen_for_tests("plex", [](const ScreenRequest&) {
        core::track_note_failure();
        core::track_mark_stale();
        return std::string("x");
    });
    auto r = render_screen_tracked(false, req("plex"));
    EXPECT_TRUE(r.stale());
    ASSERT_TRUE(core::track_current());
    EXPECT_EQ(core::track_current()->first, outer);
    // The counter is read under the tracker's own lock.
    std::lock_guard g(outer->lock);
    EXPECT_EQ(outer->misses, 0u) << "the inner render reported into its own tracker";
}

}  // namespace
}  // namespace vantrel::app

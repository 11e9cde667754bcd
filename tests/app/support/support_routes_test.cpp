// The support routes in process: the report page in the access frame with the
// report escaped for the copy button and the page, the community link only
// with a site configuration, the donate answer as JSON whatever the request
// carries, the shell's donate card, and a pilot's removal noted for reports.
#include "app/support/support_routes.hpp"

#include "app/access/access_actions.hpp"
#include "app/access/access_page.hpp"
#include "app/records/settings_values.hpp"
#include "app/shell/templates.hpp"
#include "app/support/problem_report.hpp"
#include "app/support/site_check.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/sealed_log.hpp"
#include "domain/support/removed_pilots.hpp"
#include "platform/clipboard.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// Adjacent raw literals join into one JSON text. The configuration sits under "config", beside
// "at", and the tests below look for its character name and its discord link word for word.
constexpr std::string_view kStoredSite =
    R"({"at":1,"config":{"support":{"character_name":"Vantrel Fund","character_id":2119000001,)"
    R"("discord":"https://discord.gg/vantrel"}}})";

class SupportRoutes : public ::testing::Test {
protected:
    test::EsiTempHome env{"http://127.0.0.1:9"};
    Router router;
    platform::ClipboardWriter previous_writer;

    // The old writer is saved before the first ASSERT because gtest still runs TearDown when SetUp
    // fails fatally, and TearDown hands previous_writer back. The replacement accepts any text and
    // reports success, so no test touches a real clipboard.
    void SetUp() override {
        env.home().set_env("DISPLAY", std::nullopt);
        env.home().set_env("WAYLAND_DISPLAY", std::nullopt);
        previous_writer = platform::set_clipboard_writer([](std::string_view) { return true; });
        auto templates = load_shell_templates();
        ASSERT_TRUE(templates) << templates.error().text;
        auto state = std::make_shared<ServerState>();
        state->shell_templates = *templates;
        router.set_state(state);
        add_support_routes(router);
    }
    void TearDown() override { platform::set_clipboard_writer(std::move(previous_writer)); }

    // Sets both the site address and the stored configuration. Everything a test renders before
    // this call shows the side without a community link or donate card.
    void store_site() {
        env.home().set_env(std::string(kSiteUrlVar), "https://vantrel.example");
        ASSERT_TRUE(settings_set(kSiteConfigSetting, json::parse(kStoredSite)));
    }
    Response get(std::string target) { return finish_now(router.dispatch(Request::make("GET", std::move(target)))); }
    Response post(std::string target, std::string body = {}) {
        return test::post_form(router, std::move(target), std::move(body));
    }
};

TEST_F(SupportRoutes, TheReportPageShowsTheReportAsTextAndCopiesItBack) {
    // Logged before the request so that the report picks it up. The line holds all five characters
    // that need escaping in HTML: <, >, &, the double quote and the apostrophe.
    core::append_log_line("a <b> & \"c\" 'd'");
    const Response r = get("/report");
    ASSERT_EQ(r.status, 200u);
    EXPECT_NE(r.body.find("<title>EVE access"), std::string::npos);
    EXPECT_NE(r.body.find("<section class=\"panel\"><header><h2>Problem report</h2><span class=\"sub\">nothing is "
                          "sent: copy it and paste it where you ask for help</span></header>"),
              std::string::npos);
    const std::string escaped_line = "a &lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;";
    const size_t pre = r.body.find("<pre class=\"report\">Vantrel problem report\nVersion: 0.7.23\n");
    // This has to be fatal: pre is the start offset of the next search, and from npos that search
    // could find nothing and would fail for the wrong reason.
    ASSERT_NE(pre, std::string::npos) << r.body;
    // With the closing tag right behind it, the match also shows that the log line ends the
    // report.
    EXPECT_NE(r.body.find(escaped_line + "\n</pre>", pre), std::string::npos);
    // The button carries the same report in an attribute, line breaks included. An unescaped
    // double quote there would end the attribute early and cut the copied text short.
    const size_t copy = r.body.find("data-copy=\"Vantrel problem report\nVersion: 0.7.23\n");
    ASSERT_NE(copy, std::string::npos);
    EXPECT_NE(r.body.find(escaped_line + "\n\">Copy report</button> <a class=\"btn sm\" href=\"/access\">Back</a></p>",
                          copy),
              std::string::npos)
        << "without a community link the row holds only the two buttons";
}

TEST_F(SupportRoutes, TheCommunityLinkJoinsTheReportAndTheAccessPage) {
    // Must run before store_site(): the same call without a link has no Community heading, and
    // with one it does.
    EXPECT_EQ(render_access_page("").find("<h3>Community</h3>"), std::string::npos);
    store_site();
    const Response r = get("/report");
    EXPECT_NE(r.body.find("\">Copy report</button> <a class=\"btn sm\" href=\"https://discord.gg/vantrel\" "
                          "target=\"_blank\" rel=\"noopener\">Join the Vantrel Discord</a> <span class=\"muted "
                          "small\">post it in #bug-reports</span> <a class=\"btn sm\" href=\"/access\">Back</a></p>"),
              std::string::npos)
        << r.body;
    EXPECT_NE(render_access_page("").find("<h3>Community</h3><p>Questions in #help, bugs in #bug-reports (paste your "
                                          "Problem report), ideas in #feature-requests. New releases are announced "
                                          "there too.</p><p><a class=\"btn sm\" href=\"https://discord.gg/vantrel\""),
              std::string::npos);
}

TEST_F(SupportRoutes, DonateAnswersJsonWhateverTheRequestCarries) {
    // Neither the query nor the form body changes the answer. Both targets run before the site is
    // stored, so both get the refusal, which still has status 200.
    for (std::string target : {"/support/donate", "/support/donate?x=1"}) {
        const Response r = post(target, "a=b");
        EXPECT_EQ(r.status, 200u);
        // Parsed values are compared, so spacing and member order in the body don't matter.
        EXPECT_EQ(json::parse(r.body), json::parse(R"({"ok":false,"message":"There's no one to donate to yet."})"))
            << target;
    }
    store_site();
    const Response r = post("/support/donate");
    EXPECT_EQ(json::parse(r.body),
              json::parse(R"({"ok":true,"message":"Copied \"Vantrel Fund\". In game, search for Vantrel Fund, open )"
                          R"(their info, right-click the portrait and choose Give Money. Thank you!"})"));
}

TEST_F(SupportRoutes, TheShellCarriesTheDonateCardOnlyForAVerifiedCharacter) {
    // Despite its name this returns a position, and npos means there is no card. Each call
    // requests the page anew, so it sees the settings of that moment.
    const auto has_card = [&] { return get("/report").body.find("<div class=\"donate-name\">Vantrel Fund</div>"); };
    EXPECT_EQ(has_card(), std::string::npos);
    store_site();
    EXPECT_NE(has_card(), std::string::npos);
    // Adds ESI's answer beside "config", not inside it. The id equals the configured one and only
    // the name differs, which is enough to take the card away.
    json::value stored = json::parse(kStoredSite);
    stored.as_object()["esi_id"] = 2119000001;
    stored.as_object()["esi_name"] = "Somebody Else";
    ASSERT_TRUE(settings_set(kSiteConfigSetting, stored));
    EXPECT_EQ(has_card(), std::string::npos) << "ESI names the id otherwise";
}

TEST_F(SupportRoutes, RemovingAPilotOnEveAccessNotesItForReports) {
    core::CharacterMap pilots;
    pilots[91000001] = test::pilot_record(91000001, "Ann Bee");
    // The folder has to exist before the records are written, and the records have to be on disk
    // before the removal, which takes the pilot's name from there.
    std::filesystem::create_directories(core::config()->characters_file.parent_path());
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    ASSERT_TRUE(pilot_action(91000001, "remove", "", "").ok);
    EXPECT_EQ(domain::read_removed_pilots(settings_get(kRemovedPilotsSetting)),
              (std::vector<domain::RemovedPilot>{{91000001, "Ann Bee"}}));
}

}  // namespace
}  // namespace vantrel::app

// The site check against a loopback site and ESI: which addresses count, what a
// good app.json leaves in the stored setting, the once-a-day name check, every
// early stop keeping the old value, and what the pages read of the stored copy.
#include "app/support/site_check.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/records/settings_values.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

constexpr int64_t kFund = 2119000001;

std::string app_json(int64_t id = kFund, std::string_view name = "Vantrel Fund") {
    // Doubled braces are literal ones to fmt, which leaves two places to fill, the name before the
    // id. The name goes in unescaped, so it must not hold a quote or a backslash.
    return fmt::format(R"({{"support":{{"character_name":"{}","character_id":{},"discord":"https://discord.gg/vantrel"}}}})",
                       name, id);
}

class SiteCheck : public ::testing::Test {
protected:
    test::HttpFake site, esi;
    test::EsiTempHome env{esi.base_url()};
    // The half second is exact in a double and survives printing with one decimal, so the stored
    // times can be compared for equality.
    double now = 1'800'000'000.5;
    PageClock previous_clock;

    void SetUp() override {
        // The clock reads the member on each call, so adding to now moves the time for the next
        // site_check_run().
        previous_clock = set_page_clock({.unix_now = [this] { return now; }});
        // The two extra slashes send every run of this fixture through the trimming of the
        // address.
        env.home().set_env(std::string(kSiteUrlVar), site.base_url() + "//");
        site.reply("GET", "/app.json", FakeReply::json(200, app_json()));
        esi.on("POST", "/universe/names", [this](const test::FakeRequest& r) { return names(r); });
    }
    void TearDown() override { set_page_clock(previous_clock); }

    // Read when a request arrives, so a test changes ESI's answer by assigning to it.
    std::string esi_name = "Vantrel Fund";
    FakeReply names(const test::FakeRequest& r) {
        const json::value ids = json::parse(r.body);
        std::string out = "[";
        for (const auto& id : ids.as_array()) {
            // One unknown id fails the whole request, so an id other than kFund gets a 404 instead
            // of an empty list.
            if (id.as_int64() != kFund) return test::esi_error(404, "Ensure all IDs are valid before resolving.");
            out += fmt::format(R"({{"id":{},"name":"{}","category":"character"}})", kFund, esi_name);
        }
        return FakeReply::json(200, out + "]");
    }
    static json::value stored() { return settings_get(kSiteConfigSetting); }
    size_t name_asks() const { return esi.count("POST", "/universe/names"); }
};

TEST(SiteAddress, TrimmedWithoutTrailingSlashesAndOnlyWhereUpdatesMayGo) {
    test::TempHome home;
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {" https://vantrel.example/// ", "https://vantrel.example"},
        {"https://vantrel.example", "https://vantrel.example"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"http://vantrel.example", std::nullopt},
        {"http://127.0.0.1/", std::nullopt},
        {" \t ", std::nullopt},
        {"///", std::nullopt},
        {std::nullopt, std::nullopt},   // this build has no site of its own
    };
    // The unset case in the table gives no address only as long as the built-in one is empty, so
    // that is made sure of first.
    ASSERT_EQ(built_in_site_address(), "");
    for (const auto& [env, want] : cases) {
        home.set_env(std::string(kSiteUrlVar), env);
        EXPECT_EQ(site_address(), want) << env.value_or("(unset)");
    }
}

TEST_F(SiteCheck, AGoodFileIsStoredWithItsNameCheckAndAskedOfEsiOnceADay) {
    site_check_run();
    ASSERT_EQ(site.count("GET", "/app.json"), 1u) << "the trailing slashes are not doubled";
    EXPECT_EQ(stored(), json::parse(fmt::format(R"({{"at":{:.1f},"config":{},"esi_id":{},"esi_name":"Vantrel Fund",)"
                                                R"("esi_at":{:.1f}}})",
                                                now, app_json(), kFund, now)));
    EXPECT_EQ(site.requests().front().header("user-agent").substr(0, 8), "vantrel/") << "the program's own agent";
    EXPECT_EQ(site_config_cached(), (domain::SiteConfig{domain::SupportCharacter{"Vantrel Fund", kFund},
                                                        "https://discord.gg/vantrel"}));
    EXPECT_EQ(name_asks(), 1u);

    // One second short of a day: "at" moves on with the run, while "esi_at" stays at the time of
    // the first one.
    now += 86'399;
    site_check_run();
    EXPECT_EQ(name_asks(), 1u) << "a fresh check of the same id is carried over";
    EXPECT_EQ(stored().as_object().at("at"), json::value(now));
    EXPECT_EQ(stored().as_object().at("esi_at"), json::value(now - 86'399));

    // Brings the age to exactly 86,400 seconds, so the limit itself already counts as a day old.
    now += 1;
    site_check_run();
    EXPECT_EQ(name_asks(), 2u) << "a day old: asked again";

    // The clock has not moved since the last name check, so the changed id alone causes the new
    // request.
    site.reply("GET", "/app.json", FakeReply::json(200, app_json(kFund + 1)));
    site_check_run();
    EXPECT_EQ(name_asks(), 3u) << "a new id is asked at once";
    EXPECT_FALSE(stored().as_object().contains("esi_id")) << "ESI knows no such id";
    EXPECT_EQ(site_config_cached().support, (domain::SupportCharacter{"Vantrel Fund", kFund + 1}))
        << "without a name check the configured character stands";
    const auto lines = env.log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "WARN vantrel::support: site-check: ESI doesn't know the support character id"),
              lines.end());
}

TEST_F(SiteCheck, AnotherNameAtEsiDropsTheCharacterUntilTheyAgree) {
    // The name differs from the one in app.json, so the character is held back, but the Discord
    // link doesn't depend on the name check and stays.
    esi_name = "Somebody Else";
    site_check_run();
    EXPECT_EQ(site_config_cached(), (domain::SiteConfig{std::nullopt, "https://discord.gg/vantrel"}));

    esi_name = "  vantrel FUND";
    // A full day has to pass, or the earlier name would be carried over without asking ESI.
    now += 86'400;
    site_check_run();
    EXPECT_EQ(site_config_cached().support, (domain::SupportCharacter{"Vantrel Fund", kFund}))
        << "case and end blanks still match";
}

TEST_F(SiteCheck, AFailedNameCheckKeepsThePreviousOneForTheSameId) {
    site_check_run();
    const json::value first = stored();
    esi.reply("POST", "/universe/names", FakeReply::json(500, R"({"error":"down"})"));
    // Two days make the name check due, so the run does ask ESI and meets the 500.
    now += 2 * 86'400;
    site_check_run();
    // Just "at" may differ from the first run; "esi_at" keeps its old time, as no newer check
    // succeeded.
    json::object want = first.as_object();
    want["at"] = now;
    EXPECT_EQ(stored(), json::value(want)) << "old name check kept whatever its age";
    const auto lines = env.log_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("INFO vantrel::support: site-check: couldn't check the support character's name: ");
    }));
}

TEST_F(SiteCheck, EveryEarlyStopKeepsTheStoredValue) {
    site_check_run();
    const json::value good = stored();
    // Put between braces, these blanks are still a valid empty JSON object, so the size alone can
    // get the reply turned down.
    const std::string too_big(65'537, ' ');
    struct Case {
        FakeReply reply;
        std::string line;
    };
    // Has another id than the good file, so following the redirect would show in the stored value
    // as well as in the request count.
    site.reply("GET", "/moved.json", FakeReply::json(200, app_json(kFund + 5)));
    // The redirect isn't stopped for its status: its own body, "moved", is taken as app.json and
    // fails to parse. An empty line marks the case where just the start of the log line is
    // compared.
    const Case cases[] = {
        {FakeReply::text(500, "down"), "INFO vantrel::support: site-check: HTTP status 500"},
        {FakeReply::text(404, "gone"), "INFO vantrel::support: site-check: HTTP status 404"},
        {FakeReply::json(200, "{" + too_big + "}"), "WARN vantrel::support: site-check: app.json is too big"},
        {FakeReply::text(200, "<html>"), "WARN vantrel::support: site-check: app.json is not a JSON object"},
        {FakeReply::json(200, "[1,2]"), "WARN vantrel::support: site-check: app.json is not a JSON object"},
        {FakeReply::text(302, "moved").with_header("Location", site.base_url() + "/moved.json"),
         "WARN vantrel::support: site-check: app.json is not a JSON object"},
        {FakeReply{.close_without_reply = true}, ""},
    };
    for (const auto& c : cases) {
        env.clear_log();
        site.reply("GET", "/app.json", c.reply);
        // The time moves on, so even storing the same config again would change "at" and fail the
        // comparison with good.
        now += 10;
        site_check_run();
        EXPECT_EQ(stored(), good) << c.line;
        const auto lines = env.log_lines();
        ASSERT_EQ(lines.size(), 1u) << c.line;
        if (!c.line.empty()) EXPECT_EQ(lines.front(), c.line);
        else EXPECT_TRUE(lines.front().starts_with("INFO vantrel::support: site-check: ")) << lines.front();
    }
    EXPECT_EQ(site.count("GET", "/moved.json"), 0u) << "the redirect is not followed";
}

TEST_F(SiteCheck, AFileOfExactlyTheLimitIsRead) {
    std::string body = app_json();
    // Reopens the object to add a padding member. The 2 taken off below leaves room for the
    // closing quote and brace, so the body ends at exactly kAppJsonLimit bytes.
    body.pop_back();
    body += ",\"pad\":\"";
    body += std::string(kAppJsonLimit - body.size() - 2, 'x') + "\"}";
    ASSERT_EQ(body.size(), kAppJsonLimit);
    site.reply("GET", "/app.json", FakeReply::json(200, body));
    site_check_run();
    // The config is stored as it was parsed, with the padding member still in it.
    EXPECT_EQ(stored().as_object().at("config"), json::parse(body));
}

TEST_F(SiteCheck, WithoutASiteNothingIsAskedAndTheStoredCopyIsHidden) {
    site_check_run();
    ASSERT_TRUE(site_config_cached().support);
    EXPECT_NE(discord_button_html(), "");
    // Blanks trim down to no address, which both stops the run before any request and hides the
    // copy stored by the first run.
    env.home().set_env(std::string(kSiteUrlVar), "   ");
    site.clear_log();
    site_check_run();
    EXPECT_TRUE(site.requests().empty());
    EXPECT_EQ(site_config_cached(), domain::SiteConfig{});
    EXPECT_EQ(discord_button_html(), "");
    EXPECT_TRUE(stored().is_object()) << "hidden, not deleted";
}

TEST_F(SiteCheck, TheDiscordButtonEscapesItsLink) {
    // Nothing is stored before the first check, so there is no link and the button is left out
    // altogether.
    EXPECT_EQ(discord_button_html(), "");
    site_check_run();
    EXPECT_EQ(discord_button_html(), "<a class=\"btn sm\" href=\"https://discord.gg/vantrel\" target=\"_blank\" "
                                     "rel=\"noopener\">Join the Vantrel Discord</a>");
}

}  // namespace
}  // namespace vantrel::app

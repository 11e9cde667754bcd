// The donate action over game clients on a display of the test's own (Xvfb
// with openbox) and a loopback ESI: the pilot whose client runs opens the
// support character's window and its client comes to the front; ESI refusing
// falls back to the instructions; a pilot without the window scope gets the
// access hint; names too long for the clipboard are not copied.
#include "app/support/donate.hpp"

#include "app/records/settings_values.hpp"
#include "app/server/workers.hpp"
#include "app/support/site_check.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/support/donate_choice.hpp"
#include "platform/clipboard.hpp"
#include "platform/desktop/game_clients.hpp"
#include "tests/support/display/client_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json/object.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// The digits of kFund are spelled out again in the target_id check of the display test, so the two
// change together.
constexpr int64_t kFund = 2119000001, kAnn = 91000001, kBob = 91000002;

class Donate : public ::testing::Test {
protected:
    // Declared before env, whose initializer needs the base URL; members are set up in the order
    // of declaration.
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    std::vector<std::string> copied;
    // What the fake clipboard writer returns. The text is noted in copied either way, so an
    // attempt that failed is still visible there.
    bool clipboard_works = true;
    platform::ClipboardWriter previous_writer;

    void SetUp() override {
        // The writer is set for the whole process and points into this fixture, so TearDown has to
        // put the previous one back.
        previous_writer = platform::set_clipboard_writer([this](std::string_view t) {
            copied.emplace_back(t);
            return clipboard_works;
        });
        env.home().set_env(std::string(kSiteUrlVar), "https://vantrel.example");
        set_support_name("Vantrel Fund");
    }
    void TearDown() override { platform::set_clipboard_writer(std::move(previous_writer)); }

    // Writes the stored site setting directly, without running a site check. It carries no name
    // check from ESI, so the configured character counts as it stands. A failing ASSERT here ends
    // this helper but not the test that called it.
    static void set_support_name(const std::string& name) {
        json::object support{{"character_name", name}, {"character_id", kFund}};
        ASSERT_TRUE(settings_set(kSiteConfigSetting, json::object{{"at", 1}, {"config", {{"support", support}}}}));
    }
    // Bob holds the window scope in both variants and Ann just when asked, so with false the scope
    // belongs to a pilot other than the one whose client runs.
    static void save_pilots(bool ann_may_open) {
        core::CharacterMap pilots;
        pilots[kAnn] = test::pilot_record(kAnn, "Ann Bee");
        if (ann_may_open) pilots[kAnn].scopes = {"esi-ui.open_window.v1"};
        pilots[kBob] = test::pilot_record(kBob, "Bob Cay");
        pilots[kBob].scopes = {"esi-ui.open_window.v1"};
        std::filesystem::create_directories(core::config()->characters_file.parent_path());
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    }
    const std::string by_hand = domain::donate_instructions("Vantrel Fund");
    const std::string copied_prefix = domain::donate_copied_prefix("Vantrel Fund");
};

TEST_F(Donate, WithoutAClientTheAnswerIsTheInstructionsWithTheCopyWhenItWorked) {
    // Without DISPLAY no client window can be found. Ann has the scope, so the missing client is
    // the one reason for falling back to the instructions.
    env.home().set_env("DISPLAY", std::nullopt);
    save_pilots(true);
    auto answer = donate_open_info();
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.message, copied_prefix + by_hand);
    EXPECT_EQ(copied, std::vector<std::string>{"Vantrel Fund"});

    clipboard_works = false;
    EXPECT_EQ(donate_open_info().message, by_hand);

    clipboard_works = true;
    copied.clear();
    // The limit for copying lies between these two: 500 characters are copied and get the prefix,
    // while 501 never reach the writer, so copied holds just the shorter name at the end.
    const std::string long_name = std::string(501, 'x'), longest = std::string(500, 'x');
    set_support_name(longest);
    EXPECT_EQ(donate_open_info().message, domain::donate_copied_prefix(longest) + domain::donate_instructions(longest));
    set_support_name(long_name);
    EXPECT_EQ(donate_open_info().message, domain::donate_instructions(long_name));
    EXPECT_EQ(copied, std::vector<std::string>{longest});

    // The support character is still in the settings, but without a site address it doesn't count,
    // so there is nobody to donate to and nothing is copied.
    env.home().set_env(std::string(kSiteUrlVar), std::nullopt);
    copied.clear();
    answer = donate_open_info();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message, domain::kNoOneToDonateText);
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(esi.requests().size(), 0u);
}

TEST_F(Donate, TheClientOfAPilotWithTheScopeOpensTheWindowAndComesToTheFront) {
    test::XvfbSession display;
    REQUIRE_DISPLAY(display);
    save_pilots(true);
    test::NamedProcess client("C:\\EVE\\bin\\exefile.exe");
    ASSERT_GT(client.pid(), 0u);
    test::ClientWindow ann(display.display(), "EVE - Ann Bee", client.pid());
    // Has the same pid as Ann's window, so the pid can't tell the two apart. It is opened second
    // to take the focus away from her window.
    test::ClientWindow other(display.display(), "Notes", client.pid(), true, 600);
    test::X11Probe probe(display.display());
    ASSERT_TRUE(probe.wait_until([] { return !platform::game_clients::list_top_level_windows().empty(); }, 3s));
    // The other window must be the active one before the action runs, or finding Ann's window in
    // front afterwards would prove nothing.
    ASSERT_TRUE(probe.wait_until([&] { return probe.active_window() == other.id(); }, 3s));

    esi.reply("POST", "/ui/openwindow/information", test::FakeReply::text(204, ""));
    auto answer = donate_open_info();
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.message, copied_prefix + domain::donate_done_text("Vantrel Fund", "Ann Bee"));
    const auto asked = esi.requests_to("POST", "/ui/openwindow/information");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked.front().query.find("target_id=2119000001"), std::string::npos) << asked.front().query;
    EXPECT_EQ(asked.front().body, "{}");
    EXPECT_TRUE(probe.wait_until([&] { return probe.active_window() == ann.id(); }, 3s));

    // Takes the place of the 204 above. The name has been copied even though ESI refuses, so the
    // answer keeps its prefix.
    esi.reply("POST", "/ui/openwindow/information", test::esi_error(403, "token not valid for scope"));
    answer = donate_open_info();
    EXPECT_EQ(answer.message, copied_prefix + by_hand);
    const auto lines = env.log_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("WARN vantrel::support: donate: open info failed: ");
    }));

    save_pilots(false);
    // Clears the two earlier requests, so the empty list below speaks for this call alone.
    esi.clear_log();
    answer = donate_open_info();
    EXPECT_EQ(answer.message, copied_prefix + by_hand + domain::donate_access_hint("Ann Bee"))
        << "Bob may open windows, but his client isn't running";
    EXPECT_TRUE(esi.requests().empty());
    // The display and the windows are locals, which go before TearDown runs, so threads that may
    // still use them are joined here, within ten seconds.
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
}

}  // namespace
}  // namespace vantrel::app

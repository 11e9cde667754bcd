// Saving the EVE application settings: the checks in their order, what .env and
// the running configuration hold afterwards, the star map download a save starts,
// and the switch back to the shared application.
#include "app/access/access_settings.hpp"

#include "core/sde/universe_db.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "tests/app/access/star_map_starts.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/virtual_job_timer.hpp"
#include "app/server/jobs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// What running() must show whenever the posted client id is blank or UNSET.
constexpr std::string_view kBuiltIn = "0123456789abcdef0123456789abcdef";

// Calls the save and the switch directly, with no router. What a test sees comes from .env, the
// running configuration and the recorded download starts.
class AccessSettings : public ::testing::Test {
protected:
    test::TempHome home;
    test::StarMapStarts starts;

    void SetUp() override {
        // Set before the reset, so the configuration read next is built with this id.
        core::set_default_client_id_for_tests(std::string(kBuiltIn));
        core::reset_config_for_tests();
    }
    void TearDown() override {
        // Withdrawn before the reset for the same reason; the other way round, a configuration
        // read in between could carry the id into the next test.
        core::set_default_client_id_for_tests(std::nullopt);
        core::reset_config_for_tests();
    }
    fs::path env_file() const { return home.home() / ".env"; }
    // A missing and an unreadable file give different texts, and the second carries the error, so
    // a failed comparison explains itself.
    std::string env_text() const {
        if (!fs::exists(env_file())) return "(no .env)";
        auto text = core::read_sealed_file(env_file());
        return text ? *text : "(unreadable: " + text.error().text + ")";
    }
    // "client | contact | callback" of the running configuration.
    static std::string running() {
        // Works on a copy, so the three fields come from one and the same state.
        const core::CoreConfig cfg = core::config_copy();
        return cfg.client_id + " | " + cfg.contact + " | " + cfg.callback_url;
    }
    // An empty universe file is enough for a save to count the star map as present. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void install_star_map() { ASSERT_TRUE(core::build_universe_db(core::universe_db_path(), 3044337, {})); }
};

TEST_F(AccessSettings, BadFieldsAreRefusedInOrderBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        std::optional<std::string> built_in;   // nothing: the fixture's
        std::string client_id, contact, callback;
        std::string message;
    };
    // The cases with several bad fields fix the order. With line breaks in both client id and
    // callback the client id is named, and with contact and callback the contact. A missing client
    // id comes before the contact "unset". Blanks and letter case don't rescue a value: " UnSet "
    // is no contact, and UNSET is no client id once the built-in one is blank.
    const Case cases[] = {
        {"a Client ID with a line break first", {}, "abc\ndef", "unset", "x\ny",
         "Client ID must not contain a line break."},
        {"a carriage return in the contact", {}, "abc", "me@x.example\rX", "x\ny", "Contact must not contain a line break."},
        {"a callback with a line break", {}, "", "me@x.example", "http://localhost:1/a\nb",
         "Callback URL must not contain a line break."},
        {"a contact of blanks", {}, "abc", "   ", "", "A contact email or URL is required. \"unset\" is not a contact."},
        {"unset as the contact", {}, "", " UnSet ", "", "A contact email or URL is required. \"unset\" is not a contact."},
        {"no built-in id and none given", "", " ", "me@x.example", "", "Client ID is required."},
        {"no built-in id and unset", "  ", "UNSET", "unset", "", "Client ID is required."},
    };
    const std::string before = running();
    for (const auto& c : cases) {
        // Only two cases replace the built-in id. It is put back right after the call, so the next
        // case has the fixture's id again.
        if (c.built_in) core::set_default_client_id_for_tests(*c.built_in);
        ActionOutcome out = eve_access_save(c.client_id, c.contact, c.callback);
        core::set_default_client_id_for_tests(std::string(kBuiltIn));
        EXPECT_FALSE(out.ok) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
        EXPECT_EQ(env_text(), "(no .env)") << c.name;
        // The configuration must stay as it was before the first case, not merely lack the refused
        // values.
        EXPECT_EQ(running(), before) << c.name;
    }
    // 61 is 35 characters for the first sentence, one blank and 25 for the second, counted without
    // the backslashes of the source.
    EXPECT_EQ(std::string(kContactRequiredText).size(), 61u);
    EXPECT_TRUE(starts.forced_flags.empty());
}

// The cases run on one .env, each over the result of the one before, so every expected text lists
// the whole file.
TEST_F(AccessSettings, ASaveWritesEnvAsPostedThenTheRunningConfiguration) {
    install_star_map();
    test::write_file(env_file(), "");   // .env keeps what others wrote
    // Fixes the key order seen below: EVE_EXTRA stays, EVE_CONTACT is changed where it stands, and
    // the keys that are new to the file go to the end.
    ASSERT_TRUE(core::save_env(env_file(), {{"EVE_EXTRA", "kept"}, {"EVE_CONTACT", "old@x.example"}}));
    struct Case {
        std::string name;
        std::string client_id, contact, callback;
        std::string env, running;
    };
    // File and configuration may differ. "UNSET" stays in the file while the built-in id runs. A
    // blank callback is written as the default address, but the word "unset" is kept in both
    // places.
    const Case cases[] = {
        {"own application, trimmed", "  my-app\t", " me@x.example ", " http://localhost:9000/cb ",
         "EVE_EXTRA=kept\nEVE_CONTACT=me@x.example\nEVE_CLIENT_ID=my-app\nEVE_CALLBACK_URL=http://localhost:9000/cb\n",
         "my-app | me@x.example | http://localhost:9000/cb"},
        {"UNSET is written as posted and runs the built-in id", "UNSET", "me@x.example", "",
         "EVE_EXTRA=kept\nEVE_CONTACT=me@x.example\nEVE_CLIENT_ID=UNSET\nEVE_CALLBACK_URL=http://localhost:8765/callback\n",
         std::string(kBuiltIn) + " | me@x.example | http://localhost:8765/callback"},
        {"an unset callback is written as it stands", "", "https://me.example", "unset",
         "EVE_EXTRA=kept\nEVE_CONTACT=https://me.example\nEVE_CLIENT_ID=\nEVE_CALLBACK_URL=unset\n",
         std::string(kBuiltIn) + " | https://me.example | unset"},
    };
    for (const auto& c : cases) {
        ActionOutcome out = eve_access_save(c.client_id, c.contact, c.callback);
        EXPECT_TRUE(out.ok) << c.name;
        EXPECT_EQ(out.message, "Saved. Add a character when the EVE application lists the same scopes.") << c.name;
        EXPECT_EQ(env_text(), c.env) << c.name;
        EXPECT_EQ(running(), c.running) << c.name;
        // Drops the configuration in memory, so the second comparison can only be met by what the
        // file holds.
        core::reset_config_for_tests();
        EXPECT_EQ(running(), c.running) << c.name << ": the same after a restart";
    }
    EXPECT_TRUE(starts.forced_flags.empty()) << "the star map is there";
}

// install_star_map is not called here, so the save finds no universe file and takes the download
// path.
TEST_F(AccessSettings, WithoutAStarMapASaveStartsTheDownload) {
    ActionOutcome out = eve_access_save("", "me@x.example", "");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.message, "Saved. The star map is downloading (about 100 MB, once). Add a character next.");
    EXPECT_EQ(starts.forced_flags, std::vector<bool>{false});

    // A failed start makes the outcome not ok although .env and the configuration already hold the
    // new contact, so a caller can't read a failure as "nothing was saved".
    starts.failure = Error{"Couldn't start a thread for the star map download."};
    out = eve_access_save("", "you@x.example", "");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Couldn't start a thread for the star map download.");
    EXPECT_EQ(running(), std::string(kBuiltIn) + " | you@x.example | http://localhost:8765/callback")
        << "the settings are saved all the same";
}

TEST_F(AccessSettings, AnEnvThatCantBeWrittenChangesNothing) {
    // A folder with the file's name makes the write fail without touching permissions.
    fs::create_directories(env_file());
    // Makes the same kind of write fail first to get the error text, so the expected message
    // follows the system's wording.
    const auto expected = core::save_env(env_file(), {{"EVE_CONTACT", "x"}});
    ASSERT_FALSE(expected);
    const std::string before = running();
    ActionOutcome out = eve_access_save("my-app", "me@x.example", "");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Couldn't write .env: " + expected.error().text);
    // The configuration changes only after the file is written; otherwise it would now hold
    // settings that a restart loses.
    EXPECT_EQ(running(), before);
    EXPECT_TRUE(starts.forced_flags.empty());
}

TEST_F(AccessSettings, ASavedContactHasTheFinanceSyncRunOnce) {
    install_star_map();
    test::VirtualJobTimer timer{job_table.size()};
    // The job callback takes this lock around runs, so calls from different threads can't damage
    // the map.
    std::mutex mu;
    std::map<std::string, std::vector<int64_t>> runs;
    spawn_jobs_for_tests(timer, [&](std::string_view id) {
        std::scoped_lock lock(mu);
        runs[std::string(id)].push_back(timer.now());
    });
    ASSERT_TRUE(timer.run_until(1));
    // Made at time 1. If a refused save woke the job, the list below would have a 1 in it.
    EXPECT_FALSE(eve_access_save("my-app", "unset", "").ok);
    ASSERT_TRUE(timer.run_until(2));
    EXPECT_TRUE(eve_access_save("my-app", "me@x.example", "").ok);
    // Goes past the accepted save at time 2, so a second run would have time to show up.
    ASSERT_TRUE(timer.run_until(4));
    // The jobs refer to timer, mu and runs on this stack. They are stopped before runs is read
    // without the lock and before the locals go away.
    timer.halt();
    stop_jobs();
    EXPECT_EQ(runs, (std::map<std::string, std::vector<int64_t>>{{"finance-sync", {2}}}))
        << "a refused save starts nothing; no other job runs before its time";
}

TEST_F(AccessSettings, TheSharedApplicationReplacesAnOwnOne) {
    install_star_map();
    // Starts from an own application with its own callback, so the switch has both to replace.
    ASSERT_TRUE(eve_access_save("my-app", "me@x.example", "http://localhost:9000/cb").ok);

    ActionOutcome refused = use_shared_application("unset");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "A contact email or URL is required. \"unset\" is not a contact.");
    EXPECT_EQ(running(), "my-app | me@x.example | http://localhost:9000/cb");

    // The contact is trimmed, the client id is written blank so that the built-in one runs, and
    // the callback returns from port 9000 to the default on 8765.
    ActionOutcome out = use_shared_application(" me@x.example ");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.message,
              "Now using the shared EVE application. Press Update on EVE once per account: logins from your own "
              "application don't carry over.");
    EXPECT_EQ(env_text(), "EVE_CLIENT_ID=\nEVE_CONTACT=me@x.example\nEVE_CALLBACK_URL=http://localhost:8765/callback\n");
    EXPECT_EQ(running(), std::string(kBuiltIn) + " | me@x.example | http://localhost:8765/callback");

    // A blank built-in id counts as none: the switch is refused before .env is touched, even with
    // a good contact.
    core::set_default_client_id_for_tests(" ");
    const std::string env_before = env_text();
    ActionOutcome none = use_shared_application("me@x.example");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "This build has no shared EVE application.");
    EXPECT_EQ(env_text(), env_before);
}

}  // namespace
}  // namespace vantrel::app

/*
 * Checks how settings get from the .env file and the process environment into the configuration,
 * and back to disk. The first tests cover parsing, fallbacks and lookup of single values; later
 * ones load a whole configuration from a temporary home or save settings and read them again. The
 * configuration is kept between calls, so a test that changes its sources after loading it calls
 * reset_config_for_tests before looking again. One test has the program create its files under an
 * open umask and checks their modes.
 */
#include "core/storage/config.hpp"

#include "core/storage/character_store.hpp"
#include "core/storage/seal.hpp"
#include "core/storage/sealed_log.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::core {
namespace {

using test::read_file;
using test::TempHome;
using test::write_file;

// Keys must start with EVE_ in upper case, so VANTREL_PORT and eve_lower drop out. The split is at
// the first equals sign, and both sides are trimmed. One matching pair of quotes comes off: "'q'"
// becomes 'q', while a lone or mismatched quote stays. The later line for a key wins.
TEST(EnvFile, ParsesKeysValuesQuotesAndComments) {
    const std::string text =
        "# a comment line\r\n"
        "EVE_CONTACT='x'\r\n"
        "  EVE_CLIENT_ID =  \"abc def\"  \n"
        "EVE_QUOTE='\n"
        "EVE_MIXED='a\"\n"
        "EVE_CASE=UNSET\n"
        "VANTREL_PORT=9999\n"
        "eve_lower=1\n"
        "no equals sign here\n"
        "\n"
        "EVE_EMPTY=\n"
        "EVE_TWICE=first\n"
        "EVE_TWICE=second\n"
        "#EVE_COMMENTED=1\n"
        "EVE_EQ=a=b\n"
        "EVE_INNER=\"'q'\"\n"
        "EVE_LAST=no final line feed";
    const EnvMap want = {
        {"EVE_CONTACT", "x"},       {"EVE_CLIENT_ID", "abc def"}, {"EVE_QUOTE", "'"},
        {"EVE_MIXED", "'a\""},      {"EVE_CASE", "UNSET"},        {"EVE_EMPTY", ""},
        {"EVE_TWICE", "second"},    {"EVE_EQ", "a=b"},            {"EVE_INNER", "'q'"},
        {"EVE_LAST", "no final line feed"},
    };
    EXPECT_EQ(parse_env_text(text), want);
}

// The value is trimmed first. If it is then empty or the word unset in any case, the trimmed
// fallback takes its place: three spaces with "  def " give "def". A blank fallback counts as
// none, so "unset" stays "unset".
TEST(EnvValues, ValueOrDefault) {
    struct Case {
        std::string value;
        std::optional<std::string> fallback;
        std::string want;
    };
    const Case cases[] = {
        {"  me@example.com ", std::nullopt, "me@example.com"},
        {"", std::nullopt, ""},
        {"   ", "  def ", "def"},
        {"unset", "def", "def"},
        {" UnSeT ", std::nullopt, "UnSeT"},   // kept as written when there is no default
        {"unset", "   ", "unset"},
        {"unsett", "def", "unsett"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> fallback;
        if (c.fallback) fallback = *c.fallback;
        EXPECT_EQ(env_value_or(c.value, fallback), c.want) << "'" << c.value << "'";
    }
}

// The whole trimmed value must be empty or the word unset to be a problem, so "unset me" passes.
// Line feed and carriage return are both refused because a value has to fit on one line of the
// file; a tab is allowed.
TEST(EnvValues, ContactProblemAndLineBreaks) {
    const std::string problem =
        "CCP asks for a contact before the app may read anything. Save an email or web address on EVE access.";
    struct Case {
        std::string contact;
        bool problem;
    };
    const Case cases[] = {{"", true}, {"   ", true}, {"unset", true}, {" UNSET ", true},
                          {"me@example.com", false}, {"unset me", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(contact_problem(c.contact), c.problem ? std::optional(problem) : std::nullopt) << c.contact;
    }
    EXPECT_EQ(check_env_value("a\nb"), "must not contain a line break");
    EXPECT_EQ(check_env_value("a\rb"), "must not contain a line break");
    EXPECT_EQ(check_env_value("a b\t"), std::nullopt);
}

// The choice is made for each key by itself: the contact comes from the process while the client
// id still comes from the file.
TEST(EnvValues, LookupPrefersTheProcessEnvironment) {
    TempHome home;
    const EnvMap file = {{"EVE_CONTACT", "from-file"}, {"EVE_CLIENT_ID", "file-id"}};
    home.set_env("EVE_CONTACT", "from-process");
    EXPECT_EQ(env_lookup(file, "EVE_CONTACT"), "from-process");
    EXPECT_EQ(env_lookup(file, "EVE_CLIENT_ID"), "file-id");
    EXPECT_EQ(env_lookup(file, "EVE_CALLBACK_URL"), std::nullopt);
    home.set_env("EVE_CLIENT_ID", "\xFF not text");   // not valid text: the file's value is used
    EXPECT_EQ(env_lookup(file, "EVE_CLIENT_ID"), "file-id");
}

TEST(Config, DefaultsOnAnEmptyHome) {
    TempHome home;
    const CoreConfig cfg = config_copy();
    EXPECT_EQ(cfg.home_dir, home.home());
    EXPECT_EQ(cfg.data_dir, home.home() / "data");
    EXPECT_EQ(cfg.db_file, home.home() / "data" / "vantrel.db");
    EXPECT_EQ(cfg.characters_file, home.home() / "data" / "characters.json");
    EXPECT_EQ(cfg.static_cache_file, home.home() / "data" / "static_cache.db");
    EXPECT_TRUE(fs::is_directory(cfg.data_dir));
    EXPECT_EQ(cfg.contact, "unset");
    EXPECT_EQ(cfg.client_id, "7d0a1b5e9c3f8a2d6b4e0c7f1a9d3b5e");
    EXPECT_EQ(cfg.callback_url, "http://localhost:8765/callback");
}

// A umask of 0 would leave whatever the program asks of the system as it is:
// every folder it makes for the user's data must still be 0700, every file 0600.
TEST(Config, EverythingTheProgramMakesIsTheUsersAloneWhateverTheUmask) {
    TempHome home(TempHome::Sealing::UserKey);
    const fs::path fresh = home.root() / "fresh";
    // Names a path two levels deep that doesn't exist yet, so the program has to create both
    // folders itself and their modes can be checked.
    home.set_env("VANTREL_HOME", (fresh / "home").string());
    reset_config_for_tests();
    // The umask belongs to the whole process. Until it is restored, results are collected in
    // flags, since a failed ASSERT would leave the test with the mask still at 0.
    const mode_t old_mask = ::umask(0);

    const fs::path data = config()->data_dir;
    const bool saved = save_env(fresh / "home" / ".env", {{"EVE_CONTACT", "me@example.com"}}).has_value() &&
                       write_sealed_file(data / "notify_state.json", "{}").has_value();
    auto store = load_characters();
    bool stored = false;
    if (store) {
        Character pilot;
        pilot.character_id = 7;
        pilot.name = "Ana";
        pilot.owner_hash = "owner";
        upsert_character(*store, pilot);
        stored = save_characters(*store).has_value();
    }
    append_log_line("one");
    const fs::path log = fresh / "home" / "logs" / "app.log";
    // Stretches the log to 8388609 bytes, one more than 8 MiB, without writing that much, so the
    // next line triggers a rotation.
    const bool full = ::truncate(log.c_str(), 8 * 1024 * 1024 + 1) == 0;
    append_log_line("two");   // rotates first: the lock file beside the log
    ::umask(old_mask);
    ASSERT_TRUE(saved && stored && full);

    std::vector<std::string> made;
    for (const fs::path& top : {fresh, home.config_home()}) {
        for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it)
            made.push_back(it->path().lexically_relative(home.root()).string());
        made.push_back(top.lexically_relative(home.root()).string());
    }
    std::sort(made.begin(), made.end());
    // The complete list is compared, so a file newly made by these calls fails here until it is
    // added. Sorting comes first because directory order isn't fixed.
    EXPECT_EQ(made, (std::vector<std::string>{"config", "config/vantrel", "config/vantrel/seal.key", "fresh",
                                              "fresh/home", "fresh/home/.env", "fresh/home/data",
                                              "fresh/home/data/characters.json", "fresh/home/data/characters.json.lock",
                                              "fresh/home/data/notify_state.json", "fresh/home/logs",
                                              "fresh/home/logs/app.log", "fresh/home/logs/app.log.lock",
                                              "fresh/home/logs/old.log"}));
    for (const auto& name : made) {
        struct stat st{};
        ASSERT_EQ(::lstat((home.root() / name).c_str(), &st), 0) << name;
        // The mask 07777 takes in the set-id and sticky bits as well, so those must be clear too.
        EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << name;
    }
}

// VANTREL_HOME in the file doesn't move the home folder. The two unset values part ways: the
// client id falls back to the built-in one, while the contact stays UNSET as written and is still
// reported as a problem.
TEST(Config, ReadsTheSealedEnvFileAndTheEnvironmentWins) {
    TempHome home;
    ASSERT_TRUE(write_sealed_file(home.home() / ".env",
                                  "EVE_CONTACT=UNSET\nEVE_CLIENT_ID=unset\nEVE_CALLBACK_URL=http://127.0.0.1:9000/cb\n"
                                  "VANTREL_HOME=/elsewhere\n"));
    home.set_env("EVE_CALLBACK_URL", "  http://localhost:8765/callback  ");
    const CoreConfig cfg = config_copy();
    EXPECT_EQ(cfg.home_dir, home.home());
    EXPECT_EQ(cfg.contact, "UNSET");
    EXPECT_TRUE(contact_problem(cfg.contact));
    EXPECT_EQ(cfg.client_id, "7d0a1b5e9c3f8a2d6b4e0c7f1a9d3b5e");
    EXPECT_EQ(cfg.callback_url, "  http://localhost:8765/callback  ");   // not trimmed
}

TEST(Config, PlainEnvFileIsReadAndABrokenOneIgnored) {
    TempHome home;
    write_file(home.home() / ".env", "EVE_CONTACT = 'x'\nEVE_CLIENT_ID=  my-app  \n");
    home.set_env("EVE_CONTACT", "process@example.com");
    CoreConfig cfg = config_copy();
    EXPECT_EQ(cfg.contact, "process@example.com");
    EXPECT_EQ(cfg.client_id, "my-app");

    // Without the variable, the file's own value shows through with its quotes removed. The reset
    // is needed because the configuration was already loaded.
    home.set_env("EVE_CONTACT", std::nullopt);
    reset_config_for_tests();
    EXPECT_EQ(config_copy().contact, "x");

    // The first text isn't valid UTF-8 and the second has a seal that can't be opened. Either way
    // loading goes on with the default, as if there were no file.
    for (const std::string& broken : {std::string("EVE_CONTACT=\xFF\n"), std::string(kSealHeader) + "garbage"}) {
        write_file(home.home() / ".env", broken);
        reset_config_for_tests();
        EXPECT_EQ(config_copy().contact, "unset");
    }
}

// Unlike the configuration, this lookup takes names without the EVE_ prefix, and it sees a file
// written after an earlier call with no reset between.
TEST(Config, ProgramSettingsComeFromTheEnvironmentElseAnyLineOfTheEnvFile) {
    TempHome home;
    home.set_env("VANTREL_LAUNCHER_RUNNER", std::nullopt);
    home.set_env("VANTREL_SOMETHING", std::nullopt);
    EXPECT_EQ(config_setting("VANTREL_LAUNCHER_RUNNER"), std::nullopt);   // no .env at all
    ASSERT_TRUE(write_sealed_file(home.home() / ".env", "EVE_CONTACT=a@b.c\nVANTREL_LAUNCHER_RUNNER = '[\"wine\"]'\n"));
    EXPECT_EQ(config_setting("VANTREL_LAUNCHER_RUNNER"), "[\"wine\"]");
    EXPECT_EQ(config_setting("VANTREL_SOMETHING"), std::nullopt);
    // The configuration itself still reads only the EVE_ lines.
    EXPECT_EQ(parse_env_text("VANTREL_LAUNCHER_RUNNER=x\n"), EnvMap{});
    home.set_env("VANTREL_LAUNCHER_RUNNER", "[]");
    EXPECT_EQ(config_setting("VANTREL_LAUNCHER_RUNNER"), "[]");
}

// The order is VANTREL_HOME, used as it is, then LOCALAPPDATA, XDG_DATA_HOME and .local/share
// under HOME, each with Vantrel added. An empty variable counts as not set, so the third case
// passes over two of them and gives x/Vantrel.
TEST(Config, HomeFolderFollowsTheFirstRuleThatApplies) {
    TempHome home;
    const fs::path r = home.root();
    struct Case {
        std::optional<std::string> vantrel_home, local_app_data, xdg_data, user_home;
        fs::path want;
    };
    const Case cases[] = {
        {(r / "v").string(), (r / "l").string(), (r / "x").string(), (r / "h").string(), r / "v"},
        {std::nullopt, (r / "l").string(), (r / "x").string(), (r / "h").string(), r / "l" / "Vantrel"},
        {"", "", (r / "x").string(), (r / "h").string(), r / "x" / "Vantrel"},
        {std::nullopt, std::nullopt, std::nullopt, (r / "h").string(), r / "h" / ".local" / "share" / "Vantrel"},
    };
    for (const auto& c : cases) {
        home.set_env("VANTREL_HOME", c.vantrel_home);
        home.set_env("LOCALAPPDATA", c.local_app_data);
        home.set_env("XDG_DATA_HOME", c.xdg_data);
        home.set_env("HOME", c.user_home);
        const CoreConfig cfg = load_config();
        EXPECT_EQ(cfg.home_dir, c.want);
        EXPECT_TRUE(fs::is_directory(c.want / "data")) << c.want;
    }
}

// A blank client id brings back the built-in one. Client id and contact are trimmed, the callback
// address keeps its spaces, and the data folder stays as loaded.
TEST(Config, AccessSettingsReplaceOnlyTheEveFields) {
    TempHome home;
    const fs::path data = config()->data_dir;
    set_access_settings("  ", "", " http://localhost:9/cb ");
    CoreConfig cfg = config_copy();
    EXPECT_EQ(cfg.client_id, "7d0a1b5e9c3f8a2d6b4e0c7f1a9d3b5e");
    EXPECT_EQ(cfg.contact, "");   // empty stays empty here, unlike at start
    EXPECT_EQ(cfg.callback_url, " http://localhost:9/cb ");
    EXPECT_EQ(cfg.data_dir, data);

    set_access_settings(" app-id ", " me@example.com ", "http://localhost:8765/callback");
    cfg = config_copy();
    EXPECT_EQ(cfg.client_id, "app-id");
    EXPECT_EQ(cfg.contact, "me@example.com");
}

// The nested folder doesn't exist yet, so save_env has to create it.
TEST(SaveEnv, CreatesASealedFileWithTheLinesInOrder) {
    TempHome home;
    const fs::path file = home.home() / "nested" / ".env";
    ASSERT_TRUE(save_env(file, {{"EVE_CLIENT_ID", "id"}, {"EVE_CONTACT", "me@example.com"},
                                {"EVE_CALLBACK_URL", "http://localhost:8765/callback"}}));
    EXPECT_TRUE(read_file(file).starts_with(kSealHeader));
    EXPECT_EQ(read_sealed_file(file).value(),
              "EVE_CLIENT_ID=id\nEVE_CONTACT=me@example.com\nEVE_CALLBACK_URL=http://localhost:8765/callback\n");
}

// A commented-out line doesn't count as a match, so EVE_CLIENT_ID is added at the end. Line
// endings become plain line feeds, and the last line gets one too, or the added key would run on
// from it.
TEST(SaveEnv, KeepsCommentsAndReplacesOnlyTheFirstMatchingLine) {
    TempHome home;
    const fs::path file = home.home() / ".env";
    write_file(file,
               "# my settings\r\n"
               "EVE_CONTACT=old@example.com\r\n"
               "\r\n"
               "#EVE_CLIENT_ID=commented\n"
               "OTHER=kept\n"
               "  EVE_CONTACT = second@example.com\n"
               "EVE_CONTACTS=not the same key");
    ASSERT_TRUE(save_env(file, {{"EVE_CLIENT_ID", "new-id"}, {"EVE_CONTACT", "new@example.com"}}));
    EXPECT_EQ(read_sealed_file(file).value(),
              "# my settings\n"
              "EVE_CONTACT=new@example.com\n"
              "\n"
              "#EVE_CLIENT_ID=commented\n"
              "OTHER=kept\n"
              "  EVE_CONTACT = second@example.com\n"
              "EVE_CONTACTS=not the same key\n"
              "EVE_CLIENT_ID=new-id\n");
    // The last line for a key wins when the file is read.
    EXPECT_EQ(config_copy().contact, "second@example.com");
    EXPECT_EQ(config_copy().client_id, "new-id");
}

// The errors tell the causes apart: EINVAL for a line break in a key or value, EILSEQ for a file
// that isn't valid text, EISDIR for a folder at the path.
TEST(SaveEnv, RefusesLineBreaksAndBrokenFilesBeforeWriting) {
    TempHome home;
    const fs::path file = home.home() / ".env";
    write_file(file, "EVE_CONTACT=kept\n");
    struct Case {
        std::string key, value, want;
    };
    const Case cases[] = {
        {"EVE_CONTACT", "a\nb", "EVE_CONTACT must not contain a line break"},
        {"EVE_CALLBACK_URL", "a\r", "EVE_CALLBACK_URL must not contain a line break"},
        {"EVE\nX", "v", "an env key must not contain a line break"},
    };
    for (const auto& c : cases) {
        // The good pair goes first, so a save that wrote pair by pair would leave
        // EVE_CLIENT_ID=fine behind and fail the file comparison below.
        auto saved = save_env(file, {{"EVE_CLIENT_ID", "fine"}, {c.key, c.value}});
        ASSERT_FALSE(saved) << c.want;
        EXPECT_EQ(saved.error().text, c.want);
        EXPECT_TRUE(saved.error().is_os(EINVAL));
        EXPECT_EQ(read_file(file), "EVE_CONTACT=kept\n");
    }

    write_file(file, "EVE_CONTACT=\xFF\n");
    auto not_text = save_env(file, {{"EVE_CONTACT", "x"}});
    ASSERT_FALSE(not_text);
    EXPECT_TRUE(not_text.error().is_os(EILSEQ));
    EXPECT_EQ(read_file(file), "EVE_CONTACT=\xFF\n");

    fs::create_directories(home.home() / "folder.env");
    auto unreadable = save_env(home.home() / "folder.env", {{"EVE_CONTACT", "x"}});
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(unreadable.error().is_os(EISDIR));
}

// The expected text holds the version number, so a new version has to change it here too.
TEST(Config, UserAgentNamesTheVersionAndTheSite) {
    EXPECT_EQ(user_agent(), "vantrel/0.7.23 (+https://vantrel.app; EVE desktop companion)");
}

TEST(Time, UnixSecondsAgreeWithTheSystemClock) {
    // time() gives whole seconds, so the finer reading taken after it shouldn't be smaller. The 5
    // seconds leave room for a slow run.
    const auto before = static_cast<double>(std::time(nullptr));
    const double now = unix_now_f64();
    const std::string text = unix_time_text();
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 5);
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_NEAR(std::stod(text), now, 5);
}

}  // namespace
}  // namespace vantrel::core

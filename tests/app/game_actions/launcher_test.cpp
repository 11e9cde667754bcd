// Finding the game's launcher in the local application-data folder, the runner setting, and
// starting it detached in its own folder (a recording script stands in for
// Wine or the launcher itself).
#include "app/game_actions/launcher.hpp"

#include "app/game_actions/game_action_routes.hpp"
#include "platform/process_scan.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>

namespace vantrel::app {

static void PrintTo(const LaunchResult& r, std::ostream* os) { *os << (r.ok ? "ok: " : "failed: ") << r.message; }

namespace {

namespace fs = std::filesystem;

// An empty process list makes the launcher count as not running, whatever is open on the machine,
// so a successful start reports "Launcher starting…".
class NoProcesses final : public platform::ProcessScan {
public:
    Result<std::vector<platform::RunningProcess>> running() override { return std::vector<platform::RunningProcess>{}; }
};

TEST(VersionNumbers, ReadsEveryRunOfDigitsThatFits) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    struct Case {
        std::string name;
        std::vector<uint64_t> want;
    };
    // Leading zeros drop out, so 007 reads as 7. A run one above the 64-bit maximum is left out
    // whole, not cut or wrapped, and reading goes on: app-18446744073709551616.3 gives just 3.
    const Case cases[] = {
        {"app-1.10.0", {1, 10, 0}},
        {"app-", {}},
        {"a007b22c", {7, 22}},
        {"18446744073709551615", {max}},
        {"app-18446744073709551616.3", {3}},
    };
    for (const auto& c : cases) EXPECT_EQ(version_numbers(c.name), c.want) << c.name;
}

// Builds a launcher folder under a temporary application-data folder. The programs placed there
// are scripts that report how they were started, so a test can check the working folder and the
// arguments from outside.
class Launcher : public ::testing::Test {
protected:
    test::TempHome home;
    fs::path local = test::make_temp_dir("vantrel-local");
    fs::path folder = local / "eve-online";
    // Lies beside the launcher folder and not in it, so the search for app folders doesn't meet
    // it.
    fs::path record = local / "started.txt";
    std::shared_ptr<platform::ProcessScan> scan_before;

    void SetUp() override {
        ASSERT_FALSE(local.empty());
        home.set_env("LOCALAPPDATA", local.string());
        home.set_env(std::string(kLauncherRunnerSetting), std::nullopt);
        scan_before = platform::set_process_scan(std::make_shared<NoProcesses>());
    }
    void TearDown() override {
        platform::set_process_scan(scan_before);
        fs::remove_all(local);
    }

    // An executable that writes its working folder and arguments, one a line.
    fs::path recorder(const fs::path& where) {
        fs::create_directories(where.parent_path());
        // The script writes to a .part file and renames it when done. recorded() waits for the
        // final name to exist, so it can't read a half-written record.
        test::write_file(where, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                                    record.string() + ".part\"\nmv \"" + record.string() + ".part\" \"" +
                                    record.string() + "\"\n");
        fs::permissions(where, fs::perms::owner_all);
        return where;
    }
    fs::path launcher(const std::string& app_folder) {
        // An empty name puts the program straight into the launcher folder, the place used when no
        // app folder has one.
        const auto exe = (app_folder.empty() ? folder : folder / app_folder) / kLauncherImage;
        return recorder(exe);
    }
    // What the started program recorded; empty when nothing came within 10 seconds.
    std::string recorded() {
        // The program runs detached, so launch_eve_client() can return before the script has
        // written anything; hence the polling.
        for (int i = 0; i < 1000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(record) ? test::read_file(record) : std::string();
    }
};

TEST_F(Launcher, FindsTheHighestAppFolderElseTheFolderItself) {
    // The folder itself doesn't exist yet, which gives no result rather than an error.
    EXPECT_EQ(find_launcher_program(folder), std::nullopt);
    launcher("");
    EXPECT_EQ(find_launcher_program(folder), folder / kLauncherImage);
    // Versions compare number by number: 1.10 beats 1.9, although as text it sorts lower, and
    // 1.10.0 beats 1.10 because it has one more part.
    launcher("app-1.9.0");
    launcher("app-1.10");
    launcher("app-1.10.0");
    fs::create_directories(folder / "app-2.0.0");          // no launcher inside
    test::write_file(folder / "app-3.0.0", "a file");      // not a folder
    // The 9 would win if it counted, but the name doesn't begin with "app-".
    launcher("other-9.0");
    EXPECT_EQ(find_launcher_program(folder), folder / "app-1.10.0" / kLauncherImage);
}

TEST_F(Launcher, WithoutTheFolderNothingStartsAndTheAnswerNamesIt) {
    // The folder looked in, as the local application-data folder resolves here.
    struct Case {
        std::optional<std::string> local, xdg_data;
        fs::path want;
    };
    const fs::path pilot = local / "pilot";
    // The order is LOCALAPPDATA, then XDG_DATA_HOME, then .local/share in the home folder. An
    // empty variable counts as unset; otherwise the search would run in a path relative to the
    // working folder.
    const Case cases[] = {
        {local.string(), (local / "xdg").string(), folder},
        {std::nullopt, (local / "xdg").string(), local / "xdg" / "eve-online"},
        {"", (local / "xdg").string(), local / "xdg" / "eve-online"},
        {std::nullopt, std::nullopt, pilot / ".local" / "share" / "eve-online"},
        {"", "", pilot / ".local" / "share" / "eve-online"},
    };
    home.set_env("HOME", pilot.string());
    for (const auto& c : cases) {
        home.set_env("LOCALAPPDATA", c.local);
        home.set_env("XDG_DATA_HOME", c.xdg_data);
        EXPECT_EQ(launch_eve_client(), (LaunchResult{false, "EVE launcher not found under " + c.want.string()}))
            << c.local.value_or("(unset)") << " " << c.xdg_data.value_or("(unset)");
    }
    // Set back because the loop ended with it empty, and the route's answer below must name this
    // fixture's folder.
    home.set_env("LOCALAPPDATA", local.string());

    Router router;
    add_game_action_routes(router);
    EXPECT_EQ(test::post_form(router, "/launch", "").body,
              R"({"message":"EVE launcher not found under )" + folder.string() + R"(","ok":false})");
}

TEST_F(Launcher, StartsTheNewestBehindTheRunnerInItsFolder) {
    launcher("app-1.9.0");
    const auto newest = launcher("app-1.10.0");
    // A bare runner name is looked for on PATH, as "wine" is.
    recorder(local / "bin" / "runner");
    const char* path = std::getenv("PATH");
    // The old PATH stays behind the new entry, because the recording script itself needs mv.
    home.set_env("PATH", (local / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    // The first text is the program and the rest are its own arguments; the launcher's path and
    // its flag follow them.
    home.set_env(std::string(kLauncherRunnerSetting), R"(["runner", "--quiet"])");
    EXPECT_EQ(launch_eve_client(), (LaunchResult{true, "Launcher starting…"}));
    // The first line is the working folder: the app folder of the launcher, not the one the runner
    // was found in.
    EXPECT_EQ(recorded(), (folder / "app-1.10.0").string() + "\n--quiet\n" + newest.string() +
                              "\n--force-renderer-accessibility\n");
}

TEST_F(Launcher, WithoutARunnerTheLauncherStartsItselfAndARunningOneComesForward) {
    const auto exe = launcher("");
    // Takes the empty list away again, so that the real process started on the next line can be
    // found by its Windows path.
    platform::set_process_scan(nullptr);
    test::NamedProcess running("C:\\Program Files\\eve-online\\eve-online.exe");
    ASSERT_NE(running.pid(), 0U);
    // An empty array is valid and means no runner, so the launcher is executed directly.
    home.set_env(std::string(kLauncherRunnerSetting), "[]");
    EXPECT_EQ(launch_eve_client(), (LaunchResult{true, "Launcher brought to the front."}));
    // The launcher is started even though one is running; only the message differs.
    EXPECT_EQ(recorded(), folder.string() + "\n--force-renderer-accessibility\n");
}

TEST_F(Launcher, TheRunnerComesFromDotEnvWhenTheEnvironmentHasNone) {
    launcher("");
    const auto runner = recorder(local / "bin" / "runner");
    // SetUp left the variable unset, so the value has to come from this file. The single quotes
    // belong to the file's syntax and must be gone before the text is read as JSON.
    test::write_file(home.home() / ".env",
                     "EVE_CONTACT=a@b.c\nVANTREL_LAUNCHER_RUNNER='[\"" + runner.string() + "\"]'\n");
    EXPECT_EQ(launch_eve_client(), (LaunchResult{true, "Launcher starting…"}));
    EXPECT_EQ(recorded(), folder.string() + "\n" + (folder / kLauncherImage).string() +
                              "\n--force-renderer-accessibility\n");
}

TEST_F(Launcher, ABadRunnerOrAFailedStartIsTold) {
    launcher("");
    const std::string bad =
        "failed to start launcher: VANTREL_LAUNCHER_RUNNER must be a JSON array of texts, such as [\"wine\"]";
    // Covers text that isn't JSON, JSON that isn't an array, and arrays with a number, an empty
    // text or a null. One bad element refuses the whole setting, even after a good "wine".
    for (const std::string value : {"wine", "\"wine\"", "[1]", "[\"\"]", "{}", "[\"wine\", null]"}) {
        home.set_env(std::string(kLauncherRunnerSetting), value);
        EXPECT_EQ(launch_eve_client(), (LaunchResult{false, bad})) << value;
    }
    // Well-formed but missing: the system's own reason comes back to the caller, although the
    // program would have run detached.
    home.set_env(std::string(kLauncherRunnerSetting), "[\"" + (local / "no-such-runner").string() + "\"]");
    EXPECT_EQ(launch_eve_client(), (LaunchResult{false, "failed to start launcher: No such file or directory"}));
    // Without a runner a file the system can't run fails the start;
    // it is never handed to a shell.
    home.set_env(std::string(kLauncherRunnerSetting), std::nullopt);
    test::write_file(folder / kLauncherImage, "neither a script nor a Linux program");
    EXPECT_EQ(launch_eve_client(), (LaunchResult{false, "failed to start launcher: Exec format error"}));
    // Holds for the whole test: none of the refused settings above fell back to starting the
    // launcher without a runner.
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace vantrel::app

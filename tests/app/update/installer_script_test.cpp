// The installer script that release zips carry, run on stand-in programs: the
// programs are replaced with one rename each (so each name holds a whole old
// or a whole new program, wherever the script is killed), the new version must
// answer /health or the old one comes back, and a folder the user can't change
// is left alone.
#include "platform/process.hpp"
#include "tests/support/child_main.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;

std::string stand_in(std::string_view name, std::string_view version) {
    std::string text = "#!/bin/sh\n# " + std::string(name) + " " + std::string(version) + "\n";
    text += "echo \"" + std::string(name) + " " + std::string(version) + " $*\" >> \"$STAND_IN_RECORD\"\n";
    // The running program is the script's parent; `stop` ends it as server.pid would.
    if (name == "vantrel") text += "if [ \"$1\" = stop ]; then kill \"$(cat \"$STAND_IN_PIDFILE\")\"; fi\n";
    return text;
}

void write_program(const fs::path& file, std::string_view text) {
    test::write_file(file, text);
    fs::permissions(file, fs::perms(0755));
}

bool process_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

struct Installation {
    fs::path root, app, update, files, record, pidfile, script_pid;

    // Lays out a fresh one at `at`, or with `lay_out` false names the one there.
    explicit Installation(const fs::path& at, bool lay_out = true)
        : root(at), app(at / "app"), update(at / "update"), files(update / "files"), record(at / "record"),
          pidfile(at / "running.pid"), script_pid(at / "script.pid") {
        if (!lay_out) return;
        fs::create_directories(app);
        fs::create_directories(files);
        for (const char* p : {"vantrel", "vantrel_desk"}) {
            write_program(app / p, stand_in(p, "old"));
            write_program(files / p, stand_in(p, "new"));
        }
        fs::copy_file(fs::path(VANTREL_SOURCE_DIR) / "scripts" / "install-user.sh", files / "install-user.sh");
    }

    std::string program(std::string_view name) const { return test::read_file(app / name); }

    // Starts a stand-in for the running program, which starts the script the way
    // the installer does and then waits to be stopped; returns once the script
    // has ended.
    bool run(std::uint16_t port, std::vector<std::pair<std::string, std::string>> extra = {}) const {
        fs::remove(pidfile);
        fs::remove(script_pid);
        platform::DetachedProgram running;
        running.program = "/bin/sh";
        running.argv = {"/bin/sh", "-c",
                        "echo $$ > \"$STAND_IN_PIDFILE\"; /bin/sh \"$VANTREL_SCRIPT\" -Log \"$VANTREL_LOG\" & "
                        "echo $! > \"$STAND_IN_SCRIPT_PID\"; exec sleep 60"};
        running.env = {{"VANTREL_DIR", update.string()},
                       {"VANTREL_SCRIPT", (files / "install-user.sh").string()},
                       {"VANTREL_LOG", (update / "install.log").string()},
                       {"VANTREL_APP", (app / "vantrel_desk").string()},
                       {"VANTREL_PORT", std::to_string(port)},
                       {"STAND_IN_RECORD", record.string()},
                       {"STAND_IN_PIDFILE", pidfile.string()},
                       {"STAND_IN_SCRIPT_PID", script_pid.string()}};
        for (auto& e : extra) running.env.push_back(std::move(e));
        running.working_dir = update;
        if (!platform::start_detached(running)) return false;

        std::optional<pid_t> pid;
        for (int i = 0; i < 1000; ++i) {
            if (!pid && fs::exists(script_pid)) {
                const std::string text = test::read_file(script_pid);
                if (!text.empty() && text.back() == '\n') pid = static_cast<pid_t>(std::stol(text));
            }
            if (pid && process_gone(*pid)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A stand-in that was never stopped must not outlive the test.
        if (fs::exists(pidfile)) ::kill(static_cast<pid_t>(std::stol(test::read_file(pidfile))), SIGKILL);
        return pid && process_gone(*pid);
    }
};

// The other user's run of the script, in a process of its own; `arg` is the
// health port, a space and the installation's folder. Reports what the script
// left in failed.txt.
[[maybe_unused]] const bool kOtherUsersInstall = test::register_child_report("installer-run", [](std::string_view arg) {
    const auto space = arg.find(' ');
    const Installation at(fs::path(arg.substr(space + 1)), false);
    std::string report = "(the script didn't end)";
    if (at.run(static_cast<std::uint16_t>(std::stoi(std::string(arg.substr(0, space)))))) {
        std::error_code ec;
        report = fs::exists(at.update / "failed.txt", ec) ? test::read_file(at.update / "failed.txt") : std::string();
    }
    return report;
});

class InstallerScript : public ::testing::Test {
protected:
    test::TempHome home;
    test::HttpFake health;
    void SetUp() override { health.reply("GET", "/health", FakeReply::text(200, "ok")); }
};

TEST_F(InstallerScript, ReplacesStartsAndKeepsNothingOld) {
    Installation at(home.root() / "one");
    ASSERT_TRUE(at.run(health.port()));
    EXPECT_EQ(at.program("vantrel"), stand_in("vantrel", "new"));
    EXPECT_EQ(at.program("vantrel_desk"), stand_in("vantrel_desk", "new"));
    EXPECT_EQ(test::names_in(at.app), (std::set<std::string>{"vantrel", "vantrel_desk"}));
    EXPECT_EQ(test::mode_of(at.app / "vantrel_desk"), 0755);
    EXPECT_EQ(test::read_file(at.record), "vantrel old stop\nvantrel_desk new \n");
    EXPECT_FALSE(fs::exists(at.update / "failed.txt"));
    const std::string log = test::read_file(at.update / "install.log");
    EXPECT_TRUE(log.ends_with(" installed\n")) << log;
}

TEST_F(InstallerScript, EachNameHoldsAWholeProgramWhereverItIsKilled) {
    const std::string steps[] = {"stopped",         "copied-vantrel",       "linked-vantrel",
                                 "renamed-vantrel", "copied-vantrel_desk",  "linked-vantrel_desk",
                                 "renamed-vantrel_desk", "started"};
    int n = 0;
    for (const auto& step : steps) {
        Installation at(home.root() / ("kill-" + std::to_string(n++)));
        ASSERT_TRUE(at.run(health.port(), {{"VANTREL_INSTALL_TEST_KILL_AT", step}})) << step;
        ASSERT_TRUE(test::read_file(at.update / "install.log").ends_with("step " + step + "\n")) << step;
        for (const char* p : {"vantrel", "vantrel_desk"}) {
            const std::string now = at.program(p);
            EXPECT_TRUE(now == stand_in(p, "old") || now == stand_in(p, "new")) << step << ": " << p << " holds " << now;
            EXPECT_EQ(test::mode_of(at.app / p), 0755) << step << ": " << p;
        }
        // The next run starts from whatever this one left and still ends new.
        ASSERT_TRUE(at.run(health.port())) << step;
        EXPECT_EQ(at.program("vantrel"), stand_in("vantrel", "new")) << step;
        EXPECT_EQ(at.program("vantrel_desk"), stand_in("vantrel_desk", "new")) << step;
        EXPECT_EQ(test::names_in(at.app), (std::set<std::string>{"vantrel", "vantrel_desk"})) << step;
    }
}

TEST_F(InstallerScript, ANewVersionThatDoesntAnswerIsRolledBack) {
    health.reply("GET", "/health", FakeReply::text(503, "starting"));
    Installation at(home.root() / "rollback");
    ASSERT_TRUE(at.run(health.port(), {{"VANTREL_INSTALL_WAIT", "1"}}));
    EXPECT_EQ(at.program("vantrel"), stand_in("vantrel", "old"));
    EXPECT_EQ(at.program("vantrel_desk"), stand_in("vantrel_desk", "old"));
    EXPECT_EQ(test::names_in(at.app), (std::set<std::string>{"vantrel", "vantrel_desk"}));
    EXPECT_EQ(test::read_file(at.record), "vantrel old stop\nvantrel_desk new \nvantrel_desk old \n");
    EXPECT_EQ(test::read_file(at.update / "failed.txt"),
              "The new version didn't answer within 1 seconds, so the old one was put back.\n");
}

TEST_F(InstallerScript, AFolderTheUserCantChangeIsLeftAlone) {
    // Reachable by the other user, with an update folder it may write.
    const fs::path shared = test::make_temp_dir("vantrel-installer");
    fs::permissions(shared, fs::perms(0755));
    Installation at(shared);
    fs::permissions(at.update, fs::perms(0777));
    fs::permissions(at.app, fs::perms(0555));
    ::chmod(shared.c_str(), 0777);   // for the record and pid files

    auto failed =
        test::run_child_main_as_other_user("installer-run", fmt::format("{} {}", health.port(), shared.string()));
    fs::permissions(at.app, fs::perms(0755));
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, "You can't change " + at.app.string() +
                           ", so Vantrel was left as it is. Install the new version the way this one was installed.\n");
    EXPECT_EQ(at.program("vantrel"), stand_in("vantrel", "old"));
    EXPECT_EQ(at.program("vantrel_desk"), stand_in("vantrel_desk", "old"));
    EXPECT_FALSE(fs::exists(at.record)) << "the program was not stopped";
    fs::remove_all(shared);
}

}  // namespace
}  // namespace vantrel

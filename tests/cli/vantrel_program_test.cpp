// The built program, run as a user runs it: a fresh home folder and a fresh
// key folder per run, standard output and error captured separately.
#include "app/bin/cli.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "platform/data_protection.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. run_program copies the child's environment from
// it, so a variable set in this process reaches the program too, apart from the two it replaces.
extern char** environ;

namespace vantrel::app::cli {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Gives an empty path when the folder can't be made; the fixture asserts on that before it builds
// any path from it.
fs::path make_temp_dir() {
    std::string tmpl = (fs::temp_directory_path() / "vantrel-program-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// The sealing key folder of this test process. The sealer keeps its key once
// read, so every run that should share a key with the test uses this folder.
const fs::path& shared_config_home() {
    struct Folder {
        fs::path path = make_temp_dir();
        ~Folder() {
            std::error_code ec;
            // Skips the removal when making the folder failed and there is no path to remove.
            if (!path.empty()) fs::remove_all(path, ec);
        }
    };
    // Made on the first call and destroyed when the process exits normally, so the folder outlives
    // the single tests. No TearDown may remove it.
    static const Folder folder;
    return folder.path;
}

// The status stays -1 when the pipes or the start failed. Exit codes run from 0 to 255, so it
// can't be mistaken for one.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the program with the given words; the environment is this process's,
// with the home and key folders replaced.
Ran run_program(const Strings& words, const fs::path& home, const fs::path& config_home) {
    // Owns the text that `envp` points into. The pointers are collected after the last push_back,
    // because a growing vector moves its strings and would leave earlier pointers dangling.
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        std::string_view kv(*e);
        // The old values are dropped rather than followed by new ones, since with two entries of
        // one name it is open which of them the program reads.
        if (kv.starts_with("VANTREL_HOME=") || kv.starts_with("XDG_CONFIG_HOME=")) continue;
        env_text.emplace_back(kv);
    }
    env_text.push_back("VANTREL_HOME=" + home.string());
    env_text.push_back("XDG_CONFIG_HOME=" + config_home.string());
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);

    // The first word is also the path handed to posix_spawn, which doesn't search PATH.
    std::vector<std::string> argv_text = {VANTREL_BINARY};
    argv_text.insert(argv_text.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    // Close-on-exec shuts the child's copies of the pipe ends. The duplicates made on 1 and 2
    // below don't inherit the flag, so those two stay open in the program.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // An empty standard input, so that a command can't wait for the terminal the tests were
    // started from.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    Ran ran;
    std::array<pollfd, 2> fds{{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
    std::string* sinks[2] = {&ran.out, &ran.err};
    int open_count = 2;
    // Both pipes are drained together: a program blocked on a full error pipe would not get to
    // finish its output. The loop ends when both report end of file, which can happen because this
    // process closed its own write ends above.
    while (spawned == 0 && open_count > 0) {
        // The 30 seconds begin anew with each call, so they limit a silence and not the whole run.
        if (::poll(fds.data(), fds.size(), 30'000) <= 0) break;
        for (size_t i = 0; i < fds.size(); ++i) {
            // A closed pipe with nothing left may report POLLHUP without POLLIN. It still has to
            // be read, as the read of 0 bytes is what closes it here; skipping it would make the
            // loop spin.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, and the clean-up after the loop skips them,
                // so nothing is closed twice.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    // Without a child there is nothing to wait for.
    if (spawned != 0) return ran;
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // Exit code 2 stays 2; a program killed by signal 11 gives 139, the way a shell shows it.
    ran.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return ran;
}

class VantrelProgram : public ::testing::Test {
protected:
    // The key folder is in place before a test seals anything. The tests seal in this process and
    // the program opens in another, so both have to find the same key through XDG_CONFIG_HOME.
    void SetUp() override {
        config_home_ = shared_config_home();
        ASSERT_FALSE(config_home_.empty());
        ::setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
        root_ = make_temp_dir();
        ASSERT_FALSE(root_.empty());
        home_ = root_ / "home";
        fs::create_directories(home_);
        ::setenv("VANTREL_HOME", home_.c_str(), 1);
        core::reset_config_for_tests();
    }
    void TearDown() override {
        std::error_code ec;
        // Takes the home with it, but leaves the key folder, which the following tests still use.
        fs::remove_all(root_, ec);
    }
    Ran run_words(const Strings& words) { return run_program(words, home_, config_home_); }

    static std::string read_file(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path config_home_, root_, home_;
};

TEST_F(VantrelProgram, LogOnAnEmptyHomePrintsNothing) {
    auto r = run_words({"log", "5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(VantrelProgram, UnknownWordGivesTwoLinesAndStatusTwo) {
    // The capital letter is the point: command words are matched by case, so this is not `serve`.
    auto r = run_words({"Serve"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Unknown command 'Serve'.\n"
                     "Commands: serve, stop, chars, scopes, jobs, screens, status, login, set, get, sde\n");
}

TEST_F(VantrelProgram, JobsPrintsOneNamePerLine) {
    auto r = run_words({"jobs"});
    EXPECT_EQ(r.status, 0);
    std::string want;
    // Built from the program's own list, so adding a job needs no change here; order and line ends
    // are still checked.
    for (auto name : job_names()) want += std::string(name) + "\n";
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
}

TEST_F(VantrelProgram, UnsealWritesThePlainCopyOfAFileSealedForThisUser) {
    const fs::path file = home_ / "characters.json", copy = root_ / "characters.plain.json";
    ASSERT_TRUE(core::write_sealed_file(file, "{\"characters\":[]}"));
    ASSERT_TRUE(read_file(file).starts_with(core::kSealHeader));

    auto r = run_words({"unseal", file.string(), copy.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, copy.string() + " written (not encrypted)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(copy), "{\"characters\":[]}");
    struct stat st{};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(VantrelProgram, UnsealRefusesAFileSealedUnderAnotherKey) {
    const fs::path file = home_ / ".env", copy = root_ / "env.plain";
    // Sealed with the key of the shared folder, as the environment of this process says.
    ASSERT_TRUE(core::write_sealed_file(file, "EVE_CLIENT_ID=abc\n"));
    // Another user: a key folder of their own, holding a different key.
    const fs::path other_user = root_ / "other-config";
    fs::create_directories(other_user / "vantrel");
    {
        // The inner block closes the stream, so the whole key is on disk before its mode is set
        // and the program reads it.
        std::ofstream key(other_user / "vantrel" / "seal.key", std::ios::binary);
        // A key of the right length, so that the refusal comes from the key not matching and not
        // from a malformed key file.
        key << std::string(platform::kSealKeyBytes, '\x5a');
    }
    ::chmod((other_user / "vantrel" / "seal.key").c_str(), 0600);

    // Calls run_program directly, because run_words would pass the shared key folder. The home
    // stays the same.
    auto r = run_program({"unseal", file.string(), copy.string()}, home_, other_user);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, file.string() + ": " + std::string(platform::kCannotOpenText) + "\n");
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(VantrelProgram, UnsealWithOneArgumentPrintsItsUsageWithStatusZero) {
    auto r = run_words({"unseal", (home_ / "anything").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vantrel unseal <file> <copy to write>\n");
}

}  // namespace
}  // namespace vantrel::app::cli

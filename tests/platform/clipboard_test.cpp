// The clipboard: which program a session uses, the text reaching it on standard
// input with no shell in between, success only on exit 0, a program that hangs
// killed at the limit, the program's background copy left alone, and nothing
// started without a display.
#include "platform/clipboard.hpp"

#include "platform/process.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Clipboard : public ::testing::Test {
protected:
    fs::path dir;
    std::map<std::string, std::optional<std::string>> saved;

    void SetUp() override {
        dir = test::make_temp_dir("vantrel-clipboard");
        ASSERT_FALSE(dir.empty());
        for (const char* name : {"PATH", "WAYLAND_DISPLAY", "DISPLAY"}) {
            const char* v = std::getenv(name);
            saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void set(const char* name, std::optional<std::string> value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // A program of that name on PATH that writes its arguments and its input down.
    void install(std::string_view name) {
        test::write_file(dir / name, fmt::format("#!/bin/sh\necho \"$#\" \"$@\" > '{0}/{1}.args'\n"
                                                 "cat > '{0}/{1}.input'\n",
                                                 dir.string(), name));
        fs::permissions(dir / name, fs::perms::owner_all);
        ::setenv("PATH", fmt::format("{}:/usr/bin:/bin", dir.string()).c_str(), 1);
    }
    std::vector<std::string> sh(std::string script) const { return {"/bin/sh", "-c", std::move(script), dir.string()}; }
    std::uint32_t pid_in(std::string_view file) const { return std::stoul(test::read_file(dir / file)); }
};

TEST_F(Clipboard, ProgramFollowsTheDisplay) {
    using Cmd = std::optional<std::vector<std::string>>;
    struct Case {
        std::optional<std::string> wayland, x;
        Cmd want;
    };
    const Cmd xclip = std::vector<std::string>{"xclip", "-selection", "clipboard"};
    const Cmd wl = std::vector<std::string>{"wl-copy"};
    const Case cases[] = {
        {"wayland-0", ":0", wl}, {"wayland-0", std::nullopt, wl}, {std::nullopt, ":0", xclip},
        {"", ":0", xclip},       {std::nullopt, std::nullopt, std::nullopt}, {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        set("WAYLAND_DISPLAY", c.wayland);
        set("DISPLAY", c.x);
        EXPECT_EQ(clipboard_command(), c.want) << c.wayland.value_or("unset") << " " << c.x.value_or("unset");
    }
}

TEST_F(Clipboard, TextGoesInOnStandardInput) {
    const std::string text = "Jita  O'Brien \"; rm -rf ~ $(x) ✓";
    EXPECT_TRUE(run_clipboard_program(sh("cat > \"$0/got\""), text));
    EXPECT_EQ(test::read_file(dir / "got"), text);

    // Bigger than a pipe holds at once.
    const std::string big(300'000, 'x');
    EXPECT_TRUE(run_clipboard_program(sh("cat > \"$0/big\""), big));
    EXPECT_EQ(test::read_file(dir / "big").size(), big.size());
}

TEST_F(Clipboard, OnlyExitZeroIsSuccess) {
    EXPECT_FALSE(run_clipboard_program(sh("cat >/dev/null; exit 3"), "x"));
    EXPECT_FALSE(run_clipboard_program(sh("kill -9 $$"), "x"));
    EXPECT_FALSE(run_clipboard_program({(dir / "no-such-program").string()}, "x"));
    EXPECT_FALSE(run_clipboard_program({}, "x"));
    // It ended without taking the text: the copy did not happen, and the write
    // to a closed pipe must not end this process.
    EXPECT_FALSE(run_clipboard_program(sh("exit 0"), std::string(300'000, 'x')));
}

TEST_F(Clipboard, AProgramThatHangsIsKilledAtTheLimit) {
    EXPECT_FALSE(run_clipboard_program(sh("echo $$ > \"$0/pid\"; exec sleep 30"), "x", 300ms));
    EXPECT_FALSE(process_is_running(pid_in("pid")));
    // Also when it never reads its input.
    EXPECT_FALSE(run_clipboard_program(sh("echo $$ > \"$0/pid2\"; exec sleep 30"), std::string(300'000, 'x'), 300ms));
    EXPECT_FALSE(process_is_running(pid_in("pid2")));
}

TEST_F(Clipboard, TheBackgroundCopyIsLeftRunning) {
    // As xclip and wl-copy do: a copy stays behind holding the inherited output
    // and serves the selection; only the started process is waited for.
    EXPECT_TRUE(run_clipboard_program(sh("cat > \"$0/got\"; sleep 30 & echo $! > \"$0/bg\"; exit 0"), "abc"));
    const auto background = pid_in("bg");
    EXPECT_TRUE(process_is_running(background));
    ::kill(static_cast<pid_t>(background), SIGKILL);
    EXPECT_EQ(test::read_file(dir / "got"), "abc");
}

TEST_F(Clipboard, CopyStartsTheSessionsProgram) {
    install("wl-copy");
    install("xclip");
    set("WAYLAND_DISPLAY", std::nullopt);
    set("DISPLAY", std::nullopt);
    EXPECT_FALSE(copy_to_clipboard("none"));
    EXPECT_FALSE(fs::exists(dir / "wl-copy.input"));
    EXPECT_FALSE(fs::exists(dir / "xclip.input"));

    set("DISPLAY", ":0");
    EXPECT_TRUE(copy_to_clipboard("12.50"));
    EXPECT_EQ(test::read_file(dir / "xclip.input"), "12.50");
    EXPECT_EQ(test::read_file(dir / "xclip.args"), "2 -selection clipboard\n");

    set("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_TRUE(copy_to_clipboard("Jita"));
    EXPECT_EQ(test::read_file(dir / "wl-copy.input"), "Jita");
    EXPECT_EQ(test::read_file(dir / "wl-copy.args"), "0\n");
}

TEST_F(Clipboard, AWriterStandsInForThePrograms) {
    std::vector<std::string> seen;
    auto previous = set_clipboard_writer([&](std::string_view t) {
        seen.emplace_back(t);
        return t != "refuse";
    });
    set("DISPLAY", std::nullopt);
    set("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_TRUE(copy_to_clipboard("a"));
    EXPECT_FALSE(copy_to_clipboard("refuse"));
    set_clipboard_writer(std::move(previous));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "refuse"}));
    EXPECT_FALSE(copy_to_clipboard("b"));
}

}  // namespace
}  // namespace vantrel::platform

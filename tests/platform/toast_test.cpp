// Desktop notices: a recording notify-send on PATH gets the options, the title as
// it is and the body escaped, as separate arguments with no shell between; its
// standard streams are /dev/null and it inherits no other descriptor; the call
// never waits for it, and every ended notice program is reaped.
#include "platform/toast.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records each run as rec.PID (one argument a line) with std.PID (where its
// standard streams lead) and fds.PID (where every open descriptor leads). When
// the folder holds a fifo named "hold", it first waits for a line from it.
constexpr std::string_view kRecorder = R"sh(#!/bin/sh
d="$(dirname "$0")"
n=$$
[ -p "$d/hold" ] && read line < "$d/hold"
s="$(readlink /proc/$n/fd/0 /proc/$n/fd/1 /proc/$n/fd/2)"
printf '%s\n' "$s" > "$d/std.$n"
for f in /proc/$n/fd/*; do readlink "$f"; done > "$d/fds.$n"
for a in "$@"; do printf '%s\n' "$a"; done > "$d/rec.$n.part"
mv "$d/rec.$n.part" "$d/rec.$n"
)sh";

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Toast : public ::testing::Test {
protected:
    fs::path dir;
    std::optional<std::string> old_path;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vantrel-toast-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        if (const char* p = std::getenv("PATH")) old_path = p;
        std::ofstream(dir / kNotifyProgram) << kRecorder;
        fs::permissions(dir / kNotifyProgram, fs::perms::owner_all);
        ::setenv("PATH", fmt::format("{}:{}", dir.string(), old_path.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    void TearDown() override {
        if (old_path) ::setenv("PATH", old_path->c_str(), 1);
        wait_reaped();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Waits, bounded, until every notice program has ended and been reaped.
    static bool wait_reaped() {
        for (int i = 0; i < 1000; ++i) {
            if (reap_toasts() == 0) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Each run's record, in no particular order, as lines.
    std::vector<std::vector<std::string>> runs(std::string_view kind) const {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (!name.starts_with(fmt::format("{}.", kind)) || name.ends_with(".part")) continue;
            std::vector<std::string> lines;
            std::istringstream in(slurp(e.path()));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            out.push_back(std::move(lines));
        }
        return out;
    }
};

TEST_F(Toast, TheProgramGetsTheOptionsThePlainTitleAndTheEscapedBody) {
    struct Case {
        std::string title, body, sound;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"PI restart due: 1 colony", "Extractors stop: Ann Jita IV in 10 min.", std::string(kToastReminderSound),
         {"--app-name=Vantrel", "--hint=string:sound-name:alarm-clock-elapsed", "--", "PI restart due: 1 colony",
          "Extractors stop: Ann Jita IV in 10 min."}},
        {"Ice & <b>belts</b>", "A <b>Jita</b> & co > 5 &amp;", std::string(kToastSilentSound),
         {"--app-name=Vantrel", "--hint=boolean:suppress-sound:true", "--", "Ice & <b>belts</b>",
          "A &lt;b&gt;Jita&lt;/b&gt; &amp; co &gt; 5 &amp;amp;"}},
        // Text that looks like options or a shell stays a title and a body.
        {"--help", "$(touch x); 'quoted' \"too\"", "<audio other/>",
         {"--app-name=Vantrel", "--hint=boolean:suppress-sound:true", "--", "--help",
          "$(touch x); 'quoted' \"too\""}},
        {"", "", std::string(kToastReminderSound),
         {"--app-name=Vantrel", "--hint=string:sound-name:alarm-clock-elapsed", "--", "", ""}},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != kNotifyProgram) fs::remove(e.path());
        show_toast(c.title, c.body, c.sound);
        ASSERT_TRUE(wait_reaped()) << c.title;
        const auto got = runs("rec");
        ASSERT_EQ(got.size(), 1u) << c.title;
        EXPECT_EQ(got[0], c.want) << c.title;
    }
    EXPECT_FALSE(fs::exists(dir / "x")) << "no shell ran the body";
}

TEST_F(Toast, TheProgramReadsAndWritesNothingOfOursAndHoldsNoOtherDescriptor) {
    // An open descriptor without close-on-exec, as a library may leave one.
    const fs::path marker = dir / "marker";
    const int fd = ::open(marker.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    show_toast("title", "body", kToastSilentSound);
    ASSERT_TRUE(wait_reaped());
    ::close(fd);
    const auto std_streams = runs("std");
    ASSERT_EQ(std_streams.size(), 1u);
    EXPECT_EQ(std_streams[0], (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    const auto fds = runs("fds");
    ASSERT_EQ(fds.size(), 1u);
    for (const std::string& link : fds[0]) EXPECT_NE(link, marker.string());
}

TEST_F(Toast, TheCallReturnsWhileTheProgramRunsAndEveryEndedOneIsReaped) {
    ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0600), 0);
    show_toast("one", "first", kToastReminderSound);
    show_toast("two", "second", kToastReminderSound);
    EXPECT_EQ(reap_toasts(), 2u) << "both still wait for the line";
    // Lets the waiting programs go, one line each, whenever one has the fifo open.
    for (int i = 0; i < 5000 && runs("rec").size() < 2; ++i) {
        const int fd = ::open((dir / "hold").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            (void)!::write(fd, "go\n", 3);
            ::close(fd);
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(wait_reaped());
    EXPECT_EQ(runs("rec").size(), 2u);
}

TEST_F(Toast, WithoutTheProgramNothingShowsAndNothingFails) {
    ::setenv("PATH", (dir / "nowhere").c_str(), 1);
    show_toast("title", "body", kToastReminderSound);
    EXPECT_EQ(reap_toasts(), 0u);
    EXPECT_TRUE(runs("rec").empty());
}

}  // namespace
}  // namespace vantrel::platform

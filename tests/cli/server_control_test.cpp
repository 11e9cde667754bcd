// `stop` and `screens` of the console: reading server.pid, the ownership check
// before a process is ended, the answers, and the page table listing.
#include "app/bin/server_control.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantrel::app::cli {
namespace {

namespace fs = std::filesystem;

// The table pins the limits of the accepted range: 4294967295 is the largest 32-bit value and
// passes, one more yields nothing instead of wrapping round, and 0 is refused although it is all
// digits. One leading plus is allowed, but a sign without digits or a second sign is not.
TEST(PidText, TrimmedDigitsWithOptionalPlus) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> want;
    };
    // In the last row the literal is split before 77 because a hex escape takes every hex digit
    // that follows; joined up, the digits would be read into the escape. That row also shows that
    // trimming goes beyond ASCII blanks.
    const Case cases[] = {
        {"4242", 4242u},   {"  4242\r\n", 4242u}, {"+4242", 4242u},      {"4294967295", 4294967295u},
        {"4294967296", std::nullopt}, {"0", std::nullopt}, {"-4242", std::nullopt}, {"+", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"42 42", std::nullopt}, {"++1", std::nullopt},
        {"0x10", std::nullopt}, {"\xC2\xA0" "77\xE2\x80\x83", 77u},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_pid_text(c.text), c.want) << "'" << c.text << "'";
}

class StopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing X characters in place, so it needs a writable string, and
        // dir_ may be taken from it only after the call has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "vantrel-stop-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir_ = tmpl;
        pid_file_ = dir_ / "server.pid";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // stop_dashboard reads it. Binary mode keeps the "\r\n" of a row as written.
    void write_pid(const std::string& text) { std::ofstream(pid_file_, std::ios::binary) << text; }

    fs::path dir_, pid_file_;
};

TEST_F(StopTest, AnswersForEveryStateOfThePidFileAndProcess) {
    struct Case {
        std::optional<std::string> file;   // nothing: no pid file at all
        std::string exe;                   // the process's executable path; empty: none
        bool kill_works;
        bool want_ok;
        std::string want_text;
        // The pid handed to the ending double, recorded even when that double then reports
        // failure; empty means it must not be called at all.
        std::optional<std::uint32_t> want_killed;
    };
    const Case cases[] = {
        {std::nullopt, "", true, true, "Dashboard was not running.", std::nullopt},
        {"0", "/usr/bin/vantrel", true, true, "Dashboard was not running.", std::nullopt},
        {"-12", "/usr/bin/vantrel", true, true, "Dashboard was not running.", std::nullopt},
        {"letters", "/usr/bin/vantrel", true, true, "Dashboard was not running.", std::nullopt},
        {"  4242\r\n", "/opt/Vantrel/bin/VANTREL", true, true, "Stopped dashboard (pid 4242).", 4242u},
        {"4242", "/home/me/build/vantrel_desk", true, true, "Stopped dashboard (pid 4242).", 4242u},
        {"4242", "/usr/bin/python3", true, true, "Dashboard was not running (stale pid file removed).", std::nullopt},
        {"4242", "", true, true, "Dashboard was not running (stale pid file removed).", std::nullopt},
        {"4242", "/usr/bin/vantrel", false, false, "Couldn't stop pid 4242.", 4242u},
    };
    for (const auto& c : cases) {
        // Each row starts without a file, so nothing carries over from the row before; removing a
        // file that does not exist is no error here.
        fs::remove(pid_file_);
        if (c.file) write_pid(*c.file);
        std::optional<std::uint32_t> asked, killed;
        // The first double answers with the executable path and the second stands for ending the
        // process, so no real process is looked up or signalled.
        ProcessControl doubles{
            [&](std::uint32_t pid) {
                asked = pid;
                return c.exe;
            },
            [&](std::uint32_t pid) -> Status {
                killed = pid;
                if (c.kill_works) return ok();
                return fail("Operation not permitted");
            },
        };
        auto answer = stop_dashboard(pid_file_, doubles);
        const std::string label = c.file.value_or("(no file)") + " / " + c.exe;
        ASSERT_EQ(answer.has_value(), c.want_ok) << label;
        // Success and failure texts share one column, and has_value was already compared with
        // want_ok above.
        EXPECT_EQ(answer ? *answer : answer.error().text, c.want_text) << label;
        EXPECT_EQ(killed, c.want_killed) << label;
        // Holds for every row, including the one where ending the process fails.
        EXPECT_FALSE(fs::exists(pid_file_)) << "pid file left behind: " << label;
    }
}

TEST(ScreensCommand, OneTabSeparatedLinePerPage) {
    auto lines = screen_lines();
    // Fatal on a mismatch, because the fixed indexes below, up to 23, would otherwise read past
    // the end.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], "/\tFleet overview");
    EXPECT_EQ(lines[4], "/mail\tEVE mail");
    EXPECT_EQ(lines[7], "/flips?tab=orders\tMy orders");
    EXPECT_EQ(lines[23], "/search\tItem search");
    // With exactly one tab, a line splits into path and title without ambiguity.
    for (const auto& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), '\t'), 1) << l;
}

TEST(ServeCommand, AddressCarriesPortAndToken) {
    EXPECT_EQ(dashboard_address(8770, "ab12"), "http://127.0.0.1:8770/?k=ab12");
    EXPECT_EQ(server_failed_text("Address already in use"), "Vantrel server failed: Address already in use");
}

}  // namespace
}  // namespace vantrel::app::cli

// The server's start values: the session token, the port, the jobs switch and
// the pid file text.
#include "app/server/server.hpp"
#include "core/storage/logger.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

TEST(DashboardPort, ReadsAWholeDecimalPortElse8770) {
    struct Case {
        std::optional<std::string> value;
        std::uint16_t want;
    };
    // One leading plus is accepted, but a space on either side is not. Leading zeros stay decimal,
    // so "00080" is 80. "65536" is one past the 16-bit range and must give 8770 rather than wrap
    // round to 0.
    const Case cases[] = {
        {std::nullopt, 8770}, {"8771", 8771},  {"+8771", 8771}, {" 8771", 8770}, {"8771 ", 8770},
        {"65535", 65535},     {"65536", 8770}, {"-1", 8770},    {"", 8770},      {"+", 8770},
        {"0x2000", 8770},     {"++1", 8770},   {"00080", 80},   {"99999999999999999999", 8770},
        // A random port could never pass the Host check, so 0 is not a port here.
        {"0", 8770},          {"+0", 8770},    {"1", 1},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> v;
        // The view points into the string held by cases, which outlives the call; an unset value
        // stays nullopt, distinct from the empty text.
        if (c.value) v = *c.value;
        EXPECT_EQ(parse_port(v), c.want) << c.value.value_or("(unset)");
    }
}

// A port remembered from the first call would still give 9001 at the second check. The variable is
// unset at the end so that later tests in the process don't inherit it.
TEST(DashboardPort, ReadsTheEnvironmentEveryCall) {
    ::setenv("VANTREL_PORT", "9001", 1);
    EXPECT_EQ(dashboard_port(), 9001);
    ::setenv("VANTREL_PORT", "9002", 1);
    EXPECT_EQ(dashboard_port(), 9002);
    ::setenv("VANTREL_PORT", "\xff\xfe", 1);
    EXPECT_EQ(dashboard_port(), 8770) << "not valid text";
    ::unsetenv("VANTREL_PORT");
    EXPECT_EQ(dashboard_port(), 8770);
}

TEST(JobsSwitch, OnlyUnsetEmptyOrZeroKeepTheJobsOn) {
    struct Case {
        std::optional<std::string> value;
        bool want;
    };
    // The value is matched as text, not read as a number or a yes/no word: "00" and "false" both
    // switch the jobs off.
    const Case cases[] = {
        {std::nullopt, true}, {"", true}, {"0", true}, {"1", false}, {"00", false}, {" 0", false},
        {"true", false},      {"false", false}, {"no", false},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> v;
        if (c.value) v = *c.value;
        EXPECT_EQ(jobs_switch(v), c.want) << c.value.value_or("(unset)");
    }
}

TEST(SessionToken, HexOfTheRandomBytesOrEmptyWithOneErrorLine) {
    std::vector<std::string> lines;
    // The sink writes to the local lines, so the previous sink is put back before the ASSERT below
    // can leave the test.
    auto previous = core::set_log_sink([&](core::Level level, std::string_view target, std::string_view message) {
        lines.push_back(std::string(core::level_name(level)) + " " + std::string(target) + " " + std::string(message));
    });
    std::string bytes;
    // The bytes run from 0x01 in steps of 8 up to 0xf9 (31 * 8 + 1 = 249). From i = 16 on they are
    // 0x81 and above, negative where char is signed, so a conversion that sign-extends them would
    // not give two digits per byte.
    for (int i = 0; i < 32; ++i) bytes += static_cast<char>(i * 8 + 1);
    EXPECT_EQ(make_session_token(bytes),
              "0109111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e9f1f9");
    EXPECT_TRUE(lines.empty());

    Result<std::string> failed =
        std::unexpected(Error{"Windows couldn't provide secure random numbers for the login. Try again."});
    EXPECT_EQ(make_session_token(failed), "");
    core::set_log_sink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "ERROR vantrel no secure random for the session token: "
              "Windows couldn't provide secure random numbers for the login. Try again.");
}

// Equal addresses show that both calls return the same stored string, not two equal copies; 64
// digits stand for 32 bytes.
TEST(SessionToken, SameSixtyFourLowerHexDigitsForTheProcess) {
    const std::string& a = session_token();
    const std::string& b = session_token();
    EXPECT_EQ(&a, &b);
    ASSERT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
}

TEST(PidFile, HoldsTheBareDecimalProcessId) { EXPECT_EQ(pid_file_text(), std::to_string(::getpid())); }

}  // namespace
}  // namespace vantrel::app

/*
 * Puts JSON text under the setting fitting_last and checks how the three limits in it are loaded,
 * changed and rewritten. fitting_limits_load replaces an unusable member with its default.
 * fitting_limits_save changes the limits and leaves other members alone, while save_fitting_last
 * also takes a fit and a pilot and drops what it doesn't know. Both saves keep the stored value
 * where a text can't be read as a number.
 */
#include "app/fittings/fitting_limits.hpp"

#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::app {
namespace {

using test::put_raw_setting;
using test::raw_setting;

constexpr std::string_view kKey = "fitting_last";

std::ostream& operator<<(std::ostream& os, const FittingLimits& l) {
    return os << "{" << l.activity << ", " << l.max_each << ", " << l.budget << "}";
}

TEST(FittingLimits, LoadTakesEachMemberOnlyInItsOwnKind) {
    test::TempHome home;
    EXPECT_EQ(fitting_limits_load(), (FittingLimits{"auto", 100000000, 1000000000}));
    struct Case {
        std::string_view stored;
        FittingLimits want;
    };
    // Members are judged one by one: the budget missing from the second case takes its default
    // while the rest is kept. An empty activity is still a text and stays, and -1e3 loads as
    // -1000, since the floor of 0 applies on saving only. 2^64-1 is too large for a signed 64-bit
    // integer but still loads as a double.
    const Case cases[] = {
        {R"({"activity":"","max_each":5,"budget":2.5,"eft":"x"})", {"", 5, 2.5}},
        {R"({"activity":"PvE","max_each":-1e3})", {"PvE", -1000, 1000000000}},
        {R"({"activity":7,"max_each":"5","budget":null})", {"auto", 100000000, 1000000000}},
        {R"({"budget":18446744073709551615})", {"auto", 100000000, 18446744073709551615.0}},
        {R"([1, 2])", {"auto", 100000000, 1000000000}},
        {R"("mining")", {"auto", 100000000, 1000000000}},
        {R"({not json)", {"auto", 100000000, 1000000000}},
    };
    for (const Case& c : cases) {
        put_raw_setting(kKey, c.stored);
        EXPECT_EQ(fitting_limits_load(), c.want) << c.stored;
    }
}

TEST(FittingLimits, SaveChangesOnlyWhatReadsAndKeepsTheRest) {
    test::TempHome home;
    // Already in the form the save writes, members in alphabetical order and numbers as 5.0, so an
    // unchanged setting compares equal as a whole string.
    constexpr std::string_view kStored =
        R"({"activity":"pvp","budget":5.0,"doc":{"x":1},"eft":"[Rifter, a]","max_each":7.0})";
    struct Case {
        std::string_view activity, max_each, budget, want;
    };
    // An activity must match a known word exactly: PvE and a leading space are refused and pvp
    // stays. -5 is raised to 0 and +12 is read as 12, but 1e999, inf, 1,000, 0x10 and a leading
    // space leave the old number. The save reports success even when nothing changed.
    const Case cases[] = {
        {"PvE", "", "", kStored},
        {"mining", "", "", R"({"activity":"mining","budget":5.0,"doc":{"x":1},"eft":"[Rifter, a]","max_each":7.0})"},
        {"auto", "-5", "", R"({"activity":"auto","budget":5.0,"doc":{"x":1},"eft":"[Rifter, a]","max_each":0.0})"},
        {"x", "abc", "inf", kStored},
        {"", "1e999", "2.5", R"({"activity":"pvp","budget":2.5,"doc":{"x":1},"eft":"[Rifter, a]","max_each":7.0})"},
        {" pve", "+12", "1,000",
         R"({"activity":"pvp","budget":5.0,"doc":{"x":1},"eft":"[Rifter, a]","max_each":12.0})"},
        {"pve", " 3", "0x10", R"({"activity":"pve","budget":5.0,"doc":{"x":1},"eft":"[Rifter, a]","max_each":7.0})"},
    };
    for (const Case& c : cases) {
        put_raw_setting(kKey, kStored);
        ASSERT_TRUE(fitting_limits_save(c.activity, c.max_each, c.budget));
        EXPECT_EQ(raw_setting(kKey), c.want) << c.activity << " " << c.max_each << " " << c.budget;
    }
    // What isn't an object starts over.
    for (std::string_view stored : {"[1]", "{broken"}) {
        // Nothing is left to merge with, and nan isn't taken, so budget is absent instead of
        // getting its default.
        put_raw_setting(kKey, stored);
        ASSERT_TRUE(fitting_limits_save("pve", "1e3", "nan"));
        EXPECT_EQ(raw_setting(kKey), R"({"activity":"pve","max_each":1000.0})") << stored;
    }
}

TEST(FittingLimits, SavingTheLastFitWritesExactlyItsFiveMembers) {
    test::TempHome home;
    constexpr std::string_view kStored =
        R"({"activity":"pvp","budget":5.0,"doc":{"x":1},"eft":"old","max_each":7.0,"pilot":"1","extra":true})";
    struct Case {
        std::string_view activity, max_each, budget, want;
    };
    // Unlike fitting_limits_save, this takes the activity Whatever as it is and reads an
    // overflowing number as infinite: 1e999 as budget becomes null, since JSON has no infinity,
    // and -1e999 for max_each is raised to 0. An empty text, abc and the word inf keep the stored
    // value.
    const Case cases[] = {
        {"", "", "", R"({"activity":"pvp","budget":5.0,"eft":"[Rifter, b]","max_each":7.0,"pilot":"90000001"})"},
        {"Whatever", "abc", "inf",
         R"({"activity":"Whatever","budget":5.0,"eft":"[Rifter, b]","max_each":7.0,"pilot":"90000001"})"},
        {"pve", "-3", "1e999",
         R"({"activity":"pve","budget":null,"eft":"[Rifter, b]","max_each":0.0,"pilot":"90000001"})"},
        {"", "-1e999", "2.5",
         R"({"activity":"pvp","budget":2.5,"eft":"[Rifter, b]","max_each":0.0,"pilot":"90000001"})"},
    };
    for (const Case& c : cases) {
        put_raw_setting(kKey, kStored);
        ASSERT_TRUE(save_fitting_last("[Rifter, b]", "90000001", c.activity, c.max_each, c.budget));
        EXPECT_EQ(raw_setting(kKey), c.want) << c.activity << " " << c.max_each << " " << c.budget;
    }
    // An infinite budget is written as null, which reads back as the default.
    put_raw_setting(kKey, kStored);
    ASSERT_TRUE(save_fitting_last("", "", "", "", "1e400"));
    EXPECT_EQ(fitting_limits_load(), (FittingLimits{"pvp", 7, 1000000000}));

    // Nothing stored yet: the defaults.
    put_raw_setting(kKey, "null");
    ASSERT_TRUE(save_fitting_last("e", "p", "", "", ""));
    EXPECT_EQ(raw_setting(kKey),
              R"({"activity":"auto","budget":1000000000.0,"eft":"e","max_each":100000000.0,"pilot":"p"})");
}

TEST(FittingLimits, AFailedReadOrWriteChangesNothing) {
    test::TempHome home;
    constexpr std::string_view kStored = R"({"activity":"pvp","doc":{"x":1},"eft":"[Rifter, a]"})";
    put_raw_setting(kKey, kStored);
    {
        // A save must not go ahead on a setting it couldn't read: it would write over members it
        // never saw, such as doc.
        test::SettingReadsFail reads_fail;
        EXPECT_EQ(fitting_limits_load(), (FittingLimits{"auto", 100000000, 1000000000}));
        EXPECT_FALSE(fitting_limits_save("pve", "1", "2"));
        EXPECT_FALSE(save_fitting_last("[Rifter, b]", "1", "pve", "1", "2"));
    }
    EXPECT_EQ(raw_setting(kKey), kStored);
    {
        test::BrokenSettingsTable broken;
        const auto saved = save_fitting_last("[Rifter, b]", "1", "pve", "1", "2");
        ASSERT_FALSE(saved);
        EXPECT_FALSE(saved.error().text.empty());
    }
    EXPECT_EQ(raw_setting(kKey), kStored);
}

}  // namespace
}  // namespace vantrel::app

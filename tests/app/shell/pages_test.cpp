// The page table and its lookups: which screen a request shows and which rail
// section holds it.
#include "app/shell/pages.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::string_view_literals;

// Guards the links between the two tables, which refer to each other by id text, so the compiler
// cannot notice a misspelt or forgotten entry.
TEST(PageTable, EveryScreenIsUniqueAndInExactlyOneSection) {
    std::set<std::string_view> ids;
    for (const auto& s : SCREENS) {
        EXPECT_TRUE(ids.insert(s.id).second) << s.id;
        EXPECT_FALSE(s.icon.empty()) << s.id;
        EXPECT_LE(s.group, 3u) << s.id;
        // Adds one for each mention in any section. Zero means the screen was forgotten, two that
        // it is listed twice, even within one section.
        int holders = 0;
        for (const auto& section : SECTIONS)
            for (auto member : section.screens) holders += member == s.id;
        EXPECT_EQ(holders, 1) << s.id;
    }
    // The reverse check: the loop above asks about ids in SCREENS, so a section naming an unknown
    // screen would pass it.
    for (const auto& section : SECTIONS)
        for (auto member : section.screens) EXPECT_TRUE(ids.count(member)) << section.key << " holds " << member;
    // These lines address rows by position, so inserting a row earlier in a table shifts them.
    EXPECT_EQ(SCREENS[4].tip, "EVE mail");
    EXPECT_EQ(SCREENS[7].tab, "orders"sv);
    EXPECT_EQ(SCREENS[7].badge, "outbid"sv);
    EXPECT_TRUE(SECTIONS[9].bottom);
}

TEST(ScreenByKey, PathAndTabPickTheScreen) {
    struct Case {
        std::string path;
        std::optional<std::string> tab;
        std::optional<std::string_view> want;
    };
    // Paths match exactly, case included, and a query is not cut off here: "/flips?tab=orders"
    // finds nothing. The tab matters on /flips, where an unknown or empty one gives "flips", and
    // is ignored on /market. "orders" is an id, not a path.
    const Case cases[] = {
        {"/flips", "orders", "orders"sv},
        {"/flips", std::nullopt, "flips"sv},
        {"/flips", "", "flips"sv},
        {"/flips", "deals", "flips"sv},
        {"/", std::nullopt, "dashboard"sv},
        {"/market", "anything", "market"sv},
        {"/search", std::nullopt, "search"sv},
        {"/flips?tab=orders", std::nullopt, std::nullopt},
        {"/character/90000001", std::nullopt, std::nullopt},
        {"/Market", std::nullopt, std::nullopt},
        {"/orders", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> tab;
        if (c.tab) tab = *c.tab;
        const Screen* s = screen_by_key(c.path, tab);
        std::optional<std::string_view> got;
        if (s) got = s->id;
        EXPECT_EQ(got, c.want) << c.path << " tab " << c.tab.value_or("(none)");
    }
}

TEST(SectionForScreen, FixedMapping) {
    struct Case {
        std::string_view id;
        std::optional<std::string_view> want;
    };
    // "login" has no section of its own, though its page at /access lights Settings in the page
    // frame tests.
    const Case cases[] = {
        {"orders", "trading"sv},  {"character", "command"sv}, {"dashboard", "command"sv}, {"search", "market"sv},
        {"agents", "map"sv},      {"overview", "settings"sv}, {"pi", "planets"sv},        {"login", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const Section* s = section_for_screen(c.id);
        std::optional<std::string_view> got;
        if (s) got = s->key;
        EXPECT_EQ(got, c.want) << c.id;
    }
}

TEST(PathWithoutQuery, CutsAtTheFirstQuestionMark) {
    EXPECT_EQ(path_without_query("/flips?tab=orders"), "/flips");
    EXPECT_EQ(path_without_query("/"), "/");
    // Nothing before the question mark gives an empty path, not "/".
    EXPECT_EQ(path_without_query("?x=1"), "");
    EXPECT_EQ(path_without_query("/a?b?c"), "/a");
}

}  // namespace
}  // namespace vantrel::app

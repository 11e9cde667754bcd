/*
 * Checks which wiki pages become guides, why others are left out, and what a guide entry looks
 * like. Pages and category members are put into a LibraryCheck, guides_list reads them through its
 * context, and the rejected titles are collected there by reason. The topic and cutoff helpers are
 * tested on their own. Input must be in place before guides_list runs; the later context() calls
 * then show what it recorded.
 */
#include "domain/library/guides_list.hpp"

#include "base/json_text.hpp"
#include "tests/support/library_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

using Strings = std::vector<std::string>;

// Counts pieces, not bytes: 599 times "é" is 1198 bytes in UTF-8 but 599 characters, which tells
// the two ways of measuring apart.
std::string repeated(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Exactly the minimum length, so a page made of this text passes, and one that loses any of it to
// a removed section would not.
const std::string kLongText = repeated("a", 600);

Strings titles_of(const boost::json::array& guides) {
    Strings out;
    for (const boost::json::value& g : guides) out.emplace_back(g.as_array()[0].as_string());
    return out;
}

TEST(GuidesList, EachReasonInItsOrder) {
    struct Case {
        std::string title;
        std::string edited = "2025-01-01";
        std::string text = kLongText;
        std::string reason;   // empty: kept
    };
    // With today at 2025-06-30 the cutoff is 2023-06-30. Dates compare as text, so "2023-06-3", a
    // prefix of the cutoff, and an empty date both count as older. A page with two faults gets one
    // reason: the corporation reason wins over age, and the wiki's flag over length. Text under a
    // Loot heading does not count towards the length.
    const Case cases[] = {
        {.title = "Old", .edited = "2023-06-29T23:59:59Z", .reason = "Guide: not looked after for two years"},
        {.title = "Just in time", .edited = "2023-06-30T00:00:00Z"},
        {.title = "Cut short", .edited = "2023-06-3", .reason = "Guide: not looked after for two years"},
        {.title = "Undated", .edited = "", .reason = "Guide: not looked after for two years"},
        {.title = "Short", .text = repeated("é", 599), .reason = "Guide: too short"},
        {.title = "Long enough", .text = repeated("é", 600)},
        {.title = "Loot talk", .text = "== Loot ==\n" + kLongText, .reason = "Guide: too short"},
        {.title = "Flagged and short", .text = "Short.\n{{ out of date|reason}}", .reason = "Guide: flagged by the wiki"},
        {.title = "Old corporation page", .edited = "2001-01-01", .text = kLongText + "\n[[Category: EVE University]]",
         .reason = "Guide: one corporation's own business"},
        {.title = "Notes", .text = kLongText + "{{EUNIspecific}}", .reason = "Guide: one corporation's own business"},
        {.title = "Pandemic Horde Doctrines", .reason = "Guide: one corporation's own business"},
        {.title = "The Horde", .text = kLongText},
        {.title = "horde basics", .text = kLongText},   // the title pattern keeps case
        {.title = "Setting up MUMBLE", .reason = "Guide: one corporation's own business"},
    };
    test::LibraryCheck check;
    check.today = "2025-06-30";
    std::vector<std::string>& members = check.pages.members[std::string(kGuidesCategory)];
    // Each case is stored as a page and also listed as a member, since the category supplies the
    // titles to look at.
    for (const Case& c : cases) {
        check.pages.pages[c.title] = {c.edited, c.text};
        members.push_back(c.title);
    }
    const boost::json::array guides = guides_list(check.context(), {});

    Strings kept;
    for (const Case& c : cases)
        if (c.reason.empty()) kept.push_back(c.title);
    // Guides come back sorted by title in byte order, so "horde basics" follows the capitalised
    // titles.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(titles_of(guides), kept);
    LeftOut want;
    for (const Case& c : cases)
        if (!c.reason.empty()) want[c.reason].push_back(c.title);
    // Within one reason the titles stay in the order of the category's members, so the expected
    // lists are not sorted.
    EXPECT_EQ(check.context().left_out, want);
}

TEST(GuidesList, WhichPagesAreLookedAtAndTheEntry) {
    test::LibraryCheck check;
    WikiPages& p = check.pages;
    const std::string guide = "Intro text.\n== Scanning ==\n" + kLongText + "\n== Loot ==\nShiny.\n[[Category:Exploration]]";
    p.pages = {
        {"Probe scanning", {"2025-05-01", guide}},
        {"Wormholes", {"2025-05-02", kLongText + "[[Category: Wormholes ]]"}},
        {"Zeta", {"2025-05-03", kLongText}},
        {"Sleepers", {"2025-05-04", kLongText}},
        {"The Blockade", {"2025-05-05", kLongText}},
        {"Template:Npcwh", {"2025-05-06", kLongText}},
        {"Hacking", {"2025-05-07", kLongText}},
        {"Abyssal Deadspace", {"2025-05-08", kLongText}},
    };
    // "Missing page" has no page behind it, "The Blockade" is also listed as a security mission,
    // and "Template:Npcwh" is a template. None of them becomes a guide. "Wormholes" and "Abyssal
    // Deadspace" are in no category here but are looked at all the same.
    p.members = {
        {"Guides", {"Missing page", "Probe scanning", "Sleepers", "Template:Npcwh", "The Blockade", "Zeta"}},
        {"Security missions", {"The Blockade"}},
    };
    // Titles in this set are skipped both as a category member ("Sleepers") and outside the
    // category ("Hacking").
    TitleSet outdated{"Sleepers", "Hacking"};
    const boost::json::array guides = guides_list(check.context(), outdated);
    // "Probe scanning" is a member and a fixed title: one entry.
    EXPECT_EQ(titles_of(guides), (Strings{"Abyssal Deadspace", "Probe scanning", "Wormholes", "Zeta"}));
    // The Loot section is gone with its text, and the category link has left the body and become
    // the topic.
    EXPECT_EQ(json_text(guides.at(1)),
              "[\"Probe scanning\",\"2025-05-01\",[[\"\",[\"Intro text.\"],[]],[\"Scanning\",[\"" + kLongText +
                  "\"],[]]],[\"Exploration\"]]");
    // This page has no category link, so its topic comes from the title.
    EXPECT_EQ(json_text(guides.at(0).as_array().at(3)), R"(["Missions and PvE"])");
    // Pages skipped by these rules are not reported; reasons are kept for pages judged by their
    // content, date or title.
    EXPECT_EQ(check.left_out_json(), "{}");
}

TEST(GuidesList, TopicsByCategoryAndAbyss) {
    struct Case {
        Strings categories;
        std::string title;
        Strings want;
    };
    // Topics follow a fixed order and not that of the categories: "lore" comes first in the input
    // but its topic comes last. Two categories of one topic give it once. "abyss" in the title is
    // found in any case, while categories must already be lower-cased. With no match the result is
    // "Other", so it is not empty.
    const Case cases[] = {
        {{"mining", "industry"}, "Mining 101", {"Mining and industry"}},
        {{"lore", "trade", "pvp"}, "X", {"Trade and hauling", "PvP and fleets", "How the game works"}},
        {{"abyssal deadspace"}, "Abyssal Deadspace", {"Missions and PvE"}},
        {{"missions"}, "Into the ABYSS", {"Missions and PvE"}},
        {{"Mining", "mining guide"}, "X", {"Other"}},   // exact, lower-cased names only
        {{}, "X", {"Other"}},
    };
    for (const Case& c : cases) EXPECT_EQ(guide_topics(c.categories, c.title), c.want) << c.title;
}

TEST(GuidesList, TheCutoffIsTwoYearsBeforeToday) {
    struct Case {
        std::string today;
        std::string want;
    };
    // Two is taken from the year, and month and day are copied. The year is written back as a
    // plain number, so "+2025" loses its sign and 0001 becomes -1. A missing part, a minus sign or
    // a year above the 32-bit int range, such as 2147483648, gives an empty string.
    const Case cases[] = {
        {"2025-03-01", "2023-03-01"}, {"2025-06-30", "2023-06-30"}, {"+2025-06-30", "2023-06-30"},
        {"0001-01-01", "-1-01-01"},   {"2025", ""},                 {"-2025-01-01", ""},
        {"x-01-01", ""},              {"", ""},                     {"2147483648-01-01", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(guide_cutoff_date(c.today), c.want) << c.today;
}

}  // namespace
}  // namespace vantrel::domain::library

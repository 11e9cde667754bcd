/*
 * Checks three text helpers for notices: one turns a type word into a title, one splits a body
 * into key and value pairs, and one strips quotes. Each test is a table of inputs with the exact
 * output wanted, and a failing row prints its input.
 */
#include "domain/industry/notice_fields.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

TEST(NoticeFields, TypeWordsBecomeReadableTitles) {
    struct Case {
        std::string_view in, want;
    };
    // In a run of capitals the last one opens the next word when a small letter follows, so
    // NPCStandingsLost splits after NPC. The run keeps its capitals, while ordinary words after
    // the first go to lower case.
    const Case cases[] = {
        {"StructureUnderAttack", "Structure under attack"},
        {"WarDeclared", "War declared"},
        {"CorpAppNewMsg", "Corp app new"},
        {"KillReportVictim", "Kill report victim"},
        {"NPCStandingsLost", "NPC standings lost"},
        {"FacWarLPPayoutKill", "Fac war LP payout kill"},
        {"CorpNewCEOMsg", "Corp new CEO"},
        // Digits first, then one suffix, never the whole word.
        {"CorpAppNewMsg2", "Corp app new"},
        {"SovereigntyNotice1", "Sovereignty"},
        {"Msg", "Msg"},
        {"Msg12", "Msg"},
        {"Notice", "Notice"},
        {"Notification", "Notification"},
        {"StructureNotification", "Structure"},
        {"AbNotification", "Ab"},
        {"ContactMsgNotice", "Contact msg"},
        {"Ms", "Ms"},
        {"", ""},
        {"42", ""},
        {"lowerStart", "lower start"},
        // Non-ASCII capitals and small letters count as such.
        {"ÉtéÀlaPlage", "Été àla plage"},
        {"ÉtéÀPlage", "Été À plage"},
        {"ÖLSpill", "ÖL spill"},
    };
    for (const Case& c : cases) EXPECT_EQ(humanize_notice_type(c.in), c.want) << c.in;
}

TEST(NoticeFields, OnlyTopLevelKeyValueLinesArePairs) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::string_view body;
        Pairs want;
    };
    // The first colon splits a line, so d:e:f gives d with e:f, and a lone colon gives an empty
    // key and value. Pairs are compared as a vector, so their order counts too.
    const Case cases[] = {
        {"a: 1\n  b: 2\n- c\nd:e:f\r\n", {{"a", "1"}, {"d", "e:f"}}},
        {"", {}},
        {"no colon here\n\n:\n", {{"", ""}}},
        {"agentID: 3008416\nisHighPriority: false\nmessageIndex: 0\r\n", {{"agentID", "3008416"}, {"isHighPriority", "false"}, {"messageIndex", "0"}}},
        {"  key : value  \n\tkey2 :  v2 ", {{"key2", "v2"}}},   // a tab is no indent
        {"last: no line feed", {{"last", "no line feed"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_notice_fields(c.body), c.want) << c.body;
}

TEST(NoticeFields, QuotesComeOffBothEndsOnly) {
    struct Case {
        std::string_view in, want;
    };
    // Both kinds of quote come off, even nested ones of different kinds, while a quote between
    // other characters stays.
    const Case cases[] = {
        {R"("Jita")", "Jita"}, {"'it''s'", "it''s"}, {R"('"587"')", "587"}, {R"(""'')", ""}, {"plain", "plain"}, {"", ""},
        {R"(a"b)", R"(a"b)"},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_quotes(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vantrel::domain

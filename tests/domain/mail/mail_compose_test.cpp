/*
 * Checks the steps between a typed mail and its send request: recipient text is cut into names,
 * names are matched against an ids reply, the body is escaped, and the request is built with an
 * approved charge. The charge is read from the text of a refusal. The functions are called
 * directly, with parsed JSON in place of a network reply.
 */
#include "domain/mail/mail_compose.hpp"

#include "base/json_text.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

namespace json = boost::json;
using Names = std::vector<std::string>;

TEST(MailRecipientsText, CutTrimmedWithoutRepeatsInTypedOrder) {
    // Commas, semicolons and line breaks separate names, while spaces inside a name stay. The
    // carriage return and the wide space U+3000 are trimmed from the ends, and a repeat keeps its
    // first spelling: Alice stays, ALICE goes.
    const std::pair<std::string, Names> cases[] = {
        {"Alice; bob,ALICE\n", {"Alice", "bob"}},
        {"  Ann Pilot ,\r\n Bob\u3000", {"Ann Pilot", "Bob"}},
        {",;\n  ", {}},
        {"", {}},
        {"Ärger, ärger", {"Ärger", "ärger"}},   // only A-Z are equal ignoring case
        {"Corp A;corp a;Corp B", {"Corp A", "Corp B"}},
    };
    for (const auto& [to, want] : cases) EXPECT_EQ(split_mail_recipients(to), want) << to;
}

TEST(MailBodyEscape, MarksUpWhatEveMailReads) {
    // An ampersand in the input is escaped once, and the ones that escaping adds are left alone. A
    // \r\n pair gives one break, while a lone \r stays.
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb\nc", "a<br>b<br>c"},
        {"a\rb", "a\rb"},
        {"<b> & \"q\" 'a'", "&lt;b&gt; &amp; \"q\" 'a'"},
        {"&lt;", "&amp;lt;"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(escape_mail_body(in), want) << testing::PrintToString(in);
}

TEST(UniverseIdsMatch, NamesResolvePilotsFirstInTheOrderAsked) {
    const json::value reply = json::parse(R"({
        "characters": [{"id": 90000001, "name": "Ann Pilot"}, {"id": 1.5, "name": "Bad Id"},
                       {"name": "Twice"}, {"id": 90000002, "name": "twice"}],
        "corporations": [{"id": 98000001, "name": "ANN PILOT"}, {"id": 98000002, "name": "Ann Corp"},
                         {"id": 98000003, "name": "Bad Id"}],
        "alliances": [{"id": 99000001, "name": "Ann Alliance"}],
        "systems": [{"id": 30000142, "name": "Jita"}]})");
    // Bad Id resolves to the corporation because the character's id 1.5 is not an integer, and
    // TWICE takes the second entry because the first has no id. Ann Pilot names both a character
    // and a corporation, and the character wins. Jita is only a system, so it counts as not found.
    const Names asked = {"ann corp", "ann pilot", "Jita", "bad id", "TWICE", "Ann Alliance", "Nobody"};
    const UniverseIdsMatch m = match_universe_ids(reply, asked);
    EXPECT_EQ(m.resolved, (std::vector<ResolvedRecipient>{{98000002, RecipientKind::Corporation, "Ann Corp"},
                                                          {90000001, RecipientKind::Character, "Ann Pilot"},
                                                          {98000003, RecipientKind::Corporation, "Bad Id"},
                                                          {90000002, RecipientKind::Character, "twice"},
                                                          {99000001, RecipientKind::Alliance, "Ann Alliance"}}));
    EXPECT_EQ(m.not_found, (Names{"Jita", "Nobody"}));

    // A reply of the wrong shape resolves nothing, and the asked name still comes back in
    // not_found.
    for (const char* nothing : {"null", "[]", R"({"characters": {"id": 1}})"}) {
        const UniverseIdsMatch none = match_universe_ids(json::parse(nothing), Names{"Ann Pilot"});
        EXPECT_TRUE(none.resolved.empty()) << nothing;
        EXPECT_EQ(none.not_found, Names{"Ann Pilot"}) << nothing;
    }
}

TEST(CspaCost, ReadsTheChargeAfterTheWordCost) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"The recipient asks a cost: 12,500.00.", 12500},
        {R"({"error":"ContactCostNotApproved: the cost of 5,000 ISK wasn't approved"})", 5000},
        {R"({"error":"CSPA charge of 1,000,000 required"})", 1000000},
        {"5 pilots: cost 300", 300},                   // counted from the first "cost"
        {"cost is 0", std::nullopt},
        {"cspa charge required", std::nullopt},
        {"costly: 1.2.3", std::nullopt},
        {"refused: 5,000", std::nullopt},              // no word that names a charge
        {"", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_cspa_cost(text), want) << text;
    // The first run of digits, commas and dots is taken without its commas and ends at the space,
    // so the 7 is not read. The closing dot stays in the result.
    EXPECT_EQ(take_cost_digits("ab 12,500.00. and 7"), "12500.00.");
    EXPECT_EQ(take_cost_digits("none"), "");
}

TEST(MailSendBody, CarriesTheFourMembersWithTheChargeInWholeIsk) {
    const std::vector<MailRecipient> to = {{145, RecipientKind::MailingList}, {90000002, RecipientKind::Character}};
    EXPECT_EQ(json_compact(mail_send_body(to, "Hi", "a<br>b", 1234.5)),
              R"({"recipients":[{"recipient_id":145,"recipient_type":"mailing_list"},)"
              R"({"recipient_id":90000002,"recipient_type":"character"}],"subject":"Hi","body":"a<br>b",)"
              R"("approved_cost":1235})");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves round away from zero, NaN gives 0, and a cost outside the int64_t range stops at its
    // limit, since converting such a double directly is undefined in C++.
    const std::pair<double, int64_t> costs[] = {
        {0, 0}, {1234.5, 1235}, {-1234.5, -1235}, {1234.4, 1234}, {nan, 0},
        {1e300, std::numeric_limits<int64_t>::max()}, {-1e300, std::numeric_limits<int64_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::max()},
    };
    for (const auto& [cost, want] : costs) EXPECT_EQ(approved_cost_isk(cost), want) << cost;
}

}  // namespace
}  // namespace vantrel::domain

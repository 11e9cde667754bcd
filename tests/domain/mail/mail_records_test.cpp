/*
 * Checks the readers that turn ESI's mail JSON into records, and the writers that turn recipients
 * and headers back into request JSON and key text. A header without a readable mail id is skipped,
 * while a label or mailing list gives a record even when nothing in it fits. A number counts as an
 * id only when the JSON value is an integer that fits int64_t.
 */
#include "domain/mail/mail_records.hpp"

#include "base/json_text.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

namespace json = boost::json;

constexpr int64_t kPilot = 90000001;

TEST(MailHeaderReader, KeepsWhatReadsAndSkipsElementsWithoutAnId) {
    struct Case {
        const char* label;
        const char* element;
        // No value means that the element is skipped, which differs from a header whose other
        // members are empty.
        std::optional<MailHeader> want;
    };
    // 1e3 and 2.0 are whole numbers, yet Boost.JSON parses them as doubles, so they don't count as
    // integers. 9223372036854775808 is one above the int64_t maximum and parses as unsigned.
    // is_read needs a JSON boolean, so the number 1 gives false.
    const Case cases[] = {
        {"a whole header",
         R"({"mail_id":7,"from":95,"subject":"Hi","timestamp":"2024-05-01T18:04:00Z","is_read":true,"labels":[1,4],
             "recipients":[{"recipient_id":98,"recipient_type":"corporation"}]})",
         MailHeader{kPilot, 7, 95, "Hi", "2024-05-01T18:04:00Z", true, {1, 4}, {{98, RecipientKind::Corporation}}}},
        {"mail_id with a fraction", R"({"mail_id":1.5})", std::nullopt},
        {"mail_id written as text", R"({"mail_id":"12"})", std::nullopt},
        {"mail_id missing", R"({"subject":"x"})", std::nullopt},
        {"mail_id above the signed range", R"({"mail_id":9223372036854775808})", std::nullopt},
        {"mail_id with an exponent", R"({"mail_id":1e3})", std::nullopt},
        {"not an object", R"(12)", std::nullopt},
        {"a negative id stays, the rest empty", R"({"mail_id":-7})", MailHeader{kPilot, -7, 0, "", "", false, {}, {}}},
        {"members of the wrong kind take their empty value",
         R"({"mail_id":8,"from":"95","subject":3,"timestamp":null,"is_read":1,"labels":{"a":1},"recipients":7})",
         MailHeader{kPilot, 8, 0, "", "", false, {}, {}}},
        {"labels keep the integers that fit", R"({"mail_id":9,"labels":[1,"2",2.0,8,18446744073709551615]})",
         MailHeader{kPilot, 9, 0, "", "", false, {1, 8}, {}}},
        {"recipients need an exact kind text and an integer id",
         R"({"mail_id":10,"recipients":[{"recipient_id":1,"recipient_type":"Character"},
             {"recipient_id":2,"recipient_type":"faction"},{"recipient_id":"3","recipient_type":"alliance"},
             {"recipient_id":4,"recipient_type":"mailing_list"},{"recipient_id":5},
             {"recipient_id":6,"recipient_type":"character"}]})",
         MailHeader{kPilot, 10, 0, "", "", false, {}, {{4, RecipientKind::MailingList}, {6, RecipientKind::Character}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_mail_header(kPilot, json::parse(c.element)), c.want) << c.label;
}

TEST(MailHeaderReader, AReplyKeepsEsiOrderAndSkipsWhatDoesNotRead) {
    // The ids 30, 10, 20 neither rise nor fall throughout, so a reader that sorted them would fail
    // here.
    const auto headers =
        read_mail_headers(kPilot, json::parse(R"([{"mail_id":30},{"mail_id":"x"},{"mail_id":10},{"mail_id":20}])"));
    std::vector<int64_t> ids;
    for (const auto& h : headers) ids.push_back(h.mail_id);
    EXPECT_EQ(ids, (std::vector<int64_t>{30, 10, 20}));
    EXPECT_TRUE(read_mail_headers(kPilot, json::parse(R"({"mail_id":1})")).empty());
    EXPECT_TRUE(read_mail_recipients(nullptr).empty());
}

TEST(MailLabelReader, EveryElementGivesARecordWithDefaultsForWhatDoesNotFit) {
    // Five elements give five records, even the text "junk", which becomes an empty label. The
    // count 3.0 is a double and becomes 0, while -2 is an integer and is kept as it stands.
    const json::value labels = json::parse(R"([
        {"label_id":1,"name":"Inbox","unread_count":3},
        {"label_id":16,"name":"Ops","unread_count":3.0},
        {"label_id":"32","name":7,"unread_count":"3"},
        {"label_id":64,"unread_count":-2},
        "junk"])");
    EXPECT_EQ(read_mail_labels(labels.as_array()), (std::vector<MailLabel>{
                                                       {1, "Inbox", 3}, {16, "Ops", 0}, {0, "", 0}, {64, "", -2}, {0, "", 0}}));

    json::array built;   // a small unsigned value built in code still fits
    // Parsing stores 145 as a signed integer, so the unsigned kind has to be built by hand to be
    // covered.
    built.push_back(json::object{{"mailing_list_id", uint64_t(145)}, {"name", "Fleet"}});
    built.push_back(json::object{{"mailing_list_id", 1.0}});
    EXPECT_EQ(read_mailing_lists(built), (std::vector<MailingList>{{145, "Fleet"}, {0, ""}}));
}

TEST(MailRecipientObjects, WriteTheIdThenTheKindForEsi) {
    // 3000000000 is above the 32-bit signed maximum of 2147483647, so the id must stay 64 bits
    // wide on its way to the text.
    const std::vector<MailRecipient> recipients = {{3'000'000'000, RecipientKind::Character},
                                                   {98000001, RecipientKind::Corporation},
                                                   {99000001, RecipientKind::Alliance},
                                                   {145, RecipientKind::MailingList}};
    EXPECT_EQ(json_compact(mail_recipient_objects(recipients)),
              R"([{"recipient_id":3000000000,"recipient_type":"character"},)"
              R"({"recipient_id":98000001,"recipient_type":"corporation"},)"
              R"({"recipient_id":99000001,"recipient_type":"alliance"},)"
              R"({"recipient_id":145,"recipient_type":"mailing_list"}])");
    EXPECT_EQ(json_compact(mail_recipient_objects({})), "[]");
}

TEST(MailKeys, JoinPilotAndMailOfEachCopy) {
    std::vector<MailHeader> headers(2);
    headers[0].character_id = 90000001, headers[0].mail_id = 7;
    headers[1].character_id = 90000002, headers[1].mail_id = -7;
    // The pilot is part of the key because two pilots can hold the same mail id. A negative id
    // keeps its sign, and commas stand only between keys.
    EXPECT_EQ(mail_keys_text(headers), "90000001:7,90000002:-7");
    EXPECT_EQ(mail_keys_text({}), "");
}

}  // namespace
}  // namespace vantrel::domain

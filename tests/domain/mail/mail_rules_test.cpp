/*
 * Checks the rules that sort mail into kinds and folders, search it, choose what a cleanup may
 * take, and prepare replies. They work on a header and take what it doesn't hold, such as label
 * names, the sender's name or the current time, as arguments. In these tests labels 1, 2, 4 and 8
 * stand for inbox, sent, corp and alliance, and custom labels have ids that differ by pilot.
 */
#include "domain/mail/mail_rules.hpp"

#include "domain/trade/dates.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

constexpr int64_t kAnn = 90000001, kBob = 90000002;

MailHeader header(std::vector<int64_t> labels, std::vector<MailRecipient> recipients = {}) {
    MailHeader h;
    h.character_id = kAnn;
    h.mail_id = 1;
    h.labels = std::move(labels);
    h.recipients = std::move(recipients);
    return h;
}

const MailRecipient kToList{145, RecipientKind::MailingList};
const MailRecipient kToCorp{98000001, RecipientKind::Corporation};

TEST(MailKinds, MailingListsFirstThenAllianceThenCorp) {
    struct Case {
        const char* label;
        MailHeader h;
        MailKind want;
    };
    // A list recipient wins over label 4, and label 8 wins over label 4. A corporation among the
    // recipients doesn't make corp mail by itself: with labels 1 and 16 the mail is personal.
    const Case cases[] = {
        {"to a list with label 4", header({1, 4}, {kToCorp, kToList}), MailKind::List},
        {"labels 4 and 8", header({4, 8}), MailKind::Alliance},
        {"label 4", header({4}), MailKind::Corp},
        {"no labels", header({}), MailKind::Personal},
        {"a custom label", header({1, 16}, {kToCorp}), MailKind::Personal},
    };
    for (const Case& c : cases) EXPECT_EQ(mail_kind(c.h), c.want) << c.label;
}

TEST(MailFolders, EachFolderTakesItsMail) {
    using F = MailFolder;
    // The caller passes the ids that belong to the folder's label, and one of them on the mail is
    // enough, as 32 is for labels 1 and 32.
    const std::vector<int64_t> ops = {16, 32};
    struct Case {
        const char* label;
        MailHeader h;
        F folder;
        bool want;
    };
    // Label 2 alone keeps a mail out of the inbox, while having no labels leaves it there. A list
    // folder checks the recipient's kind too, so the corporation's id 98000001 doesn't match as a
    // list.
    const Case cases[] = {
        {"no labels in the inbox", header({}), {F::Inbox{}}, true},
        {"corp mail in the inbox", header({4}), {F::Inbox{}}, true},
        {"sent and inbox: inbox", header({1, 2}), {F::Inbox{}}, true},
        {"sent and inbox: sent", header({1, 2}), {F::Sent{}}, true},
        {"sent alone: not the inbox", header({2}), {F::Inbox{}}, false},
        {"sent alone: sent", header({2}), {F::Sent{}}, true},
        {"corp", header({4}), {F::Corp{}}, true},
        {"not alliance", header({4}), {F::Alliance{}}, false},
        {"alliance", header({8}), {F::Alliance{}}, true},
        {"a custom label among the ids", header({1, 32}), {F::Label{"Ops"}}, true},
        {"no custom label", header({1}), {F::Label{"Ops"}}, false},
        {"the list of its first list recipient", header({}, {kToCorp, kToList, {146, RecipientKind::MailingList}}),
         {F::List{145}}, true},
        {"only the first list recipient counts", header({}, {kToList, {146, RecipientKind::MailingList}}),
         {F::List{146}}, false},
        {"no list recipient", header({}, {kToCorp}), {F::List{98000001}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(folder_matches(c.h, c.folder, ops), c.want) << c.label;
}

TEST(MailFolders, ALabelFolderTakesEachPilotsLabelOfThatExactName) {
    // Label ids belong to a pilot: Ops is 16 for Ann and 64 for Bob, so the name has to be
    // resolved with the mail's own pilot. Ann has two labels named Inbox, the built-in 1 and her
    // own 48.
    const PilotLabels labels = {
        {kAnn, {{1, "Inbox", 0}, {16, "Ops", 0}, {32, "ops", 0}, {48, "Inbox", 0}}},
        {kBob, {{64, "Ops", 0}}},
    };
    const MailFolder ops{MailFolder::Label{"Ops"}};
    MailHeader ann_ops = header({16}), ann_lower = header({32}), bob_ops = header({64}), bob_16 = header({16});
    bob_ops.character_id = bob_16.character_id = kBob;
    MailHeader cid = header({16});
    cid.character_id = 90000003;   // no labels known: nothing matches
    EXPECT_TRUE(label_folder_matches(labels, ann_ops, ops));
    EXPECT_FALSE(label_folder_matches(labels, ann_lower, ops));
    EXPECT_TRUE(label_folder_matches(labels, bob_ops, ops));
    EXPECT_FALSE(label_folder_matches(labels, bob_16, ops));
    EXPECT_FALSE(label_folder_matches(labels, cid, ops));
    EXPECT_TRUE(label_folder_matches(labels, header({2}), {MailFolder::Sent{}}));
    // A label the player named "Inbox" is its own folder, not the built-in inbox.
    const MailFolder own_inbox{MailFolder::Label{"Inbox"}};
    EXPECT_FALSE(label_folder_matches(labels, header({1}), own_inbox));
    EXPECT_TRUE(label_folder_matches(labels, header({1, 48}), own_inbox));
}

TEST(MailFolders, QueryValuesReadBackAndAnythingElseIsTheInbox) {
    using F = MailFolder;
    const std::pair<F, std::string> written[] = {
        {{F::Inbox{}}, "inbox"},          {{F::Sent{}}, "sent"},       {{F::Corp{}}, "corp"},
        {{F::Alliance{}}, "alliance"},    {{F::Label{"A b"}}, "label:A b"}, {{F::List{-5}}, "list:-5"},
    };
    for (const auto& [folder, text] : written) {
        EXPECT_EQ(folder_query_value(folder), text);
        EXPECT_EQ(parse_mail_folder(text), folder) << text;
    }
    // Only the first prefix is cut off, so label:list:3 is a label named list:3. A list id must
    // use up the rest of the text and fit int64_t: 5x and 9223372036854775808, one above the
    // maximum, give the inbox. The words are case-sensitive, so Sent does too.
    const std::pair<std::string, F> read[] = {
        {"", {F::Inbox{}}},          {"Sent", {F::Inbox{}}},          {"label:", {F::Label{""}}},
        {"label:list:3", {F::Label{"list:3"}}}, {"list:", {F::Inbox{}}}, {"list:abc", {F::Inbox{}}},
        {"list:+5", {F::List{5}}},   {"list:5x", {F::Inbox{}}},      {"list:9223372036854775808", {F::Inbox{}}},
    };
    for (const auto& [text, folder] : read) EXPECT_EQ(parse_mail_folder(text), folder) << text;
}

TEST(MailSearch, TrimsAndLowerCasesTheWholeUnicodeWay) {
    MailHeader h = header({});
    h.subject = "Ärger im SYSTEM";
    struct Case {
        const char* search;
        std::string sender;
        bool want;
    };
    // Blank search text, even with a U+3000 space, matches the mail. Otherwise the text may be in
    // the subject or in the sender's name.
    const Case cases[] = {
        {"", "Ann", true},           {" \u3000 ", "Ann", true},   {" ärger\t", "x", true},
        {"SYSTEM", "x", true},       {"ann", "ANN Pilot", true}, {"bob", "Ann", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mail_matches_search(h, c.sender, c.search), c.want) << c.search;
    EXPECT_FALSE(contains_ignoring_case("Straße", " STRASSE "));   // lower-casing, not case folding
    EXPECT_TRUE(contains_ignoring_case("\u0130stanbul", "i\u0307stan"));   // İ lower-cases to i and a dot
    EXPECT_TRUE(contains_ignoring_case("anything", "  "));
}

TEST(MailCleanup, ARuleTakesOnlyWhatAllItsConditionsAllow) {
    const double now = *parse_esi_datetime("2024-06-30T12:00:00Z");
    const std::vector<int64_t> own = {kAnn, kBob};
    // The defaults are a read mail from 5, who is not one of the own pilots, so a case names only
    // what it changes.
    auto mail = [](std::string ts, std::vector<int64_t> labels, bool read = true, int64_t from = 5) {
        MailHeader h = header(std::move(labels));
        h.timestamp = std::move(ts), h.is_read = read, h.from = from, h.subject = "Fleet up";
        return h;
    };
    const MailHeader thirty_days = mail("2024-05-31T12:00:00Z", {1});
    // The 2 hours 24 minutes missing are 0.1 day, and the age isn't rounded up to 30.
    const MailHeader almost_thirty = mail("2024-05-31T14:24:00Z", {1});   // 29.9 days
    MailCleanupRule older30;
    older30.older = 30;
    MailCleanupRule from_blank;
    from_blank.from = "   ";
    // The keep options are set on top of older30, so the old mails would be taken without them and
    // a false result comes from the option.
    MailCleanupRule keep_labelled = older30;
    keep_labelled.keep_labelled = true;
    MailCleanupRule keep_own = older30;
    keep_own.keep_own = true;
    MailCleanupRule only_read;
    only_read.only_read = true;
    MailCleanupRule kinds;
    kinds.kinds = {MailKind::Corp, MailKind::List};
    MailCleanupRule texts;
    texts.from = " ann ";
    texts.subject = "FLEET";

    struct Case {
        const char* label;
        MailHeader h;
        MailCleanupRule rule;
        bool want;
    };
    // A blank sender text is trimmed to nothing and counts as no condition; otherwise its rule
    // would take mail from everyone. The empty timestamps don't matter to rules that ask for no
    // age. Label 0 protects a mail just as the custom label 16 does.
    const Case cases[] = {
        {"a rule that asks nothing takes nothing", thirty_days, MailCleanupRule{}, false},
        {"only a blank sender asks nothing", thirty_days, from_blank, false},
        {"exactly 30 days old", thirty_days, older30, true},
        {"29.9 days old", almost_thirty, older30, false},
        {"a timestamp that doesn't read", mail("yesterday", {1}), older30, false},
        {"keep labelled: built-in labels only", thirty_days, keep_labelled, true},
        {"keep labelled: label 16", mail("2024-01-01T00:00:00Z", {1, 16}), keep_labelled, false},
        {"keep labelled: label 0", mail("2024-01-01T00:00:00Z", {0}), keep_labelled, false},
        {"keep own: from a stranger", thirty_days, keep_own, true},
        {"keep own: from one's own pilot", mail("2024-01-01T00:00:00Z", {2}, true, kBob), keep_own, false},
        {"only read: read", thirty_days, only_read, true},
        {"only read: unread", mail("2024-01-01T00:00:00Z", {1}, false), only_read, false},
        {"kinds: corp", mail("", {4}), kinds, true},
        {"kinds: personal", mail("", {1}), kinds, false},
        {"sender and subject contain the texts", mail("", {1}), texts, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanup_rule_matches(c.h, "Ann Pilot", now, own, c.rule), c.want) << c.label;
    // The subject still contains the wanted text, so only the sender fails, and that is enough to
    // leave the mail alone.
    EXPECT_FALSE(cleanup_rule_matches(mail("", {1}), "Bob", now, own, texts)) << "another sender";
}

TEST(MailReplies, SubjectsKeepAnExistingPrefix) {
    // A prefix counts in upper or lower case but needs its colon: "RE: loot" stays as it is, while
    // "Rex" and "Fwd loot" get a new one. A reply prefix is not a forward prefix, so "Re: x"
    // becomes "Fw: Re: x".
    const std::pair<const char*, const char*> replies[] = {
        {"RE: loot", "RE: loot"}, {"  hello  ", "Re: hello"}, {"", "Re: "}, {"Rex", "Re: Rex"}};
    for (const auto& [in, want] : replies) EXPECT_EQ(reply_subject(in), want) << in;
    const std::pair<const char*, const char*> forwards[] = {
        {"FWD: loot", "FWD: loot"}, {"fw:loot", "fw:loot"}, {"Fwd loot", "Fw: Fwd loot"}, {" Re: x ", "Fw: Re: x"}};
    for (const auto& [in, want] : forwards) EXPECT_EQ(forward_subject(in), want) << in;
}

TEST(MailReplies, QuotesEveryLineUnderTheSendersLine) {
    // The body has three lines: a, an empty one and b. The carriage return is dropped, and the
    // newline at the end doesn't start a fourth quoted line.
    EXPECT_EQ(quote_mail_body("Ann", "2024-05-01 18:04 EVE", "a\r\n\nb\n"),
              "\n\nAnn wrote on 2024-05-01 18:04 EVE:\n> a\n> \n> b\n");
    EXPECT_EQ(quote_mail_body("Ann", "d", ""), "\n\nAnn wrote on d:\n");
}

TEST(MailReplies, RecipientsLeaveOutThePilotAndRepeats) {
    auto from = [](int64_t sender, std::vector<MailRecipient> to) {
        MailHeader h = header({}, std::move(to));
        h.character_id = 9;
        h.from = sender;
        return h;
    };
    const MailRecipient five{5, RecipientKind::Character}, nine{9, RecipientKind::Character},
        twelve{12, RecipientKind::Character}, corp{98, RecipientKind::Corporation};
    struct Case {
        const char* label;
        MailHeader h;
        bool all;
        std::vector<MailRecipient> want;
    };
    // The sender comes first as a character, then for a reply to all the recipients in their
    // order. In the second case five repeats the sender, nine is the pilot, and twelve is added.
    // Repeats are found by id alone, so corporation 5 is dropped once character 5 is in. Sender 0
    // adds nobody.
    const Case cases[] = {
        {"reply", from(5, {five, nine, twelve}), false, {five}},
        {"reply all", from(5, {five, nine, twelve}), true, {five, twelve}},
        {"reply to what the pilot sent", from(9, {corp, twelve}), false, {}},
        {"reply all to what the pilot sent", from(9, {corp, twelve}), true, {corp, twelve}},
        {"no sender", from(0, {twelve}), false, {}},
        {"the sender keeps its first kind", from(5, {{5, RecipientKind::Corporation}}), true, {five}},
    };
    for (const Case& c : cases) EXPECT_EQ(reply_recipients(c.h, c.all), c.want) << c.label;
}

}  // namespace
}  // namespace vantrel::domain

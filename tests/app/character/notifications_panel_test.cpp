/*
 * Checks how raw ESI notifications become the alerts table. Most tests build JSON with notice()
 * and list(), pass it to render_notifications_panel() and compare the HTML with row() strings
 * wrapped by body(). They cover newest-first order, folding of equal neighbours within a day, the
 * limit of fifty, and details with names asked from ESI. The last two tests call the categorising
 * and ordering functions directly.
 */
#include "app/character/notifications_panel.hpp"

#include "app/character/character_page.hpp"
#include "core/esi/esi_pilot.hpp"
#include "tests/app/character/tabs_fixture.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

std::string body(std::string_view rows) {
    return "<table class=\"sortable alerts\"><thead><tr><th>When (EVE time)</th><th>Kind</th><th>Notification</th>"
           "<th>Details</th></tr></thead><tbody>" +
           std::string(rows) +
           "</tbody></table><p class=\"muted small\">The 50 most recent in-game notifications (ESI keeps 30 days and "
           "refreshes about every 10 minutes). Bold = not read in game yet; &times;n = the same notification n times "
           "that day (details from the newest).</p>";
}

// The arguments go in unescaped, so a caller passes the label as finished markup, with bold tags
// and entities already in it.
std::string row(std::string_view when, std::string_view kind, std::string_view label, std::string_view details = "") {
    return fmt::format("<tr><td>{}</td><td class=\"muted\">{}</td><td>{}</td><td class=\"small\">{}</td></tr>", when, kind,
                       label, details);
}

// One notification; `is_read` left out when nothing is given.
std::string notice(std::string_view timestamp, std::string_view type, std::optional<bool> is_read = true,
                   std::string_view text = "") {
    json::object o{{"notification_id", 1}, {"sender_id", 1000125}, {"sender_type", "corporation"}, {"type", type},
                   {"text", text}};
    // An empty timestamp leaves the member out altogether, which is how the cases below get an
    // undated notification.
    if (!timestamp.empty()) o["timestamp"] = timestamp;
    if (is_read) o["is_read"] = *is_read;
    return json::serialize(o);
}

std::string list(std::initializer_list<std::string> items) {
    std::string out = "[";
    // The opening bracket alone makes the length 1, so commas start with the second item.
    for (const auto& i : items) out += (out.size() > 1 ? "," : "") + i;
    return out + "]";
}

class NotificationsPanelTest : public TabsFixture {
protected:
    core::EsiClient client = *core::esi_client_public();
    std::string render(const std::string& reply) { return render_notifications_panel(client, json::parse(reply)); }
};

// Folding works on neighbours after sorting, not on the order sent: 09:00, 18:04 and 12:00 become
// one row at 18:04. The newest member alone decides whether the row is bold, and another kind or
// another date in between breaks the run.
TEST_F(NotificationsPanelTest, NeighboursOfOneLabelOnOneDayFoldIntoTheirNewest) {
    const std::string skill = "Skill training complete";
    struct Case {
        std::string what, reply, rows;
    };
    // The two undated notifications rank equal, so the first one sent, without is_read, leads
    // their fold and keeps the row plain though the second is unread. In the case of equal
    // timestamps the bare date is a prefix of the fuller stamps and so sorts after them.
    const Case cases[] = {
        {"three on one day, newest unread: one bold row with the newest's time",
         list({notice("2026-03-01T09:00:00Z", "SkillTrainingComplete"),
               notice("2026-03-01T18:04:11Z", "SkillTrainingComplete", false),
               notice("2026-03-01T12:00:00Z", "SkillTrainingComplete", true)}),
         row("2026-03-01 18:04", "Skills", "<b>" + skill + " &times;3</b>")},
        {"older unread members leave the row plain",
         list({notice("2026-03-01T18:00:00Z", "SkillTrainingComplete"),
               notice("2026-03-01T09:00:00Z", "SkillTrainingComplete", false)}),
         row("2026-03-01 18:00", "Skills", skill + " &times;2")},
        {"the same label on two dates",
         list({notice("2026-03-02T01:00:00Z", "SkillTrainingComplete"),
               notice("2026-03-01T23:00:00Z", "SkillTrainingComplete")}),
         row("2026-03-02 01:00", "Skills", skill) + row("2026-03-01 23:00", "Skills", skill)},
        {"another notification between them",
         list({notice("2026-03-01T03:00:00Z", "SkillTrainingComplete"), notice("2026-03-01T02:00:00Z", "WarDeclared"),
               notice("2026-03-01T01:00:00Z", "SkillTrainingComplete")}),
         row("2026-03-01 03:00", "Skills", skill) + row("2026-03-01 02:00", "Wars", "War declared") +
             row("2026-03-01 01:00", "Skills", skill)},
        {"no timestamp sorts last and never folds with a dated one; no is_read reads as read",
         list({notice("", "SkillTrainingComplete", std::nullopt), notice("2026-03-01T03:00:00Z", "SkillTrainingComplete", std::nullopt),
               notice("", "SkillTrainingComplete", false)}),
         row("2026-03-01 03:00", "Skills", skill) + row("", "Skills", skill + " &times;2")},
        {"equal timestamps keep ESI's order; titles are escaped; odd stamps are cut where they can be",
         list({notice("2026-03-01T05:00:00.000Z", "Odd<Type>"), notice("2026-03-01T05:00:00.000Z", "CorpAppNewMsg"),
               notice("2026-03-01", "WarDeclared")}),
         row("2026-03-01 05:00", "Other", "Odd&lt;type&gt;") + row("2026-03-01 05:00", "Corporation", "New corporation application") +
             row("2026-03-01", "Wars", "War declared")},
        {"an empty list", "[]", row("", "", "")},
        {"not a list", R"({"error":"x"})", row("", "", "")},
    };
    const std::string none = "<tr><td colspan=\"4\" class=\"muted\">No notifications in the last 30 days.</td></tr>";
    // A row of empty strings in the table stands for the line about no notifications and is
    // swapped for it here.
    for (const Case& c : cases) EXPECT_EQ(render(c.reply), body(c.rows == row("", "", "") ? none : c.rows)) << c.what;
}

TEST_F(NotificationsPanelTest, DetailsNameTheTextsIdsInOneBatchAndShowTheAmount) {
    // Details don't follow the order of the text: the corporation comes before the item although
    // typeID is written first. The id 99999999 gets no name and is dropped from the row, and a
    // negative amount shows nothing.
    const std::string reply = list({
        notice("2026-03-01T10:00:00Z", "InsurancePayoutMsg", true, "amount: 1500000\ntypeID: 587\ncorpID: 98000001\n"),
        notice("2026-03-01T09:00:00Z", "KillReportVictim", true, "victimID: 99999999\nshipTypeID: 587\ncharID: 3300\n"),
        notice("2026-03-01T08:00:00Z", "BountyClaimMsg", true, "amount: -5\n"),
    });
    EXPECT_EQ(render(reply),
              body(row("2026-03-01 10:00", "Insurance", "Insurance paid out",
                       "Corporation: Ana Holdings \u00B7 Item: Rifter \u00B7 1.50M") +
                   row("2026-03-01 09:00", "Combat", "You lost a ship", "Pilot: Gunnery \u00B7 Ship: Rifter") +
                   row("2026-03-01 08:00", "Combat", "Bounty claimed")));
    const auto asked = esi.requests_to("POST", "/universe/names");
    ASSERT_FALSE(asked.empty());
    // 587 appears in two notifications but is asked for once, and the numeric order makes the body
    // predictable.
    EXPECT_EQ(json::parse(asked[0].body), json::parse("[587,3300,98000001,99999999]")) << "sorted, each id once";
}

TEST_F(NotificationsPanelTest, SixtyNotificationsGiveTheNewestFifty) {
    // Two kinds taking turns, one a minute, sent oldest first: nothing folds.
    std::string reply = "[";
    // With the oldest sent first, a limit applied before sorting would keep minutes 0 to 49 and
    // fail. The alternating kinds keep neighbours different, as folding would lower the number of
    // rows.
    for (int i = 0; i < 60; ++i)
        reply += (i ? "," : "") + notice(fmt::format("2026-03-01T10:{:02}:00Z", i), i % 2 ? "WarDeclared" : "SkillTrainingComplete");
    reply += "]";
    std::string rows;
    for (int i = 59; i >= 10; --i)
        rows += row(fmt::format("2026-03-01 10:{:02}", i), i % 2 ? "Wars" : "Skills",
                    i % 2 ? "War declared" : "Skill training complete");
    EXPECT_EQ(render(reply), body(rows));

    // Over the page: the panel titled Alerts around the same body.
    ana_signed_in();
    esi.reply("GET", "/characters/90000001/notifications", FakeReply::json(200, reply));
    EXPECT_EQ(render_character_page(kAna, "alerts", false), panel("Alerts", body(rows)));
}

TEST(NotificationItems, CategoriseEachInOrderFromStringMembersOnly) {
    using Refs = std::vector<std::pair<std::string_view, int64_t>>;
    const Refs pilot = {{"Pilot", 90000001}};
    struct Case {
        std::string_view json;
        std::string_view title, category;
        Refs refs;
    };
    // Type and text are judged apart: a type that is a number, null or absent gives an empty title
    // in Other, yet a pilot id in the text is still found. A text that isn't a string gives no
    // references and leaves the title alone.
    const Case cases[] = {
        {R"({"type":"WarDeclared","text":"charID: 90000001\n"})", "War declared", "Wars", pilot},
        {R"({"type":"WarDeclared","text":42})", "War declared", "Wars", {}},
        {R"({"type":"WarDeclared","text":null})", "War declared", "Wars", {}},
        {R"({"type":"WarDeclared"})", "War declared", "Wars", {}},
        {R"({"type":7,"text":"charID: 90000001\n"})", "", "Other", pilot},
        {R"({"type":null})", "", "Other", {}},
        {R"({"text":"charID: 90000001\n"})", "", "Other", pilot},
    };
    std::vector<json::value> values;
    for (const Case& c : cases) values.push_back(json::parse(c.json));
    std::vector<const json::value*> notes;
    // The pointers are taken only after `values` has stopped growing, since a push_back that
    // reallocates would leave them dangling.
    for (const auto& v : values) notes.push_back(&v);
    const auto items = notification_items_with_category(notes);
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i) {
        // Pointers are compared, not contents: an item must refer to the caller's own value, so
        // the JSON has to outlive the items.
        EXPECT_EQ(items[i].notification, notes[i]) << cases[i].json;
        EXPECT_EQ(items[i].info.title, cases[i].title) << cases[i].json;
        EXPECT_EQ(items[i].info.category, cases[i].category) << cases[i].json;
        EXPECT_EQ(items[i].info.references, cases[i].refs) << cases[i].json;
    }
    EXPECT_TRUE(notification_items_with_category({}).empty());
}

TEST(NotificationOrder, NewestTimestampTextFirstAndMissingLast) {
    auto rec = [](std::string_view v) { return json::parse(v); };
    EXPECT_TRUE(cmp_json_by_timestamp(rec(R"({"timestamp":"2026-03-02"})"), rec(R"({"timestamp":"2026-03-01T23:59:59Z"})")));
    // Equal timestamps must compare false, as a sort needs a strict ordering.
    EXPECT_FALSE(cmp_json_by_timestamp(rec(R"({"timestamp":"2026-03-01"})"), rec(R"({"timestamp":"2026-03-01"})")));
    EXPECT_TRUE(cmp_json_by_timestamp(rec(R"({"timestamp":"2026-03-01T00:00"})"), rec(R"({"timestamp":"2026-03-01"})")))
        << "a prefix is smaller";
    EXPECT_TRUE(cmp_json_by_timestamp(rec(R"({"timestamp":"2020"})"), rec(R"({"timestamp":20260301})")))
        << "a timestamp that is no text is the empty text";
    // A missing member counts as the empty text, so it doesn't go before one.
    EXPECT_FALSE(cmp_json_by_timestamp(rec("{}"), rec(R"({"timestamp":""})")));
}

}  // namespace
}  // namespace vantrel::app
